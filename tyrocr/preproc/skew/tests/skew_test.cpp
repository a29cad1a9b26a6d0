// Skew detection: the fine measure over a table region, the coarse search
// over candidate angles, the profile scores and the box filter, and whole
// A4 pages turned by the engine's own rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "jchar/charseg/TYRJCharSeg.h"
#include "jchar/table/ITYRTableEngine.h"
#include "preproc/mono/RotateBinaryImage.h"
#include "preproc/skew/TYRDetSkew.h"
#include "preproc/skew/TextSkew.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRBinary.h"
#include "velko/testing/RenderedGlyphs.h"

namespace {

struct Page : MonoPage {
  using MonoPage::MonoPage;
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

// A grid of 5 x 5 cells 140 x 90 (lines 2 pixels wide) from (150, top),
// turned by deg about (cx, cy).
void Grid(Page& p, int top, double deg, double cx, double cy) {
  for (int r = 0; r <= 5; ++r) p.Block(150, top + r * 90, 700, 2, deg, cx, cy);
  for (int c = 0; c <= 5; ++c) p.Block(150 + c * 140, top, 2, 452, deg, cx, cy);
}

constexpr int kA4W = 2480, kA4H = 3508;  // A4 at 300 dpi
constexpr int k300Dpi = 11811;           // pixels per metre

// The page turned clockwise (y down) by deg about its centre.
MonoPage Turned(const MonoPage& up, double deg) {
  MonoPage p(up.im.width, up.im.height);
  const double a = deg * M_PI / 180;
  RotateBinaryImage(&up.im, &p.im, std::sin(a), std::cos(a));
  return p;
}

// An upright A4 page holding a ruled table of 10 x 6 cells (lines 3 pixels
// wide) with five character-sized blots in every cell.
MonoPage TablePage() {
  MonoPage p(kA4W, kA4H);
  for (int r = 0; r <= 10; ++r) p.Fill(300, 800 + r * 120, 1881, 3);
  for (int c = 0; c <= 6; ++c) p.Fill(300 + c * 313, 800, 3, 1203);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 6; ++c)
      for (int k = 0; k < 5; ++k) p.Fill(320 + c * 313 + k * 50, 840 + r * 120, 36, 40);
  return p;
}

// An upright A4 page of Japanese text: 40 lines of 46 characters, or 28
// columns of 64 characters.
MonoPage TextPage(bool vertical) {
  MonoPage p(kA4W, kA4H);
  const auto& gl = testglyphs::Glyphs();
  const int lines = vertical ? 28 : 40, chars = vertical ? 64 : 46;
  for (int line = 0; line < lines; ++line)
    for (int i = 0; i < chars; ++i) {
      const testglyphs::Glyph& g = gl[(line * 5 + i) % testglyphs::kChars];
      if (vertical)
        testglyphs::Draw(p, g, kA4W - 220 - (line + 1) * 72, 300 + i * 44, 44);
      else
        testglyphs::Draw(p, g, 220 + i * 44, 300 + line * 72, 44);
    }
  return p;
}

// The layout analyser, counting its runs.
class CountingLayout : public TYRLayout {
 public:
  CountingLayout() : TYRLayout(TYR_LAYOUT_AUTO, false, 100) {}
  void RecogLayout(ITYRImage& image, const TYR::ITYRRect& area, TYR::tagTYRRegn** out, const tagTYR_IMAGE* image1,
                   bool reversed, bool unused) override {
    ++runs;
    TYRLayout::RecogLayout(image, area, out, image1, reversed, unused);
  }
  int runs = 0;
};

// A segmenter that measures the slope of the text lines of an area as the
// trial slope whose profile of component centres across the lines is the
// sharpest (trial slopes up to 0.04, that is 2.3 degrees, either way).
// Slopes within the tolerance read as 0, as the engine's segmenter does
// under its don't-care angle.
class SlopeSegmenter : public ITYRCellSegmenter {
 public:
  explicit SlopeSegmenter(int tolerance = 0) : m_tolerance(tolerance) {}
  void InitPartCharRecog(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool horizontal,
                         _OUTBOX*) override {
    ++starts;
    std::unique_ptr<ITYRLabel> label(ITYRLabel::CreateLabeler(nullptr, image));
    _OUTBOX* b = nullptr;
    label->GetRect(*area, &b);
    std::vector<std::pair<double, double>> centres;  // along and across the lines
    for (; b != nullptr; b = b->next) {
      const double x = (b->x0 + b->x1) / 2.0 - area->Left(), y = (b->y0 + b->y1) / 2.0 - area->Top();
      centres.emplace_back(horizontal ? x : y, horizontal ? y : x);
    }
    long best = -1;
    m_slope = 0;
    std::vector<int> bins((area->Width() + area->Height()) / 3 + 200);
    for (int t = -400; t <= 400; t += 2) {
      std::fill(bins.begin(), bins.end(), 0);
      long score = 0;
      for (const auto& c : centres) {
        const int k = static_cast<int>(std::floor((c.second - c.first * t / 10000.0) / 3)) + 100;
        if (k >= 0 && k < static_cast<int>(bins.size())) score += 2 * bins[k]++ + 1;  // sum of squared counts
      }
      if (score > best) best = score, m_slope = t;
    }
    if (std::abs(m_slope) <= m_tolerance) m_slope = 0;
  }
  int PartCharRecog(int* line) override {
    *line = -1;
    return 0;
  }
  TYR::tagITYRCandInf* TermPartCharRecog(bool, int) override { return nullptr; }
  int GetLineSlope() override { return m_slope; }
  int MinCharSize() override { return 14; }
  void SetCandLineRect(TYR::tagITYRCandInf*, bool, const TYR::ITYRRect*) override {}
  int starts = 0;

