// Line splitting by character size: runs of boxes whose size across the
// line differs from the line's band are cut into segments of their own.
#include "jchar/charseg/LineSplit.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/core/IMem.h"

namespace {
int BW(const _BSBOX* b) { return b->right - b->left + 1; }
int BH(const _BSBOX* b) { return b->bottom - b->top + 1; }

// Gives an upper limit for a normal box size, one and a half times the mean, with boxes under 11
// left out so that specks don't pull it down; a line with nothing larger gets 50. Among at most
// five boxes the largest is taken when it lies just above the limit: 20, 20 and 50 give 45, and 50
// is below 67, so 50 is returned and that box still counts.
template <class Ext>
int Typical(const TYRSegLine* line, Ext ext) {
  int64_t sum = 0;
  int n = 0, largest = 0;
  for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
    const int e = ext(b);
    if (e < 11) continue;
    sum += e, ++n, largest = std::max(largest, e);
  }
  if (n == 0) return 50;
  const int m = static_cast<int>(sum * 150 / n / 100);
  return (largest > m && n <= 5 && largest < m * 3 / 2) ? largest : m;
}

// A box over either limit is ignored here, so one tall or wide box can't stretch the band. The
// slope shift is taken off each box first, so that a skewed line gets the band it would have if it
// were level.
void SetBand(TYRSegLine* line, int x0, int slope, bool hor) {
  const int tw = TypicalBoxWidth(line), th = TypicalBoxHeight(line);
  int top = 10000, bottom = -10000;
  for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
    if (BW(b) > tw || BH(b) > th) continue;
    const int sh = SlopeShift((hor ? b->left : b->top) - x0, slope);
    top = std::min(top, (hor ? b->top : b->left) - sh);
    bottom = std::max(bottom, (hor ? b->bottom : b->right) - sh);
  }
  line->SetBounds(top, bottom);
}
}  // namespace

int TypicalBoxWidth(const TYRSegLine* line) { return Typical(line, BW); }
int TypicalBoxHeight(const TYRSegLine* line) { return Typical(line, BH); }

// Width and height are filtered separately, unlike in SetBand: a box too wide for the width still
// counts for the height. An empty line keeps zero for both.
void SetLineCharSize(TYRSegLine* line) {
  line->widthVal = line->heightVal = 0;
  if (line->baseBoxes == nullptr) return;
  const int tw = TypicalBoxWidth(line), th = TypicalBoxHeight(line);
  for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
    if (BW(b) <= tw) line->widthVal = static_cast<int16_t>(std::max<int>(line->widthVal, BW(b)));
    if (BH(b) <= th) line->heightVal = static_cast<int16_t>(std::max<int>(line->heightVal, BH(b)));
  }
}

void SetLineBandH(TYRSegLine* line, int x0, int slope) { SetBand(line, x0, slope, true); }
void SetLineBandV(TYRSegLine* line, int x0, int slope) { SetBand(line, x0, slope, false); }

// Touching or overlapping boxes give 0, while -1 means there is no neighbour on that side; callers
// rely on the difference. A box ending at 20 and the next starting at 25 have a gap of 4.
int GetBoxGapH(const _BSBOX* next, const _BSBOX* prev) {
  if (next == nullptr || prev == nullptr) return -1;
  return std::max(0, next->left - prev->right - 1);
}
int GetBoxGapV(const _BSBOX* next, const _BSBOX* prev) {
  if (next == nullptr || prev == nullptr) return -1;
  return std::max(0, next->top - prev->bottom - 1);
}

namespace {

// The walk of one line: the size measures in the line's direction and the
// segments made so far.
struct Splitter {
  TYRJCharSeg* seg;
  IMem* mem;
  TYRSegLine* line;
  TYRSegLine* last;  // the last segment made
  bool hor, modeFlag;
  // f is the band size of the whole line, taken before the first cut. It stays fixed while Measure
  // changes the line, so every run is compared with the same size.
  int x0, slope, f;

