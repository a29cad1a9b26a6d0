// Cell building: the outer frame gets inkless segments where the table's
// outermost lines are missing, gaps next to corners are bridged, and every
// closed rectangle of the grid becomes a cell hung from the segment where
// its upper edge begins.
#include <algorithm>
#include <cstring>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableAxes.h"

using namespace tbl;

namespace {

int Half(const TYR_line* s) { return (s->thickness + 1) / 2; }

// Takes the first match in list order and returns null when no segment starts on that line, so
// callers must test the result.
TYR_line* FirstStartingOn(const _TYR_lineTable* l, const _TYR_lineTable* on) {
  for (int k = 0; k < l->count; ++k)
    if (l->seg[k]->startLine == on) return l->seg[k];
  return nullptr;
}

TYR_line* FirstEndingOn(const _TYR_lineTable* l, const _TYR_lineTable* on) {
  for (int k = 0; k < l->count; ++k)
    if (l->seg[k]->endLine == on) return l->seg[k];
  return nullptr;
}

}  // namespace

// Frame segments on one outer line F of direction v (the first or the last
// of its list).
static void FrameLine(TYRTableEngine& eng, bool v, bool lastLine, const Skew& sk) {
  TYR_TABLECTL* t = eng.m_pTable;
  _TYR_lineList* list = Lines(t, v);
  _TYR_lineList* cross = Crossing(t, v);
  if (list->count == 0 || cross->count == 0) return;
  _TYR_lineTable* F = lastLine ? list->line[list->count - 1] : list->line[0];
  const int n = cross->count;
  const int acr = lastLine ? (v ? t->width : t->height) : 0;
  // Only the end segment of a crossing line that faces F counts: the last one for the bottom or
  // right frame, the first one for the top or left. Null means that X is empty or stops before it
  // gets to F.
  auto reachSeg = [&](const _TYR_lineTable* X) -> TYR_line* {
    if (X->count == 0) return nullptr;
    TYR_line* s = lastLine ? X->seg[X->count - 1] : X->seg[0];
    return (lastLine ? s->endLine : s->startLine) == F ? s : nullptr;
  };
  auto point = [&](const TYR_line* s) { return lastLine ? C2(const_cast<TYR_line*>(s), !v) : C1(const_cast<TYR_line*>(s), !v); };
  // Fallback for crossing lines that do not reach F: without an end point to read, the place along
  // F is computed from the two line positions and the skew.
  auto measured = [&](const _TYR_lineTable* X) {
    return v ? sk.My(F->position, X->position) : sk.Mx(X->position, F->position);
  };
  // Added segments lie on the border of the table area (0, or the full width or height) with
  // thickness 0, so Half gives 0 for them and cell corners are not moved in for ink that isn't
  // there.
  auto add = [&](int from, int to, _TYR_lineTable* a, _TYR_lineTable* b) {
    if (v)
      eng.AddVline(F, acr, from, acr, to, a, b, 0, TYR_LINE_FRAME);
    else
      eng.AddHline(F, from, acr, to, acr, a, b, 0, TYR_LINE_FRAME);
  };
  const TYR_line* s0 = reachSeg(cross->line[0]);
  int cx = s0 != nullptr ? point(s0) : std::max(0, measured(cross->line[0]));
  // From here on, prev is the crossing line up to which F is already covered and cx is the
  // coordinate along F where the next added segment begins.
  int prev = 0;
  for (int i = 0; i < n;) {
    // The next segment of F that starts at or after line i.
    TYR_line* next = nullptr;
    for (int k = 0; k < F->count && next == nullptr; ++k) {
      TYR_line* s = F->seg[k];
      if (s->startLine != nullptr && IndexOf(cross, s->startLine) >= i) next = s;
    }
    if (next != nullptr && next->startLine == cross->line[i]) {
      const int e = next->endLine != nullptr ? IndexOf(cross, next->endLine) : -1;
      // A segment without an end line gives e = -1. Stopping here keeps the loop from running
      // forever, because i has to grow on each pass.
      if (e <= i) break;
      i = prev = e;
      cx = A2(next, v);
      continue;
    }
    if (i > prev) {
      if (const TYR_line* s = reachSeg(cross->line[i])) {
        add(cx, point(s), cross->line[prev], cross->line[i]);
        cx = point(s);
        prev = i;
      }
    }
    ++i;
  }
  // Only the upper and lower frame get a closing stretch to a last vertical that does not reach
  // them. Its end is the measured crossing, held inside the table: at width 200, a result of 204
  // becomes 199.
  if (!v && prev < n - 1 && reachSeg(cross->line[n - 1]) == nullptr) {
    const int size = v ? t->height : t->width;
    const int to = std::clamp(measured(cross->line[n - 1]), 0, std::max(0, size - 1));
    add(cx, to, cross->line[prev], cross->line[n - 1]);
  }
}

