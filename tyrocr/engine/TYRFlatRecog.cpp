// The flat functions of layout and recognition and of hand-written
// recognition: thin frames around the engine's recognition passes that hand
// the results out as flat records.
#include "engine/IEngineImp.h"
#include "engine/TYRFlatFrame.h"
#include "engine/TYRFlatFunctions.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/geometry/ITYRRect.h"

using namespace tyrflat;

namespace {
// A recognition whose engine records become the flat list in *out (cleared
// first).
template <class F>
int ToFlat(_TYR_CandInfW** out, F&& recognise) {
  *out = nullptr;
  // Recognition and conversion both run under Guard, and *out is assigned last. If either throws
  // an engine exception, the caller finds the null stored above and not a partial list. ToCandInf
  // deletes the engine records, so only the flat list is left to free.
  return Guard([&] { *out = ToCandInf(recognise()); });
}

}  // namespace

extern "C" int TYRRecogLayout(void* handle, _TYR_RECT* area, _TYR_REGN** out, tagTYRLayoutMode mode) {
  // The log name differs from the function name; search the log for TYRColorLayoutRecog to find
  // these calls. The line is written before the argument test, so a rejected call leaves a phase 0
  // line without a phase 1.
  TimeLine("TYRColorLayoutRecog", 30, 0);
  if (handle == nullptr || area == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  *out = nullptr;
  TYR::TYREngine* engine = Engine(handle);
  const int status = Guard([&] {
    const TYR::ITYRRect rect(area);
    // The requested mode holds for this call only: the value returned here is put back on both the
    // normal and the failing path.
    const tagTYRLayoutMode previous = engine->SetLayoutMode(mode);
    // On success this list is not freed here. The flat records are attached to its regions, so it
    // must live until TYRFreeRegion.
    TYR::tagTYRRegn* list = nullptr;
    try {
      engine->RecogLayout(rect, &list);
    } catch (...) {  // an engine exception or a failed allocation
      engine->SetLayoutMode(previous);
      // Rethrown so that Guard can turn an engine exception into the returned status, now that the
      // old mode is back.
      throw;
    }
    // Restored before the conversion, so the handler below has only the regions to clean up.
    engine->SetLayoutMode(previous);
    try {
      *out = TYRMakeFlatRegions(engine, list);
    } catch (...) {
      engine->FreeRegion(list);  // with the flat records made so far, which hang on its regions
      throw;
    }
  });
  if (status == 0) TimeLine("TYRColorLayoutRecog", 30, 1);
  return status;
}

extern "C" void TYRFreeRegion(void* handle, _TYR_REGN* list) {
  if (handle == nullptr || list == nullptr) return;
  // The engine list is taken from the flat record, and freeing it frees the flat records too, so
  // no record or rectangle of the list may be used afterwards.
  Guard([&] { Engine(handle)->FreeRegion(list->engineList); });
}

extern "C" int TYRRecogOne(void* handle, _TYR_CandInfW** out, _TYR_RECT* area) {
  if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  // The rectangle lives on this stack frame. That is enough for the lambda's reference, since
  // ToFlat runs it before returning.
  return ToFlat(out, [&] { return Engine(handle)->RecogOne(&rect); });
}

extern "C" int TYRRecogLine(void* handle, _TYR_CandInfW** out, _TYR_RECT* area, int horizontal) {
  if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  // Only the low byte of horizontal counts: 1 gives true, but 0x100 gives false because its low
  // byte is 0. The other functions with this parameter do the same.
  return ToFlat(out, [&] { return Engine(handle)->RecogLine(&rect, static_cast<bool>(horizontal & 0xFF)); });
}

// Runs the same engine pass as TYRRecogPartImage, but without a progress callback and with time
// lines around it.
extern "C" int TYRProcChar(void* handle, _TYR_CandInfW** out, _TYR_RECT* area, int horizontal) {
  TimeLine("TYRProcChar", 30, 0);
  if (handle == nullptr || area == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  *out = nullptr;
  const int status = Guard([&] {
    *out = ToCandInf(Engine(handle)->RecogPartImage(&rect, static_cast<bool>(horizontal & 0xFF), nullptr));
  });
  if (status == 0) TimeLine("TYRProcChar", 30, 1);
  return status;
}

extern "C" int TYRRecogPartImage(void* handle, _TYR_CandInfW** out, _TYR_RECT* area, int horizontal,
                                 TYRProgressCallback progress) {
  if (handle == nullptr || area == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  return ToFlat(out, [&] { return Engine(handle)->RecogPartImage(&rect, static_cast<bool>(horizontal & 0xFF), progress); });
}

// Hands out the engine's own records, not a flat list, so these are not for the functions that
// free flat records. *out is not cleared first: after an engine exception it still holds what the
// caller had in it.
extern "C" int TYRRecognize(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area, int detectRotation,
                            tagTYRRotateDirection* direction) {
  TimeLine("TYRRecognize", 30, 0);
  if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  const int status = Guard(
      [&] { *out = Engine(handle)->Recognize(area != nullptr ? &rect : nullptr, detectRotation != 0, direction, nullptr); });
  if (status == 0) TimeLine("TYRRecognize", 30, 1);
  return status;
}

// First of three calls for recognition in steps: this one fixes the area and direction,
// TYRPartCharRecog carries on the work, and TYRTermPartCharRecog ends it and can return the list.
extern "C" int TYRInitPartCharRecog(void* handle, _TYR_RECT* area, int horizontal) {
  if (handle == nullptr || area == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  return Guard([&] { Engine(handle)->InitPartCharRecog(&rect, static_cast<bool>(horizontal & 0xFF)); });
}

extern "C" int TYRPartCharRecog(void* handle, int* state) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  // State goes straight to the engine, without a null test here.
  return Guard([&] { Engine(handle)->PartCharRecog(state); });
}

extern "C" int TYRTermPartCharRecog(void* handle, _TYR_CandInfW** out) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  // A null out is allowed and means the caller wants no result: the engine gets false and whatever
  // it returns is dropped. With an out pointer it gets true, and its records become the flat list.
  if (out == nullptr) return Guard([&] { Engine(handle)->TermPartCharRecog(false); });
  return ToFlat(out, [&] { return Engine(handle)->TermPartCharRecog(true); });
}

extern "C" int TYRNameKanaRecog(void* handle, _TYR_CandInfW** out, _TYR_RECT* area, KanaType_e kana) {
  if (handle == nullptr || out == nullptr || area == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  // Goes through Base because the call is made on IEngineBase, whereas the other recognitions here
  // use the engine interface directly.
  return ToFlat(out, [&] { return Base(handle)->NameKanaRecog(&rect, kana); });
}

int TYRFreeFigInf(void* handle, short* figure) {
  if (handle == nullptr || figure == nullptr) return TYR_ERR_ARGUMENT;
  try {
    Base(handle)->FreeFigInf(figure);
  } catch (const TYRWarning&) {
    // A warning counts as success, while any other engine exception returns its number.
    return TYR_OK;
  } catch (const TYR::ITYRException& e) {
    return e.No();
  }
  return TYR_OK;
}

// Hand-written recognition.

extern "C" int TYRHandInitRecog(void* handle) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { Engine(handle)->HandInit(); });
}

extern "C" int TYRHandSetTargetChar(void* handle, const char16_t* chars, int count) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  // The engine's return value matters here, so the lambda passes it to TargetStatus instead of
  // dropping it as the plain Guard calls do. The text names this function to TargetStatus.
  return TargetStatus("TYRHandSetTargetChar - 2\n", [&] { return Engine(handle)->HandSetTargetChar(chars, count); });
}

