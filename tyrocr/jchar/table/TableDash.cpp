// Dashed-line search: the gaps of every ruled line that does not cross the
// whole table, and its stretches to the outer lines, are re-tested with the
// relaxed thresholds that shaping sets; crossing lines reached by new pieces
// are cut at the new crossings.
#include <cstdlib>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableAxes.h"

using namespace tbl;

namespace {
// The first segment of `cross` that crosses a line at position pos.
TYR_line* CrossingSeg(const _TYR_lineTable* cross, int pos, bool crossV) {
  for (int k = 0; k < cross->count; ++k) {
    TYR_line* g = cross->seg[k];
    if (g->startLine == nullptr || g->endLine == nullptr) continue;
    if (g->startLine->position <= pos && g->endLine->position >= pos && A1(g, crossV) != A2(g, crossV)) return g;
  }
  return nullptr;
}
}  // namespace

void TYRTableEngine::SearchAndReTestDashLine(int c, int s) {
  for (bool v : {false, true}) {
    _TYR_lineList* list = Lines(m_pTable, v);
    _TYR_lineList* cross = Crossing(m_pTable, v);
    if (cross->count < 2) continue;
    const int full = cross->line[cross->count - 1]->position - cross->line[0]->position;
    for (int i = 0; i < list->count; ++i) {
      _TYR_lineTable* l = list->line[i];
      int covered = 0;
      for (int k = 0; k < l->count; ++k)
        if (l->seg[k]->startLine && l->seg[k]->endLine)
          covered += l->seg[k]->endLine->position - l->seg[k]->startLine->position;
      if (covered > 0 && covered < full) ReTestDash(v, l, c, s);
    }
  }
}

void TYRTableEngine::ReTestDash(bool v, _TYR_lineTable* line, int ci, int si) {
  _TYR_lineList* cross = Crossing(m_pTable, v);
  _TYR_lineTable* first = cross->line[0];
  _TYR_lineTable* last = cross->line[cross->count - 1];
  const double c = ci / 10000.0, s = si / 10000.0, cs = c * s, d = c * c + s * s;
  // The point where the line through P = (l, m) at the skew meets the
  // perpendicular through T = (o, t).
  auto meet = [&](int l, int m, int o, int t, int& x, int& y) {
    if (v) {
      x = static_cast<int>((l * c * c - m * cs + o * s * s + t * cs) / d);
      y = static_cast<int>((m * s * s - l * cs + o * cs + t * c * c) / d);
    } else {
      x = static_cast<int>((m * cs + l * s * s + o * c * c - t * cs) / d);
      y = static_cast<int>((m * c * c + l * cs - o * cs + t * s * s) / d);
    }
  };
  auto target = [&](const _TYR_lineTable* on, int& o, int& t) {
    if (const TYR_line* g = CrossingSeg(on, line->position, !v)) {
      o = g->x1;
      t = g->y1;
    } else if (v) {
      o = m_pTable->width / 2;
      t = on->position;
    } else {
      o = on->position;
      t = m_pTable->height / 2;
    }
  };
  if (line->count == 0) return;
  TYR_line* tail = line->seg[line->count - 1];
  if (tail->endLine != last) {
    int o, t, x, y;
    target(last, o, t);
    meet(tail->x2, tail->y2, o, t, x, y);
    ReTestDashSub(v, line, tail->endLine, last, tail->x2, tail->y2, x, y);
  }
  for (int k = line->count - 2; k >= 0; --k) {
    if (k + 1 >= line->count) continue;
    TYR_line* a = line->seg[k];
    TYR_line* b = line->seg[k + 1];
    if (a->endLine != b->startLine) ReTestDashSub(v, line, a->endLine, b->startLine, a->x2, a->y2, b->x1, b->y1);
  }
  TYR_line* head = line->seg[0];
  if (head->startLine != first) {
    int o, t, x, y;
    target(first, o, t);
    // The first segment's start point is the point on the line (l, m); the
    // source point on the first crossing line is the foot (o, t).
    meet(head->x1, head->y1, o, t, x, y);
    ReTestDashSub(v, line, first, head->startLine, x, y, head->x1, head->y1);
  }
}

void TYRTableEngine::ReTestDashSub(bool v, _TYR_lineTable* line, _TYR_lineTable* from, _TYR_lineTable* to, int x0,
                                   int y0, int x1, int y1) {
  const int a0 = v ? y0 : x0, a1 = v ? y1 : x1;
  if (a0 == a1) return;
  _TYR_lineList* cross = Crossing(m_pTable, v);
  const int bi = IndexOf(cross, from);
  if (bi < 0) return;
  const int ox = m_pTable->x, oy = m_pTable->y;
  int cx = x0, cy = y0;
  _TYR_lineTable* cur = from;
  auto piece = [&](int ex, int ey, _TYR_lineTable* end) {
    const int pa = v ? cy : cx, pb = v ? ey : ex;  // along
    const int ca = v ? cx : cy, cb = v ? ex : ey;  // across
    Rect16 strip;
    if (v)
      strip = {Clamp16((ca + cb - 12) / 2 + ox), Clamp16(pa + oy), 12, Clamp16(pb - pa)};
    else
      strip = {Clamp16(pa + ox), Clamp16((ca + cb - 12) / 2 + oy), Clamp16(pb - pa), 12};
    return ReTestAndAdd(v, strip, cx, cy, ex, ey, cur, end, line, cur->position - pa) != 0;
  };
  for (int i = bi + 1; i < cross->count && cross->line[i] != to; ++i) {
    _TYR_lineTable* r = cross->line[i];
    const TYR_line* g = CrossingSeg(r, line->position, !v);
    if (g == nullptr) continue;
    int ex, ey;
    if (v) {
      // Crossing y: the horizontal segment's y at this gap's x; crossing x:
      // this gap's x at the segment's y1.
      ey = g->x2 != g->x1 ? g->y1 + (g->y2 - g->y1) * (x0 - g->x1) / (g->x2 - g->x1) : g->y1;
      ex = x0 + (x1 - x0) * (g->y1 - y0) / (y1 - y0);
    } else {
      ex = g->y2 != g->y1 ? g->x1 + (g->x2 - g->x1) * (y0 - g->y1) / (g->y2 - g->y1) : g->x1;
      ey = y0 + (y1 - y0) * (g->x1 - x0) / (x1 - x0);
    }
    if (piece(ex, ey, r)) CutLine(!v, line, ex, ey, r);
    cx = ex;
    cy = ey;
    cur = r;
  }
  piece(x1, y1, to);
}
