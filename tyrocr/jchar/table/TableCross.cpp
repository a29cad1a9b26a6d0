// Crossings of the grid: splitting a line where another meets it, closing
// an open segment by a re-test, and the crossing matrix that decides when
// the grid is stable.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableAxes.h"

using namespace tbl;

namespace {
int PosOr(const _TYR_lineTable* l, int fallback) { return l != nullptr ? l->position : fallback; }
}  // namespace

// Splits the segment of `line` (direction v) that passes the point (x, y)
// where `cross` meets it, by re-testing its two halves.
void TYRTableEngine::CutLine(bool v, _TYR_lineTable* cross, int x, int y, _TYR_lineTable* line) {
  const int at = v ? y : x;
  int k = 0;
  // Takes the first segment that ends beyond the crossing. An end tied to a line is compared by
  // that line's position, an open end by its own coordinate along the line. If no segment reaches
  // past the point, nothing is cut.
  for (; k < line->count; ++k) {
    TYR_line* s = line->seg[k];
    if (s->endLine != nullptr ? s->endLine->position > cross->position : A2(s, v) > at) break;
  }
  if (k >= line->count) return;
  // Both halves still need the old coordinates, thickness and end references after the segment has
  // been removed, hence the copy.
  TYR_line seg = *line->seg[k];
  // An open start may lie up to 9 past the point: with the point at 300, a start at 309 still
  // counts as before it and 310 does not. A segment already tied to cross is left whole, so a
  // repeated call does not split it again.
  const bool startsBefore = seg.startLine != nullptr ? seg.startLine->position <= cross->position : A1(&seg, v) <= at + 9;
  if (!startsBefore || seg.startLine == cross || seg.endLine == cross) return;
  RemoveSegment(k, line);
  const int ox = m_pTable->x, oy = m_pTable->y;
  auto half = [&](int x1, int y1, int x2, int y2, _TYR_lineTable* s, _TYR_lineTable* e) {
    const int a1 = v ? y1 : x1, a2 = v ? y2 : x2, c1 = v ? x1 : y1, c2 = v ? x2 : y2;
    const int len = a2 - a1;
    // When the open start lies on or just past the point, the first half has no length and is
    // dropped; the second half is still tested.
    if (len <= 0) return;
    // The margin grows with length to allow for a slanting line, and the strip is centred on the
    // half's mean across position. For length 1000, thickness 4 and both ends at 200, m is 10 and
    // the strip starts at (400 - 10 - 4) / 2 = 193 with width 14. Segments are relative to the
    // table, strips to the page, so the table's origin is added.
    const int m = len / 500 + 8;
    const int across = (c1 + c2 - m - seg.thickness) / 2 + (v ? ox : oy);
    const int along = a1 + (v ? oy : ox);
    Rect16 strip;
    if (v)
      strip = {Clamp16(across), Clamp16(along), Clamp16(seg.thickness + m), Clamp16(len)};
    else
      strip = {Clamp16(along), Clamp16(across), Clamp16(len), Clamp16(seg.thickness + m)};
    // Difference between the grid position of the half's start and its measured coordinate: a
    // start line at 300 with a1 at 295 gives 5. An open start uses its de-skewed coordinate
    // instead.
    const int offset = PosOr(s, m_skew.DAlong(v, x1, y1)) - a1;
    ReTestAndAdd(v, strip, x1, y1, x2, y2, s, e, line, offset);
  };
  // The first half keeps the old start reference and the second the old end, so an end that was
  // open stays open.
  half(seg.x1, seg.y1, x, y, seg.startLine, cross);
  half(x, y, seg.x2, seg.y2, cross, seg.endLine);
}

void TYRTableEngine::CutHline(_TYR_lineTable* v, int x, int y, _TYR_lineTable* h) { CutLine(false, v, x, y, h); }
void TYRTableEngine::CutVline(_TYR_lineTable* h, int x, int y, _TYR_lineTable* v) { CutLine(true, h, x, y, v); }

