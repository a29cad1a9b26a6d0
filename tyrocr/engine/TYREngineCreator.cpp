// Engine creation, release and the process mode.
#include "engine/TYREngineCreator.h"

#include <cstring>

#include "engine/IEngineFamily.h"
#include "engine/TYREngineFacades.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/crash/CSEHException.h"
#include "velko/debug/ITYRDebug.h"

namespace {
// The process mode (zero until first set or read) and its busy flag.
tagTYRProcMode g_processMode{};
bool g_processModeBusy = false;

// The text goes through "%s", so a percent sign in it is not taken as a format.
void LogAbove1(const char* text) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("%s", text);
}

// Size classes a stored mode may hold; 0 and the even neighbours are mapped.
bool MapSizeClass(int32_t in, int32_t* out) {
  switch (in) {
    case 0: *out = 3; return true;
    case 1: case 3: case 5: case 7: case 9: case 10: case 11: case 12: case 13: case 70: case 100:
      *out = in;
      return true;
    // 4 becomes 3 and 71 becomes 70, while 10 and 12 are kept above although even. A refused value
    // leaves out untouched.
    case 2: case 4: case 6: case 8: case 71:
      *out = in - 1;
      return true;
    default:
      return false;
  }
}
}  // namespace

namespace TYR {

const tagTYRProcMode TYREngineCreator::c_DefaultMode = {36, 3, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, {0, 0, 0}};

TYREngineCreator::~TYREngineCreator() = default;

// Sets up the thread, makes and configures the raw engine through Create, counts it, then wraps it
// for the wanted version. A full thread is refused before TYRInitThread, so its context stays as
// it was. The error text is cleared first, so it describes this call only.
TYREngine* TYREngineCreator::GetEngine(tagTYRLanguageID lang, void* extra, int memSize, void* memBlock,
                                       int version) {
  TyrOcrInitializer0();
  TYRThreadBlock::m_szCreateError[0] = 0;
  if (TYRThreadBlock::m_nEngines >= 2) {
    std::strcpy(TYRThreadBlock::m_szCreateError, "Thread has already engine");
    return nullptr;
  }
  try {
    TYRInitThread(nullptr, memBlock, memSize, c_nMaxImageSize);
  } catch (const char* text) {
    // Text thrown by the thread set-up reaches callers as a TYRException with code 1.
    throw TYRException(1, text);
  }
  if (ITYRDebug* log = TYRLoggerAbove(1))
    log->FLog("A:%d, 0x%08x, 0x%08x, %d\n", static_cast<int>(lang), static_cast<unsigned>(reinterpret_cast<uintptr_t>(extra)),
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(memBlock)), memSize);
  if (version == 0) version = TYR_ENGINE_VERSION_10000000;

  TYREngine* engine = nullptr;
  bool counted = false;
  try {
    engine = Create(lang, extra, nullptr, version);
    // Counted before wrapping, so a failure in TYRWrapEngine must take the count back; counted
    // tells the handler whether to.
    ++TYRThreadBlock::m_nEngines;
    counted = true;
    return TYRWrapEngine(static_cast<IEngineBase*>(engine), version);
  } catch (...) {
    if (engine != nullptr) {
      if (counted) --TYRThreadBlock::m_nEngines;
      // The engine was allocated from the thread's memory manager, so it has to go before
      // TYRTermThread. If another engine is still alive the count is 1 and the context stays.
      delete engine;
    }
    if (TYRThreadBlock::m_nEngines <= 0) TYRTermThread(false);
    try {
      // Rethrown only to sort by type: a CSEHException is logged first, anything else passes
      // straight on to the caller.
      throw;
    } catch (CSEHException& e) {
      e.EventLog(false, __FILE__, __LINE__);
      throw;
    }
  }
}

TYREngine* TYREngineCreator::GetEngine(tagTYRLanguageID lang, int version) {
  return GetEngine(lang, nullptr, 0, nullptr, version);
}

// Works on a private snapshot of the process mode, so a later SetProcessMode does not reach this
// engine. The version is not used here; GetEngine applies it when wrapping.
TYREngine* TYREngineCreator::Create(tagTYRLanguageID lang, void* extra, void* spare, int) {
  tagTYRProcMode mode;
  GetProcessMode(mode);
  TYREngine* handle = Generate(lang, &mode, extra, spare);
  if (handle == nullptr) TYR_THROW(1, u"TYREngineCreator::Create");
  Configure(handle, lang, mode);
  return handle;
}

// Deletes the engine itself on failure. GetEngine's pointer is still null then, so its handler
// does not delete a second time.
void TYREngineCreator::Configure(TYREngine* handle, tagTYRLanguageID lang, const tagTYRProcMode& mode) {
  auto* engine = static_cast<IEngineBase*>(handle);
  try {
    engine->Initialize();
    if (lang != 0) {
      engine->SetLowResolution(mode.lowResolution != 0);
      engine->SetSpeedMode(mode.speedMode != 0);
      engine->SetItalic(mode.italic != 0);
      engine->SetRuby(mode.ruby != 0);
      engine->SetCancelLine(mode.cancelLine != 0);
    }
  } catch (...) {
    delete handle;
    throw;
  }
}

