#include "pageproc/paper_analize.h"

#include <cmath>

#include "page_fixture.h"
#include "pageproc/qd_im_edge.h"
#include "pageproc/scan_mode.h"
#include "device/qd_im_convert.h"

namespace {

using PaperAnalize = PageFixture;

constexpr int32_t kWidth = 1100, kHeight = 1400;

// A sheet of 100 x 140 mm at 200 dpi with a horizontal line (rows 300..303)
// and a vertical line (columns 200..203) on it.
SimSheet Sheet(double angle, double x0, double y0) {
  SimSheet sheet{787, 1102, x0, y0, angle, {}};
  sheet.marks = {{80, 300, 700, 304}, {200, 400, 204, 1000}};
  return sheet;
}

TEST_F(PaperAnalize, SkewedSheetIsStraightenedAndCroppedToTheSheet) {
  for (double angle : {3.0, -3.0}) {
    QD_IM_IMAGE* page = Mapped(kWidth, kHeight, 24);
    QD_IM_IMAGE* work = Mapped(kWidth, kHeight, 24);
    Render(page, Sheet(angle, angle > 0 ? 200 : 150, angle > 0 ? 100 : 140));
    RK5_SCAN_PARAM params = Params(kWidth, kHeight);
    params.bSlantAdjust = params.bAutoSize = params.bFrameCut = 1;
    RecordingHost host;
    ASSERT_EQ(ExecScanMode(&host, page, work, 0, &params), RK5_PAGE_PROCESSED) << angle;
    EXPECT_TRUE(host.Logged("　　自動傾き補正"));
    EXPECT_TRUE(host.errors.empty());

    // The horizontal line's centre (sheet row 301.5) at two columns 500
    // apart, and the vertical line's (sheet column 201.5) at two rows.
    const double ya = DarkCentreInColumn(page, 150, 250, 350), yb = DarkCentreInColumn(page, 650, 250, 350);
    const double xa = DarkCentreInRow(page, 450, 150, 250), xb = DarkCentreInRow(page, 950, 150, 250);
    ASSERT_GT(ya, 0);
    ASSERT_GT(xa, 0);
    EXPECT_LE(std::fabs(std::atan2(yb - ya, 500) * 180 / M_PI), 0.2) << angle;
    EXPECT_LE(std::fabs(std::atan2(xb - xa, 500) * 180 / M_PI), 0.2) << angle;
    // Each cut lies within 2 pixels of the sheet's edge.
    const double top = 301.5 - (ya + yb) / 2, left = 201.5 - (xa + xb) / 2;
    EXPECT_LE(std::fabs(top), 2.0) << angle << " top " << top << " left " << left << " size " << page->width << "x"
                                   << page->height << " ya " << ya << " yb " << yb << " xa " << xa << " xb " << xb;
    EXPECT_LE(std::fabs(left), 2.0) << angle;
    EXPECT_LE(std::fabs(left + page->width - 787), 2.0) << angle << " width " << page->width;
    EXPECT_LE(std::fabs(top + page->height - 1102), 2.0) << angle << " height " << page->height;
    // No pixel of the scanner's background is left on the page's rim (the
    // outermost pixels may share the sheet's soft edge).
    for (int32_t x = 0; x < page->width; ++x) {
      ASSERT_GT(Level(page, x, 0), 100) << angle << " x " << x;
      ASSERT_GT(Level(page, x, page->height - 1), 100) << angle << " x " << x;
    }
    for (int32_t y = 0; y < page->height; ++y) {
      ASSERT_GT(Level(page, 0, y), 100) << angle << " y " << y;
      ASSERT_GT(Level(page, page->width - 1, y), 100) << angle << " y " << y;
    }
  }
}

TEST_F(PaperAnalize, DeskewWithoutAutoSizePaintsOutsideTheSheet) {
  QD_IM_IMAGE* page = Mapped(kWidth, kHeight, 24);
  QD_IM_IMAGE* work = Mapped(kWidth, kHeight, 24);
  Render(page, Sheet(3.0, 200, 100));
  RK5_SCAN_PARAM params = Params(kWidth, kHeight);
  params.bSlantAdjust = params.bFrameCut = 1;
  // With deskew the clip rectangle is measured from the sheet's corner.
  params.nFrontClipSx = params.nFrontClipSy = 0;
  params.nFrontClipEx = 899;
  params.nFrontClipEy = 1199;
  RecordingHost host;
  ASSERT_EQ(ExecScanMode(&host, page, work, 0, &params), RK5_PAGE_PROCESSED);
  EXPECT_TRUE(host.Logged("　　原稿外塗りつぶし"));
  ASSERT_EQ(page->width, 900);
  ASSERT_EQ(page->height, 1200);
  // Right of and below the sheet only the paint colour remains.
  for (int32_t y = 0; y < 1200; y += 7)
    for (int32_t x = 795; x < 900; x += 3) ASSERT_EQ(Level(page, x, y), 255) << x << "," << y;
  for (int32_t y = 1110; y < 1200; y += 3)
    for (int32_t x = 0; x < 900; x += 7) ASSERT_EQ(Level(page, x, y), 255) << x << "," << y;
  EXPECT_NEAR(Level(page, 400, 600), 245, 2);  // the paper itself is kept

  // Without painting outside the paper the background stays, and what the
  // turn brings in from beyond the page is black.
  QD_IM_IMAGE* plain = Mapped(kWidth, kHeight, 24);
  Render(plain, Sheet(3.0, 200, 100));
  params.bFrameCut = 0;
  params.nFrontClipEx = kWidth - 1;
  params.nFrontClipEy = kHeight - 1;
  ASSERT_EQ(ExecScanMode(&host, plain, work, 0, &params), RK5_PAGE_PROCESSED);
  EXPECT_NEAR(Level(plain, 850, 500), 40, 2);
  EXPECT_EQ(Level(plain, kWidth - 1, kHeight - 1), 0);
}

TEST_F(PaperAnalize, FrameCutWithoutDeskewPaintsAroundTheSheet) {
  QD_IM_IMAGE* page = Mapped(kWidth, kHeight, 8);
  QD_IM_IMAGE* work = Mapped(kWidth, kHeight, 8);
  Render(page, Sheet(0.0, 150, 100));
  RK5_SCAN_PARAM params = Params(kWidth, kHeight);
  params.nColorMode = 1;
  params.bFrameCut = 1;
  RecordingHost host;
  ASSERT_EQ(ExecScanMode(&host, page, work, 0, &params), RK5_PAGE_PROCESSED);
  ASSERT_EQ(page->width, kWidth);
  struct {
    int32_t x, y, level;
  } probes[] = {{100, 500, 255}, {150 + 787 + 5, 500, 255}, {500, 90, 255}, {500, 100 + 1102 + 5, 255},
                {500, 600, 245}, {152, 600, 245},         {500, 102, 245}, {400, 402, 20}};
  for (const auto& p : probes) EXPECT_EQ(Level(page, p.x, p.y), p.level) << p.x << "," << p.y;
}

TEST_F(PaperAnalize, PageWithoutSheetFallsBackToTheCentredBand) {
  QD_IM_IMAGE* page = Mapped(kWidth, kHeight, 24);
  QD_IM_IMAGE* work = Mapped(kWidth, kHeight, 24);
  Fill(page, 40);
  RK5_SCAN_PARAM params = Params(kWidth, kHeight, 100.0f);
  params.bAutoSize = 1;
  RecordingHost host;
  int32_t rect[4] = {0, 0, kWidth - 1, kHeight - 1};
  EXPECT_EQ(ExecPaperAnalize(&host, page, work, &params, rect, 0, 0, 0, 145), QDIM_STS_PARAM_ERR);
  EXPECT_TRUE(host.Logged("ExecPaperAnalize - QdIm_ExtractEdgePoint:0x20320200"));
  ASSERT_EQ(ExecScanMode(&host, page, work, 0, &params), RK5_PAGE_PROCESSED);
  // 2 x 600 pixels (152.4 mm at 100 dpi) round the centre 550, cut to the page.
  EXPECT_EQ(page->width, 1100);
  EXPECT_EQ(page->height, kHeight - 1 - MmToPixel(19.7, 100) - 1 + 1);
  RK5_SCAN_PARAM none = Params(kWidth, kHeight);
  EXPECT_EQ(ExecPaperAnalize(&host, page, work, &none, rect, 0, 0, 0, 145), RK5_STS_NOTHING_TO_ANALYSE);
}

}  // namespace
