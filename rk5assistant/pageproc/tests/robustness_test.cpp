// Whatever the scanner delivers, the page steps stay inside the page and
// answer a status: noise, a sheet over the border, a sheet filling the
// page and pages of a few pixels.
#include <random>

#include "page_fixture.h"
#include "pageproc/scan_mode.h"

namespace {

using PageRobustness = PageFixture;

TEST_F(PageRobustness, AnyPageGoesThroughEverySwitch) {
  std::mt19937 random(51);
  struct {
    const char* name;
    int32_t width, height;
    int kind;  // 0 noise, 1 sheet over the border, 2 sheet filling the page, 3 one colour
  } cases[] = {{"noise", 300, 400, 0},       {"over the border", 300, 400, 1}, {"filling", 300, 400, 2},
               {"1 x 1", 1, 1, 3},           {"3 x 2", 3, 2, 0},               {"tall strip", 4, 500, 1},
               {"wide strip", 500, 5, 1}};
  for (const auto& c : cases)
    for (int32_t bits : {8, 24}) {
      // Page and work buffers hold either orientation, as the engine sizes them.
      const int32_t side = std::max(c.width, c.height);
      QD_IM_IMAGE* page = Mapped(c.width, c.height, bits, 100.0f, QdIm_ImageBytes(side, side, bits));
      QD_IM_IMAGE* work = Mapped(side, side, bits, 100.0f);
      if (c.kind == 0) {
        for (int32_t y = 0; y < c.height; ++y)
          for (int32_t i = 0; i < c.width * bits / 8; ++i) Row(page, y)[i] = static_cast<uint8_t>(random());
      } else if (c.kind == 3) {
        Fill(page, 250);
      } else {
        SimSheet sheet{c.kind == 1 ? c.width * 1.5 : c.width * 1.2, c.height * 1.2,
                       c.kind == 1 ? -c.width * 0.2 : -c.width * 0.1, -c.height * 0.1, 4.0, {}};
        Render(page, sheet);
      }
      RK5_SCAN_PARAM params = Params(c.width, c.height, 100.0f);
      params.nColorMode = bits == 8 ? 0 : 3;
      params.nColorDensityThreshold = 165;
      params.dColorRatioPercent = 5;
      params.bSlantAdjust = params.bAutoSize = params.bFrameCut = params.bBlankSkip = 1;
      params.dBlankSkipRatio = 0.25;
      params.nRotation = 1;
      params.nFrontClipEy = c.height + 40;  // beyond what was read
      RecordingHost host;
      const int32_t status = ExecScanMode(&host, page, work, 0, &params);
      EXPECT_TRUE(status == RK5_PAGE_PROCESSED || status == RK5_PAGE_BLANK) << c.name << " " << bits << std::hex
                                                                             << " 0x" << status << " " << (host.logs.empty() ? "" : host.logs.back());
      EXPECT_GT(page->width, 0);
      EXPECT_GT(page->height, 0);
    }
}

}  // namespace
