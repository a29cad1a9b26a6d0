// Painting what lies outside the sheet: the area to paint before the page
// is straightened, the rim round the sheet and the painting itself.
// Corners and rectangles are top-down; the outline is in stored row order.
#pragma once
#include <cstdint>

#include "device/qd_im_image.h"
#include "pageproc/qd_im_geometry.h"

// The target rectangle (the straightened sheet with auto size, else the
// clip rectangle clip[0..3] = left, top, right, bottom in straightened
// coordinates, whose origin is corner 0) turned back by the angle into the
// unstraightened page: its corners and their bounding box cut to the page.
int32_t QdIm_CalcPaintAreaBeforeRotation(const QD_IM_IMAGE* image, const QD_IM_POINT corners[4],
                                         QD_IM_POINT areaCorners[4], QD_IM_POINT* topLeft, QD_IM_POINT* bottomRight,
                                         int32_t autoSize, double angle, const int32_t clip[4]);
// The corners pushed outwards by a rim of 1 % of the mean diagonal, with
// the rim's edges (top, right, bottom, left) in stored row order.
int32_t QdIm_CalcPaintRimArea(const QD_IM_IMAGE* image, const QD_IM_POINT corners[4], QD_IM_POINT rimCorners[4],
                              QD_IM_LINE rimLines[4]);
// Within the rectangle, gives every pixel outside the sheet the colour: the
// pixels outside the rim round the area corners and those outside the
// sheet's convex outline.
int32_t QdIm_PaintOutsideColorArea(QD_IM_IMAGE* image, const QD_IM_POINT* outline, int32_t count, int32_t red,
                                   int32_t green, int32_t blue, const QD_IM_POINT areaCorners[4], int32_t left,
                                   int32_t top, int32_t right, int32_t bottom);
// One pixel (top-down) in the colour: blue, green, red bytes, or the red
// value with 8 bits.
void SetPixelColor(int32_t x, int32_t y, int32_t rowBytes, int32_t bytesPerPixel, QD_IM_IMAGE* image, int32_t bits,
                   int32_t red, int32_t green, int32_t blue);
