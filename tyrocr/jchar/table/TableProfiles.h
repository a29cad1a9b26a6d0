// Black-pixel counts per row and per column of rectangles of a 1-bit image,
// by byte-wise population counts.
#pragma once
#include "platform/export.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

// Row counts (rows[0..height-1]) and column counts (cols[0..width-1], set to
// zero first) of the rectangle (x, y, width, height) of an image given by its
// bits and bytes per row. The rectangle must lie inside the image. Rows are
// only zeroed when the width is 0 or less.
DLL_EXPORT void TYRTBF_GetPPvPPh2(int x, int y, int width, int height, const unsigned char* bits, int bytesPerRow,
                                  int* rows, int* cols);
// Adds each row's black count of rect (clipped to the image) to
// counts[row - rect top].
DLL_EXPORT void TYRTBF_AddPPh(const TYR::ITYRRect* rect, const TYR::tagTYR_IMAGE* image, int* counts);
// Adds each column's black count to counts[column - rect left].
void TYRTBF_AddPPv(const TYR::ITYRRect* rect, const TYR::tagTYR_IMAGE* image, int* counts);
// Writes each row's black count of rect (clipped to the image) to
// counts[row - clipped top] and returns the mean count; false (mean 0) when
// nothing of rect lies inside the image.
bool TYRTBF_GetPPhMean(const TYR::ITYRRect* rect, const TYR::tagTYR_IMAGE* image, int* counts, int* mean);
// Black pixels of columns [x0, x1) of one row.
int TYRTBF_RowCount(const unsigned char* row, int x0, int x1);
