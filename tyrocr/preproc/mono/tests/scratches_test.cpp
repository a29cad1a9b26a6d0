// Thin scratches across a page of characters are cleared where they are
// thin, the characters they cross keep their strokes, and lines that run
// along the page (a rule, an underline), lines two pixels across (the
// strokes of type) and short ones stay. At 300 dpi: hollow characters 40
// pixels square with 4-pixel strokes, four lines of twenty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "mono_fixture.h"
#include "preproc/mono/Scratches.h"

namespace {

constexpr int kWidth = 1000, kHeight = 560;

bool Wall(int x, int y) {
  for (int line = 0; line < 4; ++line)
    for (int c = 0; c < 20; ++c) {
      const int l = 20 + c * 48, t = 60 + line * 120;
      if (x >= l && x < l + 40 && y >= t && y < t + 40 && (x < l + 4 || x >= l + 36 || y < t + 4 || y >= t + 36))
        return true;
    }
  return false;
}

// A straight line from (x0, y0) to (x1, y1), `thick` pixels across.
void Line(TestImage& im, int x0, int y0, int x1, int y1, int thick) {
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= n; ++i) {
    const int x = x0 + static_cast<int>(std::lround(double(x1 - x0) * i / n));
    const int y = y0 + static_cast<int>(std::lround(double(y1 - y0) * i / n));
    for (int d = 0; d < thick; ++d) {
      if (std::abs(x1 - x0) >= std::abs(y1 - y0)) im.Set(x, y + d);
      else im.Set(x + d, y);
    }
  }
}

TEST(Scratches, AThinScratchAcrossThePageGoesAndTheCharactersStay) {
  struct Case {
    const char* what;
    int x0, y0, x1, y1, thick;
    int probeX, probeY;  // a pixel of the line on the paper
    bool cleared;
  } cases[] = {
      {"a scratch across the lines", 0, 90, 999, 400, 1, 500, 245, true},
      {"a steep scratch down the page", 300, 0, 420, 559, 1, 330, 140, true},
      {"a line through a line of characters", 0, 80, 999, 80, 1, 65, 80, true},
      {"a rule under a line of characters", 0, 110, 999, 110, 1, 500, 110, false},
      {"a stroke two pixels across", 0, 90, 999, 400, 2, 500, 245, false},
      {"a short scratch (1.5 cm)", 100, 40, 277, 100, 1, 110, 43, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestImage im(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (Wall(x, y)) im.Set(x, y);
    Line(im, c.x0, c.y0, c.x1, c.y1, c.thick);
    ASSERT_TRUE(im.Get(c.probeX, c.probeY));
    ClearPixels(*im.get(), FindScratches(*im.get(), 300));
    EXPECT_EQ(!im.Get(c.probeX, c.probeY), c.cleared);
    int lost = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) lost += Wall(x, y) && !im.Get(x, y);
    EXPECT_EQ(lost, 0);
  }
}

}  // namespace
