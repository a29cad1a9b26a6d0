// Regions of like character size among the lines of an area, the region's
// shape class and the expected character size and maximum extent of every
// line.
#include <algorithm>
#include <cstdlib>

#include "jchar/charseg/SegWork.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/core/TYRException.h"

namespace {

// Regions of like size over the lines (one record per line here; a line of
// several segments is a group and its segments are regions of their own).
int SeparateRegions(TYRJCharSeg* seg, TYRSegLineSet* lines, TYRSegWork* work, bool hor, int maxCharSize) {
  // The histogram, count, largest and smallest describe only the region still open. One entry per
  // size below maxCharSize is enough because a larger line throws before it is counted.
  std::vector<int>& hist = work->sizeHist2;
  hist.assign(maxCharSize, 0);
  int regions = 0, lineNo = 0, largest = 0, smallest = maxCharSize, count = 0;
  auto open = [&](int first) {
    if (regions >= TYRJCharSeg::kMaxLines) throw TYRExceptionJump(518, u"TYRJCharSeg::HorSeparateRegion-2", __FILE__, __LINE__);
    work->regionFirst[regions++] = first;
  };
  auto close = [&]() {
    work->regionSize[regions - 1] = RepresentativeSize(largest, smallest, count / 2, hist.data());
    std::fill(hist.begin(), hist.end(), 0);
    largest = count = 0;
    smallest = maxCharSize;
  };
  auto size = [&](const TYRSegLine* l) -> int { return hor ? l->heightVal : l->widthVal; };
  const char16_t* first = hor ? u"TYRJCharSeg::HorSeparateRegion" : u"TYRJCharSeg::VerSeparateRegion";
  const char16_t* later = hor ? u"TYRJCharSeg::HorSeparateRegion-3" : u"TYRJCharSeg::VerSeparateRegion-2";
  const TYRSegLine* p = nullptr;
  int prevDist = -1;
  bool pFirstOfRegion = true;
  for (const TYRSegLine* r = lines->first; r != nullptr; r = r->nextLine) {
    const int sz = size(r);
    if (sz >= maxCharSize) throw TYRExceptionJump(516, p == nullptr ? first : later, __FILE__, __LINE__);
    if (p == nullptr) {
      open(lineNo);
      pFirstOfRegion = true;
    } else {
      // Vertical lines run from right to left, so the roles of p and r swap to measure the gap.
      const int f = hor ? r->near1 - p->far1 + 1 : p->near1 - r->far1 + 1;
      const int a = size(p), b = sz;
      bool split = false;
      int startAt = lineNo;  // -1: no new region starts
      // Integer percentages decide: sizes 19 and 24 give 79 and split, 20 and 25 give 80 and pass
      // on to the gap test. A size break starts the new region at r.
      if (a > 0 && b > 0 && std::min(a, b) * 100 / std::max(a, b) <= 79) {
        split = true;
      } else if (prevDist > 0 && f != 0 && std::min(f, prevDist) * 100 / std::max(f, prevDist) < 80) {
        // A change of gap puts the border on the wider side. After a gap of 30, one of 20 gives
        // 66, so p is nearer to r and moves into the new region with it. The flag keeps p from
        // being pulled out again right after such a move, and then no region starts.
        split = true;
        if (prevDist < f)
          startAt = lineNo;
        else if (f < prevDist && !pFirstOfRegion)
          startAt = lineNo - 1;
        else
          startAt = -1;
      } else if (hor && a == 0 && b == 0) {
        throw TYRExceptionJump(516, u"TYRJCharSeg::HorSeparateRegion-4", __FILE__, __LINE__);
      } else if (!hor && a == 0) {
        split = true;
      }
      if (split && startAt >= 0) {
        if (startAt == lineNo - 1) {
          // p goes with its successor: take it out of the closing region.
          if (size(p) < maxCharSize && hist[size(p)] > 0) --hist[size(p)], --count;
          // Here p joined its region as a later line, so the closing region keeps at least one
          // line. close() clears the counters, so p has to be counted again for the new region,
          // before r is added below.
          close();
          open(startAt);
          ++hist[size(p)], ++count, largest = std::max(largest, size(p)), smallest = std::min(smallest, size(p));
          pFirstOfRegion = true;
          prevDist = f;
        } else {
          close();
          open(startAt);
          pFirstOfRegion = true;
          // The gap to the region before must not be compared with the first gap inside the new
          // one.
          prevDist = -1;
        }
      } else {
        prevDist = f;
        pFirstOfRegion = false;
      }
    }
    ++hist[sz];
    ++count;
    largest = std::max(largest, sz);
    smallest = std::min(smallest, sz);
    p = r;
    ++lineNo;
  }
  // With no lines no region was opened, and close() would write before the start of regionSize.
  if (regions > 0) close();
  // The end mark lets the last region be read as regionFirst[k] up to regionFirst[k + 1], like the
  // others.
  work->regionFirst[regions] = lineNo;
  (void)seg;
  return regions;
}

}  // namespace

int TYRJCharSeg::HorSeparateRegion(TYRSegLineSet* lines) {
  return SeparateRegions(this, lines, m_pWork, true, m_nMaxCharSize);
}
int TYRJCharSeg::VerSeparateRegion(TYRSegLineSet* lines) {
  return SeparateRegions(this, lines, m_pWork, false, m_nMaxCharSize);
}

