// The flat frame's shared helpers and the life-cycle functions of the flat
// interface: creating, resetting and releasing engines, language and last
// error, process mode, versions, global memory figures, log controls.
#include <chrono>
#include <thread>

#include "engine/IEngineImp.h"
#include "engine/TYREngineCreator.h"
#include "engine/TYRFlat.h"
#include "engine/TYRFlatFrame.h"
#include "preproc/velkocs/IVelkoCs.h"
#include "velko/core/IMem.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/tools/tools.h"

// The source location the flat functions name in their log lines.
#define TYR_FLAT_SOURCE "CompatibleAPI"

namespace tyrflat {
namespace {
// The default pause: it blocks the calling thread for the given milliseconds.
void RealSleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
// Atomic because SetRetrySleep may swap the function while another thread is inside TYRGetEngine,
// which loads it afresh for each pause.
std::atomic<SleepFunction> g_sleep{&RealSleep};

// Tries of TYRGetEngine after the first, and the pause before each.
constexpr int kRetries = 10;
constexpr int kRetryPauseMs = 500;
}  // namespace

// A null argument puts RealSleep back, so g_sleep never holds null and TYRGetEngine can call it
// without a test.
void SetRetrySleep(SleepFunction sleep) { g_sleep = sleep != nullptr ? sleep : &RealSleep; }

// Writes nothing when TYRLoggerAbove(0) gives no logger. Callers pass phase 0 on entry and 1 on
// completion, so a 0 without its 1 in the log marks a call that returned early or failed. A null
// source falls back to TYR_FLAT_SOURCE.
void TimeLine(const char* name, int id, int phase, const char* source) {
  ITYRDebug* log = TYRLoggerAbove(0);
  if (log == nullptr) return;
  log->FLog1(source != nullptr ? source : TYR_FLAT_SOURCE, __LINE__, ",PTime, %s, %d, %d, %lld\n", name, id, phase,
             static_cast<long long>(TyrGetTimeStamp()));
}

// Same line layout as TimeLine, with the phase fixed at 0 and the angle added as a last field.
void AngleTimeLine(const char* name, int id, double degrees) {
  ITYRDebug* log = TYRLoggerAbove(0);
  if (log == nullptr) return;
  log->FLog1(TYR_FLAT_SOURCE, __LINE__, ",PTime, %s, %d, 0, %lld, %lf\n", name, id,
             static_cast<long long>(TyrGetTimeStamp()), degrees);
}

// The text goes through "%s", so percent signs in it are printed and not read as conversions.
void Trace(const char* text) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(TYR_FLAT_SOURCE, __LINE__, "%s", text);
}

// Here the text is itself the format, so it must hold exactly one conversion that takes an int,
// such as %d.
void TraceF(const char* format, int value) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(TYR_FLAT_SOURCE, __LINE__, format, value);
}

// The line number comes from the caller instead of __LINE__, so the entry points to the caller's
// own source.
void CSTrace(int line) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1("TYRdotNetCS", line, "\n");
}

// The cast is not checked at run time and null is not tested here, so the handle must belong to an
// engine that really is an IEngineBase.
IEngineBase* Base(void* handle) { return static_cast<IEngineBase*>(Engine(handle)); }

namespace {
// Takes the colour converter creator that TYRSetBinarizeType installed out
// of the engine and deletes it. An engine without an image object holds
// none.
void DropConverterCreator(void* handle) {
  IVelkoCreator* creator = nullptr;
  try {
    // Passing null detaches the creator from the engine and returns the one held until now, so the
    // engine keeps no pointer to what is deleted below.
    creator = Base(handle)->SeBinarizer(nullptr);
  } catch (const TYR::ITYRException&) {
    return;
  }
  // A null result needs no test, since deleting null does nothing.
  delete creator;
}

int Release(void* handle, unsigned* memArea) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  // This must come before ReleaseEngine: the creator can be reached only through the engine, which
  // is gone afterwards.
  DropConverterCreator(handle);
  return TYR::TYREngineCreator::ReleaseEngine(Engine(handle), memArea);
}

// The handle is only tested for null; the logger comes from the object TYRGetConstObject returns,
// not from the engine. The action is a plain function pointer, so its lambdas cannot capture and
// receive their data through arg. Engine exceptions end here because the callers return void and
// have no status to report.
void WithLogger(void* handle, void (*act)(ITYRDebug*, const void*), const void* arg) {
  if (handle == nullptr) return;
  ITYRConst* context = TYRGetConstObject();
  if (context == nullptr) return;
  try {
    if (ITYRDebug* log = context->GetLogger()) act(log, arg);
  } catch (const TYR::ITYRException&) {
  }
}
}  // namespace
}  // namespace tyrflat

using namespace tyrflat;

