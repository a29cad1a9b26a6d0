// Appending a line to a recognised table: the new line is matched to an
// existing line or created, the lines it crosses are cut at the new
// crossings, and the cells it passes through are split.
#include <algorithm>
#include <cstdlib>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableAxes.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"

using namespace tbl;

namespace {

// The nearby match: the first line at or after p, or the one before it when
// nearer; within 16.
_TYR_lineTable* Nearby(const _TYR_lineList* list, int p) {
  int i = 0;
  while (i < list->count && list->line[i]->position < p) ++i;
  if (i >= list->count) return nullptr;
  _TYR_lineTable* a = list->line[i];
  // With no line before it, the first line is accepted only when it is less than 16 ahead of p.
  if (i == 0) return a->position - p < 16 ? a : nullptr;
  _TYR_lineTable* b = list->line[i - 1];
  // The strict comparison gives a tie to the line after p. With lines at 100 and 120, p = 108 is 8
  // from one and 12 from the other, so 100 wins.
  _TYR_lineTable* best = (p - b->position < a->position - p) ? b : a;
  return std::abs(best->position - p) < 16 ? best : nullptr;
}

_TYR_lineTable* Exact(const _TYR_lineList* list, int p) {
  for (int i = 0; i < list->count; ++i)
    if (list->line[i]->position == p) return list->line[i];
  return nullptr;
}

// The segment of line (direction v) whose crossing lines enclose p.
int Spanning(const _TYR_lineTable* line, int p) {
  for (int k = 0; k < line->count; ++k) {
    // Both bounds are inclusive, so a p lying on a crossing yields the earlier of the two segments
    // that meet there; a segment open at either end is never taken.
    const TYR_line* s = line->seg[k];
    if (s->startLine && s->endLine && s->startLine->position <= p && s->endLine->position >= p) return k;
  }
  return -1;
}

// Linear interpolation of b at a, in integers; equal a values would divide by zero, so b0 is
// returned. Interp(0, 10, 100, 20, 50) gives 15.
int Interp(int a0, int b0, int a1, int b1, int a) { return a1 != a0 ? b0 + (b1 - b0) * (a - a0) / (a1 - a0) : b0; }

}  // namespace

// Splits line (direction v) at along position p for the crossing line
// `cross`: the index of the new segment, -1 when the crossing exists, -2
// when no segment spans p or the line is full.
static int CutCross(bool v, _TYR_lineTable* line, int p, _TYR_lineTable* cross, TYRTableEngine& eng) {
  const int k = Spanning(line, p);
  if (k < 0) return -2;
  TYR_line* s = line->seg[k];
  if (p == s->startLine->position || p == s->endLine->position) return -1;
  // Tested before the allocation, so a full line is left unchanged.
  if (line->count >= kTYRMaxSegments) return -2;
  auto* n = static_cast<TYR_line*>(eng.Alloc(sizeof(TYR_line)));
  // The across value comes from the measured ends of s, so it has to be taken before they are
  // overwritten below; the tail copies them first for the same reason.
  const int q = Interp(A1(s, v), C1(s, v), A2(s, v), C2(s, v), p);
  A1(n, v) = Clamp16(p);
  C1(n, v) = Clamp16(q);
  A2(n, v) = A2(s, v);
  C2(n, v) = C2(s, v);
  n->startLine = cross;
  n->endLine = s->endLine;
  n->thickness = s->thickness;
  n->kind = s->kind;
  // s keeps its start and its cell and becomes the head; on a horizontal line the tail has no cell
  // until CutCellV hangs one there.
  A2(s, v) = Clamp16(p);
  C2(s, v) = Clamp16(q);
  s->endLine = cross;
  for (int i = line->count; i > k + 1; --i) line->seg[i] = line->seg[i - 1];
  line->seg[k + 1] = n;
  ++line->count;
  return k + 1;
}

int TYRTableEngine::CutCrossHline(_TYR_lineTable* h, int x, _TYR_lineTable* v) { return CutCross(false, h, x, v, *this); }

