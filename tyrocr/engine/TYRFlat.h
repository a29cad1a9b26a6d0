// The flat interface of the engine: exported functions for programs that do
// not use the engine classes. Each takes the engine handle (the
// TYR::TYREngine pointer that TYRGetEngine hands out) first, checks its
// pointers, calls the engine and turns engine exceptions into the status it
// returns (0 success, 2 a bad argument, else the exception's code). A
// handle belongs to the thread that made it.
//
// Functions without argument types in their export name are extern "C"
// with the plain name (the loader layer finds them under their decorated
// names "_Name@N" too); those callers bind by signature keep C++ linkage.
#pragma once
#include <cstdio>

#include "engine/TYREngineTypes.h"
#include "platform/export.h"

namespace TYR {
class TYREngine;
}

// Status values of the flat functions.
constexpr int TYR_OK = 0;
constexpr int TYR_ERR_ARGUMENT = 2;
constexpr int TYR_ERR_NO_ENGINE = 6;
constexpr int TYR_ERR_FOREIGN = 0x7FFFFFFF;

extern "C" {
// An engine for the calling thread in *out (at most two a thread). When
// none can be made it tries again every 500 ms, 11 tries in all, then
// answers 6 with *out null.
DLL_EXPORT int TYRGetEngine(void** out, tagTYRLanguageID lang, int memSize, void* memBlock, void* extra);
// Ends the current page (and drops the installed colour converter).
DLL_EXPORT int TYRResetEngine(void* handle);
DLL_EXPORT int TYRReleaseEngine(void* handle);
DLL_EXPORT int TYRGetLangID(void* handle, int* out);
DLL_EXPORT int TYRGetDefProcessMode(tagTYRProcMode* mode);
DLL_EXPORT int TYRGetProcessMode(tagTYRProcMode* mode);
DLL_EXPORT int TYRSetProcessMode(const tagTYRProcMode* mode);
DLL_EXPORT const char* TYRGetVersion();
DLL_EXPORT int TYRGetIFVersion();
DLL_EXPORT unsigned TYRGetGlobalMemSize();
DLL_EXPORT unsigned TYRGetGlobalMemSizeMax();
}

// The two-argument release: memArea reads 0 afterwards.
DLL_EXPORT int TYRReleaseEngine(void* handle, unsigned* memArea);
// The thread's last engine error number; the engine argument is not used.
DLL_EXPORT int TYRGetLastExNo(TYR::TYREngine* engine);
DLL_EXPORT void TYRResetLastExNo(TYR::TYREngine* engine);
// Controls of the calling thread's logger. A level in 0x850000..0x85FFFF is
// taken whole, any other value by its low four bits.
DLL_EXPORT void TYRSetLogLevel(void* handle, int level);
DLL_EXPORT void TYRSetLogOutput(void* handle, FILE* stream);
// The file is opened without following a link, and only when it is a
// regular file of the calling user (or can be made as one, mode 0600).
DLL_EXPORT void TYRSetLogFile(void* handle, const char* path);

namespace tyrflat {
// How TYRGetEngine waits between its tries (milliseconds); tests install
// a clock of their own. Null restores the real sleep.
using SleepFunction = void (*)(int ms);
DLL_EXPORT void SetRetrySleep(SleepFunction sleep);
}  // namespace tyrflat