  int Size(const _BSBOX* b) const { return hor ? BH(b) : BW(b); }
  int Along(const _BSBOX* b) const { return hor ? BW(b) : BH(b); }
  int Gap(const _BSBOX* next, const _BSBOX* prev) const {
    return hor ? GetBoxGapH(next, prev) : GetBoxGapV(next, prev);
  }
  int NearE(const _BSBOX* b) const { return hor ? b->left : b->top; }
  int FarE(const _BSBOX* b) const { return hor ? b->right : b->bottom; }
  void Measure(TYRSegLine* l) const {
    if (hor)
      SetLineBandH(l, x0, slope);
    else
      SetLineBandV(l, x0, slope);
    SetLineCharSize(l);
  }
  // The chain passed in must already end where the segment ends, because Measure walks it to its
  // null. Segments are appended after the last one, which keeps them in reading order.
  TYRSegLine* NewSegment(_BSBOX* boxes) {
    auto* s = static_cast<TYRSegLine*>(mem->MemAlloc(sizeof(TYRSegLine)));
    s->baseBoxes = boxes;
    s->nextLine = line->nextLine;
    Measure(s);
    last->nextSeg = s;
    last = s;
    return s;
  }

  struct Run {
    int n = 0;
    _BSBOX* first = nullptr;
    _BSBOX* last = nullptr;
    _BSBOX* ender = nullptr;  // the box before which the run ended
    int band = 0;             // t'
  };

  // Collects boxes from start while their common band, with the slope taken out, stays small. The
  // caller must already have checked start against the same bigLimit; then the first box is always
  // accepted and last is never null.
  Run FindSizeRun(_BSBOX* start, int bigLimit) const {
    Run r;
    r.first = start;
    int ref = bigLimit, i = 0, j = 0, top = 1 << 20, bottom = -(1 << 20);
    for (_BSBOX* X = start; X != nullptr; X = X->next) {
      const int sh = SlopeShift(NearE(X) - x0, slope);
      const int t2 = std::min(top, (hor ? X->top : X->left) - sh);
      const int b2 = std::max(bottom, (hor ? X->bottom : X->right) - sh);
      const int band = b2 - t2 + 1;
      bool oversized = false;
      if (band > bigLimit) {
        // A band over the limit is still accepted if its distance from ref is at most a fifth of
        // its distance from f. With f 100 and ref 60, a band of 65 passes (5 against 7) and one of
        // 68 ends the run (8 against 6).
        if (std::abs(ref - band) > std::abs(f - band) / 5) {
          r.ender = X;
          break;
        }
        oversized = true;
      }
      const int o = Along(X);
      // A box this long along the line, though small across it, looks more like a full-size
      // character. It ends the run in mode, and is otherwise only counted.
      const bool odd = o > bigLimit && std::abs(ref - o) > std::abs(f - o) / 5 && o <= f;
      if (modeFlag) {
        if (j > 0 && odd) {
          r.ender = X;
          break;
        }
      } else if (odd) {
        ++i;
      }
      ++j;
      top = t2, bottom = b2;
      r.last = X;
      if (X->next == nullptr) break;
      // An accepted oversized band doesn't become the reference, so the tolerance can't creep
      // upwards box by box.
      if (!oversized) ref = band;
      r.band = band;
    }
    // When about a third of the boxes are long ones (2 of 7 is enough), the run shrinks to its
    // first box, which callers don't cut because they need more than one.
    if (i > 0 && i >= j / 3) {
      r.n = 1;
      r.last = start;
      r.ender = start->next;
      r.band = Size(start);
    } else {
      r.n = j;
    }
    return r;
  }