void TYRTableEngine::AddLineUpperLower(int e, int f, int c, int s) {
  const Skew sk{e, f, c, s};
  FrameLine(*this, false, false, sk);
  FrameLine(*this, false, true, sk);
}

void TYRTableEngine::AddLineLeftRight(int e, int f, int c, int s) {
  const Skew sk{e, f, c, s};
  FrameLine(*this, true, false, sk);
  FrameLine(*this, true, true, sk);
}

namespace {
// Where H's extension through (l, m) at the skew meets the segment g of a
// vertical line (at the measured row r of their crossing).
void Meet(const TYR_line* g, int l, int m, int r, int c, int s, int& px, int& py) {
  const int X = g->y2 != g->y1 ? g->x1 + (g->x2 - g->x1) * (r - g->y1) / (g->y2 - g->y1) : g->x1;
  const double cp = c / 10000.0, sp = s / 10000.0, k = cp * sp, d = cp * cp + sp * sp;
  px = static_cast<int>((sp * sp * l + k * m + cp * cp * X - k * r) / d);
  py = static_cast<int>((k * l + cp * cp * m - k * X + sp * sp * r) / d);
}
// Compares line positions, not pixels, and skips segments without an end line. The result may end
// on h or run past it, and the callers tell these cases apart.
TYR_line* FirstReaching(const _TYR_lineTable* l, const _TYR_lineTable* h) {
  for (int k = 0; k < l->count; ++k)
    if (l->seg[k]->endLine != nullptr && l->seg[k]->endLine->position >= h->position) return l->seg[k];
  return nullptr;
}
}  // namespace

// Bridges the gap on h between left and the segment of h that starts on right. Nothing is added if
// h has no such segment or no usable segment of left reaches h.
void TYRTableEngine::AddNonLineLD(_TYR_lineTable* h, _TYR_lineTable* left, _TYR_lineTable* right, int c, int s, int e,
                                  int f) {
  TYR_line* hs = FirstStartingOn(h, right);
  TYR_line* g = FirstReaching(left, h);
  if (hs == nullptr || g == nullptr || g->y1 == g->y2) return;
  // The bridge stops half a thickness before the existing segment: with x1 = 100 and thickness 3
  // it ends at 98.
  const int l = hs->x1 - Half(hs), m = hs->y1;
  const Skew sk{e, f, c, s};
  int px, py;
  Meet(g, l, m, sk.My(left->position, h->position), c, s, px, py);
  // The left line passes h without a node, so it is split there: g keeps the upper part and a new
  // segment takes the rest with the old end line, thickness and kind. MakeCell finds edges by
  // their start and end lines, so it needs this node.
  if (g->startLine != h && g->endLine != h) {
    // The copy is needed because g's end is overwritten before the lower part is built from it.
    const TYR_line old = *g;
    // Keeps the split strictly inside the segment so that neither part is empty: for rows 40 to 60
    // it is held to 41 to 59.
    py = std::clamp(py, old.y1 + 1, std::max(old.y1 + 1, old.y2 - 1));
    g->x2 = Clamp16(px);
    g->y2 = Clamp16(py);
    g->endLine = h;
    AddVline(left, px, py, old.x2, old.y2, h, old.endLine, old.thickness, old.kind);
  }
  AddHline(h, px, py, l, m, left, right, 0, TYR_LINE_FRAME);
}

