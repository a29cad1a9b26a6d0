// Box merging: the out-boxes of every line merged into base boxes, the
// line's bounds, largest sizes and shape class, the regions of like
// character size and the expected character size of every line; the
// recognition job ring of the line recogniser.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jchar/charseg/LineDust.h"
#include "jchar/charseg/LineSplit.h"
#include "jchar/charseg/SegWork.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {
int W(const _OUTBOX* b) { return b->x1 - b->x0 + 1; }
int H(const _OUTBOX* b) { return b->y1 - b->y0 + 1; }
int BW(const _BSBOX* b) { return b->right - b->left + 1; }
int BH(const _BSBOX* b) { return b->bottom - b->top + 1; }
int AspectIndex(int w, int h) { return (w == 0 || h == 0) ? 10 : (w * 100 / h + 5) / 10; }
// A speck of a worn scan in a line of the given extent across: at most a
// fifteenth of it in both directions (none in lines under 30 pixels).
bool SpeckSized(int w, int h, int across) {
  const int lim = across / 15;
  return lim >= 2 && w <= lim && h <= lim;
}

}  // namespace

void TYRJCharSeg::FreeLineRecord(TYRSegLine* line) { m_pMem->MemFree(line); }

void TYRJCharSeg::FreeLineAndSegments(TYRSegLine* line) {
  for (TYRSegLine* s = line; s != nullptr;) {
    TYRSegLine* nextSeg = s->nextSeg;
    FreeLineRecord(s);
    s = nextSeg;
  }
}

void TYRJCharSeg::FreeLines(TYRSegLineSet* lines) {
  for (TYRSegLine* l = lines->first; l != nullptr;) {
    TYRSegLine* nextLine = l->nextLine;
    FreeLineAndSegments(l);
    l = nextLine;
  }
  lines->first = lines->current = nullptr;
  lines->count = 0;
  if (m_pLineRecognizer != nullptr) m_pLineRecognizer->ResetBaseBoxes();
}

// The isolated-speck rule of one base box: an out-box smaller than an
// eighth of the line's extent across both ways is detached when it lies a
// fifth of that extent off the other out-boxes and is under a twentieth
// of their area. True when the box is to be dropped: its first out-box is
// such a speck, all its out-boxes are, and they are more than 3.
static bool DropIsolatedSpecks(_BSBOX* b, int across, bool hor) {
  int n = 0;
  for (const _OUTBOX* o = b->parts; o != nullptr; o = o->next) ++n;
  if (n < 2 || n >= 200) return false;
  const int lim = across / 8, off = across / 5;
  auto speck = [&](const _OUTBOX* o) { return W(o) < lim && H(o) < lim; };
  bool allSpecks = true;
  for (const _OUTBOX* o = b->parts; o != nullptr; o = o->next) allSpecks = allSpecks && speck(o);
  if (speck(b->parts) && allSpecks) return n > 3;
  for (_OUTBOX** op = &b->parts; *op != nullptr;) {
    _OUTBOX* o = *op;
    if (!speck(o) || (o == b->parts && allSpecks)) {
      op = &o->next;
      continue;
    }
    int l = 1 << 20, t = 1 << 20, r = -(1 << 20), bt = -(1 << 20);
    for (const _OUTBOX* x = b->parts; x != nullptr; x = x->next)
      if (x != o) l = std::min<int>(l, x->x0), t = std::min<int>(t, x->y0), r = std::max<int>(r, x->x1), bt = std::max<int>(bt, x->y1);
    const bool apart = hor ? (t - o->y1 >= off || o->y0 - bt >= off) : (l - o->x1 >= off || o->x0 - r >= off);
    const int64_t area = static_cast<int64_t>(r - l + 1) * (bt - t + 1);
    if (apart && static_cast<int64_t>(W(o)) * H(o) * 20 < area) {
      *op = o->next;  // detached
      b->left = static_cast<int16_t>(l), b->top = static_cast<int16_t>(t);
      b->right = static_cast<int16_t>(r), b->bottom = static_cast<int16_t>(bt);
      continue;
    }
    op = &o->next;
  }
  return false;
}

