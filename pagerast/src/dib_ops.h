// Whole-image operations on 24-bit packed DIBs that the compositor needs
// beyond the image object's own: flipping, quarter turns and scaling. New
// images are made with the image library's allocator (FreeDIB frees them).
#pragma once
#include "platform/bitmap.h"

// Flips the image top to bottom in place.
void FlipDIB24(BITMAPINFOHEADER* image);
// A new image turned clockwise by 1, 2 or 3 quarter turns; null on failure.
BITMAPINFOHEADER* RotateDIB24(const BITMAPINFOHEADER* image, int turns);
// A new image of the given size (area average when reducing, nearest pixel
// when enlarging); null on failure.
BITMAPINFOHEADER* ScaleDIB24(const BITMAPINFOHEADER* image, int width, int height);
// A new 24-bit image of a one-bit or 8-bit palette one, the same as the
// image library's ConvertDIBTo24 gives but without its per-pixel format
// switch (eight pixels a step for one bit); null for any other image (the
// caller converts it the general way).
BITMAPINFOHEADER* ExpandPaletteDIB24(const BITMAPINFOHEADER* image);
// One row of w grey bytes as blue, green, red triples.
void ExpandGreyRow24(const BYTE* grey, BYTE* out, long w);
