// Glyph pairs that a face draws alike: the quality figures count these as
// one class besides the raw figure.
#include "GlyphAlike.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dicgen;

namespace {

Glyph Box(int w, int h, int left, int top) {
  Glyph g;
  g.w = w, g.h = h, g.left = left, g.top = top, g.em = 50;
  g.px.assign(static_cast<size_t>(w) * h, 0);
  return g;
}

// A ring of the given width: enough black pixels that a few differ little.
Glyph Ring(int w, int h) {
  Glyph g = Box(w, h, 2, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      g.px[static_cast<size_t>(y) * w + x] = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
  return g;
}

}  // namespace

TEST(GlyphAlike, SameBoxAndFewDifferingPixelsWithinAPixelsShift) {
  const Glyph a = Ring(30, 40);
  EXPECT_TRUE(DrawnAlike(a, a));
  Glyph spot = a;  // one black pixel less: far below one in 20
  spot.px[0] = 0;
  EXPECT_TRUE(DrawnAlike(a, spot));
  Glyph inner = a;  // a bar across the middle: 4 x 22 more black pixels of about 480
  for (int y = 18; y < 22; ++y)
    for (int x = 4; x < 26; ++x) inner.px[static_cast<size_t>(y) * 30 + x] = 1;
  EXPECT_FALSE(DrawnAlike(a, inner));
  Glyph moved = a;  // the box a pixel to the right: still the same place
  moved.left += 1;
  EXPECT_TRUE(DrawnAlike(a, moved));
  moved.left += 1;
  EXPECT_FALSE(DrawnAlike(a, moved));
  EXPECT_FALSE(DrawnAlike(a, Ring(30, 42)));
  EXPECT_FALSE(DrawnAlike(Box(3, 3, 0, 0), Box(3, 3, 0, 0)));  // nothing black: no glyph to compare
}

TEST(GlyphAlike, PackagedFacesDrawTheirLookAlikesAsMeasured) {
  const std::string mplus = "/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf";
  const std::string ipaex = "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf";
  const std::string vl = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
  for (const std::string& path : {mplus, ipaex, vl})
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
  AlikeGlyphs alike({{mplus, 0}, {ipaex, 0}, {vl, 0}});
  EXPECT_TRUE(alike(0, u'べ', u'ベ'));
  EXPECT_TRUE(alike(0, u'l', u'I'));
  EXPECT_TRUE(alike(1, u'l', u'I'));
  EXPECT_FALSE(alike(2, u'へ', u'ヘ'));  // the hiragana's peak sits further left
  EXPECT_FALSE(alike(2, u'l', u'I'));
  for (int face = 0; face < 3; ++face) {
    EXPECT_FALSE(alike(face, u'O', u'0')) << face;
    EXPECT_FALSE(alike(face, u'ぱ', u'ば')) << face;
    EXPECT_TRUE(alike(face, u'あ', u'あ')) << face;
  }
  EXPECT_FALSE(alike(3, u'l', u'l'));  // no such face
}
