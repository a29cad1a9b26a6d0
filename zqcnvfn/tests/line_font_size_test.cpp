// The type size of a region from the height of its lines, on chains made
// by hand at 300 dpi (a point is 300 / 72 pixels; 11.5 points are 47.9).
#include <gtest/gtest.h>

#include <vector>

#include "region_list.h"

namespace {

struct Glyph {
  uint16_t code;
  int x, y, w, h;
};

// A chain of the glyphs, linked in order; code 0x0A breaks the line.
std::vector<_TYR_CandInf> Chain(const std::vector<Glyph>& glyphs) {
  std::vector<_TYR_CandInf> chain(glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) {
    _TYR_CandInf& r = chain[i];
    r = _TYR_CandInf{};
    r.cand[0].code = glyphs[i].code;
    r.x = static_cast<int16_t>(glyphs[i].x), r.y = static_cast<int16_t>(glyphs[i].y);
    r.width = static_cast<int16_t>(glyphs[i].w), r.height = static_cast<int16_t>(glyphs[i].h);
    if (i > 0) chain[i - 1].next = &r;
  }
  return chain;
}

TEST(LineFontSize, TakesTheSizeFromTheLinesForEveryScript) {
  const Glyph kanji{0x96CA, 0, 100, 44, 44}, kana{0x82CC, 0, 104, 40, 40}, line{0x0A, 0, 0, 0, 0};
  const Glyph upper{'W', 0, 104, 40, 35}, lower{'p', 0, 114, 23, 38}, space{0x20, 0, 0, 10, 10};
  struct Case {
    const char* what;
    std::vector<Glyph> glyphs;
    bool horizontal;
    int tenths;
  } cases[] = {
      // The tallest ideograph fills 0.92 of the size: 44 px are 11.5 points.
      {"ideographs", {kanji, kana}, true, 115},
      // Latin letters and their descenders do not change a line with
      // ideographs, wherever they stand.
      {"Latin first", {upper, lower, space, kanji, kana}, true, 115},
      {"kana only", {kana, kana}, true, 110},
      // Latin alone: the line's whole extent, from 104 to 152.
      {"Latin only", {upper, lower}, true, 115},
      // The median of the lines that have ideographs.
      {"three lines", {kanji, line, {0x8140, 0, 0, 40, 40}, line, kanji, kana, line, {0x93FA, 0, 0, 52, 52}, line,
                       upper},
       true, 115},
      // Vertical columns are measured across.
      {"vertical", {{0x96CA, 0, 0, 44, 30}, {0x96CA, 0, 40, 44, 20}}, false, 115},
      {"no character", {line, space}, true, 0},
      {"empty", {}, true, 0},
  };
  for (const Case& c : cases) {
    const std::vector<_TYR_CandInf> chain = Chain(c.glyphs);
    EXPECT_EQ(zqcnv::LineHeightFontSize(chain.empty() ? nullptr : chain.data(), c.horizontal, 300), c.tenths)
        << c.what;
  }
  const std::vector<_TYR_CandInf> chain = Chain({kanji});
  EXPECT_EQ(zqcnv::LineHeightFontSize(chain.data(), true, 0), 0);  // no resolution
  EXPECT_EQ(zqcnv::LineHeightFontSize(chain.data(), true, 150), 230);
}

}  // namespace
