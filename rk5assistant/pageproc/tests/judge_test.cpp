/*
 * Checks how a page is judged blank, from the histogram up to the page step that acts on the
 * verdict. Synthetic pages go to QdIm_JudgeWhite directly, then through ExecScanMode to show what
 * a blank verdict leads to with and without page join. The last test compares sampling, range
 * checks, mean and margin band with numbers worked out by hand.
 */
#include "pageproc/qd_im_judge.h"

#include "page_fixture.h"
#include "pageproc/scan_mode.h"

namespace {

using PageJudge = PageFixture;

constexpr int32_t kWidth = 1000, kHeight = 1400;  // 127 x 178 mm at 200 dpi

// Dark boxes drawn on a white page (top-down pixel rectangles, inclusive).
struct Box {
  int32_t left, top, right, bottom;
};

TEST_F(PageJudge, BlankPages) {
  // A page number: three digits of 10 x 16 pixels with 2-pixel strokes.
  const std::vector<Box> pageNumber = {{480, 1290, 489, 1291}, {480, 1304, 489, 1305}, {480, 1290, 481, 1305},
                                       {495, 1290, 496, 1305}, {502, 1290, 511, 1291}, {510, 1290, 511, 1305}};
  // The frame is 3 pixels thick and lies inside the margin band, so the page must count as blank
  // even at limit 5.0.
  const std::vector<Box> border = {{0, 0, kWidth - 1, 2},
                                   {0, kHeight - 3, kWidth - 1, kHeight - 1},
                                   {0, 0, 2, kHeight - 1},
                                   {kWidth - 3, 0, kWidth - 1, kHeight - 1}};
  // These lines are 201, 181 and 151 pixels wide and 3 high: 1599 dark pixels of 1.4 million,
  // about 0.11 %, yet they must keep the page at limit 5.0.
  const std::vector<Box> shortLines = {{150, 300, 350, 302}, {150, 330, 330, 332}, {150, 360, 300, 362}};
  std::vector<Box> text;
  for (int32_t line = 0; line < 40; ++line) text.push_back({100, 100 + 30 * line, 900, 108 + 30 * line});
  struct {
    const char* name;
    std::vector<Box> boxes;
    uint8_t paper;
    // At limit 0 even the white page is kept, and the grey page is kept at 100 because its mean is
    // too low.
    double limit;
    int32_t blank;
  } cases[] = {
      {"white page", {}, 245, 0.25, 1},
      {"thin border", border, 245, 0.25, 1},
      {"thin border, highest sensitivity", border, 245, 5.0, 1},
      {"page number", pageNumber, 245, 0.25, 0},
      {"page number, highest sensitivity", pageNumber, 245, 5.0, 0},
      {"short lines", shortLines, 245, 5.0, 0},
      {"page of text", text, 245, 5.0, 0},
      {"white page, sensitivity 0", {}, 245, 0.0, 0},
      // With the margin band counted white the mean is about 195.
      {"grey page, mean below 200", {}, 175, 100.0, 0},
  };
  for (const auto& c : cases) {
    QD_IM_IMAGE* page = Mapped(kWidth, kHeight, 24);
    Fill(page, c.paper);
    for (const Box& b : c.boxes)
      for (int32_t y = b.top; y <= b.bottom; ++y) std::fill_n(Row(page, y) + b.left * 3, (b.right - b.left + 1) * 3, 0);
    // Starts at -1, so a result left unwritten matches neither expected value.
    int32_t blank = -1;
    ASSERT_EQ(QdIm_JudgeWhite(page, &blank, 0, 0, kWidth - 1, kHeight - 1, c.limit), 0) << c.name;
    EXPECT_EQ(blank, c.blank) << c.name;
  }
}

TEST_F(PageJudge, BlankPageIsDroppedBySideAndKeptForTheJoin) {
  struct {
    int32_t pageJoin, blankSkipValue, result;
  } cases[] = {{0, 1, RK5_PAGE_BLANK}, {1, 1, RK5_PAGE_BLANK}, {0, 0, RK5_PAGE_PROCESSED}};
  for (const auto& c : cases) {
    QD_IM_IMAGE* page = Mapped(kWidth, kHeight, 24);
    QD_IM_IMAGE* work = Mapped(kWidth, kHeight, 24);
    Fill(page, 250);
    RK5_SCAN_PARAM params = Params(kWidth, kHeight);
    params.bBlankSkip = 1;
    params.bPageJoin = c.pageJoin;
    // A value of 0 gives the limit 0, so the page counts as processed although bBlankSkip is on.
    params.dBlankSkipRatio = 0.25 * c.blankSkipValue;
    RecordingHost host;
    EXPECT_EQ(ExecScanMode(&host, page, work, 0, &params), c.result) << c.pageJoin << " " << c.blankSkipValue;
    // Without page join a blank page stops there; with it the page is made
    // ready for the join all the same.
    EXPECT_EQ(host.Logged("　　白紙を削除"), c.pageJoin == 0 && c.result == RK5_PAGE_BLANK);
    EXPECT_EQ(host.Logged("　　切り出し"), !host.Logged("　　白紙を削除"));
  }
}

TEST_F(PageJudge, HistogramChecksAndMeans) {
  QD_IM_IMAGE* page = Mapped(20, 10, 24);
  Fill(page, 100);
  int32_t histogram[256];
  // The right edge is inclusive, so 20 is already outside a page 20 pixels wide.
  EXPECT_EQ(QdIm_MakeHistogram(page, histogram, 0, 0, 1, 0, 0, 20, 9), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(QdIm_MakeHistogram(page, histogram, 6, 0, 1, 0, 0, 19, 9), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(QdIm_MakeHistogram(Mapped(20, 10, 1), histogram, 0, 0, 1, 0, 0, 19, 9), QDIM_STS_BIT_ERR);
  ASSERT_EQ(QdIm_MakeHistogram(page, histogram, 0, 0, 3, 0, 0, 19, 9), 0);
  EXPECT_EQ(histogram[100], 7 * 4);  // every third pixel of every third row
  int64_t total;
  int32_t mean;
  CalcHistogramMean(histogram, &total, &mean);
  EXPECT_EQ(total, 28);
  EXPECT_EQ(mean, 100);
  // The margin band: 10 % of 500 x 300 is below 10 mm at 200 dpi.
  QD_IM_IMAGE* big = Mapped(600, 400, 8);
  int32_t inner[4];
  // The result is the area of the band: two sides of 50 x 300 and two strips of 400 x 30 give
  // 54000 pixels, which is 500 x 300 less the inner 400 x 240.
  EXPECT_EQ(CalcJudgeArea(big, 0, 0, 500, 300, inner), (300 * 50 + (500 - 100) * 30) * 2);
  EXPECT_EQ(inner[0], 50);
  EXPECT_EQ(inner[1], 30);
  EXPECT_EQ(inner[2], 450);
  EXPECT_EQ(inner[3], 270);
}

}  // namespace
