// Sizes of a packed DIB (header, colour table, pixels in one block).
#pragma once
#include <cstddef>

#include "platform/bitmap.h"

namespace ocrgate {

// Entries of the colour table: 3 masks for a 16-bit BI_BITFIELDS DIB, else
// biClrUsed, or 2 to the bit count for 1, 4 and 8 bits when that is 0.
size_t ColourTableCount(const BITMAPINFOHEADER& dib);
// Where the pixels start: header and colour table.
size_t PixelOffset(const BITMAPINFOHEADER& dib);
// The whole block. Rows are padded to 4 bytes, unless biSizeImage says
// they are not.
size_t PackedDibSize(const BITMAPINFOHEADER& dib);

}  // namespace ocrgate