bool TYRTableEngine::CutCrossVline(_TYR_lineTable* v, int y, _TYR_lineTable* h) {
  // True means that v has no segment reaching y, so AppendLine can pass over it; every other
  // outcome of the cut gives false.
  const int k = Spanning(v, y);
  if (k < 0) return true;
  CutCross(true, v, y, h, *this);
  return false;
}

namespace {
TYR_Cell* NewCell(TYRTableEngine& eng) {
  auto* c = static_cast<TYR_Cell*>(eng.Alloc(sizeof(TYR_Cell)));
  c->boxes = kTYRCellToLabel;
  return c;
}
void Relabel(TYR_Cell* c) {
  if (c->boxes != 0) c->boxes = kTYRCellToLabel;
}
TYR_line* StartingOnPos(_TYR_lineTable* l, int pos) {
  for (int k = 0; k < l->count; ++k)
    if (l->seg[k]->startLine && l->seg[k]->startLine->position == pos) return l->seg[k];
  return nullptr;
}
}  // namespace

// Splits the cell hung from the line at top. The old cell keeps the left part; the new one takes
// the right and hangs from the segment starting at x, so the horizontal line must already be cut
// there. A cell from 0 to 100 cut at 40 becomes 0 to 40 and 40 to 100.
void TYRTableEngine::CutCellV(int x, int top, int bottom) {
  _TYR_lineTable* h = Exact(m_pTable->hLines, top);
  if (h == nullptr) return;
  TYR_Cell* old = nullptr;
  for (int k = 0; k < h->count && old == nullptr; ++k) {
    TYR_Cell* c = h->seg[k]->cell;
    if (c != nullptr && c->x < x && x < c->x + c->width) old = c;
  }
  TYR_line* seg = StartingOnPos(h, x);
  if (old == nullptr || seg == nullptr || seg->cell != nullptr) return;
  TYR_Cell* c = NewCell(*this);
  const int uy = Interp(old->ulx, old->uly, old->urx, old->ury, x);
  const int ly = Interp(old->llx, old->lly, old->lrx, old->lry, x);
  c->x = Clamp16(x);
  c->y = Clamp16(top);
  c->width = Clamp16(old->x + old->width - x);
  c->height = Clamp16(bottom - top);
  c->ulx = Clamp16(x);
  c->uly = Clamp16(uy);
  c->llx = Clamp16(x);
  c->lly = Clamp16(ly);
  c->urx = old->urx;
  c->ury = old->ury;
  c->lrx = old->lrx;
  c->lry = old->lry;
  seg->cell = c;
  old->urx = Clamp16(x);
  old->ury = Clamp16(uy);
  old->lrx = Clamp16(x);
  old->lry = Clamp16(ly);
  old->width = Clamp16(x - old->x);
  Relabel(old);
}

// Splits the cell beginning at left that y passes through. The lower part is new and hangs from
// the segment starting at left on line y, so AddHline has to run first. Cut at 20, a cell with y 0
// and height 60 keeps height 20, and the new one has y 20 and height 40.
void TYRTableEngine::CutCellH(int y, int left, int right) {
  _TYR_lineList* H = m_pTable->hLines;
  TYR_Cell* old = nullptr;
  for (int i = 0; i < H->count && old == nullptr; ++i)
    for (int k = 0; k < H->line[i]->count && old == nullptr; ++k) {
      TYR_Cell* c = H->line[i]->seg[k]->cell;
      if (c != nullptr && c->x == left && c->y < y && y < c->y + c->height) old = c;
    }
  _TYR_lineTable* h = Exact(H, y);
  TYR_line* seg = h != nullptr ? StartingOnPos(h, left) : nullptr;
  if (old == nullptr || seg == nullptr || seg->cell != nullptr) return;
  TYR_Cell* c = NewCell(*this);
  // The side edges run down the page, so here y is the running value and x the interpolated one.
  const int lx = Interp(old->uly, old->ulx, old->lly, old->llx, y);
  const int rx = Interp(old->ury, old->urx, old->lry, old->lrx, y);
  c->x = Clamp16(left);
  c->y = Clamp16(y);
  c->width = Clamp16(right - left);
  c->height = Clamp16(old->y + old->height - y);
  c->ulx = Clamp16(lx);
  c->uly = Clamp16(y);
  c->urx = Clamp16(rx);
  c->ury = Clamp16(y);
  c->llx = old->llx;
  c->lly = old->lly;
  c->lrx = old->lrx;
  c->lry = old->lry;
  seg->cell = c;
  old->llx = Clamp16(lx);
  old->lly = Clamp16(y);
  old->lrx = Clamp16(rx);
  old->lry = Clamp16(y);
  old->height = Clamp16(y - old->y);
  Relabel(old);
}

