// Row helpers, rotation by an angle, statistics, random numbers and fill.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../velko/core/tests/thread_fixture.h"
#include "mono_fixture.h"
#include "preproc/mono/CMath.h"
#include "preproc/mono/CRand.h"
#include "preproc/mono/FillClosedRegion.h"
#include "preproc/mono/RotateBinaryImage.h"
#include "preproc/mono/RowHelpers.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/TYRRect.h"

using TYR::ITYRRect;
using Rows = std::vector<std::string>;


using RowHelpers = SetUpThread;

TEST_F(RowHelpers, CircumscribedRectangle) {
  TestImage img({"#..............#", "................", "....#.#.........", "......##........"});
  ITYRRect area(1, 0, 15, 4);
  ASSERT_TRUE(TyrGetCircumRect(img.get(), &area));
  EXPECT_TRUE(area == ITYRRect(4, 2, 8, 4));
  ITYRRect none(1, 0, 4, 2);  // edges in one byte; the pixel at 0 is outside
  EXPECT_FALSE(TyrGetCircumRect(img.get(), &none));
  EXPECT_TRUE(none == ITYRRect(1, 0, 4, 2));
}

TEST_F(RowHelpers, RectBitsAndReduction) {
  TestImage img(120, 110);
  img.Fill(0, 0, 120, 110);
  unsigned char bits[2 * 3] = {};
  const ITYRRect r13(5, 0, 18, 3);
  EXPECT_EQ(TyrGetRectBits(bits, img.get(), &r13), 2);
  EXPECT_EQ(bits[0], 0xFF);
  EXPECT_EQ(bits[1], 0xF8);  // the last 3 pixels of the second byte are white

  TestImage one(120, 110);
  one.Set(109, 57);  // the area's last column
  const ITYRRect area(10, 10, 110, 110);
  std::vector<uint16_t> out(50 * 4, 0);
  EXPECT_EQ(TyrReduceRectBits(out.data(), one.get(), &area, 2), 8);
  const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
  int black = 0;
  for (int j = 0; j < 50; ++j)
    for (int i = 0; i < 64; ++i)
      if (bytes[j * 8 + i / 8] & (0x80 >> (i % 8))) {
        ++black;
        EXPECT_EQ(i, 49);
        EXPECT_EQ(j, 23);
      }
  EXPECT_EQ(black, 1);
  // A block clipped to the rectangle: 5 pixels by 3.
  TestImage small({"....#", "....."});
  std::vector<uint16_t> two(2, 0);
  const ITYRRect s(0, 0, 5, 2);
  EXPECT_EQ(TyrReduceRectBits(two.data(), small.get(), &s, 3), 2);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(two.data())[0], 0x40);
}

TEST_F(RowHelpers, ShearAndSlantedCutOut) {
  TestImage img({"....####", "....####", "....####", "....####"}, 4);
  TyrShearImageRows(3, img.get());
  EXPECT_EQ(img.Rows(), (Rows{".####...", "..####..", "...####.", "....####"}));

  TestImage src({"#..#", ".##.", "#..#"});
  TYRRect rect(0, 0, 4, 3);
  tagTYR_IMAGE* cut = TyrCutSlantRect(&rect, src.get(), 2);
  EXPECT_EQ(RowsOf(*cut), (Rows{"..#..#", "..##..", "#..#.."}));
  TYR2MemFree(cut);
  TYRRect line(0, 1, 4, 2);
  cut = TyrCutSlantRect(&line, src.get(), 5);
  EXPECT_EQ(RowsOf(*cut), (Rows{".##."}));
  TYR2MemFree(cut);

  tagTYR_IMAGE* padded = TyrPadImageLeft(nullptr, src.get(), 1);
  EXPECT_EQ(RowsOf(*padded), (Rows{"........#..#", ".........##.", "........#..#"}));
  TYR2MemFree(padded);
}

