// Pages drawn by the benchmarks: the rules of a table in a grey image
// (0 ink, 255 paper, rows top-down) and the image as a bottom-up 8-bit grey
// DIB with its resolution.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"

namespace bench {

// Rules 3 pixels wide around `columns` × `rows` cells from (left, top).
inline void DrawRules(std::vector<uint8_t>& grey, int width, int left, int top, int columns, int rows, int cellW,
                      int cellH) {
  for (int r = 0; r <= rows; ++r)
    for (int y = top + r * cellH; y < top + r * cellH + 3; ++y)
      for (int x = left; x < left + columns * cellW + 3; ++x) grey[size_t(y) * width + x] = 0;
  for (int c = 0; c <= columns; ++c)
    for (int y = top; y < top + rows * cellH + 3; ++y)
      for (int x = left + c * cellW; x < left + c * cellW + 3; ++x) grey[size_t(y) * width + x] = 0;
}

inline std::vector<uint8_t> GreyDib(const std::vector<uint8_t>& grey, int width, int height, int dpi) {
  const uint32_t stride = (uint32_t(width) + 3u) & ~3u;
  std::vector<uint8_t> dib(40 + 1024 + size_t(stride) * height, 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biSizeImage = stride * uint32_t(height);
  h.biXPelsPerMeter = h.biYPelsPerMeter = (dpi * 10000 + 127) / 254;
  std::memcpy(dib.data(), &h, 40);
  for (int i = 0; i < 256; ++i) std::memset(dib.data() + 40 + 4 * i, i, 3);
  for (int y = 0; y < height; ++y)
    std::memcpy(dib.data() + 1064 + size_t(height - 1 - y) * stride, grey.data() + size_t(y) * width, size_t(width));
  return dib;
}

}  // namespace bench
