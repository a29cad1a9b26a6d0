// Test pages drawn with FreeType: 8-bit grey packed DIBs (bottom-up, 300
// dpi) with lines of text black on white, and where each character landed.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "velko/geometry/ITYRRect.h"

namespace drawnpage {

// Default face for Draw. Where this file is not installed the page comes back with an empty dib,
// so a test has to look at dib before it uses the page.
constexpr const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// The vector holds one packed block: header, 256 palette entries of four bytes, then the rows.
// Header and Bits point into it, so their results hold only until dib is resized.
struct Page {
  std::vector<uint8_t> dib;  // empty when the face does not load
  // In drawing order. A character without dark ink, such as a space, adds no box, so an index here
  // can run behind the index in the text.
  std::vector<_TYR_RECT> boxes;  // the ink of each drawn character, top-down
  BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(dib.data()); }
  const uint8_t* Bits() const { return dib.data() + sizeof(BITMAPINFOHEADER) + 256 * 4; }
};

// Lines from (80, 100), `lineStep` pixels apart, at `pixels` an em.
inline Page Draw(const std::vector<std::u16string>& lines, int width, int height, const char* face = kGothic,
                 int pixels = 50, int lineStep = 90) {
  Page page;
  // DIB rows end on a four-byte boundary: a width of 1001 gives a stride of 1004.
  const int stride = (width + 3) & ~3;
  std::vector<uint8_t>& dib = page.dib;
  dib.assign(sizeof(BITMAPINFOHEADER) + 256 * 4 + static_cast<size_t>(stride) * height, 0xFF);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  *h = BITMAPINFOHEADER{};
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = 8;
  // 300 dpi in pixels per metre: 300 / 0.0254 is 11811.02.
  h->biXPelsPerMeter = h->biYPelsPerMeter = 11811;
  h->biClrUsed = 256;
  h->biSizeImage = static_cast<uint32_t>(stride) * height;
  uint8_t* palette = dib.data() + sizeof(BITMAPINFOHEADER);
  for (int i = 0; i < 256; ++i)
    palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = static_cast<uint8_t>(i), palette[i * 4 + 3] = 0;
  uint8_t* bits = palette + 256 * 4;
  FT_Library ft = nullptr;
  FT_Face ftFace = nullptr;
  if (FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, face, 0, &ftFace) != 0) {
    if (ft != nullptr) FT_Done_FreeType(ft);
    dib.clear();
    return page;
  }
  FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(pixels));
  int baseline = 100;
  for (const std::u16string& line : lines) {
    int pen = 80;
    for (char16_t c : line) {
      if (FT_Load_Char(ftFace, c, FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& g = ftFace->glyph->bitmap;
      // An inverted box: right stays below left until a dark pixel is met.
      int left = width, top = height, right = -1, bottom = -1;
      for (unsigned y = 0; y < g.rows; ++y)
        for (unsigned x = 0; x < g.width; ++x) {
          const int px = pen + ftFace->glyph->bitmap_left + static_cast<int>(x);
          const int py = baseline - ftFace->glyph->bitmap_top + static_cast<int>(y);
          if (px < 0 || px >= width || py < 0 || py >= height) continue;
          const uint8_t ink = g.buffer[y * g.pitch + x];
          // Rows are stored bottom-up: at height 1000, row 0 of the page is stored row 999.
          uint8_t& p = bits[static_cast<size_t>(height - 1 - py) * stride + px];
          // The darker value wins, so overlapping glyph cells do not erase each other.
          p = static_cast<uint8_t>(std::min<int>(p, 255 - ink));
          // Faint edges under 128 are drawn but do not widen the box.
          if (ink >= 128) left = std::min(left, px), top = std::min(top, py), right = std::max(right, px), bottom = std::max(bottom, py);
        }
      if (right >= left)
        page.boxes.push_back({static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right - left + 1),
                              static_cast<int16_t>(bottom - top + 1)});
      // The advance is in 1/64 pixel: 3200 moves the pen by 50.
      pen += static_cast<int>(ftFace->glyph->advance.x >> 6);
    }
    baseline += lineStep;
  }
  FT_Done_Face(ftFace);
  FT_Done_FreeType(ft);
  return page;
}

// A ruled table of two rows and two columns (x 40 to 722, y 385 to 582)
// around the fifth and sixth lines of a drawn page.
inline void DrawTable(Page& page) {
  // There is no clipping here: the page needs a dib of at least 723 by 583 pixels.
  auto* h = page.Header();
  uint8_t* bits = page.dib.data() + sizeof(BITMAPINFOHEADER) + 256 * 4;
  const int stride = (h->biWidth + 3) & ~3;
  auto ink = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) bits[static_cast<size_t>(h->biHeight - 1 - y) * stride + x] = 0;
  };
  // With Draw's default spacing the fifth and sixth baselines are at 460 and 550, one in each row.
  const int left = 40, right = 720, top = 385, middle = 484, bottom = 580, split = 380;
  for (int y : {top, middle, bottom}) ink(left, y, right, y + 2);
  for (int x : {left, split, right}) ink(x, top, x + 2, bottom + 2);
}

}  // namespace drawnpage
