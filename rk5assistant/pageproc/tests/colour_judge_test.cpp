#include "page_fixture.h"
#include "pageproc/qd_im_judge.h"
#include "pageproc/scan_mode.h"

namespace {

using ColourJudge = PageFixture;

// Automatic colour: a page is judged on its dark pixels; a monochrome page
// without page join is delivered with 8 bits, a coloured one keeps 24 bits
// and marks the colour judgement.
TEST_F(ColourJudge, AutomaticColourPages) {
  struct {
    const char* name;
    uint8_t blue, green, red;  // the marks' colour on a white page
    bool marks;
    int32_t bits, colourJudge;
  } cases[] = {
      {"no dark pixel at all", 0, 0, 0, false, 8, 1},
      {"black marks", 20, 20, 20, true, 8, 1},
      {"red marks", 20, 20, 200, true, 24, 2},
  };
  for (const auto& c : cases) {
    QD_IM_IMAGE* page = Mapped(400, 300, 24);
    QD_IM_IMAGE* work = Mapped(400, 300, 24);
    Fill(page, 250);
    if (c.marks)
      for (int32_t y = 100; y < 120; ++y)
        for (int32_t x = 100; x < 300; ++x) {
          uint8_t* p = Row(page, y) + x * 3;
          p[0] = c.blue;
          p[1] = c.green;
          p[2] = c.red;
        }
    RK5_SCAN_PARAM params = Params(400, 300);
    params.nColorMode = 3;
    params.nColorJudge = 1;
    params.nColorDensityThreshold = 165;
    params.dColorRatioPercent = 5;
    params.nFrontClipSx = 10;
    params.nFrontClipEx = 209;
    params.nFrontClipSy = 20;
    params.nFrontClipEy = 219;
    RecordingHost host;
    ASSERT_EQ(ExecScanMode(&host, page, work, 0, &params), RK5_PAGE_PROCESSED) << c.name;
    EXPECT_EQ(page->bits, c.bits) << c.name;
    EXPECT_EQ(params.nColorJudge, c.colourJudge) << c.name;
    // Processed to the end: clipped like any other page.
    EXPECT_EQ(page->width, 200) << c.name;
    EXPECT_EQ(page->height, 200) << c.name;
    EXPECT_TRUE(host.errors.empty()) << c.name;
  }
  int32_t histogram[256] = {}, monochrome = -1;
  EXPECT_EQ(AnalyzeMonoNew(histogram, 1.0, &monochrome), 0);
  EXPECT_EQ(monochrome, 1);
  EXPECT_EQ(QdIm_JudgeMonoNew(Mapped(4, 4, 8), 128, &monochrome, 0, 0, 3, 3, 1.0), QDIM_STS_BIT_ERR);
}

}  // namespace
