/*
 * Pushes each black source pixel forward through the rotation and paints where it lands, with Plot
 * doing the rounding and clipping. The row start is computed afresh for each y and then stepped by
 * 8 pixels per byte, so white bytes cost one addition. The two images need separate bits, because
 * the destination is cleared before the source is read.
 */
#include "preproc/mono/RotateBinaryImage.h"

#include <cstdint>
#include <cstring>

namespace {
// Sets the destination pixels for the point (X, Y) in 16.16 fixed point:
// the nearest column, the row of the ceiling of Y and the nearest row.
inline void Plot(tagTYR_IMAGE& d, int64_t X, int64_t Y) {
  const int64_t u = (X + 0x8000) >> 16;
  if (u < 0 || u >= d.width) return;
  const auto mask = static_cast<uint8_t>(0x80 >> (u & 7));
  // Y = 2.25 paints rows 3 and 2, Y = 2.75 only row 3; the second row helps close gaps left by
  // forward mapping.
  const int64_t a = (Y + 0xFFFF) >> 16;
  const int64_t b = (Y + 0x8000) >> 16;
  if (a >= 0 && a < d.height) d.bits[a * d.bytesPerRow + (u >> 3)] |= mask;
  if (b != a && b >= 0 && b < d.height) d.bits[b * d.bytesPerRow + (u >> 3)] |= mask;
}
}  // namespace

int RotateBinaryImage(const tagTYR_IMAGE* source, tagTYR_IMAGE* destination, double sine, double cosine) {
  if (source == nullptr || destination == nullptr || source->bits == nullptr || destination->bits == nullptr) return 0;
  const int w = source->width;
  const int h = source->height;
  const int stride = source->bytesPerRow;
  destination->width = w;
  destination->height = h;
  destination->bytesPerRow = stride;
  std::memset(destination->bits, 0, source->ImageBytes());
  const int wc = (w - 1) / 2;
  const int hc = (h - 1) / 2;
  // The shift that brings the centre (wc, hc) back onto itself, cut to whole pixels.
  const auto dx = static_cast<int64_t>(wc - static_cast<int64_t>(wc * cosine - hc * sine));
  const auto dy = static_cast<int64_t>(hc - static_cast<int64_t>(hc * cosine + wc * sine));
  const auto C = static_cast<int64_t>(cosine * 65536);
  const auto S = static_cast<int64_t>(sine * 65536);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = source->bits + static_cast<size_t>(y) * stride;
    int64_t X = dx * 65536 - y * S;
    int64_t Y = dy * 65536 + y * C;
    for (int i = 0; i < stride; ++i, X += 8 * C, Y += 8 * S) {
      const uint8_t byte = row[i];
      if (byte == 0) continue;
      for (int k = 0; k < 8; ++k)
        if (byte & (0x80 >> k)) Plot(*destination, X + k * C, Y + k * S);
    }
  }
  return 1;
}
