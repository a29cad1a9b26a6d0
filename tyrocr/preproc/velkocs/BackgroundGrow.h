// Background growing of the background-removal binarisers: a 1-bit mask
// (1 = background, rows of rowBytes bytes, most significant bit first) grows
// into every pixel that touches the background (left, right, above or
// below) with a grey value closer than `tolerance` to that neighbour's,
// until nothing changes. The result is the part of the page reachable from
// the first mask through such steps, whatever the order of the work.
#pragma once
#include <cstdint>

#include "platform/export.h"

// Forward passes (rows top to bottom, pixels left to right) and backward
// passes (the reverse) alternate, eight pixels a step; a status byte per row
// skips wholly background rows and rows whose neighbourhood did not change
// since they were last looked at. Returns the number of passes run.
DLL_EXPORT int GrowBackground(unsigned char* mask, int rowBytes, const unsigned char* grey, int greyStride, int width,
                              int height, int tolerance);