TEST_F(RowHelpers, BlackExtentAndSmear) {
  TestImage img(40, 3);
  img.Set(20, 2);
  const ITYRRect all(0, 1, 40, 2);  // the rectangle's rows are not applied
  EXPECT_EQ(TyrGetRightBlackX(&all, img.get()), 20);
  EXPECT_EQ(TyrGetLeftBlackX(img.get(), &all), 19);
  const ITYRRect left(0, 0, 20, 3);
  EXPECT_EQ(TyrGetRightBlackX(&left, img.get()), -1);
  EXPECT_EQ(TyrGetLeftBlackX(img.get(), &left), -1);

  TestImage s({"#.#.....#......#..#....."});
  const ITYRRect rect(2, 0, 19, 1);
  TyrSmearRectHori(nullptr, s.get(), &rect);
  EXPECT_EQ(s.Rows()[0], "..##...###.....#..#.....");
  EXPECT_EQ(LowestSetBit(0), 32);
  EXPECT_EQ(LowestSetBit(0x50), 4);
  unsigned char from[2] = {0x0F, 0xF0}, to[2] = {};
  TyrCopyBitRun(from, to, 4, 8, 2);
  EXPECT_EQ(to[0], 0x3F);
  EXPECT_EQ(to[1], 0xC0);
}

TEST(RotateByAngle, IdentityAndTurnedPoints) {
  TestImage img(40, 30);
  img.Random(9, 20);
  TestImage out(40, 30);
  EXPECT_EQ(RotateBinaryImage(img.get(), out.get(), 0.0, 1.0), 1);
  EXPECT_EQ(out.Rows(), img.Rows());

  // A quarter turn about the centre (19, 14): (x, y) lands at (dx - y, dy + x).
  TestImage dot(40, 30);
  dot.Set(25, 14);
  TestImage turned(40, 30);
  RotateBinaryImage(dot.get(), turned.get(), 1.0, 0.0);
  int count = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (turned.Get(x, y)) {
        ++count;
        EXPECT_EQ(x, 19);
        EXPECT_EQ(y, 20);
      }
  EXPECT_EQ(count, 1);

  // A fractional Y between 0 and one half sets two rows.
  TestImage px(40, 30);
  px.Set(20, 10);
  TestImage small(40, 30);
  const double a = 0.01;
  RotateBinaryImage(px.get(), small.get(), std::sin(a), std::cos(a));
  int set = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) set += small.Get(x, y);
  EXPECT_GE(set, 1);
  EXPECT_LE(set, 2);
}

using Statistics = SetUpThread;

TEST_F(Statistics, Averages) {
  const int two[] = {1, 2};
  EXPECT_EQ(CMath::Average0(nullptr, two, 2), 1);
  const int eight[] = {2, 4, 4, 4, 5, 5, 7, 9};
  int variance = -1;
  EXPECT_EQ(CMath::Average0(nullptr, eight, 8, &variance), 5);
  EXPECT_EQ(variance, 4);
  const int outlier[] = {10, 10, 10, 10, 100};
  EXPECT_EQ(CMath::Average1(nullptr, outlier, 5), 10);
  int used = 0;
  EXPECT_EQ(CMath::Average1(nullptr, outlier, 5, &variance, &used, 0), 10);
  EXPECT_EQ(used, 4);
  EXPECT_EQ(variance, 0);
  EXPECT_EQ(CMath::Average1(nullptr, outlier, 5, &variance, nullptr, 100), 28);  // nothing dropped
  EXPECT_EQ(CMath::Max(outlier, 1), 10);
  const int16_t shorts[] = {-3, 7, 2};
  EXPECT_EQ(CMath::Max(shorts, 3), 7);
  int lo = 0, hi = 0;
  CMath::MinMax(&lo, &hi, eight, 8);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 9);

  for (auto call : {+[] { CMath::Average0(nullptr, nullptr, 0); }, +[] {
         const int v[] = {1};
         CMath::Average0(nullptr, v, 1, nullptr);
       }}) {
    try {
      call();
      ADD_FAILURE();
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), 2);
    }
  }
}