// The cut point is the end of the first segment of cross that is tied to line, so the cut falls
// where that segment was measured to meet it. If no segment of cross is tied to line, nothing
// happens.
void TYRTableEngine::Call_CutLine(bool v, _TYR_lineTable* cross, _TYR_lineTable* line) {
  for (int k = 0; k < cross->count; ++k) {
    TYR_line* s = cross->seg[k];
    if (s->startLine == line) return CutLine(v, cross, s->x1, s->y1, line);
    if (s->endLine == line) return CutLine(v, cross, s->x2, s->y2, line);
  }
}

// Closes one open segment of a line of direction v.
void TYRTableEngine::ReTestLine(bool v, int index, const Skew& sk, _TYR_lineTable* line) {
  _TYR_lineList* cross = Crossing(m_pTable, v);
  TYR_line seg = *line->seg[index];
  // An open end is closed on a crossing line; with none to choose from, the segment is dropped.
  if (cross->count == 0) {
    RemoveSegment(index, line);
    return;
  }
  // The skew acts with opposite sign on the two directions. Dividing by d cancels the rounding of
  // the integer sine and cosine, whose squares need not add up to exactly 1.
  const double sp = (v ? -sk.s : sk.s) / 10000.0, cp = sk.c / 10000.0, d = sp * sp + cp * cp;
  // The point where this line (through px, py) meets segment g at the skew.
  auto meet = [&](const TYR_line* g, int px, int py, int& ox, int& oy) {
    if (v) {
      // G is the height of g at px, interpolated along g unless g has no extent in x, where the
      // division would fail. With no skew the result is (px, G): for g from (0,100) to (400,104)
      // and px 200, that is (200,102).
      const int G = g->x2 != g->x1 ? g->y1 + (g->y2 - g->y1) * (px - g->x1) / (g->x2 - g->x1) : g->y1;
      ox = static_cast<int>(px + (py - G) * sp * cp / d);
      oy = static_cast<int>((sp * sp * py + cp * cp * G) / d);
    } else {
      const int G = g->y2 != g->y1 ? g->x1 + (g->x2 - g->x1) * (py - g->y1) / (g->y2 - g->y1) : g->x1;
      ox = static_cast<int>((sp * sp * px + cp * cp * G) / d);
      oy = static_cast<int>(py + (px - G) * sp * cp / d);
    }
  };
  // Measured point where this line (de-skewed across db) meets crossing line C.
  auto measured = [&](int db, int cpos, int& ox, int& oy) {
    ox = v ? sk.Mx(db, cpos) : sk.Mx(cpos, db);
    oy = v ? sk.My(db, cpos) : sk.My(cpos, db);
  };
  // A segment of C near this line at its crossing: its index, or -1.
  auto nearSeg = [&](const _TYR_lineTable* C, int db) {
    int mx, my;
    measured(db, C->position, mx, my);
    const int xq = v ? mx : my;  // along C
    // The first segment ending beyond the crossing and the one before it are the two neighbours of
    // the point. Either is accepted if its end lines enclose db or if the point is within 45 of
    // its ends: with xq at 500, a segment ending at 460 still qualifies.
    int k = 0;
    while (k < C->count && A2(C->seg[k], !v) <= xq) ++k;
    for (int q : {k, k - 1}) {
      if (q < 0 || q >= C->count) continue;
      TYR_line* g = C->seg[q];
      if (A1(g, !v) == A2(g, !v)) continue;
      const bool through = g->startLine && g->endLine && g->startLine->position <= db && db <= g->endLine->position;
      if (through || (A1(g, !v) - 45 <= xq && xq <= A2(g, !v) + 45)) return q;
    }
    return -1;
  };

  _TYR_lineTable *sL = seg.startLine, *eL = seg.endLine;
  int sx = seg.x1, sy = seg.y1, ex = seg.x2, ey = seg.y2;
  if (sL == nullptr) {
    const int da = sk.DAlong(v, seg.x1, seg.y1), db = sk.DAcross(v, seg.x1, seg.y1);
    int last = -1;
    bool below = false;
    // Finds the last crossing line at or before the start, allowing 9 of tolerance, and notes
    // whether one lies further on. With lines at 100 and 300 and a start at 295, 300 - 9 is not
    // above 295, so nothing lies beyond and the segment is removed as an overhang.
    for (int q = 0; q < cross->count; ++q) {
      if (cross->line[q]->position - 9 <= da)
        last = q;
      else
        below = true;
    }
    if (!below) {
      RemoveSegment(index, line);
      return;
    }
    // Walks back towards the first crossing line until one has a segment near this line. A start
    // ahead of the first line also tries that line. If none fits, the outermost line is used at
    // its computed crossing point.
    for (int q = std::max(last, 0); q >= 0 && sL == nullptr; --q) {
      const int k = nearSeg(cross->line[q], db);
      if (k < 0) continue;
      sL = cross->line[q];
      meet(sL->seg[k], seg.x1, seg.y1, sx, sy);
    }
    if (sL == nullptr) {
      sL = cross->line[0];
      measured(db, sL->position, sx, sy);
    }
  }
  if (eL == nullptr) {
    const int da = sk.DAlong(v, seg.x2, seg.y2), db = sk.DAcross(v, seg.x2, seg.y2);
    int first = cross->count - 1;
    for (int q = 0; q < cross->count; ++q)
      if (cross->line[q]->position + 9 > da) {
        first = q;
        break;
      }
    // With a single crossing line, first is 0 even when the search above found nothing, so the
    // position is tested again to tell that case from a segment that ends before the grid begins.
    if (first == 0 && cross->line[0]->position + 9 > da) {
      RemoveSegment(index, line);
      return;
    }
    for (int q = first; q < cross->count && eL == nullptr; ++q) {
      const int k = nearSeg(cross->line[q], db);
      if (k < 0) continue;
      eL = cross->line[q];
      meet(eL->seg[k], seg.x2, seg.y2, ex, ey);
    }
    if (eL == nullptr) {
      eL = cross->line[cross->count - 1];
      measured(db, eL->position, ex, ey);
    }
  }
  // The open segment goes before the rest is examined, so that its length is not counted twice
  // below. If both ends landed on one crossing line, it is not replaced.
  RemoveSegment(index, line);
  if (sL == eL) return;
  const int as = v ? sy : sx, ae = v ? ey : ex;
  int inked = A2(&seg, v) - A1(&seg, v);
  int k = 0;
  while (k < line->count) {
    TYR_line* g = line->seg[k];
    const bool before = g->endLine != nullptr ? g->endLine->position <= sL->position : A2(g, v) <= as;
    if (!before) break;
    ++k;
  }
  // Segments inside the new span are absorbed: their lengths add to inked and they are removed, so
  // the joined segment will not overlap them. The index stays put because the next segment moves
  // into the freed place.
  while (k < line->count) {
    TYR_line* g = line->seg[k];
    const bool within = g->endLine != nullptr ? g->endLine->position <= eL->position : A2(g, v) < ae + 9;
    if (!within) break;
    inked += A2(g, v) - A1(g, v);
    RemoveSegment(k, line);
  }
  const int span = ae - as;
  if (span <= 0) return;
  // With more than 90 percent already covered, the joined segment is added without looking at the
  // image. For a span of 1000, 910 passes, while 905 gives 90 after integer division and is
  // re-tested.
  if (inked * 100 / span > 90) {
    AddLine(v, line, sx, sy, ex, ey, sL, eL, seg.thickness, seg.kind);
    return;
  }
  const int m = span / 500 + 8;
  const int cs = v ? sx : sy, ce = v ? ex : ey;
  const int across = (cs + ce - m - seg.thickness) / 2 + (v ? m_pTable->x : m_pTable->y);
  const int along = as + (v ? m_pTable->y : m_pTable->x);
  const int width = seg.thickness + m;
  auto strip = [&](int w) {
    return v ? Rect16{Clamp16(across), Clamp16(along), Clamp16(w), Clamp16(span)}
             : Rect16{Clamp16(along), Clamp16(across), Clamp16(span), Clamp16(w)};
  };
  const int offset = sL->position - as;
  // A confirmed line is tried with half the strip width first; the full width follows if that adds
  // nothing.
  if (seg.kind == TYR_LINE_CONFIRMED && ReTestAndAdd(v, strip(width / 2), sx, sy, ex, ey, sL, eL, line, offset))
    return;
  ReTestAndAdd(v, strip(width), sx, sy, ex, ey, sL, eL, line, offset);
}

