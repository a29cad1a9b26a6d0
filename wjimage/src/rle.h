// Run-length decoders of the BMP format (BI_RLE8, BI_RLE4). The target's
// header and colour table are in place; pixels are written into its rows,
// bottom row first. They stop at the end of the data and drop any pixel
// that falls outside the image.
#pragma once
#include <cstddef>
#include "platform/bitmap.h"

namespace wjimage {
int ExpandRLE8(const BYTE* data, size_t len, BITMAPINFOHEADER* target);
int ExpandRLE4(const BYTE* data, size_t len, BITMAPINFOHEADER* target);
// By the target's biCompression (1 or 2); 2001 and 0 for anything else.
int ExpandRLE(const BYTE* data, size_t len, BITMAPINFOHEADER* target, DWORD compression);
}  // namespace wjimage
