// Last steps of the line building: ruby lines removed, the base boxes of
// every line marked (dust, small marks, narrow-character counts, size
// matches, runs and dot leaders) with the line's pitch, and the indent
// classes of the lines.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "jchar/charseg/SegWork.h"
#include "jchar/charseg/TYRJCharSeg.h"

namespace {
int BW(const _BSBOX* b) { return b->right - b->left + 1; }
int BH(const _BSBOX* b) { return b->bottom - b->top + 1; }
}  // namespace

// Ruby lines: short lines of characters half the size of the area's text
// or smaller, each set close over (beside, in vertical text) a line of
// larger characters, its base: within that size of it across and
// overlapping it along. A small line with no base so near (an arrow, a
// cross or a postal mark printed on a line of its own between paragraphs)
// is no ruby and stays.
void TYRJCharSeg::RemoveRubyLines(TYRSegLineSet* lines) {
  const bool hor = m_bHorizontal;
  struct Info {
    TYRSegLine* line;
    int size, length, gap;
  };
  // Every line's size and the extent of its base boxes (over all its
  // segments) along and across.
  struct Extent {
    int size, lo, hi, acrossLo, acrossHi;
  };
  auto extentOf = [hor](const TYRSegLine* l) {
    Extent e{hor ? l->heightVal : l->widthVal, 1 << 20, -1, 1 << 20, -1};
    for (const TYRSegLine* s = l; s != nullptr; s = s->nextSeg)
      for (const _BSBOX* b = s->baseBoxes; b != nullptr; b = b->next) {
        e.lo = std::min<int>(e.lo, hor ? b->left : b->top), e.hi = std::max<int>(e.hi, hor ? b->right : b->bottom);
        e.acrossLo = std::min<int>(e.acrossLo, hor ? b->top : b->left);
        e.acrossHi = std::max<int>(e.acrossHi, hor ? b->bottom : b->right);
      }
    return e;
  };
  std::vector<Info> infos;
  int largest = 0, smallest = m_nMaxCharSize, longest = 0;
  std::vector<int>& hist = m_pWork->sizeHist2;
  hist.assign(m_nMaxCharSize, 0);
  for (TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine) {
    if (l->nextSeg != nullptr || l->baseBoxes == nullptr) continue;
    const _BSBOX* first = l->baseBoxes;
    const _BSBOX* last = first;
    int gap = 0;
    for (const _BSBOX* b = first; b->next != nullptr; b = b->next) {
      gap = std::max(gap, hor ? b->next->left - b->right - 1 : b->next->top - b->bottom - 1);
      last = b->next;
    }
    const int size = std::min(hor ? l->heightVal : l->widthVal, static_cast<int16_t>(m_nMaxCharSize - 1));
    const int length = hor ? last->right - first->left + 1 : last->bottom - first->top + 1;
    infos.push_back({l, size, length, gap});
    largest = std::max(largest, size);
    smallest = std::min(smallest, size);
    longest = std::max(longest, length);
    if (size >= 0) ++hist[size];
  }
  if (infos.empty()) return;
  int sizeLimit = RepresentativeSize(largest, smallest, static_cast<int>(infos.size()) / 3, hist.data());
  sizeLimit = std::min(hor ? sizeLimit / 2 : sizeLimit * 2 / 3, 45);
  const int lengthLimit = longest / 3, gapLimit = 3 * largest;
  auto hasBase = [&](const Info& in) {
    const Extent r = extentOf(in.line);
    for (const TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine) {
      const Extent o = extentOf(l);
      if (l != in.line && o.size > sizeLimit && o.lo <= r.hi && r.lo <= o.hi &&
          std::max(o.acrossLo - r.acrossHi, r.acrossLo - o.acrossHi) <= sizeLimit)
        return true;
    }
    return false;
  };
  for (const Info& in : infos) {
    if (in.size > sizeLimit) continue;
    if (in.length > lengthLimit && in.gap < gapLimit) continue;
    if (!hasBase(in)) continue;
    for (TYRSegLine** p = &lines->first; *p != nullptr; p = &(*p)->nextLine)
      if (*p == in.line) {
        *p = in.line->nextLine;
        --lines->count;
        FreeLineAndSegments(in.line);
        break;
      }
  }
}