// The lines of the region vote for a class and then for one of its three windows; ties go to the
// higher number. Classes 3 and 4 count only when no line has class 0 to 2.
void TYRJCharSeg::GetMaxBlkNo(int region, int* cls, int* window) {
  const int from = m_pWork->regionFirst[region], to = m_pWork->regionFirst[region + 1];
  int perClass[5] = {}, perWindow[13] = {};
  for (int i = from; i < to; ++i) {
    // Separation limits the number of regions, not of lines, so the index is checked here.
    if (i >= kMaxLines) throw TYRExceptionJump(516, u"TYRJCharSeg::GetMaxBlkNo", __FILE__, __LINE__);
    ++perClass[m_pWork->lineClass[i]];
    ++perWindow[m_pWork->lineWindow[i]];
  }
  int c = 0;
  for (int k = 1; k <= 2; ++k)
    if (perClass[k] >= perClass[c]) c = k;
  if (perClass[c] == 0) c = perClass[3] > 0 ? 3 : (perClass[4] > 0 ? 4 : c);
  int w = kClassFirstWindow[c];
  for (int k = w + 1; k < kClassFirstWindow[c] + 3; ++k)
    if (perWindow[k] >= perWindow[w]) w = k;
  const int plain = m_bHorizontal ? 0 : 2;
  // The plain class is never returned: class 1 replaces it, with the best of windows 2 to 4. If
  // none of these has a vote, the ties lead to window 4.
  if (c == plain) {
    c = 1;
    w = 2;
    for (int k = 3; k <= 4; ++k)
      if (perWindow[k] >= perWindow[w]) w = k;
  }
  *cls = c;
  *window = w;
}

// Needs regionFirst and regionSize from the separation, and the class, window, sum and count of
// each line, already filled in.
void TYRJCharSeg::SetRegionCharSize(TYRSegLineSet* lines, int regions) {
  TYRSegLine* line = lines->first;
  int lineNo = 0;
  for (int k = 0; k < regions; ++k) {
    int cls = 0, window = 0;
    GetMaxBlkNo(k, &cls, &window);
    const int from = m_pWork->regionFirst[k], to = m_pWork->regionFirst[k + 1];
    // Lines of the region's window, and neighbours of its class, take the
    // region class.
    const int plain = m_bHorizontal ? 0 : 2;
    for (int i = from; i < to; ++i) {
      int& c = m_pWork->lineClass[i];
      if (m_pWork->lineWindow[i] == window) {
        c = cls;
      } else if (c != 3 && cls != 3 && std::abs(c - cls) == 1) {
        // The line before has already been revised in this pass, while the line after still has
        // its own class.
        const bool prevOk = i == 0 || m_pWork->lineClass[i - 1] == cls;
        const bool nextOk = i == to - 1 || m_pWork->lineClass[i + 1] == cls;
        if (c == plain || (prevOk && nextOk)) c = cls;
      }
    }
    int64_t sum = 0, count = 0;
    for (int i = from; i < to; ++i)
      if (m_pWork->lineWindow[i] == window) sum += m_pWork->windowSum[i], count += m_pWork->windowCount[i];
    const int first = kAspectWindow[window][0], last = kAspectWindow[window][1];
    // The mean is pooled over all samples and rounded: sum 35 over 3 gives 12. Without samples the
    // middle of the window stands in.
    const int regionAspect = count > 0 ? static_cast<int>((sum + count / 2) / count) : first + (last - first + 1) / 2;
    const int size = m_pWork->regionSize[k];
    // line and lineNo run on across the regions, which therefore must follow each other in list
    // order.
    for (; lineNo < to && line != nullptr; ++lineNo, line = line->nextLine) {
      int aspect = regionAspect, lcls = m_pWork->lineClass[lineNo];
      if (lcls != cls) {
        const int n = m_pWork->windowCount[lineNo];
        // A vertical line divides by its aspect below, so a mean of zero falls back to the
        // region's aspect and class.
        if (n > 0 && (m_bHorizontal || (m_pWork->windowSum[lineNo] + n / 2) / n != 0))
          aspect = (m_pWork->windowSum[lineNo] + n / 2) / n;
        else
          lcls = cls;
      }
      for (TYRSegLine* s = line; s != nullptr; s = s->nextSeg) {
        s->flags = static_cast<uint16_t>((s->flags & ~LINE_CLASSBITS) | kClassBits[lcls]);
        int boxes = 0;
        for (const _BSBOX* b = s->baseBoxes; b != nullptr; b = b->next) ++boxes;
        if (m_bHorizontal) {
          // The aspect is width over height in tenths: aspect 9 and height 40 give width 36.
          const int expected = (aspect * size + 5) / 10;
          const int v = std::max<int>(s->heightVal, expected);
          // Few boxes say little about the size, so they get more room: for 40, the limit is 60
          // below three boxes and 48 from three on.
          int maxExt = boxes >= 3 ? (v * 120 + 50) / 100 : (v * 150 + 50) / 100;
          int closest = -1;
          for (const _BSBOX* b = s->baseBoxes; b != nullptr && b->next != nullptr; b = b->next) {
            const int d = b->next->left - b->left;
            if (closest < 0 || d < closest) closest = d;
          }
          // The limit is not less than the smallest step between left edges; with fewer than two
          // boxes closest is -1 and changes nothing.
          maxExt = std::max(maxExt, closest);
          s->widthVal = static_cast<int16_t>(expected);
          s->maxExtent = static_cast<int16_t>(maxExt);
        } else {
          if (aspect <= 0 || size <= 0) throw TYRExceptionJump(516, u"VerCalcCharSize", __FILE__, __LINE__);
          // The inverse of the horizontal case: width 36 and aspect 9 give height 40.
          const int expected = (size * 10 + aspect / 2) / aspect;
          const int v = std::max<int>(s->widthVal, expected);
          s->heightVal = static_cast<int16_t>(expected);
          s->maxExtent = static_cast<int16_t>(boxes >= 3 ? (v * 120 + 50) / 100 : (v * 150 + 50) / 100);
        }
      }
    }
  }
}