// Mirror of AddNonLineLD for a segment of h that ends on left. In the split, g becomes the lower
// part and the new segment the upper one.
void TYRTableEngine::AddNonLineRD(_TYR_lineTable* h, _TYR_lineTable* left, _TYR_lineTable* right, int c, int s, int e,
                                  int f) {
  TYR_line* he = FirstEndingOn(h, left);
  TYR_line* g = FirstReaching(right, h);
  if (he == nullptr || g == nullptr || g->y1 == g->y2) return;
  const int l = he->x2 + Half(he), m = he->y2;
  const Skew sk{e, f, c, s};
  int px, py;
  Meet(g, l, m, sk.My(right->position, h->position), c, s, px, py);
  if (g->startLine != h && g->endLine != h) {
    const TYR_line old = *g;
    py = std::clamp(py, old.y1 + 1, std::max(old.y1 + 1, old.y2 - 1));
    g->x1 = Clamp16(px);
    g->y1 = Clamp16(py);
    g->startLine = h;
    AddVline(right, old.x1, old.y1, px, py, old.startLine, h, old.thickness, old.kind);
  }
  AddHline(h, l, m, px, py, left, right, 0, TYR_LINE_FRAME);
}

void TYRTableEngine::AddNonLine(int e, int f, int c, int s) {
  _TYR_lineList* H = m_pTable->hLines;
  _TYR_lineList* V = m_pTable->vLines;
  const int n = V->count, m = H->count;
  if (static_cast<long long>(n) * m > kCross) TYRTBF_TableError(768);
  uint8_t* cm = m_pWork->cross;
  MarkCrossings(m_pTable, cm, nullptr);
  for (int a = 0; a < m; ++a)
    for (int l = 0; l < n; ++l) {
      const int b = cm[a * n + l];
      // Codes 3 and 6 are bridged to the left, 9 and 12 to the right. Columns with code 0 are
      // passed over, so one bridge can span several verticals that do not touch this row.
      if (b == 3 || b == 6) {
        int p = l - 1;
        while (p >= 0 && cm[a * n + p] == 0) --p;
        if (p >= 0) AddNonLineLD(H->line[a], V->line[p], V->line[l], c, s, e, f);
      } else if (b == 9 || b == 12) {
        int q = l + 1;
        while (q < n && cm[a * n + q] == 0) ++q;
        if (q < n) {
          AddNonLineRD(H->line[a], V->line[l], V->line[q], c, s, e, f);
          // Stops the same gap from being bridged twice. With the row 9 0 0 3, column 0 is bridged
          // to column 3; a 3 left there would send AddNonLineLD back over it when the loop
          // arrives.
          cm[a * n + q] = 8;
        }
      }
    }
}