// Specks of a worn scan inside the line's band: an out-box of speck size
// with at least two pixels between it and the box of every other out-box
// is noise, not a stroke or a mark; left in, it would widen the box of the
// character above or below it or be read as a mark of its own. The pieces
// of a broken stroke lie closer to their neighbours, and a dot inside the
// box of a character stays with it. A line of dotted print, where such dots
// are as many as the larger boxes, keeps them all.
static void DropBandSpecks(TYRSegLine* line, int across, std::vector<const _OUTBOX*>& boxes) {
  if (!SpeckSized(1, 1, across)) return;
  auto speck = [&](const _OUTBOX* b) { return SpeckSized(W(b), H(b), across); };
  boxes.clear();
  int specks = 0;
  for (const _OUTBOX* b = line->outBoxes; b != nullptr; b = b->next) {
    boxes.push_back(b);
    if (speck(b)) ++specks;
  }
  if (specks == 0 || specks * 2 >= static_cast<int>(boxes.size())) return;
  constexpr int kApart = 2;
  auto apart = [&](const _OUTBOX* b) {
    for (const _OUTBOX* o : boxes) {
      if (o == b) continue;
      const int dx = std::max({0, o->x0 - b->x1 - 1, b->x0 - o->x1 - 1});
      const int dy = std::max({0, o->y0 - b->y1 - 1, b->y0 - o->y1 - 1});
      if (std::max(dx, dy) < kApart) return false;
    }
    return true;
  };
  for (_OUTBOX** p = &line->outBoxes; *p != nullptr;) {
    _OUTBOX* b = *p;
    if (speck(b) && apart(b)) {
      *p = b->next;
      continue;
    }
    p = &b->next;
  }
}