  // 0: not cut; 1: a long run; 2: a short run (first and last may move in).
  int TrimSizeRun(Run* run, const _BSBOX* p, int gapBefore, int gapAfter) const {
    std::vector<_BSBOX*> v;
    for (_BSBOX* b = run->first;; b = b->next) {
      v.push_back(b);
      if (b == run->last) break;
    }
    const int n = static_cast<int>(v.size()), half = n / 2;
    // Both searches below allow a cut only between two boxes that together span at least f; a
    // closer pair could belong to one character.
    auto span = [&](const _BSBOX* a, const _BSBOX* b) { return FarE(b) - NearE(a) + 1; };
    int s = 0;
    if (gapBefore != -1 && half > 0) {
      int remembered = -1;
      s = -1;
      for (int i = 0; i < half; ++i) {
        const _BSBOX* cur = v[i];
        const _BSBOX* prev = i == 0 ? p : v[i - 1];
        const int gB = i == 0 ? gapBefore : Gap(cur, prev);
        const int gBB = i <= 1 ? gapBefore : Gap(v[i - 1], v[i - 2]);
        const int gA = cur->next != nullptr ? Gap(cur->next, cur) : -1;
        if (prev == nullptr || span(prev, cur) < f) continue;
        // A gap three times as wide as those on both sides wins at once near the start; failing
        // that, the first position allowed is used.
        if (i <= 2 && gB >= 3 * gA && gB >= 3 * gBB) {
          s = i;
          break;
        }
        if (remembered < 0) remembered = i;
      }
      if (s < 0) s = remembered;
      if (s < 0) return 0;
    }
    // e counts from the start of the last half, so with 7 boxes half is 3 and e = 2 means v[6]. A
    // side without a neighbour needs no trimming and keeps its outer box.
    int e = half - 1;
    if (gapAfter != -1) {
      e = 0;
      if (half > 0) {
        int qualifying = -1, gapQualified = -1;
        for (int i = 0; i < half; ++i) {
          const _BSBOX* cur = v[n - half + i];
          const _BSBOX* next = cur->next;
          if (next == nullptr) continue;
          const int gA = Gap(next, cur);
          const int gAA = next->next != nullptr ? Gap(next->next, next) : -1;
          const _BSBOX* before = n - half + i > 0 ? v[n - half + i - 1] : p;
          const int gB = Gap(cur, before);
          if (span(cur, next) < f) continue;
          qualifying = i;
          if (i >= half - 2 && gA >= 3 * gAA && gA >= 3 * gB) gapQualified = i;
        }
        e = gapQualified >= 0 ? gapQualified : qualifying;
        if (e < 0) return 0;
      }
    }
    const int m = n - half + e - s + 1;
    if (m < 2 || n - half + e < s) return 0;
    run->first = v[s];
    run->last = v[n - half + e];
    return m < 15 ? 2 : 1;
  }
};

}  // namespace

