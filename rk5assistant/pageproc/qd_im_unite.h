// The duplex merge: the layout of a joined sheet and the join of its two
// sides into one page.
#pragma once
#include <cstdint>

#include "device/qd_im_image.h"

inline constexpr int32_t QDIM_UNITE_SIDE_BY_SIDE = 0;
inline constexpr int32_t QDIM_UNITE_TOP_AND_BOTTOM = 1;
inline constexpr int32_t QDIM_UNITE_FRONT_FIRST = 0;
inline constexpr int32_t QDIM_UNITE_BACK_FIRST = 1;

// Direction (side by side / top and bottom) and order (front / back first:
// on the left or on top) from the page turn and the join type (0, or any
// other value as 1).
void GetUniteLayout(int32_t rotation, int32_t joinType, int32_t* direction, int32_t* order);
// Joins front and back (equal sizes, the work record's depth, 8 or 24 bits)
// into the front record: side by side (direction 0) each output row is the
// first page's pixels 1..w-1, two white pixels and the second page's pixels
// 0..w-2; top and bottom (1..3) the rows likewise with the first page on
// top. The work record's buffer must hold the joined page; front and back
// are mapped and unmapped here. The front's old buffer goes to the work
// record.
int32_t QdIm_UniteImageFM(QD_IM_IMAGE* work, QD_IM_IMAGE* front, QD_IM_IMAGE* back, int32_t direction,
                          int32_t order);
