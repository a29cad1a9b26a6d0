// Page processing through the whole engine: sheets from PNG files fed by
// the simulated scanner come out of Rk5_GoScan straightened, cut to the
// sheet, without blank pages, and joined with page join.
#include "pageproc/tests/sheet_picture.h"
#include "sim/sim_sheet.h"
#include "scan/tests/scan_test_env.h"

namespace {

constexpr int kBackground = 24;  // the level of the scanner's background

// A dark bar on the sheet, in sheet pixels from its top-left corner.
struct Bar {
  double left, top, right, bottom;
};

// A grey picture of a white sheet (width x height pixels) lying on the
// scanner's background, its top-left corner at x0, y0 and turned clockwise
// by angle degrees; 4 x 4 samples a pixel.
std::shared_ptr<SimImage> SkewedSheet(int imageWidth, int imageHeight, double width, double height, double x0,
                                      double y0, double angle, const std::vector<Bar>& bars) {
  auto image = std::make_shared<SimImage>();
  image->width = imageWidth, image->height = imageHeight, image->channels = 1, image->dpi = 200;
  image->pixels.resize(static_cast<size_t>(imageWidth) * imageHeight);
  DrawSheetPicture(imageWidth, imageHeight, width, height, x0, y0, angle, bars.data(), bars.size(), kBackground, 245,
                   20, [&](int x, int y, uint8_t level) { image->pixels[static_cast<size_t>(y) * imageWidth + x] = level; });
  return image;
}

// Centre of the darkness along a column between two rows, or along a row.
double DarkCentre(const ScannedPage& page, int fixed, int from, int to, bool column) {
  double weight = 0, moment = 0;
  for (int i = from; i <= to; ++i) {
    const double d = std::max(0, 200 - (column ? page.At(fixed, i) : page.At(i, fixed)));
    weight += d;
    moment += d * i;
  }
  return weight > 0 ? moment / weight : -1;
}

// The columns [from, from + width) of an image.
SimImage Columns(const SimImage& image, int from, int width) {
  SimImage part = image;
  part.width = width;
  part.pixels.clear();
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = &image.pixels[static_cast<size_t>(y) * image.width + from];
    part.pixels.insert(part.pixels.end(), row, row + width);
  }
  return part;
}

class ScanPagesTest : public ScanEngineTest {
 protected:
  // Feeds a sheet through a PNG file, as the simulator program is fed.
  void FeedPng(const SimImage& front, const std::string& name) {
    ASSERT_TRUE(WritePng(Path(name), front));
    SimSheet sheet;
    std::string error;
    ASSERT_TRUE(SimMakeSheet(Path(name), "", &sheet, &error)) << error;
    Sim([&](SimScanner& s) { s.AddSheet(sheet); });
  }
  static SimSheet WithBack(std::shared_ptr<const SimImage> front, std::shared_ptr<const SimImage> back) {
    SimSheet sheet;
    sheet.front = std::move(front);
    sheet.back = std::move(back);
    return sheet;
  }
  bool ProgressLogged(const std::string& line) {
    for (const RecordingWindow::Message& m : window_.Messages())
      if (m.message == WM_SCAN_LOG_TEXT && m.text == line) return true;
    return false;
  }
};

}  // namespace

// A sheet fed 3 degrees askew and off the centre comes out straight and
// cut to the sheet with automatic size and deskew on.
TEST_F(ScanPagesTest, SkewedSheetIsStraightenedAndCroppedToTheSheet) {
  // The sheet: 1100 x 1500 pixels at 200 dpi, a horizontal bar at rows
  // 300..304 and a vertical one at columns 200..204.
  const std::vector<Bar> bars = {{80, 300, 1000, 304}, {200, 400, 204, 1400}};
  for (double angle : {3.0, -3.0}) {
    window_.Clear();
    FeedPng(*SkewedSheet(1500, 1800, 1100, 1500, angle > 0 ? 230 : 120, angle > 0 ? 90 : 150, angle, bars),
            "skewed.png");
    RK5_SCAN_PARAM param = ScanParam(2, 1, 210, 297);
    param.bAutoSize = param.bSlantAdjust = 1;
    ScanRun run = Run(param);
    ASSERT_EQ(run.pages.size(), 1u) << angle;
    EXPECT_TRUE(window_.Errors().empty());
    EXPECT_TRUE(ProgressLogged("　　自動傾き補正"));
    const ScannedPage& page = run.pages[0];
    ASSERT_GT(page.width, 1000);
    ASSERT_GT(page.height, 1400);

    const double ya = DarkCentre(page, 150, 250, 350, true), yb = DarkCentre(page, 850, 250, 350, true);
    const double xa = DarkCentre(page, 500, 150, 250, false), xb = DarkCentre(page, 1300, 150, 250, false);
    ASSERT_GT(ya, 0);
    ASSERT_GT(xa, 0);
    EXPECT_LE(std::fabs(std::atan2(yb - ya, 700) * 180 / M_PI), 0.2) << angle;
    EXPECT_LE(std::fabs(std::atan2(xb - xa, 800) * 180 / M_PI), 0.2) << angle;
    // Each cut lies within 2 pixels of the sheet's edge: the bars' centres
    // (sheet row and column 302) give the top and left, the page's size the others.
    const double top = 302 - (ya + yb) / 2, left = 202 - (xa + xb) / 2;
    EXPECT_LE(std::fabs(top), 2.0) << angle;
    EXPECT_LE(std::fabs(left), 2.0) << angle;
    EXPECT_LE(std::fabs(left + page.width - 1100), 2.0) << angle << " width " << page.width;
    EXPECT_LE(std::fabs(top + page.height - 1500), 2.0) << angle << " height " << page.height;
    // No background is left inside the rim (the outermost pixels may share
    // the sheet's soft edge).
    for (int x = 2; x < page.width - 2; x += 7) {
      ASSERT_GT(page.At(x, 2), 100) << angle << " x " << x;
      ASSERT_GT(page.At(x, page.height - 3), 100) << angle << " x " << x;
    }
    for (int y = 2; y < page.height - 2; y += 7) {
      ASSERT_GT(page.At(2, y), 100) << angle << " y " << y;
      ASSERT_GT(page.At(page.width - 3, y), 100) << angle << " y " << y;
    }
  }
}

