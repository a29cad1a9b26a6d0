// CZqTblLine: one cell side collected while a model table is turned into
// ruled lines: the cell's rectangle, the line, the two join flags and the
// extent of the merged cell it belongs to.
#pragma once
#include <cstdint>

struct CZqTblLine {
  int32_t x, y, width, height;  // the cell (the line's own x or y for the closing side)
  int32_t present;              // the model line's type is not 0
  int32_t lineWidth;
  int32_t lineColor;            // COLORREF
  // Vertical: the cell's own union bottom, then the left neighbour's union
  // right. Horizontal: the upper neighbour's union bottom, then the cell's
  // own union right.
  int32_t join1, join2;
  int32_t joinedWidth, joinedHeight;
};
static_assert(sizeof(CZqTblLine) == 44);