extern "C" int TYRHandUnsetTargetChar(void* handle, const char16_t* chars, int count) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return TargetStatus("TYRHandUnsetTargetChar - 2\n",
                      [&] { return Engine(handle)->HandUnsetTargetChar(chars, count); });
}

// Returns the mask that was in force before, so a caller can set it back later by passing it in
// again. Zero is ambiguous: it can be a null handle, an engine exception or a previous mask of 0.
extern "C" unsigned TYRHandSetClass(void* handle, unsigned mask) {
  if (handle == nullptr) return 0;
  unsigned previous = 0;
  const int status = Guard([&] {
    // The mask is logged as a signed number, so with the top bit set it appears negative:
    // 0x80000000 prints as -2147483648.
    TraceF("TYRHandSetClass:%d\n", static_cast<int>(mask));
    previous = Engine(handle)->HandSetClass(mask);
  });
  return status == 0 ? previous : 0;
}

extern "C" int TYRHandRecogOne(void* handle, _TYR_CandInfW** out, _TYR_RECT* area) {
  if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  return ToFlat(out, [&] { return Engine(handle)->HandRecogOne(&rect); });
}

extern "C" int TYRHandRecognize(void* handle, _TYR_CandInfW** out, _TYR_RECT* area, int horizontal) {
  if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  // Despite the general name, this runs the engine's line recognition; single characters go
  // through TYRHandRecogOne.
  return ToFlat(out, [&] { return Engine(handle)->HandRecogLine(&rect, static_cast<bool>(horizontal & 0xFF)); });
}