int TYRJCharSeg::BuildBaseBoxes(TYRSegLine* line, int pitch, int origin, int slope, bool dust) {
  const bool hor = m_bHorizontal;
  auto shift = [&](const _OUTBOX* b) { return SlopeShift((hor ? b->x0 : b->y0) - origin, slope); };
  auto lo = [&](const _OUTBOX* b) { return (hor ? b->y0 : b->x0) - shift(b); };
  auto hi = [&](const _OUTBOX* b) { return (hor ? b->y1 : b->x1) - shift(b); };
  // 1. Bounds from the boxes larger than 3 x 3; specks outside them go.
  int upper = 10000, lower = -10000;
  for (const _OUTBOX* b = line->outBoxes; b != nullptr; b = b->next)
    if (W(b) - 1 > 2 || H(b) - 1 > 2) upper = std::min(upper, lo(b)), lower = std::max(lower, hi(b));
  bool allSmall = true;
  for (_OUTBOX** p = &line->outBoxes; *p != nullptr;) {
    _OUTBOX* b = *p;
    const bool speck = !(W(b) - 1 > 2 || H(b) - 1 > 2);
    if (speck && (hi(b) < upper || lo(b) > lower)) {
      *p = b->next;
      continue;
    }
    if (W(b) - 1 > 3 || H(b) - 1 > 3) allSmall = false;
    p = &b->next;
  }
  const int bandAcross = upper <= lower ? lower - upper + 1 : 0;
  DropBandSpecks(line, bandAcross, m_pWork->bandBoxes);
  m_pWork->dust.clear();
  if (dust && !DropLineDust(line, hor, m_nDpi, m_pWork->bandBoxes, m_pWork->dust, m_nAreaDust)) allSmall = true;
  for (const _OUTBOX* b : m_pWork->dust) ClearDust(*b);
  line->baseBoxes = nullptr;
  // 2. Nothing but 4 x 4 specks: no base boxes.
  if (line->outBoxes == nullptr || allSmall) {
    line->outBoxes = nullptr;
    return 0;
  }
  // 3. Grouping along the line. A speck (SpeckSized) with at most one
  // pixel between it and the box before it, both ways, is a piece
  // of that box's stroke and joins it rather than standing as a box of its
  // own; so does a box after a base box that is still such a speck.
  _BSBOX* tail = nullptr;
  _OUTBOX* prevBox = nullptr;
  for (_OUTBOX* b = line->outBoxes; b != nullptr;) {
    _OUTBOX* next = b->next;
    const int s = hor ? b->x0 : b->y0, e = hor ? b->x1 : b->y1;
    const bool thin = hor ? W(b) == 1 : H(b) == 1;
    if (tail != nullptr) {
      const int bs = hor ? tail->left : tail->top, be = hor ? tail->right : tail->bottom;
      const int acrossGap = hor ? std::max({0, b->y0 - tail->bottom - 1, tail->top - b->y1 - 1})
                                : std::max({0, b->x0 - tail->right - 1, tail->left - b->x1 - 1});
      const bool piece = s - be - 1 <= 1 && acrossGap <= 1 &&
                         (SpeckSized(W(b), H(b), bandAcross) || SpeckSized(BW(tail), BH(tail), bandAcross));
      if (s < be || s == bs || (thin && s == be) || piece) {
        tail->left = std::min<int16_t>(tail->left, b->x0);
        tail->top = std::min<int16_t>(tail->top, b->y0);
        tail->right = std::max<int16_t>(tail->right, b->x1);
        tail->bottom = std::max<int16_t>(tail->bottom, b->y1);
        prevBox = b;
        b = next;
        continue;
      }
      prevBox->next = nullptr;  // the base box's parts end here
    }
    _BSBOX* bb = m_pLineRecognizer->NewBaseBox();
    *bb = _BSBOX{b->x0, b->y0, b->x1, b->y1, 0, nullptr, b};
    (tail != nullptr ? tail->next : line->baseBoxes) = bb;
    tail = bb;
    prevBox = b;
    (void)e;
    b = next;
  }
  line->outBoxes = nullptr;
  // 4. Isolated specks off a base box, and the aspect statistics.
  const int acrossExt = lower - upper + 1;
  for (_BSBOX** bp = &line->baseBoxes; *bp != nullptr;) {
    _BSBOX* b = *bp;
    if (DropIsolatedSpecks(b, acrossExt, hor)) {
      *bp = b->next;
      continue;
    }
    bp = &b->next;
  }
  std::vector<int>& aspect = m_pWork->aspectHist;
  aspect.assign(m_nMaxCharSize, 0);
  int counted = 0, widest = 0, tallest = 0;
  if (line->baseBoxes == nullptr) return 0;
  for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
    const int a = AspectIndex(BW(b), BH(b));
    if (a < m_nMaxCharSize) ++aspect[a];
    widest = std::max(widest, BW(b));
    tallest = std::max(tallest, BH(b));
    ++counted;
  }
  // 5.-6. Largest sizes and bounds within the size limits.
  const int limW = TypicalBoxWidth(line), limH = TypicalBoxHeight(line);
  widest = tallest = 0;
  upper = 10000, lower = -10000;
  for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
    if (BW(b) > limW || BH(b) > limH) continue;
    widest = std::max(widest, BW(b));
    tallest = std::max(tallest, BH(b));
    const int sh = SlopeShift((hor ? b->left : b->top) - origin, slope);
    upper = std::min(upper, (hor ? b->top : b->left) - sh);
    lower = std::max(lower, (hor ? b->bottom : b->right) - sh);
  }
  if (upper > lower) {  // every box beyond the limits: bounds of them all
    for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
      const int sh = SlopeShift((hor ? b->left : b->top) - origin, slope);
      upper = std::min(upper, (hor ? b->top : b->left) - sh);
      lower = std::max(lower, (hor ? b->bottom : b->right) - sh);
    }
  }
  line->widthVal = static_cast<int16_t>(widest);
  line->heightVal = static_cast<int16_t>(tallest);
  // 7. Thin lines widened to their long boxes.
  int across = lower - upper + 1;
  if (across < 20 || across < pitch / 2) {
    int longBoxes = 0, longest = 0;
    for (const _BSBOX* b = line->baseBoxes; b != nullptr; b = b->next) {
      const int along = hor ? BW(b) : BH(b);
      if (along >= 2 * across) ++longBoxes, longest = std::max(longest, along);
    }
    if (longBoxes * 2 > counted && !(hor && longBoxes == 1 && tallest > 7)) {
      const int mid = (upper + lower) / 2;
      upper = mid - longest / 2;
      lower = upper + longest - 1;
      if (hor)
        line->heightVal = static_cast<int16_t>(longest);
      else
        line->widthVal = static_cast<int16_t>(longest);
      across = longest;
    }
  }
  line->SetBounds(upper, lower);
  // 8. Tall and thin lines.
  if (across > pitch * 15 / 10)
    line->flags |= LINE_TALL;
  else if (across <= 66)
    line->flags |= LINE_THIN;
  return counted;
}

