#include "rendered_page.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/codepage.h"

namespace zqtest {

namespace {

uint16_t SjisCode(char32_t c) {
  std::u16string one(1, static_cast<char16_t>(c));
  std::string bytes = platform::Utf16ToCp932(one);
  if (bytes.size() == 1) return static_cast<uint8_t>(bytes[0]);
  return static_cast<uint16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]));
}

}  // namespace

bool RenderPage(const std::vector<std::string>& lines, bool vertical, const char* font, double points, int dpi,
                int width, int height, RenderedPage* page) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0) return false;
  if (FT_New_Face(lib, font, 0, &face) != 0) {
    FT_Done_FreeType(lib);
    return false;
  }
  double em = points * dpi / 72.0;
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(points * 64)), dpi, dpi);
  // The em square's top lies on the ascender line (IPA faces: ascender +
  // descender = em).
  double ascent = em * face->ascender / (face->ascender - face->descender);
  *page = RenderedPage();
  page->width = width;
  page->height = height;
  page->grey.assign(static_cast<size_t>(width) * height, 255);
  int originX = static_cast<int>(std::lround(em * 2)), originY = static_cast<int>(std::lround(em * 2));
  page->left = width;
  page->top = height;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::u16string text = platform::Utf8ToUtf16(lines[n]);
    // Pen: the em square's top left of the next character.
    double penX = vertical ? width - originX - em * (1 + 1.5 * n) : originX;
    double penY = vertical ? originY : originY + 1.5 * em * n;
    for (char16_t c : text) {
      uint16_t code = SjisCode(c);
      if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face->glyph;
      double advance = g->advance.x / 64.0;
      // Vertical: upright characters centred in the column, one em apart.
      double glyphX = vertical ? penX + (em - advance) / 2 : penX;
      int x0 = static_cast<int>(std::lround(glyphX)) + g->bitmap_left;
      int y0 = static_cast<int>(std::lround(penY + ascent)) - g->bitmap_top;
      const FT_Bitmap& bm = g->bitmap;
      if (c == u' ' || c == u'\u3000' || bm.width == 0) {
        page->chars.push_back({code, 0, 0, 0, 0});
      } else {
        for (unsigned r = 0; r < bm.rows; ++r)
          for (unsigned k = 0; k < bm.width; ++k) {
            int x = x0 + static_cast<int>(k), y = y0 + static_cast<int>(r);
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            uint8_t a = bm.buffer[r * bm.pitch + k];
            uint8_t& p = page->grey[static_cast<size_t>(y) * width + x];
            p = static_cast<uint8_t>(std::min<int>(p, 255 - a));
          }
        page->chars.push_back({code, x0, y0, static_cast<int>(bm.width), static_cast<int>(bm.rows)});
        page->left = std::min(page->left, x0);
        page->top = std::min(page->top, y0);
        page->right = std::max(page->right, x0 + static_cast<int>(bm.width));
        page->bottom = std::max(page->bottom, y0 + static_cast<int>(bm.rows));
      }
      if (vertical)
        penY += em;
      else
        penX += advance;
    }
    if (n + 1 < lines.size()) page->chars.push_back({0x0D, 0, 0, 0, 0});
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return true;
}

void WriteGreyJpeg(const std::string& path, const RenderedPage& page) {
  WriteJpegPixels(path, page.width, page.height, 1, page.grey);
}

// The character a vertical presentation form stands for (U+FE10-FE19,
// U+FE30-FE44): a text extractor that names the glyphs of a vertical font
// gives these for the punctuation and brackets of vertical text.
char16_t BaseOfVerticalForm(char16_t c) {
  static const char16_t kFE10[] = u"，、。：；！？〖〗…";
  static const char16_t kFE30[] = u"‥—–＿＿（）｛｝〔〕【】《》〈〉「」『』";
  if (c >= 0xFE10 && c <= 0xFE19) return kFE10[c - 0xFE10];
  if (c >= 0xFE30 && c <= 0xFE44) return kFE30[c - 0xFE30];
  return c;
}

std::u32string Letters(const std::string& utf8) {
  const std::u16string u16 = platform::Utf8ToUtf16(utf8);
  std::u32string out;
  for (char16_t c : u16)
    if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\f' && c != u'\t' && c != 0x3000)
      out.push_back(BaseOfVerticalForm(c));
  return out;
}

size_t Distance(const std::u32string& a, const std::u32string& b) {
  std::vector<size_t> d(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = d[0];
    d[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = d[j];
      d[j] = std::min({d[j] + 1, d[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return d[b.size()];
}

}  // namespace zqtest
