// Recognition: layout, tables, cells, lines, pieces, hand-written and
// English characters, name kana and font sizes. Every list an engine
// function gives back reaches the caller in Shift-JIS, except name kana.
#include "CharClass.h"
#include "Conversions.h"
#include "EngineCalls.h"
#include "Exports.h"
#include "Guard.h"
#include "State.h"
#include "engine/TYRFlatRecords.h"
#include "velko/geometry/ITYRRect.h"

using namespace ocrgate;

namespace {
// The engine check runs inside the guard, so the fault hook is called even when there is no
// engine.
int WithEngine(const char* group, int line, auto body) {
  return Guarded(group, line, kCaught, [&] { return g_pEngine == nullptr ? kNoEngine : body(); });
}

// An engine call with a list out. Only a list the engine wrote in this
// call is converted and handed on: when the call writes nothing (it failed
// before), the caller's variable keeps what it held, untouched.
template <class F>
int ListCall(_TYR_CandInf** out, F&& call) {
  // A null out goes to the engine as null, and there is no list to convert.
  if (out == nullptr) return call(nullptr);
  // Its address marks "nothing written". Null could not serve as the mark, because an engine that
  // writes null has answered an empty list, and that must still replace the caller's old value.
  static _TYR_CandInf unwritten;
  _TYR_CandInf* fresh = &unwritten;
  auto handOn = [&] {
    if (fresh == &unwritten) return;
    ToSjisCandList(fresh);
    *out = fresh;
  };
  int status;
  try {
    status = call(&fresh);
  } catch (...) {
    // A list written before the exception still reaches the caller, already converted, so that it
    // can be freed. The exception then goes on to the guard, which chooses the answer.
    handOn();
    throw;
  }
  // The status is not looked at: a call that fails after writing a list hands that list on too.
  handOn();
  return status;
}

// The hand-written class call; with keep, also the keep flag and the
// clearing of the targets.
void HandClass(uint32_t flags, bool keep) {
  const uint16_t f = ClassFlags(flags);
  if (keep) {
    // TYRHANDSetUserDefineChar reads this flag later and ignores its characters while it is false,
    // so the class has to be set before the characters.
    Globals().keepHandUserChars = (f & kKeepUserChars) != 0;
    if (!Globals().keepHandUserChars) flat::TYRHandSetTargetChar(g_pEngine, nullptr, 0);
  }
  flat::TYRHandSetClass(g_pEngine, EngineClassMask(f));
}
}  // namespace