// Pair decision 1/4 (v: the vertical line l meets horizontal A) or 2/8
// (!v): a duplicate segment next to a neighbour is removed, else the
// references to the crossing line are cleared.
bool TYRTableEngine::DuplicateOrOpen(bool v, int li, _TYR_lineTable* cross) {
  _TYR_lineList* list = Lines(m_pTable, v);
  _TYR_lineTable* l = list->line[li];
  for (int d : {-1, 1}) {
    const int ni = li + d;
    if (ni < 0 || ni >= list->count) continue;
    _TYR_lineTable* nb = list->line[ni];
    if (std::abs(nb->position - l->position) >= 45) continue;
    for (int k = 0; k < l->count; ++k) {
      TYR_line* s = l->seg[k];
      for (int q = 0; q < nb->count; ++q) {
        TYR_line* o = nb->seg[q];
        const bool dupStart = s->startLine == cross && o->startLine == cross && std::abs(C1(s, v) - C1(o, v)) <= 9;
        const bool dupEnd = s->endLine == cross && o->endLine == cross && std::abs(C2(s, v) - C2(o, v)) <= 9;
        if (dupStart || dupEnd) {
          // The segment goes from line li, not from its neighbour, and the method returns at once
          // because the removal changes the list being walked.
          RemoveSegment(k, l);
          return true;
        }
      }
    }
  }
  // Cleared references leave the segment open at that end, the state that ReTestLine resolves.
  for (int k = 0; k < l->count; ++k) {
    if (l->seg[k]->startLine == cross) l->seg[k]->startLine = nullptr;
    if (l->seg[k]->endLine == cross) l->seg[k]->endLine = nullptr;
  }
  return false;
}

