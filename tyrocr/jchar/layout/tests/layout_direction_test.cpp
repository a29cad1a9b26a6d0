// Writing direction and line merging on pages of rendered Japanese text
// (IPA Gothic glyphs drawn by ImageMagick), set horizontally and vertically.
#include <map>
#include <sstream>
#include <string>

#include "layout_fixture.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/testing/RenderedGlyphs.h"

using namespace layout;

namespace {

using testglyphs::kChars;
constexpr int kLines = 8;
constexpr int kCell = 44;   // character pitch along a line
constexpr int kPitch = 72;  // line pitch
constexpr int kMargin = 60;

Page TextPage(bool vertical) {
  const int along = 2 * kMargin + kChars * kCell, across = 2 * kMargin + kLines * kPitch;
  Page p(vertical ? across : along, vertical ? along : across);
  const auto& gl = testglyphs::Glyphs();
  for (int line = 0; line < kLines; ++line)
    for (int i = 0; i < kChars; ++i) {
      const testglyphs::Glyph& g = gl[(line * 5 + i) % kChars];
      if (vertical)
        testglyphs::Draw(p, g, across - kMargin - (line + 1) * kPitch + (kPitch - kCell) / 2, kMargin + i * kCell,
                         kCell);
      else
        testglyphs::Draw(p, g, kMargin + i * kCell, kMargin + line * kPitch, kCell);
    }
  return p;
}

class DirectionTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    if (!testglyphs::Available()) GTEST_SKIP() << "ImageMagick or the IPA font is missing";
  }
};

}  // namespace

TEST_F(DirectionTest, HorizontalAndVerticalPagesAreMeasuredAndMergedIntoLines) {
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    Page p = TextPage(vertical);
    // The direction statistics of the reduced page.
    Page small((p.im.width + 3) / 4 + 32, (p.im.height + 3) / 4 + 1);
    tagTYR_IMAGE s = small.im;
    TYRSmallQuarterFixed(&s, &p.im);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    ASSERT_EQ(lay.BeginWork(s, R(0, 0, s.width, s.height), 300, 4), 0);
    ASSERT_NE(lay.DocInfo(), nullptr);
    EXPECT_EQ(lay.DocInfo()->direction, vertical ? 1 : 0);
    EXPECT_GE(lay.DocInfo()->charSize, 8);
    // Every line (column) is one line box spanning its characters.
    auto lines = Boxes(lay.Lists().list[kListChar]);
    EXPECT_EQ(lines.size(), static_cast<size_t>(kLines));
    for (const _BOXLIS* b : lines) {
      EXPECT_EQ(b->kind, vertical ? kKindVert : kKindHori);
      EXPECT_GT(vertical ? b->height : b->width, ((kChars - 1) * kCell) / 4);
      EXPECT_EQ(b->count, kChars);
    }
    lay.EndWork();

    // The whole analysis: the lines make one text region of that direction.
    TYR::tagTYRRegn* out = nullptr;
    TYR::ITYRRect area(0, 0, p.im.width, p.im.height);
    lay.RecogLayout(300, p.im, area, &out, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->next, nullptr);
    EXPECT_EQ(out->kind, vertical ? kKindVert : kKindHori);
    // The cells of the text: kChars along, kLines lines kPitch apart.
    const int along0 = kMargin, along1 = kMargin + kChars * kCell;
    const int across = (kLines - 1) * kPitch + kCell;
    const int l = vertical ? p.im.width - kMargin - kLines * kPitch + (kPitch - kCell) / 2 : along0;
    const int t = vertical ? along0 : kMargin;
    const int r = vertical ? l + across : along1;
    const int b = vertical ? along1 : kMargin + across;
    EXPECT_NEAR(out->Left(), l, 6);
    EXPECT_NEAR(out->Top(), t, 6);
    EXPECT_NEAR(out->Right(), r, 6);
    EXPECT_NEAR(out->Bottom(), b, 6);
    TYR2FreeRegionInf(out);
  }
}