TEST_F(Statistics, Grouping) {
  const int values[] = {1, 2, 3, 20, 21, 22};
  int* groups = nullptr;
  ASSERT_EQ(CMath::Grouping(nullptr, &groups, values, 6, 3), 2);
  EXPECT_EQ(groups[1], 22);
  TYR2MemFree(groups);
  ASSERT_EQ(CMath::GroupVal(nullptr, &groups, values, 6, 3), 2);
  EXPECT_EQ(groups[0], 2);
  EXPECT_EQ(groups[1], 21);
  TYR2MemFree(groups);
  ASSERT_EQ(CMath::GroupMax(nullptr, &groups, values, 6, 3), 2);
  EXPECT_EQ(groups[0], 3);
  EXPECT_EQ(groups[1], 22);
  TYR2MemFree(groups);
  EXPECT_EQ(CMath::Grouping(nullptr, &groups, values, 0, 3), 0);
  EXPECT_EQ(groups, nullptr);
  const int close[] = {5, 6, 7};
  ASSERT_EQ(CMath::Grouping(nullptr, &groups, close, 3, 0), 1);
  EXPECT_EQ(groups[0], 6);
  TYR2MemFree(groups);
  // The width derived from the spacing still splits two far clusters.
  ASSERT_EQ(CMath::Grouping(nullptr, &groups, values, 6, 0), 2);
  TYR2MemFree(groups);

  // A huge width costs no more than the range of the values (the triangles
  // are cut at the histogram's ends, not walked across the whole width),
  // and values spread over the whole int range are refused, not overflowed.
  std::vector<int> many(200);
  for (int i = 0; i < 200; ++i) many[i] = i * 5;
  ASSERT_EQ(CMath::Grouping(nullptr, &groups, many.data(), 200, 0x7FFFFFFF), 1);
  EXPECT_EQ(groups[0], 995);
  TYR2MemFree(groups);
  const int wide[] = {-2000000000, 2000000000};
  EXPECT_THROW(CMath::Grouping(nullptr, &groups, wide, 2, 0), TYRException);
}

TEST_F(Statistics, RandomNumbers) {
  CRand a, b;
  a.SetState(1, 0);
  b.SetState(1, 0);
  // One step from the state 1: 1 x multiplier + 9375, low word halves swapped.
  const uint32_t low = 0x8241AD85u + 9375u;
  EXPECT_EQ(a.NextBits(32), (low << 16) | (low >> 16));
  b.Next();
  EXPECT_EQ(a.Next(), b.Next());
  a.SetBits(4);
  EXPECT_EQ(a.GetBits(), 4);
  for (int i = 0; i < 100; ++i) {
    EXPECT_LT(a.Next(), 16u);
    const int r = a.Range(10, 20, 0);
    EXPECT_GE(r, 10);
    EXPECT_LT(r, 20);
  }
  EXPECT_THROW(a.SetBits(32), TYRException);
  // A negative number of bits draws with the generator's own (no shift by
  // a negative count).
  for (int i = 0; i < 20; ++i) {
    const int r = a.Range(10, 20, -3);
    EXPECT_GE(r, 10);
    EXPECT_LT(r, 20);
  }
}

using Fill = SetUpThread;

TEST_F(Fill, ClearsARingAndKeepsItsInside) {
  TestImage img({
      "..........",
      ".########.",
      ".#......#.",
      ".#..##..#.",
      ".#..##..#.",
      ".#......#.",
      ".########.",
      "..........",
  });
  FillClosedRegion fill(img.get());
  fill.Do(0, 0);  // a white seed: nothing
  EXPECT_EQ(img.Rows()[1], ".########.");
  fill.Do(8, 4);
  EXPECT_EQ(img.Rows(), (Rows{"..........", "..........", "..........", "....##....", "....##....", "..........",
                              "..........", ".........."}));
}

TEST_F(Fill, SpiralAndStackLimit) {
  // A U whose arms are joined at the top: the fill must come back up.
  TestImage u({"#...#", "#...#", "#####"});
  FillClosedRegion(u.get()).Do(0, 0);
  EXPECT_EQ(u.Rows(), (Rows{".....", ".....", "....."}));

  // A bar with 3000 teeth below it: spans beyond 2048 are dropped.
  TestImage comb(6000, 4);
  comb.Fill(0, 0, 6000, 1);
  for (int x = 0; x < 6000; x += 2) comb.Fill(x, 1, x + 1, 4);
  FillClosedRegion(comb.get()).Do(0, 0);
  int left = 0;
  for (int x = 0; x < 6000; x += 2) left += comb.Get(x, 3);
  EXPECT_GT(left, 0);
  EXPECT_LT(left, 3000);
}
