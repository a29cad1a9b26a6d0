// Axis helpers shared by the twin operations of horizontal and vertical
// lines: "along" is x for a horizontal line and y for a vertical one,
// "across" the other coordinate.
#pragma once
#include <initializer_list>
#include <cstdint>
#include <cstdlib>

#include "jchar/table/TYRTableRecords.h"

namespace tbl {

inline int16_t& A1(TYR_line* s, bool v) { return v ? s->y1 : s->x1; }
inline int16_t& A2(TYR_line* s, bool v) { return v ? s->y2 : s->x2; }
inline int16_t& C1(TYR_line* s, bool v) { return v ? s->x1 : s->y1; }
inline int16_t& C2(TYR_line* s, bool v) { return v ? s->x2 : s->y2; }

inline int Pos(const _TYR_lineTable* l) { return l->position; }

// Index of a line in its list, -1 when absent.
inline int IndexOf(const _TYR_lineList* list, const _TYR_lineTable* line) {
  for (int i = 0; i < list->count; ++i)
    if (list->line[i] == line) return i;
  return -1;
}

inline int16_t Clamp16(int v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// Integer square root of 10^8 - s^2 by Newton's iteration from 65535
// (the cosine x 10000 of a sine x 10000); 0 when s^2 is 10^8.
int CosineOf(int s);

}  // namespace tbl

namespace tbl {

// The table's skew: rotation centre (e, f) relative to the table, cosine c
// and sine s times 10000.
struct Skew {
  int e, f, c, s;
  // De-skewed position of a measured point.
  int Dx(int x, int y) const { return e + (c * (x - e) - s * (y - f)) / 10000; }
  int Dy(int x, int y) const { return f + (s * (x - e) + c * (y - f)) / 10000; }
  // Measured point of the crossing of a vertical line at X and a horizontal
  // line at Y (de-skewed positions).
  int Mx(int X, int Y) const { return e + ((Y - f) * s + (X - e) * c) / 10000; }
  int My(int X, int Y) const { return f + ((Y - f) * c - (X - e) * s) / 10000; }
  // Along/across forms for a line of direction v: the de-skewed along and
  // across values of a point, and the measured point (along, across) where
  // a line at across position `pos` meets a crossing line at `cross`.
  int DAlong(bool v, int x, int y) const { return v ? Dy(x, y) : Dx(x, y); }
  int DAcross(bool v, int x, int y) const { return v ? Dx(x, y) : Dy(x, y); }
};

// The list of lines of direction v (vertical lines when v) and of the
// crossing direction.
inline _TYR_lineList* Lines(TYR_TABLECTL* t, bool v) { return v ? t->vLines : t->hLines; }
inline _TYR_lineList* Crossing(TYR_TABLECTL* t, bool v) { return v ? t->hLines : t->vLines; }

// The crossing matrix, one byte per pair [horizontal line * n + vertical
// line]: 2/8 where a horizontal segment starts/ends on the vertical line,
// 0x10 where it passes it; 4/1 and 0x20 for the vertical segments. With a
// skew, open segments mark the lines they pass by their measured ends;
// without, only recorded crossings count. Returns false when a segment is
// open.
bool MarkCrossings(TYR_TABLECTL* t, uint8_t* cm, const Skew* sk);

}  // namespace tbl