extern "C" {
DLL_EXPORT int TYRColorLayoutRecogEx(_TYR_RECT* rect, TYR::tagTYRRegn** out, int mode) {
  return WithEngine(kInterface, 601, [&] { return flat::TYRRecogLayout(g_pEngine, rect, out, mode); });
}

DLL_EXPORT int TYRColorLayoutRecog(_TYR_RECT* rect, TYR::tagTYRRegn** out) {
  return WithEngine(kInterface, 602, [&] { return flat::TYRRecogLayout(g_pEngine, rect, out, 0); });
}

DLL_EXPORT int TYRFreeRegionInf(TYR::tagTYRRegn* list) {
  return WithEngine(kInterface, 603, [&] {
    flat::TYRFreeRegion(g_pEngine, list);
    return 0;
  });
}

DLL_EXPORT int TYRColorTableStructureRecog(_TYR_RECT* rect, TYR_TABLECTL** out) {
  return WithEngine(kInterface, 604, [&] { return flat::TYRRecogTblStructure(g_pEngine, rect, out); });
}

DLL_EXPORT int TYRFreeTableInf(TYR_TABLECTL* table) {
  // The failure value is 0 here, so a caught fault or failed allocation also answers 0;
  // MemoryAnswer gives the memory code only when the failure value is kCaught.
  return Guarded(kInterface, 605, 0, [&] {
    if (g_pEngine == nullptr) return kNoEngine;
    flat::TYRFreeTblInf(g_pEngine, table);
    return 0;
  });
}

DLL_EXPORT int TYRColorCellCharRecog(TYR_Cell* cell, uint32_t type, _TYR_CandInf** out) {
  return WithEngine(kInterface, 606, [&] {
    return ListCall(out, [&](_TYR_CandInf** o) { return flat::TYRRecogCell(g_pEngine, cell, static_cast<uint16_t>(type), o); });
  });
}

DLL_EXPORT int TYRColorRecogLine(_TYR_CandInf** out, _TYR_RECT* rect, uint32_t direction) {
  return WithEngine(kInterface, 607, [&] {
    // Only the low 16 bits count: 0x10001 is taken as 1, and 2 is refused.
    const uint16_t d = static_cast<uint16_t>(direction);
    if ((d != 0 && d != 1) || rect == nullptr) return kBadArgument;
    return ListCall(out, [&](_TYR_CandInf** o) { return flat::TYRRecogLine(g_pEngine, rect, d == 0, o); });
  });
}

DLL_EXPORT int TYRColorPartCharRecog(void*, _TYR_RECT* rect, uint32_t direction, int16_t* state,
                                     _TYR_CandInf** out) {
  // Reads piece by piece, with the caller's state as the only memory between calls on this side.
  // State 0 starts a run, a positive state continues it, -1 coming back means it has ended, and
  // passing -99 ends it early. The list is collected only at the end of a run, so out is null
  // after each step before that.
  return WithEngine(kInterface, 608, [&] {
    const uint16_t d = static_cast<uint16_t>(direction);
    if (state == nullptr || out == nullptr || (d != 0 && d != 1)) return kBadArgument;
    *out = nullptr;
    auto term = [&](_TYR_CandInf** o) { return flat::TYRTermPartCharRecog(g_pEngine, o); };
    if (*state == -99) return ListCall(out, term);
    if (*state < 0) return kBadArgument;
    if (*state == 0) {
      // A failed start returns before the state is written, so it stays 0 and the next call starts
      // afresh.
      if (int status = flat::TYRInitPartCharRecog(g_pEngine, rect, d == 0); status != 0) return status;
    }
    // The engine works on an int while the caller holds 16 bits, so the state goes through a copy.
    // It is written back even when the step fails.
    int next = *state;
    int status = flat::TYRPartCharRecog(g_pEngine, &next);
    *state = static_cast<int16_t>(next);
    if (status != 0 || next == -1) {
      // The run is closed after a failed step as well as after the last one. The step's own
      // failure is the status answered; the closing status counts only when the step succeeded.
      const int ended = ListCall(out, term);
      if (status == 0) status = ended;  // a list that could not be made is no empty reading
    }
    return status;
  });
}

// Does the work of state -99 without needing the state, accepts a null out and gives no status
// back.
DLL_EXPORT void TYRPartCharRecog_abort(_TYR_CandInf** out) {
  GuardedVoid(kInterface, 609, [&] {
    if (g_pEngine == nullptr) return;
    ListCall(out, [&](_TYR_CandInf** o) { return flat::TYRTermPartCharRecog(g_pEngine, o); });
  });
}

DLL_EXPORT int TYRFreeCandInf(_TYR_CandInf* list) {
  return WithEngine(kInterface, 610, [&] {
    TYRFreeCand(g_pEngine, list);
    return 0;
  });
}

DLL_EXPORT int TYRColorCharRecogENG(void*, _TYR_RECT* rect, _TYR_CandInf** out) {
  return Guarded(kInterface, 611, kCaught, [&] {
    // Both engines are needed: recognition runs on g_pEngineLat inside a call that is also given
    // g_pEngine.
    if (g_pEngine == nullptr || g_pEngineLat == nullptr) return kNoEngine;
    // Cleared first, so an engine call that writes nothing leaves null here, whereas
    // TYRColorRecogLine leaves the old value. Without the engines the early return leaves it
    // untouched.
    if (out != nullptr) *out = nullptr;
    return ListCall(out, [&](_TYR_CandInf** o) {
      return flat::WithImageObjectOf(g_pEngineLat, g_pEngine, [&] { return flat::TYRProcChar(g_pEngineLat, rect, true, o); });
    });
  });
}

DLL_EXPORT int TYRColorCellCharRecogENG(TYR_Cell* cell, _TYR_CandInf** out) {
  return Guarded(kInterface, 612, kCaught, [&] {
    if (g_pEngine == nullptr || g_pEngineLat == nullptr) return kNoEngine;
    if (out != nullptr) *out = nullptr;
    return ListCall(out, [&](_TYR_CandInf** o) {
      return flat::WithImageObjectOf(g_pEngineLat, g_pEngine, [&] { return flat::TYRRecogCell(g_pEngineLat, cell, 0, o); });
    });
  });
}

// Name kana keep their UTF-16 codes.
DLL_EXPORT int TYRColorNameKanaRecog(_TYR_RECT* rect, int kana, _TYR_CandInf** out) {
  // Bypasses ListCall, which would convert the codes to Shift-JIS.
  return WithEngine(kNameKana, 701, [&] { return flat::TYRNameKanaRecog(g_pEngine, rect, kana, out); });
}

DLL_EXPORT int TYRInitHandCharRecog() {
  return WithEngine(kHand, 801, [&] { return flat::TYRHandInitRecog(g_pEngine); });
}

// Unguarded: any failure frees the buffer and answers 0x7FFFFFFF.
DLL_EXPORT int TYRHandSetUserDefineChar(uint16_t* chars, int count) {
  if (g_pEngine == nullptr) return kNoEngine;
  if (chars == nullptr || count < 0) return kBadArgument;
  try {
    // The characters must end with a 0, since the count alone does not bound this scan.
    int length = 0;
    while (chars[length] != 0) ++length;
    // The count may fall short of the list but not exceed it: with three characters, 2 converts
    // all three and passes on two, while 4 is refused.
    if (count > length) return kBadArgument;
    CodeBuffer codes = CharListToUnicode(chars, length);
    return flat::TYRHandSetTargetChar(g_pEngine, codes.get(), count);
  } catch (...) {
    // Unlike Guarded, this writes no report into the message buffer and does not run the fault
    // hook.
    return FailedAllocation() ? MemoryFailure() : kCaught;
  }
}

DLL_EXPORT int TYRHANDSetUserDefineChar(uint16_t* chars, int count) {
  return WithEngine(kInterface, 613, [&] {
    if (count > 0 && chars == nullptr) return kBadArgument;
    // Ignored characters are no error: the answer is 0 and the engine's targets stay as they are.
    if (!Globals().keepHandUserChars) return 0;
    CodeBuffer codes = CharListToUnicode(chars, count);
    flat::TYRHandSetTargetChar(g_pEngine, codes.get(), count > 0 ? count : 0);
    return 0;
  });
}

DLL_EXPORT void TYRHandSetCharClass(uint32_t flags) {
  GuardedVoid(kInterface, 614, [&] {
    // Leaves the keep flag and the targets alone. The request dispatcher relies on this call for
    // the class and then sets the targets itself.
    if (g_pEngine != nullptr) HandClass(flags, false);
  });
}

DLL_EXPORT void TYRHANDSetCharClass(uint32_t flags) {
  GuardedVoid(kInterface, 615, [&] {
    if (g_pEngine != nullptr) HandClass(flags, true);
  });
}

DLL_EXPORT void TYRTerminateHandCharRecog() {}

DLL_EXPORT int TYRColorOneLineHandRecog(_TYR_RECT* rect, uint32_t flags, uint16_t* chars, int count,
                                        _TYR_CandInf** out) {
  // Checked before the area is copied out of the rectangle; in this case out is not written.
  if (rect == nullptr) return kBadArgument;
  _TYR_RECOGREQ request{};
  request.kind = TYR_REQ_HAND;
  request.area[0] = rect->x;
  request.area[1] = rect->y;
  request.area[2] = rect->width;
  request.area[3] = rect->height;
  // 0 makes the dispatcher read the area as horizontal.
  request.directionOrBoxes = 0;
  request.classOrBoxes = static_cast<int32_t>(flags);
  request.chars = chars;
  request.count = static_cast<int16_t>(count);
  const int status = TYRRecognition(&request);
  // The request starts zeroed and the dispatcher clears the result on failure, so out receives
  // either a finished list or null. Without an out the list has no owner and is freed here.
  if (out != nullptr) *out = request.result;
  else if (request.result != nullptr && g_pEngine != nullptr) TYRFreeCand(g_pEngine, request.result);
  return status;
}

namespace {
// Font sizes: the list goes to the engine in dictionary codes and comes
// back in Shift-JIS.
using Estimate = int (*)(void*, _TYR_CandInf*, const _TYR_RECT*, bool);
// Converts the caller's list in place, so each way out of the engine call has to convert it back.
int FontSize(int line, _TYR_CandInf** list, _TYR_RECT* rect, uint32_t flag, Estimate estimate) {
  return WithEngine(kSarnoval, line, [&] {
    if (list == nullptr) return kBadArgument;
    ToDicCandList(*list);
    int status = kCaught;
    try {
      status = estimate(g_pEngine, *list, rect, static_cast<uint16_t>(flag) == 0);
    } catch (...) {
      // Without this the caller would be left holding dictionary codes after a fault.
      ToSjisCandList(*list);
      throw;
    }
    // Runs before the status is answered, so a failed estimate also gives back Shift-JIS.
    ToSjisCandList(*list);
    return status;
  });
}
}  // namespace

DLL_EXPORT int TYRCalcFontSize(_TYR_CandInf** list, _TYR_RECT* rect, uint32_t flag) {
  return FontSize(402, list, rect, flag, flat::TYRCalcFontSize);
}

DLL_EXPORT int TYRCalcCellFontSize(_TYR_CandInf** list, _TYR_RECT* rect, uint32_t flag) {
  return FontSize(403, list, rect, flag, flat::TYRCalcCellFontSize);
}

DLL_EXPORT int TYRGetFontSize(int* a, int* b, int* c) {
  return WithEngine(kSarnoval, 404, [&] {
    // All three pointers are required; they are zeroed before the engine call, so old values do
    // not survive a failure.
    if (a == nullptr || b == nullptr || c == nullptr) return kBadArgument;
    *a = *b = *c = 0;
    return flat::TYRGetFontSize(g_pEngine, a, b, c);
  });
}
}

