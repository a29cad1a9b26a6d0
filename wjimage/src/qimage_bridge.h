// Packed DIBs as Qt images, for drawing with a painter inside the library.
#pragma once
#include <QImage>
#include "platform/bitmap.h"

namespace wjimage {
// A top-down Qt image of a packed DIB (a deep copy), null for a DIB the
// library cannot draw.
QImage DibToQImage(const BITMAPINFOHEADER* dib);
}  // namespace wjimage
