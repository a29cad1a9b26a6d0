// Cell grid of an evenly pitched line: pitch and phase from the whole
// characters (the line's own pitch a pixel off), the depth a record reaches
// into the next cell, and no grid where the boxes keep no pitch.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "jchar/charseg/CellGrid.h"

namespace {

using Extents = std::vector<std::pair<int, int>>;

// Eight cells of 29 pixels from column 0: whole characters 25 wide in the
// middle of cells 0-2 and 5-7, and cells 3 and 4 worn into two pieces each.
Extents WornPitchedLine() {
  Extents e;
  for (int k : {0, 1, 2}) e.emplace_back(29 * k + 2, 29 * k + 26);
  e.insert(e.end(), {{89, 93}, {96, 112}, {118, 122}, {126, 140}});
  for (int k : {5, 6, 7}) e.emplace_back(29 * k + 2, 29 * k + 26);
  return e;
}

}  // namespace

TEST(CellGridTest, FitsPitchAndPhaseOfWholeCharacters) {
  const CellGrid g = CellGrid::Fit(WornPitchedLine(), 28);
  ASSERT_TRUE(g.found);
  EXPECT_NEAR(g.pitch, 29.0, 0.15);
  const double border = g.phase - 29.0 * static_cast<int>(g.phase / 29.0 + 0.5);
  EXPECT_NEAR(border, 0.0, 1.0);
  struct Case {
    const char* what;
    int first, last;
    double depth;
  } cases[] = {
      {"a whole character in its cell", 60, 84, 0},
      {"both pieces of one worn character", 89, 112, 0},
      {"a character with the stem of the next", 89, 122, 7},
      {"half of one and half of the next", 100, 130, 15},
  };
  for (const Case& c : cases) EXPECT_NEAR(g.Straddle(c.first, c.last), c.depth, 1.0) << c.what;
}

TEST(CellGridTest, NoGridWhereTheBoxesKeepNoPitch) {
  struct Case {
    const char* what;
    Extents extents;
  } cases[] = {
      {"proportional letters", {{0, 9}, {12, 36}, {40, 45}, {48, 73}, {76, 101}, {104, 112}, {116, 141}, {143, 169}}},
      {"two whole characters among pieces", {{2, 26}, {31, 35}, {38, 54}, {60, 64}, {68, 82}, {89, 93}, {147, 171}}},
      {"a short stretch", {{2, 26}, {31, 55}, {60, 84}, {89, 113}, {118, 122}, {124, 130}}},
  };
  for (const Case& c : cases) {
    const CellGrid g = CellGrid::Fit(c.extents, 28);
    EXPECT_FALSE(g.found) << c.what;
    EXPECT_EQ(g.Straddle(89, 122), 0) << c.what;
  }
}