 private:
  int m_tolerance;
  int m_slope = 0;
};

double DetectDegrees(const MonoPage& p, ITYRCellSegmenter* seg, ITYRLayout* layout) {
  TYRBinary page;
  page.SetDIB(&p.im, k300Dpi);
  TYRDetSkew detector(seg, layout);
  return detector.DetectSkew(&page, nullptr) * 180 / M_PI;
}

const double kAngles[] = {-3, -1, 0.5, 2, 5};

}  // namespace

TEST_F(SkewTest, TableSlopeOverTheWholeAreaMeasuresTheAngle) {
  // Turned clockwise on the page (y down) by deg: the detector reports -deg.
  for (double deg : {-1.0, 0.5, 2.0}) {
    SCOPED_TRACE(deg);
    Page p(1000, 800);
    Grid(p, 150, deg, 500, 400);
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
    Grid(p, 40, deg, 150, 265);
    TYRLayout layout(TYR_LAYOUT_AUTO, false, 100);
    EXPECT_NEAR(DetectDegrees(p, nullptr, &layout), -deg, 0.1);
  }
  Page p(1000, 530);
  TYRBinary page;
  page.SetDIB(&p.im, k300Dpi);
  TYRLayout layout(TYR_LAYOUT_AUTO, false, 100);
  layout.SetReverseMode(true);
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

TEST_F(SkewTest, TurnedTablePagesMeasureTheirAngle) {
  const MonoPage up = TablePage();
  for (double deg : kAngles) {
    SCOPED_TRACE(deg);
    const MonoPage p = Turned(up, deg);
    // The table engine alone over the working area (the page less 10 pixels).
    std::unique_ptr<ITYRTableEngine> tables(ITYRTableEngine::Create(nullptr));
    TYR::ITYRRect work;
    work.Set(10, 10, kA4W - 20, kA4H - 20);
    TYR_TABLECTL* t = tables->RecogTblStructure(p.im, work, 300);
    const int sine = t->sine;
    tables->FreeTblInf(t);

    CountingLayout layout;
    const double found = DetectDegrees(p, nullptr, &layout);
    EXPECT_NEAR(found, -deg, 0.1);
    if (sine != 0) {
      // The slope over the whole area stands: no coarse search, no layout.
      EXPECT_EQ(layout.runs, 0);
      EXPECT_DOUBLE_EQ(found, std::asin(sine / 10000.0) * 180 / M_PI);
    } else {
      EXPECT_EQ(layout.runs, 1);  // the turned copy laid out again
    }
  }
}

TEST_F(SkewTest, TurnedTextPagesMeasureTheirAngle) {
  if (!testglyphs::Available()) GTEST_SKIP() << "ImageMagick or the IPA font is missing";
  for (bool vertical : {false, true}) {
    const MonoPage up = TextPage(vertical);
    for (double deg : kAngles) {
      SCOPED_TRACE(testing::Message() << (vertical ? "vertical " : "horizontal ") << deg);
      // The engine's own segmenter measures the lines of the turned copy.
      TYRLayout layout(TYR_LAYOUT_AUTO, false, 100);
      TYRJCharSeg2 seg(4752, nullptr, nullptr, nullptr, 400);
      EXPECT_NEAR(DetectDegrees(Turned(up, deg), &seg, &layout), -deg, 0.1);
    }
  }
}

TEST_F(SkewTest, LevelLinesOnTheTurnedCopyKeepTheCandidateAngle) {
  // Turned by exactly a candidate angle: after the coarse turn the lines are
  // level, and the segmenter (with a don't-care angle of 0.1 degree) reports
  // no slope. The candidate is the skew, not "no skew".
  if (!testglyphs::Available()) GTEST_SKIP() << "ImageMagick or the IPA font is missing";
  const MonoPage p = Turned(TextPage(false), 4);
  TYRLayout layout(TYR_LAYOUT_AUTO, false, 100);
  SlopeSegmenter seg(20);
  EXPECT_NEAR(DetectDegrees(p, &seg, &layout), -4, 0.1);
  EXPECT_GT(seg.starts, 0);
  // A turned copy without text lines to measure still gives no angle.
  MonoPage blots(1200, 1200);
  for (int y = 100; y < 1100; y += 9)
    for (int x = 100; x < 1100; x += 9) blots.Fill(x + (y * 7) % 5, y, 6, 6);
  CountingLayout counted;
  const int before = seg.starts;
  EXPECT_EQ(DetectDegrees(blots, &seg, &counted), 0);
  EXPECT_EQ(counted.runs, 1);
  EXPECT_EQ(seg.starts, before);
}

// The quick measure of the components' centres on whole pages of text,
// lines or columns, straight and turned by small angles either way: within
// 0.05 degrees, with the detector's sign; none for a page turned beyond the
// limit.
TEST_F(SkewTest, QuickMeasureOfTurnedTextPages) {
  if (!testglyphs::Available()) GTEST_SKIP() << "ImageMagick or the IPA font is missing";
  for (bool vertical : {false, true}) {
    const MonoPage up = TextPage(vertical);
    for (double deg : {0.0, 0.3, -0.3, 0.6, -1.0, 1.5, -4.0}) {
      SCOPED_TRACE(testing::Message() << (vertical ? "vertical " : "horizontal ") << deg);
      const MonoPage p = deg == 0 ? Turned(up, 0) : Turned(up, deg);
      const TextSkewResult r = MeasureTextSkew(IMem::Create(), p.im, 0.1);
      EXPECT_TRUE(r.found);
      EXPECT_GT(r.components, 1000);
      EXPECT_NEAR(r.radians * 180 / M_PI, -deg, 0.05);
    }
    // Turned beyond the limit: no angle (the detector measures such a page).
    EXPECT_FALSE(MeasureTextSkew(IMem::Create(), Turned(up, 4.0).im, 0.05).found);
  }
}

// Too few components: a blank page or a handful of blots gives nothing; a
// table page, whose ruled lines are too long to count, is measured by the
// blots in its cells.
TEST_F(SkewTest, QuickMeasureNeedsComponents) {
  MonoPage blank(kA4W, kA4H);
  EXPECT_FALSE(MeasureTextSkew(IMem::Create(), blank.im, 0.1).found);
  MonoPage few(kA4W, kA4H);
  for (int k = 0; k < 10; ++k) few.Fill(300 + k * 150, 400 + k * 37, 30, 30);
  const TextSkewResult r = MeasureTextSkew(IMem::Create(), few.im, 0.1);
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.radians, 0);
  EXPECT_EQ(r.components, 10);
  const TextSkewResult table = MeasureTextSkew(IMem::Create(), Turned(TablePage(), 0.8).im, 0.1);
  EXPECT_TRUE(table.found);
  EXPECT_NEAR(table.radians * 180 / M_PI, -0.8, 0.1);  // as the detector's measure of the table
}
