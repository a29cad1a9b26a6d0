#include "rendered_page.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/codepage.h"

namespace zqtest {

char16_t BaseOfVerticalForm(char16_t c);

namespace {

uint16_t SjisCode(char32_t c) {
  std::u16string one(1, static_cast<char16_t>(c));
  std::string bytes = platform::Utf16ToCp932(one);
  if (bytes.size() == 1) return static_cast<uint8_t>(bytes[0]);
  return static_cast<uint16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]));
}

// The glyphs of a vertical column, one for each UTF-16 unit: the column
// shaped as vertical Japanese text, so that HarfBuzz picks the face's
// vertical-writing forms. A vertical presentation form the face does not
// map is shaped as the character it stands for, as the face's vertical
// type sets it. Glyph 0: a character the face lacks.
std::vector<unsigned> ColumnGlyphs(FT_Face face, hb_font_t* font, std::u16string text) {
  for (char16_t& c : text)
    if (FT_Get_Char_Index(face, c) == 0) c = BaseOfVerticalForm(c);
  std::vector<unsigned> glyphs(text.size(), 0);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  hb_buffer_set_direction(buf, HB_DIRECTION_TTB);
  hb_buffer_set_language(buf, hb_language_from_string("ja", -1));
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  for (unsigned i = 0; i < n; ++i)
    if (info[i].cluster < glyphs.size() && glyphs[info[i].cluster] == 0) glyphs[info[i].cluster] = info[i].codepoint;
  hb_buffer_destroy(buf);
  return glyphs;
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
  hb_font_t* shaper = vertical ? hb_ft_font_create_referenced(face) : nullptr;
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
  bool drawn = true;
  for (size_t n = 0; drawn && n < lines.size(); ++n) {
    std::u16string text = platform::Utf8ToUtf16(lines[n]);
    // Pen: the em square's top left of the next character.
    double penX = vertical ? width - originX - em * (1 + 1.5 * n) : originX;
    double penY = vertical ? originY : originY + 1.5 * em * n;
    const std::vector<unsigned> column = vertical ? ColumnGlyphs(face, shaper, text) : std::vector<unsigned>();
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      uint16_t code = SjisCode(c);
      // A character the face lacks would be drawn as its empty-box glyph.
      const unsigned glyph = vertical ? column[i] : FT_Get_Char_Index(face, c);
      if (glyph == 0) {
        drawn = false;
        break;
      }
      if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) continue;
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
  if (shaper != nullptr) hb_font_destroy(shaper);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return drawn;
}

std::vector<Box> InkBoxes(const RenderedPage& page, int dpi, bool words) {
  const Box none{1e9, 1e9, -1e9, -1e9};
  std::vector<Box> boxes(1, none);
  const double k = 72.0 / dpi;
  for (const CharSpec& c : page.chars) {
    // A line end, or a space between words, starts a new box.
    if (c.code == 0x0D || (words && c.w == 0)) {
      if (boxes.back().x0 < none.x0) boxes.push_back(none);
      continue;
    }
    if (c.w == 0) continue;
    Box& b = boxes.back();
    b = {std::min(b.x0, c.x * k), std::min(b.y0, c.y * k), std::max(b.x1, (c.x + c.w) * k),
         std::max(b.y1, (c.y + c.h) * k)};
  }
  if (words && boxes.back().x0 == none.x0) boxes.pop_back();
  return boxes;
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
