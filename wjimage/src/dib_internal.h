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
// The colour-table index of pixel x of a row of a 1-, 4- or 8-bit image.
inline unsigned PaletteIndexAt(const BYTE* row, unsigned bits, long x) {
  return bits == 8   ? row[x]
         : bits == 4 ? ((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4)
                     : (row[x >> 3] >> (7 - (x & 7))) & 1;
}
// Converts unit 3 (dots per centimetre) to dots per inch in place.
void NormalizeResolution(_RESOLUTION& res);
// The software a new image object names in the files it writes.
extern const char kDefaultSoftware[35];
}  // namespace wjimage