namespace {

// The shape class of a line from its aspect histogram; fills the window
// counts and sums. hint: 1 tall or after a half-width line, 0 thin, -1.
int ClassifyLineShape(const std::vector<int>& aspect, bool hor, int hint, int* window, int counts[13],
                      int sums[13]) {
  auto at = [&](int i) { return i < static_cast<int>(aspect.size()) ? aspect[i] : 0; };
  for (int w = 0; w < 13; ++w) {
    counts[w] = sums[w] = 0;
    for (int i = kAspectWindow[w][0]; i <= kAspectWindow[w][1]; ++i) counts[w] += at(i), sums[w] += i * at(i);
  }
  auto range = [&](int a, int b) {
    int n = 0;
    for (int i = a; i <= b; ++i) n += at(i);
    return n;
  };
  const int R0 = range(7, 9), R1 = range(9, 11), R2 = range(11, 13), R3 = range(18, 22), R4 = hor ? range(3, 6) : 0;
  const int R012 = R0 + R1 + R2;
  // A line of double-width characters shows wide boxes at least half as
  // many as its square ones. A worn line whose characters fell apart into
  // narrow strokes has few squares left, and the flat bars among its pieces
  // must not make it one: there the narrow boxes (under 0.7 as wide as
  // high) outnumber the wide and square ones together.
  const int narrow = range(0, 6);
  int cls = -1;
  if (R3 > 2 && (R012 == 0 || R3 * 100 / R012 > 49) && narrow <= R3 + R012) {
    cls = 3;
  } else if (R4 > 4 && hint != 0) {
    const int q = R012 == 0 ? 1 << 30 : R4 * 100 / R012;
    if ((hint == 1 && q > 399) || (hint == -1 && q > 599)) cls = 4;
  }
  if (cls < 0) {
    // The largest of R0, R1, R2 (ties: the later range).
    int largest = 2;
    if (R1 > R2) largest = 1;
    if (R0 > std::max(R1, R2)) largest = 0;
    if (largest == 0)
      cls = ((R1 > 0 && R0 * 100 / R1 < 81) || (R1 + R2 > 0 && R0 * 100 / (R1 + R2) <= 90)) ? 1 : 0;
    else if (largest == 1)
      cls = (R2 > 0 && R1 * 100 / R2 <= 90) ? 2 : 1;
    else
      cls = 2;
  }
  const int f = kClassFirstWindow[cls];
  int best = f;
  for (int w = f + 1; w < f + 3; ++w)
    if (counts[w] >= counts[best]) best = w;
  if (best == f && cls != 2) {
    const int a = counts[f], b = counts[f + 1], c = counts[f + 2];
    if ((b > 0 && a * 100 / b < 81) || (b + c > 0 && a * 100 / (b + c) <= 90)) best = f + 1;
  }
  *window = best;
  return cls;
}

}  // namespace

