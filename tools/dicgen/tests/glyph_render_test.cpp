// Degraded renderings: uneven ink breaks thin strokes and keeps the seed's
// pattern; another weight changes each stem apart; a copy follows its seed.
#include "GlyphRender.h"
#include "Samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace dicgen;

namespace {

int Black(const Glyph& g) { return std::accumulate(g.px.begin(), g.px.end(), 0); }

}  // namespace

TEST(GlyphRender, FadedInkBreaksThinStrokesAndFollowsItsSeed) {
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  {
    const FontSpec font = TrainingFonts()[1];  // a Mincho face: thin bars
    FontFace face(lib, font.path, font.index);
    if (!face.Ok()) GTEST_SKIP() << "training face missing: " << font.path;
    RenderSpec clean;
    clean.points = 10.5;
    clean.dpi = 200;
    Glyph plain;
    ASSERT_TRUE(face.Render(u'書', clean, &plain));

    // No spread at the plain threshold draws the clean glyph.
    RenderSpec even = clean;
    even.degradation = kFaded;
    even.fadeLevel = 128;
    even.fadeSpread = 0;
    Glyph same;
    ASSERT_TRUE(face.Render(u'書', even, &same));
    EXPECT_EQ(same.px, plain.px);

    RenderSpec faded = clean;
    faded.degradation = kFaded;
    faded.fadeLevel = 200;
    faded.fadeSpread = 80;
    faded.seed = 7;
    Glyph a, b, c;
    ASSERT_TRUE(face.Render(u'書', faded, &a));
    ASSERT_TRUE(face.Render(u'書', faded, &b));
    faded.seed = 8;
    ASSERT_TRUE(face.Render(u'書', faded, &c));
    EXPECT_LT(Black(a), Black(plain) * 9 / 10);
    EXPECT_EQ(a.px, b.px);
    EXPECT_NE(a.px, c.px);
  }
  FT_Done_FreeType(lib);
}

namespace {

// The longest black run across row y (horizontal) or down column x.
int LongestRun(const Glyph& g, int at, bool horizontal) {
  int best = 0, run = 0;
  const int n = horizontal ? g.w : g.h;
  for (int i = 0; i < n; ++i) {
    const bool black = horizontal ? g.px[static_cast<size_t>(at) * g.w + i] : g.px[static_cast<size_t>(i) * g.w + at];
    run = black ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace

// Another weight and stroke contrast: each stem changes apart, the glyph's
// box stays; a copied page follows its seed.
TEST(GlyphRender, StrokeVariantsChangeEachStemApartAndCopiesFollowTheirSeed) {
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  {
    const FontSpec font = TrainingFonts()[2];  // a Gothic face
    FontFace face(lib, font.path, font.index);
    if (!face.Ok()) GTEST_SKIP() << "training face missing: " << font.path;
    RenderSpec spec;
    spec.points = 16;
    spec.dpi = 300;
    spec.degradation = kStroke;
    // The stem of 丨 across its middle row, the bar of 一 down its middle.
    auto stems = [&](double x, double y, int* across, int* down) {
      spec.stemX = x, spec.stemY = y;
      Glyph v, h;
      ASSERT_TRUE(face.Render(u'丨', spec, &v));
      ASSERT_TRUE(face.Render(u'一', spec, &h));
      *across = LongestRun(v, v.h / 2, true);
      *down = LongestRun(h, h.w / 2, false);
    };
    int stem = 0, bar = 0, wideStem = 0, sameBar = 0, sameStem = 0, thinBar = 0;
    stems(1, 1, &stem, &bar);
    stems(1.6, 1, &wideStem, &sameBar);
    stems(1, 0.6, &sameStem, &thinBar);
    EXPECT_GE(wideStem, stem + 2);
    EXPECT_NEAR(sameBar, bar, 1);
    EXPECT_NEAR(sameStem, stem, 1);
    EXPECT_LE(thinBar, bar - 2);

    RenderSpec copy;
    copy.points = 10.5;
    copy.dpi = 200;
    copy.degradation = kCopy;
    copy.seed = 11;
    Glyph a, b, c;
    ASSERT_TRUE(face.Render(u'書', copy, &a));
    ASSERT_TRUE(face.Render(u'書', copy, &b));
    EXPECT_EQ(a.px, b.px);
    bool differs = false;
    for (uint32_t seed = 12; seed < 20 && !differs; ++seed) {
      copy.seed = seed;
      differs = face.Render(u'書', copy, &c) && c.px != a.px;
    }
    EXPECT_TRUE(differs);
  }
  FT_Done_FreeType(lib);
}
