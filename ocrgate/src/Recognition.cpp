// The request dispatcher: a chain of recognition requests, each an area of
// printed or hand-written characters or a row of boxes. The walk stops at
// the first request that fails; later requests stay untouched.
#include <vector>

#include "BoxRow.h"
#include "CharClass.h"
#include "Conversions.h"
#include "EngineCalls.h"
#include "Exports.h"
#include "Guard.h"
#include "engine/TYRFlatRecords.h"

using namespace ocrgate;

namespace {
constexpr int kLine = 650;

_TYR_RECT Area(const _TYR_RECOGREQ& r) { return _TYR_RECT{r.area[0], r.area[1], r.area[2], r.area[3]}; }

// The hand-written targets of a request or box: the characters when the
// flags keep them, else none.
int HandTargets(uint32_t flags, uint16_t* chars, int count) {
  const uint16_t f = static_cast<uint16_t>(flags);
  if (chars != nullptr && count > 0 && (f == 0 || (f & kKeepUserChars) != 0)) {
    CodeBuffer codes = CharListToUnicode(chars, count);
    return flat::TYRHandSetTargetChar(g_pEngine, codes.get(), count);
  }
  return flat::TYRHandSetTargetChar(g_pEngine, nullptr, 0);
}

// The printed targets: set only when characters are given.
int PrintedTargets(uint32_t flags, uint16_t* chars, int count) {
  TYRSetCharClass(flags);
  if (chars != nullptr && count > 0) return TYRSetUserDefineChar(chars, count);
  return 0;
}

void Finish(int status, _TYR_CandInf*& list) {
  if (status != 0) {
    if (list != nullptr) TYRFreeCand(g_pEngine, list);
    list = nullptr;
  } else {
    ToSjisCandList(list);
  }
}

int AreaRequest(_TYR_RECOGREQ& r) {
  const _TYR_RECT area = Area(r);
  const bool horizontal = r.directionOrBoxes == 0;
  int status;
  if (r.kind == TYR_REQ_PRINTED) {
    status = PrintedTargets(static_cast<uint32_t>(r.classOrBoxes), r.chars, r.count);
    if (status == 0) status = flat::TYRProcChar(g_pEngine, &area, horizontal, &r.result);
  } else {
    TYRHandSetCharClass(static_cast<uint32_t>(r.classOrBoxes));
    status = HandTargets(static_cast<uint32_t>(r.classOrBoxes), r.chars, r.count);
    if (status == 0) status = flat::TYRHandRecognize(g_pEngine, &area, horizontal, &r.result);
  }
  Finish(status, r.result);
  return status;
}

void Append(_TYR_CandInf*& head, _TYR_CandInf* list) {
  if (list == nullptr) return;
  if (head == nullptr) {
    head = list;
    return;
  }
  _TYR_CandInf* tail = head;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = list;
}

int BoxRow(_TYR_RECOGREQ& r) {
  const auto* boxes = reinterpret_cast<const _TYR_RECOGBOX*>(r.directionOrBoxes);
  const int count = static_cast<int16_t>(r.classOrBoxes & 0xFFFF);
  const int margin = static_cast<int16_t>(static_cast<uint32_t>(r.classOrBoxes) >> 16);
  std::vector<_TYR_RECT> shrunk;
  if (LayOutBoxRow(Area(r), count, margin, shrunk) != 0 || boxes == nullptr)
    return kBadArgument;
  int status = 0;
  for (int i = 0; i < count; ++i) {
    const _TYR_RECOGBOX& box = boxes[i];
    _TYR_CandInf* list = nullptr;
    if (r.kind == TYR_REQ_PRINTED_BOXES) {
      status = PrintedTargets(box.classFlags, box.chars, box.count);
      if (status != 0) break;
      status = flat::TYRRecogOne(g_pEngine, &shrunk[i], &list);
    } else {
      TYRHandSetCharClass(box.classFlags);
      status = HandTargets(box.classFlags, box.chars, box.count);
      if (status != 0) break;
      status = flat::TYRHandRecogOne(g_pEngine, &shrunk[i], &list);
    }
    Append(r.result, list);
  }
  Finish(status, r.result);
  return status;
}
}  // namespace

// Unguarded in the design; here a failure inside ends the walk with
// 0x7FFFFFFF, since no exception leaves the library.
extern "C" DLL_EXPORT int TYRRecognition(_TYR_RECOGREQ* request) {
  if (request == nullptr) return kBadArgument;
  if (g_pEngine == nullptr) return kNoEngine;
  for (_TYR_RECOGREQ* r = request; r != nullptr; r = r->next) {
    r->result = nullptr;
    int status;
    try {
      switch (r->kind) {
        case TYR_REQ_PRINTED:
        case TYR_REQ_HAND: status = AreaRequest(*r); break;
        case TYR_REQ_PRINTED_BOXES:
        case TYR_REQ_HAND_BOXES: status = BoxRow(*r); break;
        default: return kBadArgument;
      }
    } catch (...) {
      const bool memory = FailedAllocation();
      if (!memory) ReportCaught(kInterface, kLine);
      if (r->result != nullptr) TYRFreeCand(g_pEngine, r->result);
      r->result = nullptr;
      return memory ? MemoryFailure() : kCaught;
    }
    if (status != 0) return status;
  }
  return 0;
}