bool tbl::MarkCrossings(TYR_TABLECTL* t, uint8_t* cm, const Skew* sk) {
  _TYR_lineList* lists[2] = {t->hLines, t->vLines};
  const int n = t->vLines->count, m = t->hLines->count;
  std::memset(cm, 0, static_cast<size_t>(n) * m);
  bool stable = true;
  for (bool v : {false, true}) {
    _TYR_lineList* own = lists[v];
    _TYR_lineList* cross = lists[!v];
    const uint8_t startBit = v ? 4 : 2, endBit = v ? 1 : 8, passBit = v ? 0x20 : 0x10;
    for (int a = 0; a < own->count; ++a) {
      _TYR_lineTable* A = own->line[a];
      auto cell = [&](int l) -> uint8_t& { return v ? cm[l * n + a] : cm[a * n + l]; };
      // Measured along value of crossing line l on this line.
      auto at = [&](int l) {
        return v ? sk->My(A->position, cross->line[l]->position) : sk->Mx(cross->line[l]->position, A->position);
      };
      for (int k = 0; k < A->count; ++k) {
        TYR_line* s = A->seg[k];
        const int si = s->startLine ? IndexOf(cross, s->startLine) : -1;
        const int ei = s->endLine ? IndexOf(cross, s->endLine) : -1;
        if (si >= 0) cell(si) |= startBit;
        if (ei >= 0) cell(ei) |= endBit;
        if (si < 0 || ei < 0) stable = false;
        int from = si + 1, to = ei - 1;
        if (sk == nullptr) {
          if (si < 0 || ei < 0) continue;
        } else {
          if (si < 0)
            for (from = 0; from < cross->count && at(from) < A1(s, v); ++from) {}
          if (ei < 0)
            for (to = cross->count - 1; to >= 0 && at(to) >= A2(s, v); --to) {}
        }
        for (int l = std::max(from, 0); l <= to && l < cross->count; ++l) cell(l) |= passBit;
      }
    }
  }
  return stable;
}