// The hand-written functions exported under names that carry their types.
DLL_EXPORT int TYRHANDInitRecog() {
  return WithEngine(kHand, 802, [&] { return flat::TYRHandInitRecog(g_pEngine); });
}

DLL_EXPORT int TYRHANDResetUserDefineChar() {
  return WithEngine(kHand, 803, [&] {
    // Clears the class before the targets; the answer is the status of the second call only.
    flat::TYRHandSetClass(g_pEngine, 0);
    return flat::TYRHandSetTargetChar(g_pEngine, nullptr, 0);
  });
}

DLL_EXPORT int TYRColorPartCharRecogHand(const _TYR_RECT* rect, _TYR_CandInf** out, int16_t direction) {
  return WithEngine(kInterface, 616, [&] {
    // Any direction other than 0 counts as not horizontal; none is refused, unlike in
    // TYRColorRecogLine.
    return ListCall(out, [&](_TYR_CandInf** o) { return flat::TYRHandRecognize(g_pEngine, rect, direction == 0, o); });
  });
}

DLL_EXPORT int TYRHANDPartCharRecog(_TYR_CandInf** out, tagTYR_IMAGE*, _TYR_RECT* rect, bool horizontal) {
  // The image argument is not read; recognition works on what the engine already holds.
  return WithEngine(kInterface, 617, [&] {
    return ListCall(out, [&](_TYR_CandInf** o) { return flat::TYRHandRecognize(g_pEngine, rect, horizontal, o); });
  });
}

DLL_EXPORT int TYRHANDCharRecog(tagTYR_IMAGE*, _TYR_RECT* rect, _TYR_CandInf** out) {
  return WithEngine(kInterface, 618, [&] {
    return ListCall(out, [&](_TYR_CandInf** o) { return flat::TYRHandRecogOne(g_pEngine, rect, o); });
  });
}
