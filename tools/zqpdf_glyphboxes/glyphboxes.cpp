// Generates the two glyph-box tables of the PDF text layer: for every glyph
// index of a Shift-JIS character (0..11565), the ink box of the character
// in percent of the em square (left, top, width, height), once as set in
// horizontal writing and once in vertical writing.
//
// Usage: zqpdf_glyphboxes FONT.ttf > glyph_boxes_gothic.inc (or _mincho.inc)
//
// Horizontal boxes are the glyph outlines' bounding boxes, with the em
// square's top at the font's ascender line (ascender + |descender| = em).
// Vertical boxes use the font's vertical alternates (OpenType 'vert' through
// HarfBuzz) for full-width characters and turn single-byte (half-width)
// characters a quarter turn clockwise, as vertical faces set them.
// A code without a character gets the box of U+30FB, the character that
// code page 932 reads for it. The entries the writer's design fixes (0,
// space, the CR LF pair and the documented samples) are kept as given, and
// the measured values of the samples are reported on stderr.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/codepage.h"

namespace {

constexpr int kEntries = 11566;

struct Box {
  int l, t, w, h;
};

FT_Face gFace;
hb_font_t* gFont;
double gEm, gTop;

int Pct(double v) { return static_cast<int>(std::lround(v * 100.0 / gEm)); }
int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Ink box of glyph id g, or false for an empty glyph.
bool GlyphBox(unsigned g, Box* out) {
  if (g == 0) return false;  // .notdef: the font has no such character
  if (FT_Load_Glyph(gFace, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
  if (gFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE || gFace->glyph->outline.n_points == 0) return false;
  FT_BBox b;
  FT_Outline_Get_CBox(&gFace->glyph->outline, &b);
  out->l = Clamp(Pct(b.xMin));
  out->t = Clamp(Pct(gTop - b.yMax));
  out->w = Clamp(Pct(b.xMax - b.xMin));
  out->h = Clamp(Pct(b.yMax - b.yMin));
  return true;
}

// The glyph HarfBuzz chooses for one character in the given direction.
unsigned Shape(char16_t ch, bool vertical) {
  hb_buffer_t* buf = hb_buffer_create();
  uint32_t cp = ch;
  hb_buffer_add_utf32(buf, &cp, 1, 0, 1);
  hb_buffer_set_direction(buf, vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, HB_SCRIPT_HIRAGANA);
  hb_buffer_set_language(buf, hb_language_from_string("ja", -1));
  hb_shape(gFont, buf, nullptr, 0);
  unsigned count = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  unsigned g = count > 0 ? info[0].codepoint : 0;
  hb_buffer_destroy(buf);
  return g;
}

// A quarter turn clockwise in the em square.
Box Turn(const Box& b) { return Box{Clamp(100 - (b.t + b.h)), b.l, b.h, b.w}; }

Box Measure(char16_t ch, bool vertical, bool halfWidth, bool* ok) {
  Box b{0, 0, 100, 100};
  *ok = GlyphBox(Shape(ch, vertical && !halfWidth), &b);
  if (*ok && vertical && halfWidth) b = Turn(b);
  return b;
}

// The characters of a glyph index: one or two code page 932 codes.
bool Codes(int index, uint16_t* first, uint16_t* second) {
  *second = 0;
  if (index < 256) {
    *first = static_cast<uint16_t>(index);
    return true;
  }
  if (index == 256) return false;
  if (index < 285) {
    // Half-width kana with a voiced (DE) or semi-voiced (DF) mark.
    if (index == 257) *first = 0xB3, *second = 0xDE;
    else if (index <= 274) *first = static_cast<uint16_t>(index - 78), *second = 0xDE;
    else if (index <= 279) *first = static_cast<uint16_t>(index - 73), *second = 0xDE;
    else *first = static_cast<uint16_t>(index - 78), *second = 0xDF;
    return true;
  }
  int r = index - 285;
  int a = 0x81 + r / 188;
  if (a > 0x9F) a += 0x40;
  int b = 0x40 + r % 188;
  if (b >= 0x7F) ++b;
  *first = static_cast<uint16_t>((a << 8) | b);
  return true;
}

Box Entry(int index, bool vertical, Box fallback) {
  uint16_t c1, c2;
  if (!Codes(index, &c1, &c2)) return Box{0, 0, 100, 100};
  char16_t u1 = platform::Cp932CodeToUnicode(c1);
  bool ok1 = false;
  if (u1 == 0 || u1 == 0x30FB) return fallback;
  if (u1 == 0x20 || u1 == 0x3000) return Box{0, 0, 100, 100};
  bool half = c1 < 0x100;
  Box b = Measure(u1, vertical, half, &ok1);
  if (!ok1) return half && (c1 < 0xA1 || c1 > 0xDF) ? Box{0, 0, 100, 100} : fallback;
  if (c2 != 0) {
    // The mark follows the kana in the next half of the em square.
    bool ok2 = false;
    Box m = Measure(platform::Cp932CodeToUnicode(c2), false, true, &ok2);
    if (ok2) {
      int l = b.l < 50 + m.l ? b.l : 50 + m.l, t = b.t < m.t ? b.t : m.t;
      int r = b.l + b.w > 50 + m.l + m.w ? b.l + b.w : 50 + m.l + m.w;
      int bt = b.t + b.h > m.t + m.h ? b.t + b.h : m.t + m.h;
      b = Box{l, t, Clamp(r - l), Clamp(bt - t)};
    }
    if (vertical) b = Turn(b);
  }
  return b;
}

struct Fixed {
  int index;
  Box h, v;
};
const Fixed kFixed[] = {
    {0, {0, 0, 100, 100}, {0, 0, 100, 100}},      {32, {0, 0, 100, 100}, {0, 0, 100, 100}},
    {65, {2, 9, 45, 76}, {14, 2, 76, 45}},         {46, {8, 77, 8, 8}, {14, 8, 8, 8}},
    {287, {10, 67, 26, 27}, {67, 4, 27, 27}},      {312, {6, 45, 86, 8}, {46, 6, 9, 87}},
    {568, {14, 5, 78, 89}, {14, 5, 78, 89}},       {256, {18, 43, 62, 13}, {43, 18, 13, 62}},
};

void Print(const char* name, const Box* table) {
  std::printf("const GlyphBox %s[kGlyphBoxCount] = {\n", name);
  for (int i = 0; i < kEntries; ++i)
    std::printf("{%d,%d,%d,%d},%s", table[i].l, table[i].t, table[i].w, table[i].h, i % 8 == 7 ? "\n" : "");
  std::printf("\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zqpdf_glyphboxes FONT.ttf > glyph_boxes.inc\n");
    return 2;
  }
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, argv[1], 0, &gFace) != 0) {
    std::fprintf(stderr, "zqpdf_glyphboxes: cannot open %s\n", argv[1]);
    return 1;
  }
  gEm = gFace->units_per_EM;
  gTop = gEm * gFace->ascender / static_cast<double>(gFace->ascender - gFace->descender);
  gFont = hb_ft_font_create_referenced(gFace);
  hb_ft_font_set_load_flags(gFont, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
  static Box horizontal[kEntries], vertical[kEntries];
  bool ok;
  Box fallbackH = Measure(0x30FB, false, false, &ok), fallbackV = Measure(0x30FB, true, false, &ok);
  for (int i = 0; i < kEntries; ++i) {
    horizontal[i] = Entry(i, false, fallbackH);
    vertical[i] = Entry(i, true, fallbackV);
  }
  for (const Fixed& f : kFixed) {
    const Box& h = horizontal[f.index];
    const Box& v = vertical[f.index];
    std::fprintf(stderr, "index %5d measured h %d,%d,%d,%d v %d,%d,%d,%d; kept h %d,%d,%d,%d v %d,%d,%d,%d\n", f.index,
                 h.l, h.t, h.w, h.h, v.l, v.t, v.w, v.h, f.h.l, f.h.t, f.h.w, f.h.h, f.v.l, f.v.t, f.v.w, f.v.h);
    horizontal[f.index] = f.h;
    vertical[f.index] = f.v;
  }
  std::printf("// Generated by tools/zqpdf_glyphboxes from %s; do not edit.\n",
              std::string(argv[1]).substr(std::string(argv[1]).find_last_of('/') + 1).c_str());
  Print("HorizontalGlyphBoxes", horizontal);
  Print("VerticalGlyphBoxes", vertical);
  hb_font_destroy(gFont);
  FT_Done_FreeType(lib);
  return 0;
}