int TYRJCharSeg::MarkLineBoxes(TYRSegLine* line, int origin, int slope) {
  const bool hor = m_bHorizontal;
  int W = hor ? line->widthVal : line->heightVal;
  const int M = std::max<int>(line->maxExtent, 1);
  const int widthValue = line->widthVal;
  auto along = [&](const _BSBOX* b) { return hor ? BW(b) : BH(b); };
  auto across = [&](const _BSBOX* b) { return hor ? BH(b) : BW(b); };
  auto nearE = [&](const _BSBOX* b) { return hor ? b->left : b->top; };
  auto farE = [&](const _BSBOX* b) { return hor ? b->right : b->bottom; };
  auto gapTo = [&](const _BSBOX* a, const _BSBOX* b) { return std::max(0, nearE(b) - farE(a) - 1); };
  constexpr int kFar = 1 << 20;  // no neighbour
  // 1. Dust at the line's start and inside it.
  auto smallBoth = [&](const _BSBOX* b, int lim) { return BW(b) < lim && BH(b) < lim; };
  auto innerDust = [&](const _BSBOX* prev, const _BSBOX* b) {
    const int before = gapTo(prev, b), after = b->next != nullptr ? gapTo(b, b->next) : kFar;
    if (smallBoth(b, W / 8) && before > W && after > W) return true;
    return smallBoth(b, W / 5) && before > 3 * W / 2 && after > 3 * W / 2;
  };
  while (W > 0 && line->baseBoxes != nullptr && line->baseBoxes->next != nullptr) {
    _BSBOX* b = line->baseBoxes;
    const int g = gapTo(b, b->next);
    if ((smallBoth(b, W / 8) && g > W) || (smallBoth(b, W / 5) && g > 3 * W / 2)) {
      line->baseBoxes = b->next;
    } else if (smallBoth(b, W / 5) && innerDust(b, b->next)) {
      line->baseBoxes = b->next->next;
    } else {
      break;
    }
  }
  for (_BSBOX* p = line->baseBoxes; W > 0 && p != nullptr && p->next != nullptr;) {
    if (innerDust(p, p->next)) {
      p->next = p->next->next;
      continue;
    }
    p = p->next;
  }
  if (line->baseBoxes == nullptr) return W;
  const int mid0 = line->far1 - (line->far1 - line->near1 + 1 + 1) / 2;
  auto mid = [&](const _BSBOX* b) { return mid0 + SlopeShift(nearE(b) - origin, slope); };
  // Across the line: lower means towards the far bound (bottom, or right).
  auto inLower = [&](const _BSBOX* b) { return (hor ? b->top : b->left) >= mid(b); };
  auto inUpper = [&](const _BSBOX* b) { return hor ? b->bottom < mid(b) : b->left > mid(b); };
  auto smallMark = [&](const _BSBOX* b) { return BH(b) <= M / 2 && BW(b) <= M / 3; };
  // A comma or full stop stands after the character before it, apart from
  // it; a small box that begins within that character's extent along the
  // line, or right against it with no white column between, is a piece of
  // it (the foot of a worn stroke broken off, as of い's left stroke), and
  // as a mark it would keep the character from being read whole.
  auto underPrev = [&](const _BSBOX* prev, const _BSBOX* b) {
    return prev != nullptr && (prev->flags & BSBOX_LOWERMARK) == 0 && nearE(b) <= farE(prev) + 1;
  };
  for (_BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) b->flags = 0;
  // 2.-3. Small marks.
  _BSBOX* prev = nullptr;
  for (_BSBOX* b = line->baseBoxes; b != nullptr; prev = b, b = b->next) {
    bool lower = false;
    if (b->flags & BSBOX_TAKEN) {
      b->flags &= static_cast<uint16_t>(~BSBOX_TAKEN);
    } else if (inLower(b) && smallMark(b) && !underPrev(prev, b)) {
      _BSBOX* n1 = b->next;
      _BSBOX* n2 = n1 != nullptr ? n1->next : nullptr;
      const int g = n1 != nullptr ? gapTo(b, n1) : kFar;
      if (n1 != nullptr && n2 != nullptr && inUpper(n1) && smallMark(n1) && inLower(n2) && smallMark(n2)) {
        n2->flags |= BSBOX_TAKEN;
      } else if (BH(b) >= M / 2 / 5 && BW(b) >= M / 3 / 5 && g >= BW(b)) {
        lower = true;
      } else {
        // A group of small lower boxes within the mark limits.
        int l = b->left, t = b->top, r = b->right, bt = b->bottom;
        _BSBOX* last = b;
        for (_BSBOX* x = b->next; x != nullptr && inLower(x) && smallMark(x); x = x->next) {
          const int l2 = std::min<int>(l, x->left), t2 = std::min<int>(t, x->top);
          const int r2 = std::max<int>(r, x->right), b2 = std::max<int>(bt, x->bottom);
          if (b2 - t2 + 1 > M / 2 || r2 - l2 + 1 > M / 3) break;
          l = l2, t = t2, r = r2, bt = b2, last = x;
        }
        const int groupW = r - l + 1;
        const int gAfter = last->next != nullptr ? gapTo(last, last->next) : kFar;
        if (last != b && gAfter >= groupW) {
          lower = true;
          for (_BSBOX* x = b->next; x != last->next; x = x->next) x->flags |= BSBOX_LOWERMARK;
        } else {
          for (_BSBOX* x = b->next; x != last->next; x = x->next) x->flags |= BSBOX_TAKEN;
        }
      }
    }
    if (lower) {
      b->flags |= BSBOX_LOWERMARK;
      continue;
    }
    if (b->flags & BSBOX_LOWERMARK) continue;
    const int gPrev = prev != nullptr ? gapTo(prev, b) : -1;
    const int gNext = b->next != nullptr ? gapTo(b, b->next) : -1;
    const bool upper = inUpper(b) && BH(b) < M / 2 && BW(b) < M / 3;
    bool gapRule = hor ? (b->next == nullptr || 2 * gNext >= gPrev) : (prev == nullptr || 2 * gPrev >= gNext);
    if (upper && gapRule) {
      b->flags |= BSBOX_UPPERMARK;
    } else if (upper && b->next != nullptr) {
      const _BSBOX* n = b->next;
      const int l = std::min(b->left, n->left), t = std::min(b->top, n->top);
      const int r = std::max(b->right, n->right), bt = std::max(b->bottom, n->bottom);
      const int gAfter = n->next != nullptr ? gapTo(n, n->next) : -1;
      const bool pairUpper = (hor ? bt < mid(b) : l > mid(b)) && bt - t + 1 < M / 2 && r - l + 1 < M / 3;
      const bool pairGap = hor ? (n->next == nullptr || 2 * gAfter >= gPrev) : (prev == nullptr || 2 * gPrev >= gAfter);
      if (pairUpper && pairGap) b->flags |= BSBOX_UPPERMARK;
    }
  }
  // 4.-5. Narrow-character counts and size matches.
  const int Wh = (W + 1) / 2;
  for (_BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
    if (Wh > 0) {
      const int n = (Wh / 2 + along(b)) / Wh;
      if (n >= 3 && n <= 16 && along(b) > across(b) * 125 / 100) b->flags |= static_cast<uint16_t>(n);
    }
    if (line->widthVal > 0) {
      const int r = BW(b) * 100 / line->widthVal;
      if (r >= 86 && r <= 114) b->flags |= BSBOX_WIDTHMATCH;
    }
    if (line->heightVal > 0) {
      const int r = BH(b) * 100 / line->heightVal;
      if (r >= 86 && r <= 114) b->flags |= BSBOX_HEIGHTMATCH;
    }
  }
  // 6. Runs of boxes that fit in M together, with their dot leaders.
  const bool dotChar = m_pDic != nullptr && (m_pDic->IsTargetChar(u',') || m_pDic->IsTargetChar(u'\u00B7') ||
                                             m_pDic->IsTargetChar(u'\u2025') || m_pDic->IsTargetChar(u'\u2026'));
  auto count = [](const _BSBOX* b) { return b->flags & BSBOX_COUNT; };
  auto dot = [&](const _BSBOX* b) { return BW(b) < M / 4 && BH(b) < M / 4; };
  auto markGroup = [&](_BSBOX* first, _BSBOX* last, bool dots) {
    first->flags |= BSBOX_FIRST | (dots && dotChar ? BSBOX_DOTCHAR : 0);
    last->flags |= BSBOX_LAST;
  };
  auto closeRun = [&](_BSBOX* first, _BSBOX* last, int sum, int counted, bool atEnd) {
    bool stretch = false;
    _BSBOX* plainStart = first;
    for (_BSBOX* b = first; b != last->next;) {
      int n = 0;
      _BSBOX* e = b;
      for (_BSBOX* x = b; x != last->next && dot(x); x = x->next) ++n, e = x;
      if (n <= 5) {
        b = b->next;
        continue;
      }
      stretch = true;
      // The boxes of the run before the stretch form a group of their own.
      if (plainStart != b && plainStart->next != b) {
        _BSBOX* pl = plainStart;
        while (pl->next != b) pl = pl->next;
        markGroup(plainStart, pl, false);
      }
      for (_BSBOX* g = b; g != e->next;) {
        _BSBOX* gl = g;
        for (int k = 1; k < 3 && gl->next != e->next && farE(gl->next) - nearE(g) + 1 <= M; ++k) gl = gl->next;
        markGroup(g, gl, true);
        g = gl->next;
      }
      plainStart = e->next;
      b = e->next;
    }
    if (stretch || first == last) return;
    markGroup(first, last, false);
    const int total = atEnd ? sum + (count(last) != 0 ? count(last) : 1) : sum;
    if (total >= (atEnd ? 100 : 99) || counted > 5) {
      first->flags &= static_cast<uint16_t>(~BSBOX_FIRST);
      last->flags &= static_cast<uint16_t>(~BSBOX_LAST);
      for (_BSBOX* b = first; b != last; b = b->next) b->flags &= static_cast<uint16_t>(~BSBOX_COUNT);
    }
  };
  std::vector<const _BSBOX*> singles;
  _BSBOX* runFirst = nullptr;
  _BSBOX* runLast = nullptr;
  int sum = 0, counted = 0;
  for (_BSBOX* b = line->baseBoxes; b != nullptr && b->next != nullptr; b = b->next) {
    _BSBOX* nx = b->next;
    const int span = farE(nx) - nearE(b) + 1;
    if (runFirst == nullptr) {
      if (count(nx) == 0 && span > M) {
        singles.push_back(b);
        continue;
      }
      runFirst = runLast = b;
      sum = counted = 0;
    }
    if (count(b) != 0 || count(nx) != 0 || span <= M) {
      sum += count(nx) != 0 ? count(nx) : 1;
      counted += count(nx) != 0 ? 1 : 0;
      runLast = nx;
    } else {
      closeRun(runFirst, b, sum, counted, false);
      runFirst = nullptr;
    }
  }
  if (runFirst != nullptr) closeRun(runFirst, runLast, sum, counted, true);
  // 7. Pitch from the pairs outside runs.
  auto isSingle = [&](const _BSBOX* b) { return std::find(singles.begin(), singles.end(), b) != singles.end(); };
  int64_t gaps = 0, singleSum = 0;
  int ngaps = 0, nsingle = 0, largestSingle = 0;
  for (const _BSBOX* b = line->baseBoxes; b != nullptr && b->next != nullptr; b = b->next) {
    if ((b->flags & BSBOX_LOWERMARK) || !isSingle(b)) continue;
    const int g = gapTo(b, b->next);
    if (g <= widthValue) gaps += g, ++ngaps;
    singleSum += g + along(b);
    ++nsingle;
    largestSingle = std::max(largestSingle, along(b));
  }
  if (runFirst == nullptr) {
    const _BSBOX* last = line->baseBoxes;
    while (last->next != nullptr) last = last->next;
    if (nsingle > 0) largestSingle = std::max(largestSingle, along(last));
  }
  if (nsingle > 0) {
    W = largestSingle;
    if (hor)
      line->widthVal = static_cast<int16_t>(W);
    else
      line->heightVal = static_cast<int16_t>(W);
    return std::max(W, static_cast<int>(singleSum / nsingle));
  }
  return ngaps > 0 ? static_cast<int>(gaps / ngaps) + W : W;
}

