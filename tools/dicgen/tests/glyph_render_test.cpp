// Uneven ink: the faded rendering breaks thin strokes and keeps the seed's
// pattern.
#include "GlyphRender.h"
#include "Samples.h"

#include <gtest/gtest.h>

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