// Needs the memory manager that TYRInitThread publishes. Languages from TYR_LANG_ABBYY_BASE up are
// passed on relative to it, so base + 9 becomes 9. Only IEngineORG receives extra.
TYREngine* TYREngineCreator::Generate(tagTYRLanguageID lang, tagTYRProcMode* mode, void* extra, void* spare) {
  IMem* mem = TYRThreadBlock::m_pMem;
  if (lang >= TYR_LANG_ABBYY_BASE)
    return new (mem) IEngineAby(static_cast<tagTYRLanguageID>(lang - TYR_LANG_ABBYY_BASE), mode, spare);
  if (lang >= TYR_LANG_TESS_FIRST && lang <= TYR_LANG_TESS_LAST) return new (mem) IEngineTess(lang, mode, spare);
  return new (mem) IEngineORG(lang, mode, extra, spare);
}

int TYREngineCreator::ReleaseEngine(TYREngine* engine, unsigned* memArea) {
  if (engine == nullptr) return 0;
  int result = 0;
  try {
    TYREngine* inner = TYRUnwrapEngine(engine);
    // Must come before the delete, while there is still an engine to take the address.
    static_cast<IEngineBase*>(inner)->SetMemSizeArea(memArea);
    delete inner;
    // The count still includes this engine, so 1 means it was the last one. The decrement follows
    // the handlers and so also runs after a caught exception.
    if (TYRThreadBlock::m_nEngines <= 1) TYRTermThread(false);
  } catch (CSEHException& e) {
    // Only logged: result stays 0, unlike an ITYRException, whose code is returned.
    e.EventLog(false, __FILE__, __LINE__);
  } catch (const ITYRException& e) {
    result = e.No();
  }
  --TYRThreadBlock::m_nEngines;
  return result;
}

int TYREngineCreator::ReleaseEngine(TYREngine* engine) {
  unsigned discarded = 0;
  return ReleaseEngine(engine, &discarded);
}

const char* TYREngineCreator::GetErrorMessage() { return TYRThreadBlock::m_szCreateError; }

void TYREngineCreator::GetDefProcessMode(tagTYRProcMode& mode) {
  LogAbove1("TYREngineCreator::GetDefProcessMode:Doing...\n");
  mode = c_DefaultMode;
  LogAbove1("\n");
}

void TYREngineCreator::GetProcessMode(tagTYRProcMode& mode) {
  LogAbove1("TYREngineCreator::GetProcessMode(pMode):Doing...\n");
  TYRObject::WaitForCritical(&g_processModeBusy);
  // Size 0 marks a record nobody has set. Filling it under the busy flag keeps a first read from
  // overwriting a mode being stored at the same moment.
  if (g_processMode.size == 0) g_processMode = c_DefaultMode;
  mode = g_processMode;
  TYRObject::ReleaseCritical(&g_processModeBusy);
  LogAbove1("\n");
}

void TYREngineCreator::SetProcessMode(const tagTYRProcMode& mode) {
  LogAbove1("TYREngineCreator::SetProcessMode(pMode):Doing...\n");
  tagTYRProcMode copy = mode;
  // All checks run on the copy before the busy flag is taken, so a throw neither leaves the flag
  // held nor changes the stored mode.
  if (!MapSizeClass(mode.sizeClass, &copy.sizeClass)) TYR_THROW(2, u"TYREngineCreator::SetProcessMode");
  if (copy.postMode < 0 || copy.postMode > 2 || copy.option < 0) TYR_THROW(2, u"TYREngineCreator::SetProcessMode");
  // The caller's size is ignored; a non-zero one keeps GetProcessMode from replacing the record
  // with the defaults.
  copy.size = sizeof(tagTYRProcMode);
  TYRObject::WaitForCritical(&g_processModeBusy);
  g_processMode = copy;
  TYRObject::ReleaseCritical(&g_processModeBusy);
  LogAbove1("\n");
}

// --- The factory ----------------------------------------------------------------

TYREngineFactory::~TYREngineFactory() = default;

TYREngine* TYREngineFactory::GetEngine(tagTYRLanguageID lang) { return TYREngineCreator().GetEngine(lang, 0); }

// The creator can be a temporary because the engine count and error text live in the thread block,
// not in the creator.
TYREngine* TYREngineFactory::GetEngine(tagTYRLanguageID lang, int version) {
  return TYREngineCreator().GetEngine(lang, version);
}

int TYREngineFactory::ReleaseEngine(TYREngine* engine) { return TYREngineCreator::ReleaseEngine(engine); }
void TYREngineFactory::GetDefProcessMode(tagTYRProcMode& mode) { TYREngineCreator::GetDefProcessMode(mode); }
void TYREngineFactory::GetProcessMode(tagTYRProcMode& mode) { TYREngineCreator::GetProcessMode(mode); }
void TYREngineFactory::SetProcessMode(const tagTYRProcMode& mode) { TYREngineCreator::SetProcessMode(mode); }

}  // namespace TYR