// Returns 0 when done, -1 for a line parallel to neither axis, -3 when the lines it should end on
// do not fit, and 770 when a limit would be passed.
int TYRTableEngine::AppendLine(int x1, int y1, int x2, int y2, int kind) {
  TYR_TABLECTL* t = m_pTable;
  x1 -= t->x;
  x2 -= t->x;
  y1 -= t->y;
  y2 -= t->y;
  if (x1 == x2) {
    _TYR_lineTable* top = Exact(t->hLines, y1);
    _TYR_lineTable* bot = Exact(t->hLines, y2);
    if (top == nullptr || bot == nullptr) return -3;
    _TYR_lineTable* v = Nearby(t->vLines, x1);
    const int from = IndexOf(t->hLines, top), to = IndexOf(t->hLines, bot);
    if (v == nullptr && t->vLines->count >= kTYRMaxLines) return 770;
    if ((v != nullptr ? v->count : 0) + (to - from) > kTYRMaxSegments) return 770;
    if (v == nullptr) v = NewLineTable(t->vLines, x1);
    const int x = v->position;
    _TYR_lineTable* prev = nullptr;
    int prevY = 0;
    for (int i = from; i <= to; ++i) {
      _TYR_lineTable* h = t->hLines->line[i];
      const int k = CutCrossHline(h, x, v);
      if (k < 0) {
        if (prev == nullptr) continue;
        prev = nullptr;
        continue;
      }
      const int y = h->seg[k]->y1;
      if (prev != nullptr) {
        AddVline(v, x, prevY, x, y, prev, h, 1, kind);
        CutCellV(x, prev->position, h->position);
      }
      prev = h;
      prevY = y;
    }
    return 0;
  }
  if (y1 == y2) {
    _TYR_lineTable* l = Exact(t->vLines, x1);
    _TYR_lineTable* r = Exact(t->vLines, x2);
    _TYR_lineTable* h = Nearby(t->hLines, y1);
    const int y = h != nullptr ? h->position : y1;
    // Checked before a line is created: both end lines must have a segment reaching y.
    if (l == nullptr || r == nullptr || Spanning(l, y) < 0 || Spanning(r, y) < 0) return -3;
    const int from = IndexOf(t->vLines, l), to = IndexOf(t->vLines, r);
    if (h == nullptr && t->hLines->count >= kTYRMaxLines) return 770;
    if ((h != nullptr ? h->count : 0) + (to - from) > kTYRMaxSegments) return 770;
    if (h == nullptr) h = NewLineTable(t->hLines, y);
    // The two end lines are cut here, so the loop starts after l, and its i < to test keeps r from
    // being cut again.
    CutCrossVline(l, y, h);
    CutCrossVline(r, y, h);
    _TYR_lineTable* prev = l;
    for (int i = from + 1; i <= to; ++i) {
      _TYR_lineTable* v = t->vLines->line[i];
      // An inner line that does not reach y leaves prev in place: with lines at 0, 50 and 100 and
      // the middle one too short, one segment runs from 0 to 100.
      if (i < to && CutCrossVline(v, y, h)) continue;
      AddHline(h, prev->position, y, v->position, y, prev, v, 1, kind);
      CutCellH(y, prev->position, v->position);
      prev = v;
    }
    return 0;
  }
  return -1;
}

int TYRTableEngine::AppendTableLine(int x1, int y1, int x2, int y2, int kind) {
  if (m_pTable == nullptr) return -3;
  try {
    return AppendLine(x1, y1, x2, y2, kind);
  } catch (const TYRException& e) {
    // The exception ends here and its number becomes the result; the logger may be null.
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1("jchar\\table\\structty", 832, "catch TYRExceptionJump : %d", e.No());
    return e.No();
  }
}
