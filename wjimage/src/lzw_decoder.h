// TIFF's LZW (code width grows one code early) for strips read into memory.
#pragma once
#include <cstddef>
#include "platform/bitmap.h"

namespace wjimage {
// Decodes a strip into rows firstRow .. firstRow + rows - 1 (from the top)
// of image; each row takes (width * bitsPerPixel + 7) / 8 bytes. Returns 0,
// or -1 with last error 2003 (data not starting with Clear, ending early,
// or naming codes outside the table). Never writes outside the rows; writes
// every byte of them (padding included), so the image need not be cleared.
// How decoded rows are written into the image: as stored, with horizontal
// differences (TIFF predictor 2) undone byte by byte, or RGB turned into
// the DIB's blue, green, red order (differences undone per sample first).
enum class LzwRows { kAsStored, kDifferences, kRgbToBgr, kRgbDifferencesToBgr };
int DecodeLZWStrip(const BYTE* data, size_t len, BITMAPINFOHEADER* image, int firstRow, int rows, int width,
                   int bitsPerPixel, LzwRows form = LzwRows::kAsStored);
}  // namespace wjimage
