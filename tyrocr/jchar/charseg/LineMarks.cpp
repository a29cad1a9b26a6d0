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

void TYRJCharSeg::RemoveRubyLines(TYRSegLineSet* lines) {
  const bool hor = m_bHorizontal;
  struct Info {
    TYRSegLine* line;
    int size, length, gap;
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
  for (const Info& in : infos) {
    if (in.size > sizeLimit) continue;
    if (in.length > lengthLimit && in.gap < gapLimit) continue;
    for (TYRSegLine** p = &lines->first; *p != nullptr; p = &(*p)->nextLine)
      if (*p == in.line) {
        *p = in.line->nextLine;
        --lines->count;
        FreeLineRecord(in.line);
        break;
      }
  }
}

int TYRJCharSeg::MarkLineBoxes(TYRSegLine* line, int origin, int slope) {
  const bool hor = m_bHorizontal;
  int W = hor ? line->widthVal : line->heightVal;
  const int M = std::max<int>(line->maxExtent, 1);
  auto along = [&](const _BSBOX* b) { return hor ? BW(b) : BH(b); };
  auto across = [&](const _BSBOX* b) { return hor ? BH(b) : BW(b); };
  auto nearE = [&](const _BSBOX* b) { return hor ? b->left : b->top; };
  auto farE = [&](const _BSBOX* b) { return hor ? b->right : b->bottom; };
  auto gapTo = [&](const _BSBOX* a, const _BSBOX* b) { return std::max(0, nearE(b) - farE(a) - 1); };
  // 1. Dust at the line's start.
  while (line->baseBoxes != nullptr && line->baseBoxes->next != nullptr && W > 0) {
    _BSBOX* b = line->baseBoxes;
    const int g = gapTo(b, b->next);
    const bool tiny = BW(b) < W / 8 && BH(b) < W / 8 && g > W;
    const bool small = BW(b) < W / 5 && BH(b) < W / 5 && g > 3 * W / 2;
    if (!tiny && !small) break;
    line->baseBoxes = b->next;
  }
  // Inner dust.
  for (_BSBOX* p = line->baseBoxes; p != nullptr && p->next != nullptr && W > 0;) {
    _BSBOX* b = p->next;
    const int before = gapTo(p, b), after = b->next != nullptr ? gapTo(b, b->next) : 1 << 20;
    const bool tiny = BW(b) < W / 8 && BH(b) < W / 8 && before > W && after > W;
    const bool small = BW(b) < W / 5 && BH(b) < W / 5 && before > 3 * W / 2 && after > 3 * W / 2;
    if (tiny || small) {
      p->next = b->next;
      continue;
    }
    p = b;
  }
  const int mid0 = line->far1 - (line->far1 - line->near1 + 1 + 1) / 2;
  auto mid = [&](const _BSBOX* b) { return mid0 + SlopeShift(nearE(b) - origin, slope); };
  // 2.-5. Small marks, narrow-character counts, size matches.
  const int Wh = (W + 1) / 2;
  for (_BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
    b->flags = 0;
    const int lo = hor ? b->top : b->left, hi = hor ? b->bottom : b->right;
    const bool smallBox = BH(b) <= M / 2 && BW(b) <= M / 3;
    const int g = b->next != nullptr ? gapTo(b, b->next) : 1 << 20;
    if (hor && smallBox && lo >= mid(b) && BH(b) >= M / 10 && BW(b) >= M / 15 && g >= BW(b))
      b->flags |= BSBOX_LOWERMARK;
    else if (!hor && smallBox && lo >= mid(b) && BH(b) >= M / 10 && BW(b) >= M / 15 && g >= BW(b))
      b->flags |= BSBOX_LOWERMARK;
    else if (smallBox && hi < mid(b) && hor)
      b->flags |= BSBOX_UPPERMARK;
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
  // 6. Dot leaders: stretches of more than 5 boxes smaller than M / 4 both
  // ways, grouped by up to 3 within M, first box 0x8000, last 0x4000.
  const bool dotChar = m_pDic != nullptr && (m_pDic->IsTargetChar(u',') || m_pDic->IsTargetChar(u'\u00B7') ||
                                             m_pDic->IsTargetChar(u'\u2025') || m_pDic->IsTargetChar(u'\u2026'));
  auto dot = [&](const _BSBOX* b) { return BW(b) < M / 4 && BH(b) < M / 4; };
  for (_BSBOX* b = line->baseBoxes; b != nullptr;) {
    if (!dot(b)) {
      b = b->next;
      continue;
    }
    int n = 0;
    _BSBOX* e = b;
    for (_BSBOX* x = b; x != nullptr && dot(x); x = x->next) ++n, e = x;
    if (n > 5) {
      for (_BSBOX* g = b; g != e->next;) {
        _BSBOX* last = g;
        int k = 1;
        while (k < 3 && last->next != e->next && farE(last->next) - nearE(g) + 1 <= M) last = last->next, ++k;
        g->flags |= BSBOX_FIRST | (dotChar ? BSBOX_DOTCHAR : 0);
        last->flags |= BSBOX_LAST;
        g = last->next;
      }
    }
    b = e->next;
  }
  // 7. Pitch: mean gap plus the expected extent.
  int64_t gaps = 0;
  int ngaps = 0;
  for (const _BSBOX* b = line->baseBoxes; b != nullptr && b->next != nullptr; b = b->next) {
    if (b->flags & BSBOX_LOWERMARK) continue;
    const int g = gapTo(b, b->next);
    if (g <= (hor ? line->widthVal : line->heightVal)) gaps += g, ++ngaps;
  }
  return ngaps > 0 ? static_cast<int>(gaps / ngaps) + W : W;
}

void TYRJCharSeg::SetIndentClasses(TYRSegLineSet* lines) {
  const bool hor = m_bHorizontal;
  int64_t pitchSum = 0;
  int pitches = 0;
  for (const TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine)
    if (l->baseBoxes != nullptr && l->pitch > 0) pitchSum += l->pitch, ++pitches;
  const int unit = pitches > 0 ? std::max(20, static_cast<int>(pitchSum / pitches)) : 45;
  auto start = [&](const TYRSegLine* l) {
    const _BSBOX* b = l->baseBoxes;
    return hor ? b->left + lines->slope * b->top / 10000 : b->top + lines->slope * b->left / 10000;
  };
  int leftmost = 1 << 30;
  for (const TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine)
    if (l->baseBoxes != nullptr) leftmost = std::min(leftmost, start(l));
  int prevStart = -(1 << 30), prevClass = 0;
  for (TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine) {
    if (l->baseBoxes == nullptr) continue;
    const int s = start(l);
    int cls = prevClass;
    if (std::abs(s - prevStart) > unit / 4) cls = std::min(254, (s + unit / 2 - leftmost) / unit);
    prevStart = s;
    prevClass = cls;
    l->flags = static_cast<uint16_t>((l->flags & ~LINE_INDENT) | cls);
  }
}
