// Odd pages: noise, solid black, stripes and checkerboards, tiny and
// lopsided images, areas partly outside the page and a box pool that runs
// out all end with a result or a warning and no fault.
#include <random>

#include "layout_fixture.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/ITYRRect.h"

namespace {

// Runs the analysis and frees the result; the warning code, 0, or minus the
// exception code.
int RunLayout(TYRLayout& lay, int dpi, const Page& p, const TYR::ITYRRect& area) {
  TYR::tagTYRRegn* out = nullptr;
  int code = 0;
  try {
    lay.RecogLayout(dpi, p.im, area, &out, nullptr);
  } catch (const TYRWarning& w) {
    code = w.No();
  } catch (const TYRException& e) {
    code = -e.No();
  }
  TYR2FreeRegionInf(out);
  return code;
}

}  // namespace

TEST_F(LayoutTest, OddPagesEndWithoutFaults) {
  std::mt19937 rng(7);
  struct Case {
    int w, h, density;  // percent of black pixels
  } cases[] = {
      {1, 1, 100},   {3, 700, 50},  {700, 3, 50},  {400, 400, 100},
      {401, 397, 50}, {600, 500, 10}, {600, 500, 3}, {257, 263, 30},
  };
  for (const Case& c : cases)
    for (int dpi : {200, 300})
      for (bool rev : {true, false}) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " " << c.density << "% " << dpi << " dpi rev " << rev);
        Page p(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
          for (int x = 0; x < c.w; ++x)
            if (static_cast<int>(rng() % 100) < c.density) p.Set(x, y);
        TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
        lay.SetReverseMode(rev);
        for (const TYR::ITYRRect& a : {TYR::ITYRRect(0, 0, c.w, c.h), TYR::ITYRRect(-50, -50, c.w + 50, c.h + 50),
                                       TYR::ITYRRect(c.w / 2, c.h / 2, c.w / 2 + 1, c.h / 2 + 1)}) {
          const int code = RunLayout(lay, dpi, p, a);
          EXPECT_TRUE(code == 0 || code == 256 || code == 257) << code;
        }
      }
  for (int period : {1, 2, 3, 4, 8, 9, 16}) {
    SCOPED_TRACE(period);
    Page cols(640, 640), rows(640, 640), checks(640, 640);
    for (int y = 0; y < 640; ++y)
      for (int x = 0; x < 640; ++x) {
        if ((x / period) % 2 == 0) cols.Set(x, y);
        if ((y / period) % 2 == 0) rows.Set(x, y);
        if ((x / period + y / period) % 2 == 0) checks.Set(x, y);
      }
    for (int dpi : {200, 400}) {
      TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
      for (const Page* p : {&cols, &rows, &checks}) {
        const int code = RunLayout(lay, dpi, *p, TYR::ITYRRect(0, 0, 640, 640));
        EXPECT_TRUE(code == 0 || code == 256 || code == 257) << code;
      }
    }
  }
}

TEST_F(LayoutTest, BoxPoolRunningOutGivesAWarning) {
  // About 123000 separate dots (one reduced pixel each): more than the pool.
  // The first pass that runs out gives 257; the second pass of reverse mode
  // that runs out ends with no region (256).
  Page p(2400, 3300);
  for (int y = 0; y < 3300; y += 8)
    for (int x = 0; x < 2400; x += 8) p.Fill(x, y, 4, 4);
  for (bool rev : {false, true}) {
    SCOPED_TRACE(rev);
    TYRLayout lay(TYR_LAYOUT_AUTO, false, 100);
    lay.SetReverseMode(rev);
    EXPECT_EQ(RunLayout(lay, 400, p, TYR::ITYRRect(0, 0, 2400, 3300)), rev ? 256 : 257);
  }
}
