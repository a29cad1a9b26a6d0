// Pitch measures of a candidate character of the line recogniser: its
// extent with its share of the gaps to its neighbours, as a percentage of
// the line's pitch, for one character from curBox or for a split into two;
// and the half-width mark a new record gets from that measure.
#include <algorithm>

#include "jchar/charseg/RecogLineStr.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/core/TYRException.h"

namespace {
[[noreturn]] void Jump(int code, const char16_t* where) { throw TYRExceptionJump(code, where, __FILE__, __LINE__); }
int Percent(int v, int p) { return v < 0 || p == 0 ? -1 : v * 100 / p; }
// A grid is fitted for every block of kGridBlock cells, on the boxes within
// kGridReach pitches either way of the block: most of a line, but a stretch
// set apart by a proportional run keeps its own grid.
constexpr int kGridBlock = 5;
constexpr int kGridReach = 20;
}  // namespace

int RecogLineStr::BoxGap(int next, int prev) const {
  if (prev < 0 || next >= m_nBoxCount || next < 0) return -1;
  return m_bHorizontal ? GetBoxGapH(m_BaseBox[next], m_BaseBox[prev]) : GetBoxGapV(m_BaseBox[next], m_BaseBox[prev]);
}

// w0, g0, w, g1, w1 of the candidate curBox..lastBox.
void RecogLineStr::Set1CharSize(int v[5], int lastBox, int maxExtent) {
  const int s = m_nCurBox;
  if (s < 0 || lastBox < s || lastBox >= m_nBoxCount || m_BaseBox[s] == nullptr || m_BaseBox[lastBox] == nullptr)
    Jump(516, m_bHorizontal ? u"TYRJCharSeg::HorSet1CharSize" : u"TYRJCharSeg::VerSet1CharSize");
  const Rec* before = m_EndRec[s];
  v[0] = before != nullptr ? (m_bHorizontal ? before->Width() : before->Height()) : -1;
  v[1] = BoxGap(s, s - 1);
  v[2] = Extent(s, lastBox);
  v[3] = BoxGap(lastBox + 1, lastBox);
  const int nextLast = GetMergeRange(lastBox + 1, maxExtent);
  if (nextLast < m_nBoxCount) {
    if (m_BaseBox[lastBox + 1] == nullptr || m_BaseBox[nextLast] == nullptr)
      Jump(516, m_bHorizontal ? u"TYRJCharSeg::HorSet1CharSize-3" : u"TYRJCharSeg::VerSet1CharSize-3");
    v[4] = Extent(lastBox + 1, nextLast);
  } else {
    v[4] = m_pCursor != nullptr ? m_pCursor->lastSize : -1;
  }
  for (int i : {1, 3})
    if (v[i] >= maxExtent) v[i] = -1;
}

// w0, g0, wa, gab, wb, gb, w1 of the split after lastBoxA.
void RecogLineStr::Set2CharSize(int v[7], int a, int maxExtent) {
  const int s = m_nCurBox;
  if (s < 0 || a < s || a + 1 >= m_nBoxCount || m_BaseBox[s] == nullptr || m_BaseBox[a] == nullptr ||
      m_BaseBox[a + 1] == nullptr)
    Jump(516, m_bHorizontal ? u"TYRJCharSeg::HorSet2CharSize" : u"TYRJCharSeg::VerSet2CharSize");
  const Rec* before = m_EndRec[s];
  v[0] = before != nullptr ? (m_bHorizontal ? before->Width() : before->Height()) : -1;
  v[1] = BoxGap(s, s - 1);
  v[2] = Extent(s, a);
  v[3] = BoxGap(a + 1, a);
  const int b = GetMergeRange(a + 1, maxExtent);
  v[4] = Extent(a + 1, std::min(b, m_nBoxCount - 1));
  if (b + 1 < m_nBoxCount) {
    if (m_BaseBox[b + 1] == nullptr)
      Jump(516, m_bHorizontal ? u"TYRJCharSeg::HorSet2CharSize-3" : u"TYRJCharSeg::VerSet2CharSize-5");
    v[5] = BoxGap(b + 1, b);
  } else {
    v[5] = m_pCursor != nullptr ? m_pCursor->nextGap : -1;
  }
  const int nextLast = GetMergeRange(b + 1, maxExtent);
  if (nextLast < m_nBoxCount) {
    if (m_BaseBox[nextLast] == nullptr) Jump(516, u"TYRJCharSeg::VerSet2CharSize-3");
    v[6] = Extent(b + 1, nextLast);
  } else {
    v[6] = m_pCursor != nullptr ? m_pCursor->lastSize : -1;
  }
  for (int i : {1, 3, 5})
    if (v[i] >= maxExtent) v[i] = -1;
}

namespace {
// Gaps of the candidate first..last: largest inner gap and the gap after,
// each with its percentage of the mean gap g.
template <class GapFn>
void InnerGaps(int first, int last, int boxCount, int g, GapFn gap, int* out) {
  int inner = 0;
  for (int i = first; i < last; ++i) inner = std::max(inner, gap(i + 1, i));
  out[0] = inner;
  out[1] = inner * 100 / g;
  out[2] = last + 1 >= boxCount ? g : gap(last + 1, last);
  out[3] = out[2] < 0 ? -1 : out[2] * 100 / g;
}
}  // namespace

