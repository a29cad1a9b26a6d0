/*
 * Replaces the engine's recognition, class, target and pattern dictionary calls with scripted
 * ones. A test fills the queues in the shared Calls object, runs the dispatcher, and then reads
 * the rectangles, masks and counts that were appended. The four recognition calls share one pair
 * of queues, so codes and statuses are used up in call order, whichever of them is called.
 */
#include "fake_seam.h"

#include <cstring>

#include "EngineCalls.h"
#include "engine/TYRFlatRecords.h"

namespace fakeseam {
Calls& Recorded() {
  static Calls calls;
  return calls;
}
}  // namespace fakeseam

namespace ocrgate::flat {
namespace {
// The code and the status are taken independently: a non-zero status can come with a record, which
// the caller then has to free. With no codes left the result is null and the status still applies.
int Recognise(void* e, const _TYR_RECT* rect, Cand** out) {
  fakeseam::Calls& c = fakeseam::Recorded();
  c.rects.push_back(*rect);
  *out = nullptr;
  if (!c.codes.empty()) {
    *out = TYRCreateCandInf(e);
    (*out)->cand[0].code = c.codes.front();
    c.codes.pop_front();
  }
  if (c.statuses.empty()) return 0;
  const int status = c.statuses.front();
  c.statuses.pop_front();
  return status;
}
}  // namespace

int TYRProcChar(void* e, const _TYR_RECT* rect, bool, Cand** out) { return Recognise(e, rect, out); }
int TYRRecogOne(void* e, const _TYR_RECT* rect, Cand** out) { return Recognise(e, rect, out); }
int TYRHandRecogOne(void* e, const _TYR_RECT* rect, Cand** out) { return Recognise(e, rect, out); }
int TYRHandRecognize(void* e, const _TYR_RECT* rect, bool, Cand** out) { return Recognise(e, rect, out); }
int TYRSetClass(void*, unsigned mask) {
  fakeseam::Recorded().classMasks.push_back(mask);
  return 0;
}
int TYRHandSetClass(void*, unsigned mask) {
  fakeseam::Recorded().classMasks.push_back(mask);
  return 0;
}
int TYRSetTargetChar(void*, const char16_t*, int count) {
  fakeseam::Recorded().targetCounts.push_back(count);
  return 0;
}
int TYRHandSetTargetChar(void*, const char16_t*, int count) {
  fakeseam::Recorded().targetCounts.push_back(count);
  return 0;
}
// The pattern dictionary: the entry's first int is its value; 522 ends.
int TYRGetFirstPtnDic(void*, void* entry, bool) {
  fakeseam::Calls& c = fakeseam::Recorded();
  c.cursor = 0;
  if (c.dictionary.empty()) return 522;
  std::memcpy(entry, &c.dictionary[0], sizeof(int));
  return 0;
}
int TYRGetNextPtnDic(void*, void* entry) {
  fakeseam::Calls& c = fakeseam::Recorded();
  // The cursor moves before the test, so with three entries the third call after the first entry
  // gives 522 and leaves the entry unwritten.
  if (++c.cursor >= c.dictionary.size()) return 522;
  std::memcpy(entry, &c.dictionary[c.cursor], sizeof(int));
  return 0;
}
}  // namespace ocrgate::flat
