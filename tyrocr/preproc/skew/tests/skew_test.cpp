// Skew detection: the fine measure over a table region, the coarse search
// over candidate angles, the profile scores and the box filter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "preproc/skew/TYRDetSkew.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRBinary.h"

namespace {

struct Page {
  std::vector<unsigned char> bits;
  tagTYR_IMAGE im;
  Page(int w, int h) {
    im.width = w;
    im.height = h;
    im.bytesPerRow = (w + 31) / 32 * 4;
    bits.assign(static_cast<size_t>(im.bytesPerRow) * h, 0);
    im.bits = bits.data();
  }
  void Set(int x, int y) {
    if (x >= 0 && y >= 0 && x < im.width && y < im.height)
      bits[static_cast<size_t>(y) * im.bytesPerRow + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
  }
  // A filled rectangle turned by deg about (cx, cy).
  void Block(double x, double y, double w, double h, double deg, double cx, double cy) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    for (double j = 0; j < h; j += 0.5)
      for (double i = 0; i < w; i += 0.5) {
        const double px = x + i - cx, py = y + j - cy;
        Set(static_cast<int>(std::lround(cx + px * c - py * s)), static_cast<int>(std::lround(cy + px * s + py * c)));
      }
  }
};

class SkewTest : public ::testing::Test {
 protected:
  void SetUp() override { TYRInitVelko(nullptr, nullptr, 0, 0); }
  void TearDown() override { TYRTermVelko(); }
  TYRDetSkew det{nullptr, nullptr};
};

TYR::tagTYRRegn Region(int l, int t, int r, int b, int kind) {
  TYR::tagTYRRegn g;
  g.Set2(l, t, r, b);
  g.kind = static_cast<int16_t>(kind);
  return g;
}

}  // namespace

TEST_F(SkewTest, TableSlopeOverTheWholeAreaMeasuresTheAngle) {
  // Turned clockwise on the page (y down) by deg: the detector reports -deg.
  for (double deg : {-1.0, 0.5, 2.0}) {
    SCOPED_TRACE(deg);
    Page p(1000, 800);
    for (int r = 0; r <= 5; ++r) p.Block(150, 150 + r * 90, 700, 2, deg, 500, 400);
    for (int c = 0; c <= 5; ++c) p.Block(150 + c * 140, 150, 2, 452, deg, 500, 400);
    const TYR::tagTYRRegn whole = Region(120, 110, 880, 660, 3);
    double s = 0, c = 0;
    ASSERT_EQ(det.MeasureRegionSkew(&p.im, &whole, &s, &c, 300), 0);
    EXPECT_NEAR(std::asin(s) * 180 / M_PI, -deg, 0.1);
  }
}

TEST_F(SkewTest, NoRegionMeasuredGivesMinusOne) {
  Page p(400, 300);
  const TYR::tagTYRRegn picture = Region(0, 0, 400, 300, 2);
  double s = 1, c = 1;
  EXPECT_EQ(det.MeasureRegionSkew(&p.im, &picture, &s, &c, 300), -1);
  EXPECT_EQ(s, 0);
}

TEST_F(SkewTest, CoarseSearchFindsTheNearestCandidate) {
  Page p(1200, 1000);
  const double deg = 10.3;
  for (int row = 0; row < 12; ++row)
    for (int k = 0; k < 25; ++k) p.Block(150 + k * 34, 200 + row * 50, 26, 30, deg, 600, 500);
  Page copy(1200, 1000);
  const TYR::tagTYRRegn text = Region(20, 20, 1180, 980, 0);
  double angle = 0;
  det.GetAngleAndTurn3(&p.im, &copy.im, &text, &angle);
  EXPECT_NEAR(angle * 180 / M_PI, -10.0, 0.01);  // turning back by the best candidate
}

TEST_F(SkewTest, CoarseSearchNeedsARegionOf100Pixels) {
  Page p(200, 200);
  const TYR::tagTYRRegn small = Region(0, 0, 99, 99, 3);
  double angle = 0;
  try {
    det.GetAngleAndTurn3(&p.im, &p.im, &small, &angle);
    ADD_FAILURE() << "no exception";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 1);
  }
}

TEST_F(SkewTest, BoxFilterBounds) {
  struct Case {
    int w, h;
    bool kept;
  } cases[] = {{5, 20, false}, {6, 20, true}, {199, 20, true}, {200, 20, false}, {150, 6, true}, {6, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    _OUTBOX b{0, 0, 0, 0, static_cast<int16_t>(c.w - 1), static_cast<int16_t>(c.h - 1), nullptr, nullptr};
    _OUTBOX* head = &b;
    FilterSkewBoxes(&head);
    EXPECT_EQ(head != nullptr, c.kept);
  }
}

TEST_F(SkewTest, DetectSkewTakesTheTableSlopeOfTheWholePage) {
  // Turned about the table's left edge, so that the slope estimate finds its
  // top and bottom lines near the page's top and bottom.
  for (double deg : {-1.0, 0.5, 2.0}) {
    SCOPED_TRACE(deg);
    Page p(1000, 530);
    for (int r = 0; r <= 5; ++r) p.Block(150, 40 + r * 90, 700, 2, deg, 150, 265);
    for (int c = 0; c <= 5; ++c) p.Block(150 + c * 140, 40, 2, 452, deg, 150, 265);
    TYRBinary page;
    page.SetDIB(&p.im, 11811);  // 300 dpi
    TYRLayout layout(TYR_LAYOUT_AUTO, false, 100);
    TYRDetSkew detector(nullptr, &layout);
    EXPECT_NEAR(detector.DetectSkew(&page, nullptr) * 180 / M_PI, -deg, 0.1);
  }
  Page p(1000, 530);
  TYRBinary page;
  page.SetDIB(&p.im, 11811);  // 300 dpi
  TYRLayout layout(TYR_LAYOUT_AUTO, false, 100);
  const bool before = layout.SetReverseMode(true);
  (void)before;
  TYRDetSkew detector(nullptr, &layout);
  detector.DetectSkew(&page, nullptr);
  EXPECT_TRUE(layout.SetReverseMode(true));  // restored
  TYR::ITYRRect tiny;
  tiny.Set(5, 5, 0, 10);
  try {
    detector.DetectSkew(&page, &tiny);
    ADD_FAILURE() << "no exception";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 2);
  }
}
