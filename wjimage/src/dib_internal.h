// Packed DIB helpers used inside the image library only (not exported).
#pragma once
#include <cstddef>
#include "wjimage/dib.h"

namespace wjimage {
// Bit count of a header (core headers keep it at offset 10).
unsigned BitCount(const BITMAPINFOHEADER* image);
// Width and height of a header of either kind (height may be negative).
long DibWidth(const BITMAPINFOHEADER* image);
long DibHeight(const BITMAPINFOHEADER* image);
// Whole block size in bytes of an uncompressed DIB.
size_t DibTotalSize(const BITMAPINFOHEADER* image);
// AllocDIB without zero-filling the pixel rows, for readers that write
// every byte of every row (padding included).
BITMAPINFOHEADER* AllocDIBUnfilled(int bits, int width, int height);
// Converts unit 3 (dots per centimetre) to dots per inch in place.
void NormalizeResolution(_RESOLUTION& res);
}  // namespace wjimage
