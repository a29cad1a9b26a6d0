// The network input of the network-backed recognizer: the square around the
// black part, the 22 x 22 resampling and the digit values of the scores.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "jchar/smart/HandDnnInput.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/testing/MonoPage.h"

namespace {

// The grid as text: '#' black cell, '.' white; checks the border is white.
std::string Grid(const float* input) {
  std::string s;
  for (int y = 0; y < 28; ++y) {
    for (int x = 0; x < 28; ++x) {
      const bool inside = y >= 3 && y < 25 && x >= 3 && x < 25;
      const float v = input[y * 28 + x];
      EXPECT_TRUE(v == 0.0f || (inside && v == kHandDnnBlack)) << x << "," << y;
      if (inside) s += v != 0.0f ? '#' : '.';
    }
    if (y >= 3 && y < 25) s += '\n';
  }
  return s;
}

int BlackCells(const std::string& grid) { return static_cast<int>(std::count(grid.begin(), grid.end(), '#')); }

TEST(HandDnnInput, SquareCentresTheShortSide) {
  struct Case {
    int left, top, width, height;
    HandDnnSquare expected;
  } cases[] = {
      {100, 50, 6, 40, {83, 50, 40}},   // tall and thin: centred across
      {100, 50, 40, 7, {100, 34, 40}},  // flat: centred down, (40 - 7) / 2 = 16
      {10, 20, 9, 9, {10, 20, 9}},
      {0, 0, 5, 1, {0, -2, 5}},
  };
  for (const Case& c : cases) {
    const HandDnnSquare s = HandDnnSquareAround(c.left, c.top, c.width, c.height);
    EXPECT_EQ(s.left, c.expected.left) << c.width << "x" << c.height;
    EXPECT_EQ(s.top, c.expected.top);
    EXPECT_EQ(s.side, c.expected.side);
  }
}

TEST(HandDnnInput, ResamplingByCoveredArea) {
  float input[28 * 28];
  // Whole black squares fill the grid, whatever the cell size (below,
  // equal to and above one pixel).
  for (int side : {11, 22, 44, 61}) {
    MonoPage p(80, 80);
    p.Fill(5, 7, side, side);
    HandDnnResample(p.im, {5, 7, side}, input);
    EXPECT_EQ(BlackCells(Grid(input)), 22 * 22) << side;
  }
  // The left half of a 44-pixel square: the left 11 columns of cells.
  MonoPage half(60, 60);
  half.Fill(2, 2, 22, 44);
  HandDnnResample(half.im, {2, 2, 44}, input);
  const std::string grid = Grid(input);
  EXPECT_EQ(BlackCells(grid), 11 * 22);
  EXPECT_EQ(grid.substr(0, 23), std::string(11, '#') + std::string(11, '.') + "\n");
  // A tall thin bar (6 x 40) centred in its 40-pixel square lies 17 .. 23
  // pixels from the square's left, cells of 40 / 22 pixels: cells 10 and 11
  // wholly black, 9 and 12 by 65 %.
  MonoPage bar(80, 60);
  bar.Fill(30, 5, 6, 40);
  const HandDnnSquare s = HandDnnSquareAround(30, 5, 6, 40);
  HandDnnResample(bar.im, s, input);
  const std::string barGrid = Grid(input);
  EXPECT_EQ(barGrid.substr(0, 23), std::string(9, '.') + "####" + std::string(9, '.') + "\n");
  EXPECT_EQ(BlackCells(barGrid), 4 * 22);
  // Under half a cell black stays white: a 44-pixel square whose cells of
  // 2 x 2 pixels hold one black pixel each (area 1 of 4: 63.75).
  MonoPage sparse(50, 50);
  for (int y = 0; y < 44; y += 2)
    for (int x = 0; x < 44; x += 2) sparse.Set(x, y);
  HandDnnResample(sparse.im, {0, 0, 44}, input);
  EXPECT_EQ(BlackCells(Grid(input)), 0);
  // Pixels off the image are white: a square reaching over the top edge.
  MonoPage edge(30, 30);
  edge.Fill(0, 0, 22, 22);
  HandDnnResample(edge.im, {0, -11, 22}, input);
  EXPECT_EQ(BlackCells(Grid(input)), 11 * 22);
}

TEST(HandDnnInput, ScoresBecomeDigitValues) {
  EXPECT_EQ(HandDnnValue(1.0f), 1000);
  EXPECT_EQ(HandDnnValue(0.0f), 3000);
  EXPECT_EQ(HandDnnValue(0.5f), 2000);
  EXPECT_EQ(HandDnnValue(0.9999f), 1000);  // 1000.2 truncated
  EXPECT_EQ(HandDnnValue(NAN), 3000);
  EXPECT_EQ(HandDnnValue(-2.0f), 3000);
  EXPECT_EQ(HandDnnValue(7.0f), 1000);

  TYR::tagITYRCandInf record;
  const float scores[10] = {0.25f, 1.0f, 0.0f, 0.5f, 0.25f, 0.9f, 0.5f, 0.0f, 0.7f, 0.25f};
  HandDnnSetDigits(scores, &record);
  const char16_t order[] = u"1583604927";
  const int values[] = {1000, 1200, 1600, 2000, 2000, 2500, 2500, 2500, 3000, 3000};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(record.GetCode(i), order[i]) << i;
    EXPECT_EQ(record.GetValue(i), values[i]) << i;
  }
  // Ten equal scores list the digits in their order.
  const float equal[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  TYR::tagITYRCandInf same;
  HandDnnSetDigits(equal, &same);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(same.GetCode(i), u'0' + i);
}

}  // namespace
