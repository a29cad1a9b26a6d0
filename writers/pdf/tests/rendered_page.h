// Japanese text pages drawn with FreeType in an IPA face, for the tests of
// what PDF readers make of the text layer: the page image as a grey JPEG
// and one candidate record per character on its ink box, lines (or columns
// of vertical text) ended by a line-end record. Spaces get records without
// a box, as the recogniser hands them out.
#pragma once
#include <string>
#include <vector>

#include "text_fixture.h"

namespace zqtest {

inline constexpr const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
inline constexpr const char* kIpaMincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

struct RenderedPage {
  int width = 0, height = 0;    // pixels
  std::vector<uint8_t> grey;    // rows top first, 0 black
  std::vector<CharSpec> chars;  // the chain of the whole text
  int left = 0, top = 0, right = 0, bottom = 0;  // the text's area
};

// Lays the UTF-8 lines out from (left, top) at `points` and `dpi`: lines
// 1.5 em apart, or columns from the right, each character one em below the
// last in the face's vertical-writing form. False when the face cannot be
// loaded or has no glyph for a character.
bool RenderPage(const std::vector<std::string>& lines, bool vertical, const char* font, double points, int dpi,
                int width, int height, RenderedPage* page);

// A box in points from the page's top left.
struct Box {
  double x0, y0, x1, y1;
};

// The ink box of each line (or column) of a rendered page in points, in
// order; with `words`, of each word (the characters between spaces).
std::vector<Box> InkBoxes(const RenderedPage& page, int dpi, bool words = false);

// Writes the page image as a grey JPEG.
void WriteGreyJpeg(const std::string& path, const RenderedPage& page);

// UTF-8 text without blanks and line ends, as code points; vertical
// presentation forms (︒ ︑ ﹁ …) count as the characters they stand for.
std::u32string Letters(const std::string& utf8);
// Edit distance over code points.
size_t Distance(const std::u32string& a, const std::u32string& b);

}  // namespace zqtest