int TYRTableEngine::TestCross(const Skew& sk) {
  _TYR_lineList* H = m_pTable->hLines;
  _TYR_lineList* V = m_pTable->vLines;
  const int n = V->count, m = H->count;
  if (static_cast<long long>(n) * m > kCross) TYRTBF_TableError(768);
  uint8_t* cm = m_pWork->cross;
  // The matrix is taken once, before any repair, so later cells in the loops are judged by the
  // state before earlier cuts and removals. The loops keep n and m because they are the matrix's
  // dimensions.
  bool stable = MarkCrossings(m_pTable, cm, &sk);
  for (int a = 0; a < m; ++a)
    for (int l = 0; l < n; ++l) {
      if (a >= H->count || l >= V->count) continue;
      _TYR_lineTable* A = H->line[a];
      _TYR_lineTable* L = V->line[l];
      const int b = cm[a * n + l];
      switch (b) {
        // Settled states: nothing there, one line passing alone, corners, T junctions, four
        // segments meeting, or two lines crossing unsplit.
        case 0: case 3: case 6: case 7: case 9: case 11: case 12: case 13: case 14: case 15: case 16: case 32: case 48:
          break;
        case 1:
        case 4:
          // A vertical line may end by itself on the bottom line or start by itself on the top
          // one. Elsewhere the end has no partner and needs repair.
          if ((b == 1 && a == m - 1) || (b == 4 && a == 0)) break;
          stable = false;
          DuplicateOrOpen(true, l, A);
          break;
        case 2:
        case 8:
          if ((b == 2 && l == 0) || (b == 8 && l == n - 1)) break;
          stable = false;
          DuplicateOrOpen(false, a, L);
          break;
        case 5:
        case 10: {
          const bool v = b == 5;
          _TYR_lineTable* line = v ? L : A;
          _TYR_lineTable* at = v ? A : L;
          // Two segments of a line meet where the other line has nothing, so the split is
          // pointless and they become one. This does not make the grid unstable.
          for (int k = 0; k + 1 < line->count; ++k)
            if (line->seg[k]->endLine == at) {
              TYR_line* x = line->seg[k];
              TYR_line* y = line->seg[k + 1];
              x->x2 = y->x2;
              x->y2 = y->y2;
              x->endLine = y->endLine;
              RemoveSegment(k + 1, line);
              break;
            }
          break;
        }
        // A vertical segment ends or starts on an unsplit horizontal line. Cutting that line turns
        // 17 into 1 + 2 + 8 = 11, a settled T junction, if both halves survive.
        case 17:
        case 20:
          Call_CutLine(false, L, A);
          stable = false;
          break;
        case 34:
        case 40:
          Call_CutLine(true, A, L);
          stable = false;
          break;
        // Mixed states such as 21, where the vertical line is split and the horizontal one is not.
        // Both are cut at the computed crossing; CutLine leaves a line already tied there alone.
        default: {
          const int x = sk.Mx(L->position, A->position), y = sk.My(L->position, A->position);
          CutLine(false, L, x, y, A);
          CutLine(true, A, x, y, L);
          break;
        }
      }
    }
  return stable ? 1 : 0;
}
