#include "jchar/revise/NoiseLines.h"

using namespace revise;

namespace {
constexpr int kReadsWell = 900;   // a character read well, clean or worn
constexpr int kNoiseMean = 1200;  // the mean distance of a line of noise
constexpr int kNoiseLength = 8;   // its characters at most
// A line of one or two characters (a blot read alone, a shape of a
// picture) is noise when it reads poorly on average, even where one of
// them reads well.
constexpr int kFewChars = 2;
constexpr int kFewMean = 950;
}  // namespace

_TYRCandInf* DropNoiseLines(_TYRCandInf* chain) {
  _TYRCandInf* head = chain;
  for (_TYRCandInf* first = chain; first != nullptr;) {
    int n = 0, well = 0;
    long sum = 0;
    _TYRCandInf* end = first;
    for (_TYRCandInf* r = first; r != nullptr; r = Next(r)) {
      end = r;
      if (r->IsCR()) break;
      if (r->IsSpace() || Code(r) == 0) continue;
      ++n, sum += r->GetValue(0);
      well += r->GetValue(0) <= kReadsWell ? 1 : 0;
    }
    _TYRCandInf* next = Next(end);
    if ((n > 0 && n <= kNoiseLength && well == 0 && sum >= static_cast<long>(kNoiseMean) * n) ||
        (n > 0 && n <= kFewChars && sum >= static_cast<long>(kFewMean) * n))
      head = ReplaceRun(head, first, end, nullptr);
    first = next;
  }
  return head;
}
