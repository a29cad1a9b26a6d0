// Nearest-neighbour resizing of a packed DIB into a new one of the same
// depth and colour table (owned by the caller).
#pragma once
#include "platform/bitmap.h"

namespace wjimage {
BITMAPINFOHEADER* ResizeDIBNearest(const BITMAPINFOHEADER* image, int width, int height);
}  // namespace wjimage