extern "C" int TYRGetEngine(void** out, tagTYRLanguageID lang, int memSize, void* memBlock, void* extra) {
  if (out == nullptr) return TYR_ERR_ARGUMENT;
  *out = nullptr;
  // Declared outside the try block so that the handlers can see whether an engine has to be
  // released.
  TYR::TYREngine* engine = nullptr;
  try {
    for (int counter = kRetries;;) {
      engine = TYR::TYREngineCreator().GetEngine(lang, extra, memSize, memBlock, TYR_ENGINE_VERSION);
      *out = engine;
      if (engine != nullptr) break;
      g_sleep.load()(kRetryPauseMs);
      // The counter is tested before it is decremented. It starts at 10, so the eleventh null
      // result is the first to find it at 0. Eleven tries with a 500 ms pause after each make
      // about 5.5 seconds before TYR_ERR_NO_ENGINE.
      if (counter-- <= 0) return TYR_ERR_NO_ENGINE;
    }
  } catch (const TYR::ITYRException& e) {
    if (engine != nullptr) TYR::TYREngineCreator::ReleaseEngine(engine);
    *out = nullptr;
    // An engine exception is not retried: it ends the loop at once and its own number becomes the
    // status. The handlers below turn other exceptions into codes too, so that none from the loop
    // crosses the C interface.
    return e.No();
  } catch (const std::bad_alloc&) {
    if (engine != nullptr) TYR::TYREngineCreator::ReleaseEngine(engine);
    *out = nullptr;
    return MemoryFailure();
  } catch (...) {
    if (engine != nullptr) TYR::TYREngineCreator::ReleaseEngine(engine);
    *out = nullptr;
    return TYR_ERR_FOREIGN;
  }
  TimeLine("TYRGetEngine", 1, 1);
  return TYR_OK;
}

extern "C" int TYRResetEngine(void* handle) {
  TimeLine("TYRResetEngine", 98, 0);
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  const int status = Guard([&] {
    // The creator is taken out before Reset, as on release, while the engine still holds it. Both
    // steps run under Guard, so an engine exception in Reset becomes the returned status.
    DropConverterCreator(handle);
    Engine(handle)->Reset();
  });
  if (status == 0) TimeLine("TYRResetEngine", 98, 1);
  return status;
}

extern "C" int TYRReleaseEngine(void* handle) {
  // The C form has no parameter for this figure, so it is received here and dropped. This form
  // also writes no time lines, unlike the overload below.
  unsigned discarded = 0;
  return Release(handle, &discarded);
}

int TYRReleaseEngine(void* handle, unsigned* memArea) {
  TimeLine("TYRReleaseEngine", 99, 0);
  const int status = Release(handle, memArea);
  if (handle != nullptr) TimeLine("TYRReleaseEngine", 99, 1);  // only while the thread keeps its logger
  return status;
}

extern "C" int TYRGetLangID(void* handle, int* out) {
  if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  *out = Engine(handle)->GetLanguage();
  return TYR_OK;
}

// The engine argument is ignored: the number belongs to the context object. Without a context the
// answer is 0, the same value TYRResetLastExNo stores.
int TYRGetLastExNo(TYR::TYREngine*) {
  ITYRConst* context = TYRGetConstObject();
  return context != nullptr ? context->GetLastExNo() : 0;
}

void TYRResetLastExNo(TYR::TYREngine*) {
  if (ITYRConst* context = TYRGetConstObject()) context->SetLastError(0, nullptr, 0);
}

extern "C" int TYRGetDefProcessMode(tagTYRProcMode* mode) {
  if (mode == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { TYR::TYREngineCreator::GetDefProcessMode(*mode); });
}

extern "C" int TYRGetProcessMode(tagTYRProcMode* mode) {
  if (mode == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { TYR::TYREngineCreator::GetProcessMode(*mode); });
}

// The mode is set through a static function of the creator and takes no handle, so it is not a
// setting of one particular engine.
extern "C" int TYRSetProcessMode(const tagTYRProcMode* mode) {
  if (mode == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { TYR::TYREngineCreator::SetProcessMode(*mode); });
}

extern "C" const char* TYRGetVersion() { return TYR::TYREngine::GetVersion(); }

extern "C" int TYRGetIFVersion() { return TYR_ENGINE_VERSION; }

extern "C" unsigned TYRGetGlobalMemSize() {
  const uint64_t size = IMem::Create()->MemSize();
  // The size is 64 bits wide and is capped instead of cut off: 0x140000000 bytes (5 GiB) give
  // 0xFFFFFFFF, where a plain cast would give 0x40000000.
  return static_cast<unsigned>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
}

extern "C" unsigned TYRGetGlobalMemSizeMax() {
  const uint64_t size = IMem::Create()->MemSizeMax();
  return static_cast<unsigned>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
}

void TYRSetLogLevel(void* handle, int level) {
  // Levels from 0x850000 to 0x85FFFF pass unchanged; of any other value only the low four bits
  // count. So 0x12 becomes 2, and 16 becomes 0.
  const int word = level >= 0x850000 && level <= 0x85FFFF ? level : (level & 0xF);
  // The pointer to the local is good enough because WithLogger runs the action before it returns.
  WithLogger(handle, [](ITYRDebug* log, const void* arg) { log->SetLevel(*static_cast<const int*>(arg)); }, &word);
}

void TYRSetLogOutput(void* handle, FILE* stream) {
  // The stream travels as const void* to fit the shared signature. The casts restore its type and
  // select the SetOutput overload for streams.
  WithLogger(handle, [](ITYRDebug* log, const void* arg) { log->SetOutput(static_cast<FILE*>(const_cast<void*>(arg))); },
             stream);
}

void TYRSetLogFile(void* handle, const char* path) {
  // The cast to const char* selects the SetOutput overload that takes a path, not the one for an
  // open stream.
  WithLogger(handle, [](ITYRDebug* log, const void* arg) { log->SetOutput(static_cast<const char*>(arg)); }, path);
}
