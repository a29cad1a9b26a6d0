// The flat functions of font sizes, the engine's memory figures, the test
// hooks and the result texts and files.
#include <climits>

#include "engine/IEngineImp.h"
#include "engine/TYRFlatFrame.h"
#include "engine/TYRFlatFunctions.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/geometry/ITYRRect.h"

using namespace tyrflat;

namespace {
// A font size estimate over a flat list turned into engine records; any
// exception frees them, one that is not an engine exception gives 0.
template <class Convert>
int FontSize(void* handle, _TYR_RECT* area, bool vertical, bool cell, Convert&& convert) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  // Kept outside the Guard lambda so the records can be freed whichever way it ends. It is still
  // null if the conversion itself throws.
  TYR::tagITYRCandInf* list = nullptr;
  try {
    const int status = Guard([&] {
      // The conversion runs under Guard as well, so an engine exception while building the list is
      // reported like one from the estimate. Only a status is returned; no size is handed out
      // here.
      list = convert();
      Base(handle)->CalcFontSize(list, TYR::ITYRRect(area), vertical, cell);
    });
    TYR2FreeCandInf(list);
    return status;
  } catch (...) {
    TYR2FreeCandInf(list);
    return 0;
  }
}

// A memory figure of the engine's manager, 0xFFFFFFFF for a null handle or
// an engine exception.
template <class F>
unsigned Figure(void* handle, F&& figure) {
  if (handle == nullptr) return 0xFFFFFFFFu;
  uint64_t value = 0;
  // Failure is reported in the value itself, since the callers return only the figure.
  if (Guard([&] { value = figure(Base(handle)->GetMemory()); }) != 0) return 0xFFFFFFFFu;
  // Capped rather than truncated. A figure of UINT_MAX or more therefore reads the same as the
  // failure value.
  return static_cast<unsigned>(value > UINT_MAX ? UINT_MAX : value);
}

#ifdef TYR_TEST_HOOKS
// Reaches the engine's protected test hooks.
struct Hooks : IEngineBase {
  // Naming the protected member through the derived struct is what grants access. The resulting
  // member pointer still belongs to the base that declares it, so it can be applied to a plain
  // IEngineBase, and no Hooks object is ever made.
  static unsigned HDException(IEngineBase* e, unsigned* a, unsigned* b) { return (e->*(&Hooks::DoHDException))(a, b); }
  static void MemAlloc(IEngineBase* e, char** out, int n) { (e->*(&Hooks::DoMemAlloc))(out, n); }
};
#endif
}  // namespace

// This and the cell variant below differ only in the cell flag. The caller keeps its flat list:
// what FontSize frees are the engine records made from it.
int TYRCalcFontSize(void* handle, _TYR_CandInfW* chars, _TYR_RECT* area, bool vertical) {
  return FontSize(handle, area, vertical, false, [&] { return CreateCandInfList(Engine(handle), chars); });
}

int TYRCalcCellFontSize(void* handle, _TYR_CandInfW* chars, _TYR_RECT* area, bool vertical) {
  return FontSize(handle, area, vertical, true, [&] { return CreateCandInfList(Engine(handle), chars); });
}

// Shift-JIS codes for the Japanese engine (language 1), the codes as they
// are for every other language.
int TYRCalcFontSizeA(void* handle, _TYR_CandInf* chars, _TYR_RECT* area, bool vertical) {
  return FontSize(handle, area, vertical, false, [&] {
    // Language 1 makes the last argument false, so the codes are converted; any other number makes
    // it true and they are kept. The language is read from the engine on each call.
    return CreateCandInfListA(Engine(handle), chars, Engine(handle)->GetLanguage() != 1);
  });
}

int TYRCalcCellFontSizeA(void* handle, _TYR_CandInf* chars, _TYR_RECT* area, bool vertical) {
  return FontSize(handle, area, vertical, true, [&] {
    return CreateCandInfListA(Engine(handle), chars, Engine(handle)->GetLanguage() != 1);
  });
}

int TYRGetFontSize(void* handle, int* a, int* b, int* c) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  // The three pointers go to the engine as they are, with no null test here.
  return Guard([&] { Base(handle)->GetFontSize(a, b, c); });
}

