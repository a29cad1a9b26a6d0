// Worn thin strokes and heavy ones: the bridging of a rectangle's broken
// strokes, the thinning of heavy strokes and the stroke width measure, on
// small drawings.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/char/StrokeBridge.h"
#include "velko/testing/MonoPage.h"

namespace {

// A drawing at (3, 2) of a page: '#' black, '+' white that the bridge must
// blacken, anything else white.
struct Drawing {
  MonoPage page{64, 48};
  TYR::ITYRRect rect;
  explicit Drawing(const std::vector<std::string>& rows)
      : rect(3, 2, 3 + static_cast<int>(rows[0].size()), 2 + static_cast<int>(rows.size())) {
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x)
        if (rows[y][x] == '#') page.Set(3 + static_cast<int>(x), 2 + static_cast<int>(y));
  }
};

TEST(StrokeBridge, JoinsTheEndsOfABrokenStrokeOnly) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"a bar with a gap of five", {"......................", "..#####+++++#####.....", "......................"}},
      {"a gap of six stays", {"......................", "..#####......#####....", "......................"}},
      {"a slanted stroke",
       {"##........", ".##.......", "..#.......", "...+......", "....+.....", ".....#....", "......##..",
        ".......##."}},
      {"two parallel bars stay apart", {"..........", ".######...", "..........", ".######...", ".........."}},
      {"a dot joins the nearest piece", {"........", ".#####..", "......+.", ".......#", "........"}},
      {"a bent stroke in one piece stays", {".......", ".####..", "....#..", "....#..", "......."}},
  };
  StrokeBridge bridge(40);
  for (const Case& c : cases) {
    Drawing d(c.rows);
    std::vector<unsigned char> out(static_cast<size_t>(bridge.OutBytes()));
    tagTYR_IMAGE mended;
    mended.bits = out.data();
    const int added = bridge.Mend(d.page.im, d.rect, 5, &mended);
    int expected = 0;
    for (const std::string& row : c.rows) expected += static_cast<int>(std::count(row.begin(), row.end(), '+'));
    EXPECT_EQ(added, expected) << c.what;
    if (added == 0) continue;
    EXPECT_EQ(mended.width, d.rect.Width());
    EXPECT_EQ(mended.height, d.rect.Height());
    for (size_t y = 0; y < c.rows.size(); ++y)
      for (size_t x = 0; x < c.rows[y].size(); ++x) {
        const bool black = (out[y * mended.bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0;
        EXPECT_EQ(black, c.rows[y][x] != '.') << c.what << " at " << x << "," << y;
      }
  }
  // The source is left as it was, and a rectangle over the limit is left
  // alone.
  Drawing d({"#####.....#####"});
  const std::vector<unsigned char> before = d.page.bits;
  std::vector<unsigned char> out(static_cast<size_t>(bridge.OutBytes()));
  tagTYR_IMAGE mended;
  mended.bits = out.data();
  EXPECT_EQ(bridge.Mend(d.page.im, d.rect, 5, &mended), 5);
  EXPECT_EQ(d.page.bits, before);
  StrokeBridge small(8);
  EXPECT_EQ(small.Mend(d.page.im, d.rect, 5, &mended), 0);
}

// Thinning by a pixel: '#' stays black, '-' is black that goes, '.' white.
// A heavy 口 whose counter is a pixel wide keeps its ring and its counter
// opens to three; a stroke no wider than twice the thinning goes, and when
// nothing is left nothing is written.
TEST(StrokeBridge, ThinningTakesAsMuchFromEverySideOfAStroke) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"a block", {"-----", "-###-", "-###-", "-----"}},
      {"a heavy 口", {"-------", "-#####-", "-#---#-", "-#-.-#-", "-#---#-", "-#####-", "-------"}},
      {"a bar two pixels thick", {"------", "------"}},
  };
  StrokeBridge bridge(40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> source = c.rows;
    for (std::string& row : source) std::replace(row.begin(), row.end(), '-', '#');
    Drawing d(source);
    std::vector<unsigned char> out(static_cast<size_t>(bridge.OutBytes()), 0xFF);
    tagTYR_IMAGE thin;
    thin.bits = out.data();
    int expected = 0;
    for (const std::string& row : c.rows) expected += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    ASSERT_EQ(bridge.Thin(d.page.im, d.rect, 1, &thin), expected);
    if (expected == 0) {
      EXPECT_EQ(out[0], 0xFF);
      continue;
    }
    EXPECT_EQ(thin.width, d.rect.Width());
    EXPECT_EQ(thin.height, d.rect.Height());
    for (size_t y = 0; y < c.rows.size(); ++y)
      for (size_t x = 0; x < c.rows[y].size(); ++x) {
        const bool black = (out[y * thin.bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0;
        EXPECT_EQ(black, c.rows[y][x] == '#') << "at " << x << "," << y;
      }
  }
}

TEST(StrokeBridge, StrokeWidthIsTheShorterRunThroughEachPixel) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    int width16;
  };
  const Case cases[] = {
      {"a 1-pixel bar", {".......", ".#####.", "......."}, 16},
      {"a 3-pixel bar", {"..........", "##########", "##########", "##########"}, 48},
      {"a 1-pixel bar beside a 3-pixel one", {"#.###", "#.###", "#.###", "#.###"}, 40},
      {"nothing black", {".....", "....."}, 0},
  };
  StrokeBridge bridge(40);
  for (const Case& c : cases) {
    Drawing d(c.rows);
    EXPECT_EQ(bridge.StrokeWidth16(d.page.im, d.rect), c.width16) << c.what;
  }
}

}  // namespace