void RecogLineStr::CandPitch1(int lastBox, int pitch[2], int gaps[4]) {
  const int maxExtent = m_pLine != nullptr ? m_pLine->maxExtent : 0;
  const int P = m_pLine != nullptr ? m_pLine->pitch : 0;
  const int G = std::max(P - (m_bHorizontal ? m_nCharWidth : m_nCharHeight), 1);
  int v[5];
  Set1CharSize(v, lastBox, maxExtent);
  const int p = PitchOf(v[0], v[1], v[2], v[3], v[4]);
  pitch[0] = p < 0 || P == 0 ? -1 : p;
  pitch[1] = Percent(pitch[0], P);
  InnerGaps(m_nCurBox, lastBox, m_nBoxCount, G, [this](int n, int p) { return BoxGap(n, p); }, gaps);
}

void RecogLineStr::CandPitch2(int a, int pitch[4], int gaps[8]) {
  const int maxExtent = m_pLine != nullptr ? m_pLine->maxExtent : 0;
  const int P = m_pLine != nullptr ? m_pLine->pitch : 0;
  const int G = std::max(P - (m_bHorizontal ? m_nCharWidth : m_nCharHeight), 1);
  int v[7];
  Set2CharSize(v, a, maxExtent);
  const int pa = PitchOf(v[0], v[1], v[2], v[3], v[4]);
  const int pb = PitchOf(v[2], v[3], v[4], v[5], v[6]);
  pitch[0] = pa < 0 || P == 0 ? -1 : pa;
  pitch[1] = Percent(pitch[0], P);
  pitch[2] = pb < 0 || P == 0 ? -1 : pb;
  pitch[3] = Percent(pitch[2], P);
  auto gap = [this](int n, int p) { return BoxGap(n, p); };
  InnerGaps(m_nCurBox, a, m_nBoxCount, G, gap, gaps);
  const int b = std::min(GetMergeRange(a + 1, maxExtent), m_nBoxCount - 1);
  InnerGaps(a + 1, b, m_nBoxCount, G, gap, gaps + 4);
}

namespace {

// The plain and the half-width-line rule of a new record.
void DecideNewHankaku(ITYRCandInfBase* r, int16_t measure[2], int g, int extent, int P, uint16_t lineClass) {
  if (measure[0] == -1) {
    measure[0] = static_cast<int16_t>(extent);
    measure[1] = static_cast<int16_t>(P == 0 ? -1 : static_cast<int16_t>(extent) * 100 / P);
  }
  const bool halfLine = lineClass == 0x8000;
  bool mark;
  if (r->inf & (0x0100 | 0x0080)) {
    mark = halfLine;
  } else if (r->inf & 0x0040) {
    if (g == -1) {
      mark = halfLine;
    } else if (P == 0) {
      mark = false;
    } else {
      const int e = (g + extent) * 100 / P;
      mark = halfLine ? e <= 200 : e < 60;
    }
  } else {
    mark = halfLine ? measure[1] <= 200 : measure[1] < 60;
  }
  if (mark) r->inf |= TYR::tagITYRCandInf::kHankaku;
}

}  // namespace

void RecogLineStr::HorDecideNewHankaku(Rec* r, int16_t measure[2], int b) {
  const uint16_t cls = m_pLine != nullptr ? (m_pLine->flags & LINE_CLASSBITS) : 0;
  if (cls == 0x6000) return;
  int g = -1;
  if (b >= 0 && b + 1 < m_nBoxCapacity && m_BaseBox[b] != nullptr && m_BaseBox[b + 1] != nullptr)
    g = std::max(0, m_BaseBox[b + 1]->left - m_BaseBox[b]->right - 1);
  DecideNewHankaku(r, measure, g, r->Width(), m_pLine != nullptr ? m_pLine->pitch : 0, cls);
}

void RecogLineStr::VerDecideNewHankaku(Rec* r, int16_t measure[2], int b) {
  int g = -1;
  if (b >= 0 && b + 1 < m_nBoxCapacity && m_BaseBox[b] != nullptr && m_BaseBox[b + 1] != nullptr)
    g = std::max(0, m_BaseBox[b + 1]->top - m_BaseBox[b]->bottom - 1);
  // Every vertical line follows the plain rule.
  DecideNewHankaku(r, measure, g, r->Height(), m_pLine != nullptr ? m_pLine->pitch : 0, 0);
}

const CellGrid& RecogLineStr::GridNear(int x) {
  static const CellGrid kNone;
  const int P = m_pLine != nullptr ? m_pLine->pitch : 0;
  if (!m_bHorizontal || P < 8 || x < 0) return kNone;
  const size_t block = static_cast<size_t>(x / (kGridBlock * P));
  if (block >= m_Grids.size()) m_Grids.resize(block + 1);
  auto& [fitted, grid] = m_Grids[block];
  if (fitted) return grid;
  std::vector<std::pair<int, int>> extents;
  const int first = static_cast<int>(block) * kGridBlock;
  const int lo = (first - kGridReach) * P, hi = (first + kGridBlock + kGridReach) * P;
  for (const _BSBOX* b = m_pLine->baseBoxes; b != nullptr; b = b->next)
    if (b->left + b->right >= 2 * lo && b->left + b->right <= 2 * hi) extents.emplace_back(b->left, b->right);
  grid = CellGrid::Fit(extents, P);
  fitted = true;
  return grid;
}
