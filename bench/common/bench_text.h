// Text laid out with FreeType for the benchmarks' test pages: lines of a
// repeated text across a block, every inked pixel handed to a callback with
// its coverage (255 for monochrome rendering).
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string_view>

namespace bench {

struct TextBlock {
  int left, right;   // pen positions of a line: from left while below right
  int top, bottom;   // base lines: from top while below bottom
  int lineStep;
};

// Returns false when the font cannot be opened (nothing is drawn).
template <typename Plot>
bool DrawText(const char* fontPath, int pixelSize, std::u32string_view text, const TextBlock& block, bool mono,
              Plot&& plot) {
  FT_Library lib;
  FT_Face face;
  if (text.empty() || FT_Init_FreeType(&lib) != 0) return false;
  if (FT_New_Face(lib, fontPath, 0, &face) != 0) {
    FT_Done_FreeType(lib);
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, pixelSize);
  size_t k = 0;
  for (int base = block.top; base < block.bottom; base += block.lineStep) {
    for (int pen = block.left; pen < block.right;) {
      FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : 0);
      if (FT_Load_Char(face, text[k++ % text.size()], flags) != 0) {
        pen += pixelSize / 2;
        continue;
      }
      const FT_Bitmap& bm = face->glyph->bitmap;
      const int x0 = pen + face->glyph->bitmap_left;
      const int y0 = base - face->glyph->bitmap_top;
      for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c) {
          const unsigned char* row = bm.buffer + static_cast<long>(r) * bm.pitch;
          const int a = mono ? ((row[c / 8] & (0x80 >> (c % 8))) ? 255 : 0) : row[c];
          if (a != 0) plot(x0 + static_cast<int>(c), y0 + static_cast<int>(r), a);
        }
      pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return true;
}

}  // namespace bench