// With automatic size each page is as long as its own sheet, also when
// the next sheet, shorter or longer, is read while it is processed: here
// sheets whose edges cannot be found, which fall back to the band of the
// lines that came.
TEST_F(ScanPagesTest, BatchOfMixedLengthsGivesEachPageItsSheetsLength) {
  const auto tall = SkewedSheet(600, 1900, 0, 0, 0, 0, 0, {});  // only the scanner's background
  const auto low = SkewedSheet(600, 500, 0, 0, 0, 0, 0, {});
  Sim([&](SimScanner& s) {
    for (auto image : {tall, low, tall, low, low, tall}) s.AddSheet(WithBack(image, nullptr));
  });
  RK5_SCAN_PARAM param = ScanParam(2, 1, 210, 297, 0, 1);
  param.bAutoSize = 1;
  ScanRun run = Run(param);
  ASSERT_EQ(run.pages.size(), 6u);
  const bool isTall[] = {true, false, true, false, false, true};
  for (size_t i = 0; i < run.pages.size(); ++i) {
    EXPECT_EQ(run.pages[i].width, run.pages[0].width) << i;
    EXPECT_EQ(run.pages[i].height, run.pages[isTall[i] ? 0 : 1].height) << i;
  }
  EXPECT_GT(run.pages[0].height, run.pages[1].height + 1000);
}

// Blank sheets are dropped with blank-page removal on; a blank last sheet
// ends the run with answer 3. Sensitivity 0 never removes a page.
TEST_F(ScanPagesTest, BlankSheetsAreDroppedWithBlankPageRemoval) {
  const auto text = SkewedSheet(1300, 1900, 1200, 1800, 50, 50, 0, {{100, 100, 900, 130}, {100, 200, 700, 230}});
  const auto blank = SkewedSheet(1300, 1900, 1200, 1800, 50, 50, 0, {});
  for (int sensitivity : {1, 0}) {
    window_.Clear();
    Sim([&](SimScanner& s) {
      for (auto image : {text, blank, text, blank}) s.AddSheet(WithBack(image, nullptr));
    });
    RK5_SCAN_PARAM param = ScanParam(2, 1, 210, 297);
    param.bAutoSize = param.bSlantAdjust = 1;
    param.bBlankSkip = 1, param.nBlankSkipValue = sensitivity;
    ScanRun run = Run(param);
    if (sensitivity == 1) {
      ASSERT_EQ(run.pages.size(), 2u);
      EXPECT_EQ(run.results, (std::vector<int32_t>{0, 0, 3}));
      EXPECT_TRUE(ProgressLogged("　　白紙を削除"));
      for (const ScannedPage& page : run.pages) EXPECT_LT(page.At(400, 115), 100) << "the text page";
    } else {
      EXPECT_EQ(run.pages.size(), 4u);
      EXPECT_FALSE(ProgressLogged("　　白紙を削除"));
    }
    EXPECT_EQ(CommandCount("SF"), 4);
    EXPECT_TRUE(window_.Errors().empty());
    Sim([](SimScanner& s) { s.ClearCommandLog(); });
  }
}