bool TYRJCharSeg::MergeOutBoxAll(TYRSegLineSet* lines, int pitch, int origin) {
  const bool hor = m_bHorizontal;
  int i = 0;
  bool halfWidth = false;
  TYRSegLine** link = &lines->first;
  while (*link != nullptr) {
    TYRSegLine* line = *link;
    if (hor)
      Sort_x1_1(&line->outBoxes);
    else
      Sort_y1_1(&line->outBoxes);
    if (BuildBaseBoxes(line, pitch, origin, lines->slope) == 0) {
      *link = line->nextLine;
      --lines->count;
      FreeLineRecord(line);
      continue;
    }
    if (hor)
      CsUnderLine(line, pitch, origin, lines->slope, m_pImage);
    else
      CsVUnderLine(line, pitch, origin, lines->slope, m_pImage);
    if (line->baseBoxes == nullptr) {
      *link = line->nextLine;
      --lines->count;
      FreeLineRecord(line);
      continue;
    }
    MergeLineBoxes(line, origin, lines->slope);
    const int hint = (halfWidth || (line->flags & LINE_TALL)) ? 1 : ((line->flags & LINE_THIN) ? 0 : -1);
    if (i >= kMaxLines) throw TYRExceptionJump(518, u"TYRJCharSeg::MergeOutBoxAll", __FILE__, __LINE__);
    int window = 0;
    const int cls = ClassifyLineShape(m_pWork->aspectHist, hor, hint, &window, m_pWork->windowCounts,
                                      m_pWork->windowSums);
    if (cls == 4) halfWidth = true;
    // One entry per line; its segments share it.
    m_pWork->lineClass[i] = cls;
    m_pWork->lineWindow[i] = window;
    m_pWork->windowCount[i] = m_pWork->windowCounts[window];
    m_pWork->windowSum[i] = m_pWork->windowSums[window];
    ++i;
    link = &line->nextLine;
  }
  if (lines->count <= 0) return false;
  if (lines->first == nullptr) throw TYRExceptionJump(516, u"TYRJCharSeg::MergeOutBoxAll-4", __FILE__, __LINE__);
  return true;
}

void TYRJCharSeg::MergeOutBoxes(TYRSegLineSet* lines, int pitch, int origin) {
  if (!MergeOutBoxAll(lines, pitch, origin)) return;
  const int regions = m_bHorizontal ? HorSeparateRegion(lines) : VerSeparateRegion(lines);
  SetRegionCharSize(lines, regions);
}

void TYRJCharSeg::MakeLineBoxes(TYRSegLineSet* lines, int pitch) {
  if (m_bHorizontal) {
    HorAssignBoxesToLines(lines);
    // (not on a dusty area, where dust lies over strokes as often)
    for (TYRSegLine* l = lines->first; m_nAreaDust < 1 && l != nullptr && l->nextLine != nullptr; l = l->nextLine)
      JoinDotsToNextLine(l, l->nextLine, m_nDpi);
  } else {
    VerAssignBoxesToLines(lines);
  }
  const int origin = m_bHorizontal ? m_Area.Left() : m_Area.Top();
  MergeOutBoxes(lines, pitch, origin);
  if (!m_bRuby && lines->count > 0) RemoveRubyLines(lines);
  // A line split into segments gave each segment the line after it; lines
  // dropped since then must not be reached from there.
  for (TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine)
    for (TYRSegLine* s = l->nextSeg; s != nullptr; s = s->nextSeg) s->nextLine = l->nextLine;
  for (TYRSegLine* l = lines->first; l != nullptr; l = l->nextLine)
    for (TYRSegLine* s = l; s != nullptr; s = s->nextSeg)
      if (s->baseBoxes != nullptr) s->pitch = static_cast<int16_t>(MarkLineBoxes(s, origin, lines->slope));
  if (lines->count > 0) SetIndentClasses(lines);
}
