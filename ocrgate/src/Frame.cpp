// The frame of the library: its load and unload, its globals, versions,
// the message buffer, memory, logging and the test hooks.
#include <clocale>

#include "EngineCalls.h"
#include "Guard.h"
#include "State.h"
#include "engine/TYREngineCreator.h"
#include "engine/TYRFlat.h"
#include "ocrgate/ocrgate.h"
#include "velko/crash/CSEHException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/text/ITYRUnicode.h"

extern "C" {
// Holds what the whole library shares: the two engine handles, which stay null until an init
// export or TYRSetEnginePtr fills them, and the State behind Globals(). Loading the library sets
// the locale and starts the engine code; unloading ends it. The exports below are thin layers that
// test g_pEngine, call the engine and turn a failure into a plain value, so without an engine most
// of them do nothing or give a fixed answer. The test hooks at the end provoke failures on purpose
// to exercise that path.
DLL_EXPORT void* g_pEngine = nullptr;
DLL_EXPORT void* g_pEngineLat = nullptr;
}

namespace ocrgate {

// A function-local static is built on first use, so callers that run during load find it ready as
// well.
State& Globals() {
  static State state;
  return state;
}

namespace {
// The texts follow their six-character marker.
constexpr char kVersion[] = "@VRNQ 16.0.0.35 Apr 27 2016 19:40:09 Rls JP ";
constexpr char kDllName[] = "@VRNQ Ocrgate.dll";
// Counts the blank too: "@VRNQ " is six characters, so kDllName + 6 points at "Ocrgate.dll".
constexpr int kMarker = 6;

// Runs when the library is loaded, before any export can be called. The locale call changes
// LC_CTYPE for the whole process.
__attribute__((constructor)) void Load() {
  std::setlocale(LC_CTYPE, ITYRUnicode::DEFAULT_LANG);
  TyrOcrInitializer0();
}
// Engines still open are not released here.
__attribute__((destructor)) void Unload() { TYRTermThread(true); }
}  // namespace
}  // namespace ocrgate

using namespace ocrgate;

DLL_EXPORT const char* OcrgateGetVersion() { return kVersion + kMarker; }
DLL_EXPORT const char* OcrgateGetDllName() { return kDllName + kMarker; }
// The unnamed parameter only selects this overload; the call inside takes no argument and so
// reaches the engine's function.
DLL_EXPORT const char* TYRGetVersion(__dlltype) { return ::TYRGetVersion(); }
extern "C" DLL_EXPORT const char* TYRGetEngineVersion() { return ::TYRGetVersion(); }

DLL_EXPORT const char* TYRGetLogMsg() { return CSEHException::GetLogMsg(); }
DLL_EXPORT const char* TYRGetLogMsgPtr() { return CSEHException::GetLogMsgPtr(); }
DLL_EXPORT void TYRClearLogMsg() { CSEHException::ClearLogMsg(); }

extern "C" {
DLL_EXPORT void* TYRMemAlloc(unsigned size) {
  return Guarded<void*>(kInterface, 101, nullptr, [&]() -> void* {
    if (g_pEngine == nullptr) return nullptr;
    void* block = nullptr;
    return flat::TYRMemAlloc(g_pEngine, size, &block) == 0 ? block : nullptr;
  });
}

DLL_EXPORT void TYRMemFree(void* block) {
  GuardedVoid(kInterface, 102, [&] {
    // Without an engine the block is not freed, so blocks must be given back before the engine is
    // released.
    if (g_pEngine != nullptr) flat::TYR2MemFree(g_pEngine, block);
  });
}
}

namespace {
// The memory figures: -1 after a caught failure, and also without an
// engine (the engine's answer for a missing handle).
using MemFigure = int (*)(void*, unsigned*);
// The exports differ only in the flat function they pass and in the line number, which keeps their
// reports apart.
int MemValue(int line, MemFigure figure) {
  return Guarded(kInterface, line, -1, [&] {
    if (g_pEngine == nullptr) return -1;
    unsigned value = 0;
    const int status = figure(g_pEngine, &value);
    return status == 0 ? static_cast<int>(value) : -1;
  });
}
}  // namespace

extern "C" {
DLL_EXPORT int TYRMemSize() { return MemValue(103, flat::TYRMemSize); }
DLL_EXPORT int TYRMemSizeMax() { return MemValue(104, flat::TYRMemSizeMax); }
DLL_EXPORT int TYRMemSizeMaxUnit() { return MemValue(105, flat::TYRMemSizeMaxUnit); }
DLL_EXPORT int TYRMemUnitSize() { return MemValue(106, flat::TYRMemUnitSize); }
DLL_EXPORT int TYRMemRamSize() { return MemValue(107, flat::TYRMemRamSize); }
}