// Sheets smaller than the job's paper, painted white round the sheet: a
// blank one leaves no edge of the scanner's background for the blank-page
// judgement and is dropped; one with only a page number is kept.
TEST_F(ScanPagesTest, BlankSheetsSmallerThanThePaperAreDropped) {
  // A5 and A4 sheets at 200 dpi in an A3 job.
  const auto a5 = SkewedSheet(1250, 1750, 1165, 1654, 40, 50, 0, {});
  const auto a4 = SkewedSheet(1740, 2440, 1654, 2339, 40, 50, 0, {});
  const auto numbered = SkewedSheet(1250, 1750, 1165, 1654, 40, 50, 0, {{570, 1560, 582, 1580}, {588, 1560, 600, 1580}});
  Sim([&](SimScanner& s) {
    for (auto image : {a5, a4, numbered}) s.AddSheet(WithBack(image, nullptr));
  });
  RK5_SCAN_PARAM param = ScanParam(2, 1, 297, 420);
  param.bSlantAdjust = param.bFrameCut = 1;
  param.bBlankSkip = 1, param.nBlankSkipValue = 1;
  ScanRun run = Run(param);
  ASSERT_EQ(run.pages.size(), 1u);
  EXPECT_TRUE(ProgressLogged("　　白紙を削除"));
  EXPECT_TRUE(window_.Errors().empty());
}

// Both sides with page join: one page a sheet, the front on the left and
// the back on the right with two white columns between them.
TEST_F(ScanPagesTest, DuplexWithPageJoinGivesOneJoinedPage) {
  auto front = PatternImage(827, 1169, 1, 100, 3), back = PatternImage(827, 1169, 1, 100, 4);
  Sim([&](SimScanner& s) { s.AddSheet(WithBack(front, back)); });
  RK5_SCAN_PARAM param = ScanParam(4, 1, 210, 297, 1);
  param.bPageJoin = 1;
  ScanRun run = Run(param);
  ASSERT_EQ(run.pages.size(), 1u);
  EXPECT_EQ(run.endFlag, 1);
  const ScannedPage& page = run.pages[0];
  const int side = 827;  // each side cut to the paper width, centred
  EXPECT_EQ(page.width, 2 * side);
  EXPECT_EQ(page.height, 1170);
  // The join drops the front's first and the back's last column.
  EXPECT_LE(Difference(page, Columns(*front, 1, 826), param, 0, 0), 2);
  EXPECT_LE(Difference(page, Columns(*back, 0, 826), param, side + 1, 0), 2);
  for (int y = 0; y < page.height; y += 50) {
    EXPECT_EQ(page.At(side - 1, y), 255) << y;
    EXPECT_EQ(page.At(side, y), 255) << y;
  }
  EXPECT_TRUE(ProgressLogged("　　ページ結合"));
}

// With page join a blank back leaves the sheet's page counted: in batch
// feeding the page of the next, last sheet still reaches the caller who is
// slow to take the first.
TEST_F(ScanPagesTest, PageJoinWithABlankBackKeepsTheNextSheet) {
  auto front = PatternImage(827, 1169, 1, 100, 5), back = PatternImage(827, 1169, 1, 100, 6);
  Sim([&](SimScanner& s) {
    s.AddSheet(WithBack(front, nullptr));  // a white back
    s.AddSheet(WithBack(back, front));
  });
  RK5_SCAN_PARAM param = ScanParam(4, 1, 210, 297, 1, 1);
  param.bPageJoin = 1;
  param.bBlankSkip = 1, param.nBlankSkipValue = 1;
  // The first page is held until the second sheet was processed.
  ScanRun run = Run(param, 0, [&](int page) {
    if (page == 1) platform::Sleep(1500);
  });
  ASSERT_EQ(run.pages.size(), 2u);
  EXPECT_EQ(run.pages[0].width, 2 * 827);
  EXPECT_EQ(run.pages[1].width, 2 * 827);
  EXPECT_LE(Difference(run.pages[1], Columns(*back, 1, 826), param, 0, 0), 2);
}

// A quarter turn clockwise: the page cut to the paper comes out on its side.
TEST_F(ScanPagesTest, QuarterTurnPutsThePageOnItsSide) {
  auto sheet = PatternImage(827, 1169, 1, 100, 7);
  Sim([&](SimScanner& s) { s.AddSheet(WithBack(sheet, nullptr)); });
  RK5_SCAN_PARAM param = ScanParam(4, 1, 210, 297);
  param.nRotation = 1;
  ScanRun run = Run(param);
  ASSERT_EQ(run.pages.size(), 1u);
  const ScannedPage& page = run.pages[0];
  EXPECT_EQ(page.width, 1170);
  EXPECT_EQ(page.height, 827);
  // The sheet's left column is the page's top row, its bottom row the
  // page's left column (next to the one row of background below the sheet).
  SimImage turned = *sheet;
  turned.width = 1169, turned.height = 827;
  for (int y = 0; y < 827; ++y)
    for (int x = 0; x < 1169; ++x)
      turned.pixels[static_cast<size_t>(y) * 1169 + x] = sheet->pixels[static_cast<size_t>(1168 - x) * 827 + y];
  EXPECT_LE(Difference(page, turned, param, 1, 0), 2);
  EXPECT_TRUE(ProgressLogged("　　画像回転"));
}
