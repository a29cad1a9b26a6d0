// The OCR engine and the conversion driver as the scanner utility sees them:
// their flat functions, resolved at run time from "libtyrocr.so" and
// "libzqcnvfn.so" in the program's own folder (by absolute path, never
// through a search path). An entry that is missing (library or function)
// is a stand-in that answers OCR_STS_NOT_LOADED, so every caller takes its
// ordinary failure path; the missing pieces are logged once when loaded.
// Tests install a table of their own. Each entry has the exact type of
// the function it binds (checked where they are bound), so that a call
// through the table is a call of that function.
#pragma once
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/TYREngineTypes.h"  // tagTYRProcMode, tagTYRLanguageID, tagTYRLayoutMode
#include "platform/wintypes.h"
#include "zq/tyr_candinf.h"       // _TYR_CandInfW
#include "zqcnvfn/zqcnvfn.h"  // _TYRCONVINF, _TYR_FlatRegn, _TYRPROPINFO

struct TYR_TABLECTL;
struct TYR_Cell;

// What a stand-in answers: the library or the function is not there.
inline constexpr int OCR_STS_NOT_LOADED = -1;

inline constexpr char kOcrEngineLibrary[] = "libtyrocr.so";
inline constexpr char kOcrConvertLibrary[] = "libzqcnvfn.so";

struct OcrLibrary {
  // The engine.
  int (*GetDefProcessMode)(tagTYRProcMode* mode);
  int (*SetProcessMode)(const tagTYRProcMode* mode);
  int (*GetEngine)(void** out, tagTYRLanguageID lang, int memSize, void* memBlock, void* extra);
  unsigned (*SetClass)(void* engine, unsigned mask);
  int (*SetTargetChar)(void* engine, const char16_t* chars, int count);
  int (*ResetEngine)(void* engine);
  int (*ReleaseEngine)(void* engine);
  int (*SetBmp)(void* engine, const BITMAPINFOHEADER* bitmap, const unsigned char* bits);
  int (*RotateAuto)(void* engine, int* angle, int reserved);
  int (*GetRotatedCopy)(void* engine, BITMAPINFOHEADER** out, tagTYRRotateDirection direction);
  int (*FreeBmp)(void* engine, BITMAPINFOHEADER* bitmap);
  int (*RecogLayout)(void* engine, _TYR_RECT* rect, _TYR_FlatRegn** out, tagTYRLayoutMode mode);
  void (*FreeRegion)(void* engine, _TYR_FlatRegn* list);
  int (*ProcChar)(void* engine, _TYR_CandInfW** out, _TYR_RECT* rect, int horizontal);
  int (*RecogTblStructure)(void* engine, _TYR_RECT* rect, TYR_TABLECTL** out);
  int (*RecogCell)(void* engine, TYR_Cell* cell, int type, _TYR_CandInfW** out);
  void (*FreeCand)(void* engine, _TYR_CandInfW* list);
  void (*FreeTblInf)(void* engine, TYR_TABLECTL* table);
  // The conversion driver.
  int (*InitConvert)(int* handle, const char16_t* outputPath, int format, const char* password);
  int (*SetConvInfo)(int handle, const _TYRCONVINF* settings);
  int (*SetPDFQuality)(int handle, int quality);
  int (*ExecConvert)(int handle, void* engine, const BITMAPINFOHEADER* image, const _TYR_FlatRegn* regions, int page);
  int (*TerminateConvert)(int handle, const _TYRPROPINFO* properties);
};

// The engine's and the driver's answer when memory ran short.
inline constexpr int OCR_RESULT_MEMORY = 1;

// Calls an entry of the table. The engine and the driver let no exception
// out; should one come all the same, the call fails as their own calls
// fail, and the program goes on: with the memory answer for a failed
// allocation, else 0x7FFFFFFF (a function without a result just returns).
template <class R, class... P, class... A>
R CallOcr(R (*function)(P...), A&&... args) noexcept {
  if constexpr (std::is_void_v<R>) {
    try {
      function(std::forward<A>(args)...);
    } catch (...) {
    }
  } else {
    try {
      return function(std::forward<A>(args)...);
    } catch (const std::bad_alloc&) {
      return static_cast<R>(OCR_RESULT_MEMORY);
    } catch (...) {
      return static_cast<R>(0x7FFFFFFF);
    }
  }
}

// Loads both libraries from the folder (absolute) and resolves every entry;
// missing ones become stand-ins. *missing (may be null) receives one line
// per library or function that could not be found; empty when all are
// there. The libraries stay loaded for the life of the process.
OcrLibrary LoadOcrLibrary(const std::string& folder, std::string* missing);

// The process's table: the installed one, or at the first call the one
// loaded from the program's folder (the missing pieces are logged to the
// module's error log then).
const OcrLibrary& GetOcrLibrary(HMODULE logModule);
// True when the process's table has the engine itself (its functions are
// no stand-ins), so that pages can be turned upright.
bool OcrEngineLoaded(HMODULE logModule);
// Installs a table (tests); null makes the next call load the real one.
void SetOcrLibrary(const OcrLibrary* table);
