// Black-pixel boxes and the ruled-line extractors: the reduced image inside
// the analysis area cut into 8-connected components (every run) or into long
// straight rules (long runs of similar length).
#include <cstring>

#include "jchar/layout/LayoutTracer.h"

using namespace layout;

// Hands out the next slot of a fixed pool. The result is null when the pool is absent or full, so
// callers must test it.
_BOXLIS* TYRLayout::SetPixboxData(int left, int right, int top, int bottom, _PIXINF* run) {
  if (!m_pBoxes || m_nBoxes >= kMaxBoxes) return nullptr;
  _BOXLIS* b = &m_pBoxes[m_nBoxes++];
  // A slot may hold old data, and clearing must come before Set2 or it would wipe the edges.
  std::memset(static_cast<void*>(b), 0, sizeof(*b));
  b->Set2(left, top, right, bottom);
  b->kind = kKindNone;
  b->count = 1;
  b->runs = run;
  b->nearGap = 0x7FFF;
  b->nearKind = -1;
  return b;
}

_CHARINF* TYRLayout::InitCharInfo(int size, int direction) {
  if (!m_pCharInfs || m_nCharInfs >= kMaxCharInfs) return nullptr;
  // Unlike boxes and regions, this slot is not cleared: fields other than the four set below keep
  // their contents.
  _CHARINF* c = &m_pCharInfs[m_nCharInfs++];
  c->direction = static_cast<int16_t>(direction);
  c->charSize = static_cast<int16_t>(size);
  c->lineGap = -1;
  c->lines = 1;
  return c;
}

_REGN* TYRLayout::NewRegion(const LayRect& r, _REGN* parent) {
  if (!m_pRegions || m_nRegions >= kMaxRegions) return nullptr;
  _REGN* g = &m_pRegions[m_nRegions++];
  std::memset(static_cast<void*>(g), 0, sizeof(*g));
  g->Set2(r.left, r.top, r.right, r.bottom);
  // Copied after Set2, so body starts out equal to the region's own rectangle.
  g->body = *g;
  g->parent = parent;
  g->kind = kKindNone;
  return g;
}

bool TYRLayout::GetRectOfBlackpix() {
  for (auto& l : m_rec.list) l = nullptr;
  RunTracer t(*this, m_pRows, RunTracer::kChars);
  for (int y = m_area.bottom - 1; y >= m_area.top; --y) {
    t.BeginLine(y);
    // A refused run ends the trace before Finish, and ClassifyCircumRect then returns 257.
    if (!RunTracer::ForRuns(m_small, y, m_area.left, m_area.right, [&t](int x, int n) { return t.Run(x, n); }))
      return false;
    t.EndLine();
  }
  t.Finish();
  return true;
}

_BOXLIS* TYRLayout::GetHoriRuledLine() {
  // An area within one byte column is skipped: left 8, right 16 gives 1 and 1, while right 17
  // gives 1 and 2 and is traced.
  if (m_area.width <= 0 || (m_area.left >> 3) == ((m_area.right - 1) >> 3)) return nullptr;
  RunTracer t(*this, m_pRows, RunTracer::kRulesH);
  for (int y = m_area.bottom - 1; y >= m_area.top; --y) {
    t.BeginLine(y);
    if (!RunTracer::ForRuns(m_small, y, m_area.left, m_area.right, [&t](int x, int n) { return t.Run(x, n); }))
      return nullptr;
    t.EndLine();
  }
  t.Finish();
  return t.Rules();
}

// Here a column is the tracer's line, taken from right to left, and runs go downwards.
_BOXLIS* TYRLayout::GetVertRuledLine() {
  RunTracer t(*this, m_pRows, RunTracer::kRulesV);
  for (int x = m_area.right - 1; x >= m_area.left; --x) {
    t.BeginLine(x);
    const unsigned char* col = m_small.bits + (x >> 3);
    // The leftmost pixel is the high bit: x = 10 gives byte 1, mask 0x20.
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (x & 7));
    int y = m_area.top;
    while (y < m_area.bottom) {
      while (y < m_area.bottom && !(col[static_cast<size_t>(y) * m_small.bytesPerRow] & mask)) ++y;
      // Without this, white at the column's foot would yield a run of length 0.
      if (y >= m_area.bottom) break;
      const int s = y;
      while (y < m_area.bottom && (col[static_cast<size_t>(y) * m_small.bytesPerRow] & mask)) ++y;
      // y is already one past the run: black rows 5 to 8 give Run(5, 4).
      if (!t.Run(s, y - s)) return nullptr;
    }
    t.EndLine();
  }
  t.Finish();
  return t.Rules();
}