// Cuts runs of small boxes out of the line and links them, with the parts between, behind it as
// segments. Returns the segment made from the boxes left after the last cut, or null if none are
// left.
TYRSegLine* TYRJCharSeg::MergeLineBoxes(TYRSegLine* line, int x0, int slope) {
  if (line == nullptr || line->baseBoxes == nullptr) return nullptr;
  Splitter sp{this, m_pMem, line, line, m_bHorizontal, m_bModeFlag, x0, slope, line->far1 - line->near1 + 1};
  while (sp.last->nextSeg != nullptr) sp.last = sp.last->nextSeg;
  const int f = sp.f;
  // With f 40 the smallest size is 12; from f 50 upwards it stays at 15.
  const int minSize = (!m_bHorizontal && m_bModeFlag) ? 5 : std::min((30 * f + 50) / 100, 15);
  int bigLimit = m_bModeFlag ? (75 * f + 50) / 100 : (60 * f + 50) / 100;
  _BSBOX* segStart = line->baseBoxes;  // first box of the current pending part
  bool restPending = false;
  auto cutBefore = [&](_BSBOX* from, _BSBOX* at) {  // unlinks the box before `at`
    for (_BSBOX* b = from; b != nullptr; b = b->next)
      if (b->next == at) {
        b->next = nullptr;
        return;
      }
  };
  // Cuts the run out; returns the new pending rest.
  auto cutRun = [&](Splitter::Run& run, int kind) {
    _BSBOX* rest = run.last->next;
    run.last->next = nullptr;
    if (segStart != run.first) {
      cutBefore(segStart, run.first);
      if (restPending)
        sp.NewSegment(segStart);
      else
        sp.Measure(line);
    }
    TYRSegLine* s = sp.NewSegment(run.first);
    if (kind == 2) s->flags |= LINE_SHORTRUN;
    segStart = rest;
    restPending = rest != nullptr;
  };

  _BSBOX* first = line->baseBoxes;
  _BSBOX* p = first;
  _BSBOX* walk = first->next;
  const int t = sp.Size(first);
  // This is the test FindSizeRun makes on its first box, so the run found holds at least that box.
  if ((bigLimit >= t || std::abs(f - t) / 5 >= t - bigLimit) && t >= minSize && first->next != nullptr) {
    Splitter::Run run = sp.FindSizeRun(first, bigLimit);
    if (run.n > 1 && run.band >= minSize) {
      const int D = sp.Gap(run.last->next, run.last);
      int kind = 0;
      if (!m_bModeFlag && run.n <= 3) {
        // A short run near other text needs a gap of 2.5 times its band: a band of 20 needs 50.
        // With a gap of f or more, or no box after it, it is accepted outright.
        if (D != -1 && D < f)
          kind = D >= (250 * run.band + 50) / 100 ? 2 : 0;
        else
          kind = 1;
      } else if (!(run.band * 100 / f > (m_bModeFlag ? 75 : 50) && run.n < 15 && D != -1 &&
                   D < (180 * run.band + 50) / 100)) {
        kind = sp.TrimSizeRun(&run, nullptr, -1, D);
      }
      if (kind != 0) {
        // The run stays in the line; the boxes after it are the rest.
        _BSBOX* rest = run.last->next;
        run.last->next = nullptr;
        sp.Measure(line);
        if (kind == 2) line->flags |= LINE_SHORTRUN;
        segStart = rest;
        restPending = rest != nullptr;
      }
    }
    p = run.ender;
    walk = p != nullptr ? p->next : nullptr;
  }
  if (m_bModeFlag) bigLimit = (60 * f + 50) / 100;
  while (walk != nullptr) {
    _BSBOX* X = walk;
    const int D = sp.Size(X);
    // The same acceptance test as in FindSizeRun keeps run.last from being null below.
    if (D - bigLimit > std::abs(f - D) / 5 || D < minSize) {
      p = X;
      walk = X->next;
      continue;
    }
    Splitter::Run run = sp.FindSizeRun(X, bigLimit);
    if (run.n <= 1) {
      p = run.last;
      walk = run.last->next;
      continue;
    }
    const int gb = sp.Gap(X, p), ga = sp.Gap(run.last->next, run.last);
    int kind = 0;
    if (!m_bModeFlag && run.n <= 3) {
      if ((gb != -1 && gb < f) || (ga != -1 && ga < f)) {
        const int lim = (250 * run.band + 50) / 100;
        kind = ((gb == -1 || gb >= lim) && (ga == -1 || ga >= lim)) ? 2 : 0;
      } else {
        kind = 1;
      }
    } else {
      const int lim = (180 * run.band + 50) / 100;
      if (run.band * 100 / f <= (m_bModeFlag ? 75 : 50) || run.n >= 15 ||
          ((gb == -1 || gb >= lim) && (ga == -1 || ga >= lim)))
        kind = sp.TrimSizeRun(&run, p, gb, ga);
    }
    if (kind == 0) {
      // A rejected run is passed over whole; its inner boxes are not tried as new starts.
      p = run.last;
      walk = run.last->next;
      continue;
    }
    _BSBOX* ender = run.ender;
    cutRun(run, kind);
    p = segStart;
    // Trimming may have left boxes of the run in the rest, so the walk resumes at the box that
    // ended the run, not at the start of the rest.
    walk = ender;
  }
  if (!restPending) return nullptr;
  return sp.NewSegment(segStart);
}