void TYRJCharSeg::SetIndentClasses(TYRSegLineSet* lines) {
  const bool hor = m_bHorizontal;
  int64_t pitchSum = 0;
  int pitches = 0, withBoxes = 0;
  for (const TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine)
    if (l->baseBoxes != nullptr) {
      ++withBoxes;
      if (l->pitch > 0) pitchSum += l->pitch, ++pitches;
    }
  const int unit = pitches > 0 ? std::max(20, static_cast<int>(pitchSum / pitches)) : 45;
  // along: the first box's near edge along the line; across: its edge across.
  auto along = [&](const TYRSegLine* l) { return hor ? l->baseBoxes->left : l->baseBoxes->top; };
  auto across = [&](const TYRSegLine* l) { return hor ? l->baseBoxes->top : l->baseBoxes->left; };
  int slope = lines->slope;
  auto start = [&](const TYRSegLine* l) { return along(l) + slope * across(l) / 10000; };
  auto leftmostStart = [&]() {
    int m = 1 << 30;
    for (const TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine)
      if (l->baseBoxes != nullptr) m = std::min(m, start(l));
    return m;
  };
  int leftmost = leftmostStart();

  // Refine the slope from the lines that start at the margin: a least-squares
  // fit of their start along the line against their position across it.
  {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine) {
      if (l->baseBoxes == nullptr || (start(l) - leftmost) * 4 >= unit * 3) continue;
      const double x = across(l), y = along(l);
      n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double den = n * sxx - sx * sx;
    if (n >= 5 && n * 2 >= withBoxes && den > 0) {
      const double fitted = (n * sxy - sx * sy) / den;
      slope = static_cast<int>(-fitted * 10000);
      leftmost = leftmostStart();
    }
  }

  const int maxClass = 254;
  std::vector<int> lo(maxClass + 1, 1 << 30), hi(maxClass + 1, -(1 << 30)), members(maxClass + 1, 0);
  std::vector<int> lineClass;
  int prevStart = -(1 << 30), prevClass = 0;
  for (const TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine) {
    if (l->baseBoxes == nullptr) continue;
    const int s = start(l);
    int cls = prevClass;
    if (std::abs(s - prevStart) > unit / 4) cls = std::min(maxClass, (s + unit / 2 - leftmost) / unit);
    prevStart = s;
    prevClass = cls;
    lineClass.push_back(cls);
    lo[cls] = std::min(lo[cls], s);
    hi[cls] = std::max(hi[cls], s);
    ++members[cls];
  }

  // Neighbouring classes whose extents come within half a unit of each other
  // are one indent: the smaller joins the larger (on a tie the one nearer the
  // margin), a class close to both neighbours joins the nearer one.
  std::vector<int> target(maxClass + 1);
  for (int c = 0; c <= maxClass; ++c) target[c] = c;
  std::vector<int> used;
  for (int c = 0; c <= maxClass; ++c)
    if (members[c] > 0) used.push_back(c);
  for (size_t i = 0; i < used.size(); ++i) {
    const int c = used[i];
    int best = -1, bestDist = 0;
    auto consider = [&](int other, int dist) {
      if (dist * 2 >= unit) return;
      if (members[other] < members[c] || (members[other] == members[c] && other > c)) return;
      if (best < 0 || dist < bestDist) best = other, bestDist = dist;
    };
    if (i > 0) consider(used[i - 1], lo[c] - hi[used[i - 1]]);
    if (i + 1 < used.size()) consider(used[i + 1], lo[used[i + 1]] - hi[c]);
    if (best >= 0) target[c] = best;
  }
  for (int c = 0; c <= maxClass; ++c)
    while (target[target[c]] != target[c]) target[c] = target[target[c]];

  size_t k = 0;
  for (TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine) {
    if (l->baseBoxes == nullptr) continue;
    const int cls = target[lineClass[k++]];
    l->flags = static_cast<uint16_t>((l->flags & ~LINE_INDENT) | cls);
  }
}
