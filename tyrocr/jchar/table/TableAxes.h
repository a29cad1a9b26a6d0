// Axis helpers shared by the twin operations of horizontal and vertical
// lines: "along" is x for a horizontal line and y for a vertical one,
// "across" the other coordinate.
#pragma once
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
