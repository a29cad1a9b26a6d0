// The engine calls the dispatcher tests drive: each recognition gives one
// record per call (made on the engine's memory, its code the next of the
// list given) and records the rectangle; a status can be queued.
#pragma once
#include <deque>
#include <vector>

#include "velko/geometry/ITYRRect.h"

namespace fakeseam {
struct Calls {
  std::vector<_TYR_RECT> rects;       // every recognised rectangle, in order
  std::vector<unsigned> classMasks;   // TYRSetClass and TYRHandSetClass
  std::vector<int> targetCounts;      // TYRSetTargetChar and TYRHandSetTargetChar
  std::deque<char16_t> codes;         // the codes the recognitions give
  std::deque<int> statuses;           // the statuses of the recognitions (0 when empty)
  std::vector<int> dictionary;        // the pattern dictionary's entries
  size_t cursor = 0;
};
Calls& Recorded();
}  // namespace fakeseam