void* TYRMemAlloc(void* handle, int size) {
  if (handle == nullptr) return nullptr;
  void* block = nullptr;
  // The status of Guard is dropped, so null is the only sign of failure, whether from a null
  // handle or an engine exception. The block comes from the engine's own memory manager.
  Guard([&] { block = Base(handle)->GetMemory()->MemAlloc(static_cast<unsigned>(size)); });
  return block;
}

unsigned TYRMemSize(void* handle) { return Figure(handle, [](IMem* m) { return m->MemSize(); }); }
unsigned TYRMemSizeMax(void* handle) { return Figure(handle, [](IMem* m) { return m->MemSizeMax(); }); }
unsigned TYRMemSizeMaxUnit(void* handle) { return Figure(handle, [](IMem* m) { return m->MemUnitMax(); }); }
unsigned TYRMemUnitSize(void* handle) {
  return Figure(handle, [](IMem* m) { return static_cast<uint64_t>(m->MemUnitSize()); });
}
// This memory manager keeps no RAM figure.
unsigned TYRMemRamSize(void* handle) { return Figure(handle, [](IMem*) { return uint64_t{0}; }); }

void TYRMemInfo(void* handle, int level, const char* text) {
  if (handle == nullptr) return;
  // There is no status to return, so an engine exception is absorbed by Guard and the caller does
  // not learn of it.
  Guard([&] { Base(handle)->MemInfo(level, text); });
}

void TYRMemMode(void* handle, unsigned mode) {
  Guard([&] { Base(handle)->GetMemory()->SetMode(mode); });
}

// With the test hooks built in, pair must point to two pointers, which are passed on separately.
// Without them it is not read and a valid handle gets TYR_ERR_UNSUPPORTED. A null handle is an
// argument error in both builds.
unsigned TYRDoHDException(void* handle, unsigned** pair) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
#ifdef TYR_TEST_HOOKS
  return Hooks::HDException(Base(handle), pair[0], pair[1]);
#else
  (void)pair;
  return TYR_ERR_UNSUPPORTED;
#endif
}

int TYRDoMemAlloc(void* handle, char** out, int size) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
#ifdef TYR_TEST_HOOKS
  // Unlike the hook above, this one yields no value, so the status comes from Guard.
  return Guard([&] { Hooks::MemAlloc(Base(handle), out, size); });
#else
  (void)out;
  (void)size;
  return TYR_ERR_UNSUPPORTED;
#endif
}

// Result texts and files.

extern "C" char16_t* TYRGetString(ITYRCandLine* line, char16_t* buffer, int* length) {
  TimeLine("TYRGetString", 32, 0);
  if (line == nullptr) return nullptr;
  char16_t* text = nullptr;
  // On an engine exception the function returns null and the closing time line is left out. A null
  // line has already returned null, so the two cases look alike to the caller.
  if (Guard([&] { text = line->GetString(buffer, length, true); }) != 0) return nullptr;
  TimeLine("TYRGetString", 32, 1);
  return text;
}

extern "C" void TYRFreeRecogResult(TYR::ITYRRect* result) {
  TimeLine("TYRFreeRecogResult", 34, 0);
  if (result == nullptr) return;
  // The rectangle is freed with delete, so it must be a single object made with new. Texts take
  // the other route, through TYR2MemFree below; the two functions cannot stand in for each other.
  delete result;
  TimeLine("TYRFreeRecogResult", 34, 1);
}

extern "C" void TYRFreeRecogResultStr(char16_t* text) {
  TimeLine("TYRFreeRecogResultStr", 35, 0);
  // No handle is needed: the text pointer alone is enough for TYR2MemFree to release the block.
  TYR2MemFree(text);
  TimeLine("TYRFreeRecogResultStr", 35, 1);
}

void TYRSetTrailerOfResult(void* handle, char* trailer) {
  if (handle == nullptr) return;
  // Guard's status is discarded because the function returns void.
  Guard([&] { Base(handle)->SetTrailerOfResult(trailer); });
}

int TYRSetFileName(void* handle, const char16_t* name) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  Base(handle)->SetFileName(name);
  return TYR_OK;
}