DLL_EXPORT int TYRGetMemorySize() {
  // With no engine open this is the size recorded by the last TYRTerminateJCharRecog or
  // TYRTerminateECharRecog that released one.
  if (g_pEngine == nullptr) return static_cast<int>(Globals().releasedMemSize);
  return MemValue(108, flat::TYRMemSize);
}

extern "C" DLL_EXPORT void TYRMemInfo(int level, const char* text) {
  GuardedVoid(kInterface, 109, [&] {
    if (g_pEngine != nullptr) flat::TYRMemInfo(g_pEngine, level, text);
  });
}

DLL_EXPORT void TYRMemInfo0(int level) {
  GuardedVoid(kInterface, 110, [&] {
    if (g_pEngine != nullptr) flat::TYRMemInfo(g_pEngine, level, nullptr);
  });
}

extern "C" DLL_EXPORT void TYRMemMode(int mode) {
  GuardedVoid(kInterface, 111, [&] {
    if (g_pEngine != nullptr) flat::TYRMemMode(g_pEngine, mode);
  });
}

// The memory manager's test hooks: block[0] and block[1] belong to the
// engine, block[2] to this library.
DLL_EXPORT int TYRDoMemAlloc(char** block, int size) {
  if (g_pEngine == nullptr) return kBadArgument;
  if (block == nullptr || size < 0) return kBadArgument;
  try {
    // The array needs at least three slots. Size 0 is allowed and still gives a block that must be
    // deleted.
    block[2] = new char[static_cast<size_t>(size)];
    return flat::TYRDoMemAlloc(g_pEngine, block, size);
  } catch (...) {
    if (FailedAllocation()) return MemoryFailure();
    ReportCaught(kInterface, 112);
    return kCaught;
  }
}

DLL_EXPORT void TYRDoMemFree(char** block) {
  if (g_pEngine == nullptr || block == nullptr) return;
  // Freed first because it needs no engine call, so a throw from the engine cannot keep it.
  // Clearing the slot makes a second call harmless.
  delete[] block[2];
  block[2] = nullptr;
  try {
    flat::TYR2MemFree(g_pEngine, block[0]);
    flat::TYR2MemFree(g_pEngine, block[1]);
    block[0] = block[1] = nullptr;
  } catch (...) {
    ReportCaught(kInterface, 113);
  }
}

extern "C" {
DLL_EXPORT void TYRSetLogLevel(int level) {
  GuardedVoid(kInterface, 114, [&] {
    // The leading :: with the handle argument picks the engine's function rather than this export
    // of the same name.
    if (g_pEngine != nullptr) ::TYRSetLogLevel(g_pEngine, level);
  });
}

DLL_EXPORT void TYRSetLogFile(const char* path) {
  GuardedVoid(kInterface, 115, [&] {
    if (g_pEngine != nullptr) ::TYRSetLogFile(g_pEngine, path);
  });
}
}

// The exception handling's test hooks. They answer the code that the
// design throws to the caller (exceptions do not leave the library).
constexpr int kHookCode0 = 0x855A;
constexpr int kHookCode = 0x855B;

DLL_EXPORT int TYRThrowHDException0(unsigned* a, unsigned* b) {
  if (g_pEngine == nullptr) return kBadArgument;
  try {
    flat::TYRDoHDException(g_pEngine, a, b);
  } catch (...) {
  }
  // The answer is the same whether the engine threw or returned.
  return kHookCode0;
}

DLL_EXPORT int TYRThrowHDException(unsigned* a, unsigned* b) {
  return Guarded(kInterface, 116, kCaught, [&] {
    if (g_pEngine == nullptr) return kBadArgument;
    try {
      flat::TYRDoHDException(g_pEngine, a, b);
    } catch (...) {
    }
    // The access-violation path, reported as the filter reports it.
    TYR_EXCEPTION_POINTERS record{TYR_EXCEPTION_ACCESS_VIOLATION, nullptr};
    // The filter is called directly with a made-up record, so no real access violation takes
    // place.
    ExceptionFilter(kInterface, 116, &record);
    return kHookCode;
  });
}

DLL_EXPORT ITYRUnitTest* IDebugTestInstance() {
  try {
    return ITYRDebug::TestInstance();
  } catch (const std::bad_alloc&) {
    // Called inside the handler for its effect only; the caller sees the failed allocation as a
    // null instance.
    MemoryFailure();
    return nullptr;
  }
}
DLL_EXPORT void IDebugTestTerm(ITYRUnitTest* test) { ITYRDebug::TermInstance(test); }