void TYRTableEngine::MakeCell(int e, int f, int c, int s) {
  // The order matters: the left and right frame look for horizontals that reach them, which can
  // include segments just added above and below, and AddNonLine then marks crossings on the
  // completed frame.
  AddLineUpperLower(e, f, c, s);
  AddLineLeftRight(e, f, c, s);
  AddNonLine(e, f, c, s);
  _TYR_lineList* H = m_pTable->hLines;
  const int W = m_pTable->width, Ht = m_pTable->height;
  _TYR_lineTable* firstV = m_pTable->vLines->count ? m_pTable->vLines->line[0] : nullptr;
  _TYR_lineTable* lastV = m_pTable->vLines->count ? m_pTable->vLines->line[m_pTable->vLines->count - 1] : nullptr;
  for (int si = 0; si + 1 < H->count; ++si) {
    _TYR_lineTable* S = H->line[si];
    int k = 0;
    while (k < S->count) {
      TYR_line* T = S->seg[k];
      _TYR_lineTable* L = T->startLine;
      TYR_line* Q = L != nullptr ? FirstStartingOn(L, S) : nullptr;
      if (Q == nullptr) {
        ++k;
        while (k < S->count && S->seg[k]->startLine == S->seg[k - 1]->endLine) ++k;
        continue;
      }
      int j = k;
      // Moves right along S until a vertical R also runs down from S. If S has segments 0 to 1 and
      // 1 to 2 but vertical 1 starts lower, R becomes vertical 2 and the cell spans both columns.
      // A gap in S ends the search without a cell.
      for (;;) {
        TYR_line* cur = S->seg[j];
        _TYR_lineTable* R = cur->endLine;
        if (R == nullptr) break;
        TYR_line* Hr = FirstStartingOn(R, S);
        if (Hr == nullptr) {
          if (j + 1 < S->count && S->seg[j + 1]->startLine == R) {
            ++j;
            continue;
          }
          break;
        }
        // Down R from Hr to the first horizontal line B with a segment U
        // ending on R.
        _TYR_lineTable* B = nullptr;
        TYR_line* U = nullptr;
        int ri = 0;
        while (ri < R->count && R->seg[ri] != Hr) ++ri;
        // Horizontals that touch R only from the right are passed over, since they bound the
        // neighbour and not this cell. A break in R ends the walk with B still null.
        for (; ri < R->count; ++ri) {
          TYR_line* g = R->seg[ri];
          if (g->endLine != nullptr && (U = FirstEndingOn(g->endLine, R)) != nullptr) {
            B = g->endLine;
            break;
          }
          if (ri + 1 >= R->count || R->seg[ri + 1]->startLine != g->endLine || g->endLine == nullptr) break;
        }
        TYR_line* V = B ? FirstEndingOn(L, B) : nullptr;
        TYR_line* C = nullptr;
        if (B != nullptr) {
          int ui = 0;
          while (ui < B->count && B->seg[ui] != U) ++ui;
          for (int q = ui; q >= 0 && C == nullptr; --q)
            if (B->seg[q]->startLine == L) C = B->seg[q];
        }
        TYR_line* D = B ? FirstEndingOn(R, B) : nullptr;
        // A cell needs all its corners, and a segment that already carries a cell keeps it.
        if (B != nullptr && V != nullptr && C != nullptr && D != nullptr && T->cell == nullptr) {
          auto* cell = static_cast<TYR_Cell*>(Alloc(sizeof(TYR_Cell)));
          cell->x = L->position;
          cell->y = S->position;
          cell->width = static_cast<int16_t>(R->position - L->position);
          cell->height = static_cast<int16_t>(B->position - S->position);
          // Each corner takes x from the vertical and y from the horizontal that meet there, moved
          // in by half their thickness: y1 = 50 with thickness 3 gives 52. The corners therefore
          // follow the skew, while x, y, width and height come from line positions.
          int ulx = Q->x1 + Half(Q), uly = T->y1 + Half(T);
          int urx = Hr->x1 - Half(Hr), ury = cur->y2 + Half(cur);
          int llx = V->x2 + Half(V), lly = C->y1 - Half(C);
          int lrx = D->x2 - Half(D), lry = U->y2 - Half(U);
          // Corners on the table's outer edges move out by 2 where the bounding segment is an
          // inkless frame piece, but not past the table area. Each corner tests its own segment,
          // since one edge can be partly ruled and partly added.
          if (si == 0) {
            if (T->kind == TYR_LINE_FRAME) uly = std::max(0, uly - 2);
            if (cur->kind == TYR_LINE_FRAME) ury = std::max(0, ury - 2);
          }
          if (R == lastV) {
            if (Hr->kind == TYR_LINE_FRAME) urx = std::min(W, urx + 2);
            if (D->kind == TYR_LINE_FRAME) lrx = std::min(W, lrx + 2);
          }
          if (B == H->line[H->count - 1]) {
            if (C->kind == TYR_LINE_FRAME) lly = std::min(Ht, lly + 2);
            if (U->kind == TYR_LINE_FRAME) lry = std::min(Ht, lry + 2);
          }
          if (L == firstV) {
            if (V->kind == TYR_LINE_FRAME) llx = std::max(0, llx - 2);
            if (Q->kind == TYR_LINE_FRAME) ulx = std::max(0, ulx - 2);
          }
          cell->ulx = Clamp16(ulx);
          cell->uly = Clamp16(uly);
          cell->urx = Clamp16(urx);
          cell->ury = Clamp16(ury);
          cell->llx = Clamp16(llx);
          cell->lly = Clamp16(lly);
          cell->lrx = Clamp16(lrx);
          cell->lry = Clamp16(lry);
          T->cell = cell;
        }
        break;
      }
      // Resumes after the last segment of this upper edge, whether or not a cell was made.
      k = j + 1;
    }
  }
}
