// Black-pixel counts, the mesh vector and the peripheral vector of small
// rectangles drawn in the test.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/TYRCalcDist.h"
#include "jchar/char/CharFeatures.h"
#include "preproc/mono/TYRRunLen.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/MonoPage.h"

namespace {

TEST(CharFeatures, CountBlackMasksTheEdgeBytes) {
  const unsigned char row[3] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(CountBlack(row, 3, 5, 3, 1), 3);
  EXPECT_EQ(CountBlack(row, 3, 5, 12, 1), 12);
  EXPECT_EQ(CountBlack(row, 3, 5, 0, 1), 0);
  const unsigned char pattern[3] = {0b00000101, 0b10000001, 0b11000000};
  EXPECT_EQ(CountBlackRow(5, pattern, 3), 2);   // bits 5..7 of the first byte
  EXPECT_EQ(CountBlackRow(5, pattern, 12), 5);  // 3 bits, a whole byte, 1 bit
  EXPECT_EQ(CountBlackRow(13, pattern, 4), 3);  // 3 bits of the first byte, 1 of the next
  EXPECT_EQ(CountBlackRow(0, pattern + 1, 1), 1);
  const unsigned char two[4] = {0x01, 0x00, 0x01, 0x00};
  EXPECT_EQ(CountBlack(two, 2, 7, 1, 2), 2);
}

TEST(CharFeatures, MeshOfBlackAndHalfBlackRectangles) {
  MonoPage p(40, 20);
  p.Fill(0, 0, 7, 7);
  unsigned char mesh[49];
  TYR::ITYRRect all(0, 0, 7, 7);
  CalcMeshFeat49(&p.im, &all, mesh);
  for (int i = 0; i < 49; ++i) EXPECT_EQ(mesh[i], 255) << i;

  MonoPage q(40, 20);
  q.Fill(3, 2, 7, 7);  // the left half of a 14 x 7 rectangle at (3, 2)
  TYR::ITYRRect half(3, 2, 17, 9);
  CalcMeshFeat49(&q.im, &half, mesh);
  for (int r = 0; r < 7; ++r) {
    const unsigned char expected[7] = {255, 255, 255, 128, 0, 0, 0};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(mesh[7 * r + c], expected[c]) << r << "," << c;
  }

  // Exactly half black where the cell borders cut pixels (a 2 x 5
  // rectangle whose left column is black): 127.5 gives 128 in every row, as
  // the exact sums do.
  MonoPage narrow(40, 20);
  narrow.Fill(4, 3, 1, 5);
  TYR::ITYRRect cut(4, 3, 6, 8);
  CalcMeshFeat49(&narrow.im, &cut, mesh);
  for (int r = 0; r < 7; ++r) {
    const unsigned char expected[7] = {255, 255, 255, 128, 0, 0, 0};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(mesh[7 * r + c], expected[c]) << r << "," << c;
  }

  // One pixel row: every mesh row shares it.
  MonoPage line(40, 20);
  line.Fill(5, 4, 14, 1);
  TYR::ITYRRect thin(5, 4, 19, 5);
  CalcMeshFeat49(&line.im, &thin, mesh);
  for (int i = 0; i < 49; ++i) EXPECT_EQ(mesh[i], 255) << i;

  TYR::ITYRRect empty(5, 4, 5, 9);
  std::memset(mesh, 7, sizeof mesh);
  CalcMeshFeat49(&line.im, &empty, mesh);
  for (int i = 0; i < 49; ++i) EXPECT_EQ(mesh[i], 0);
}

TEST(CharFeatures, PeripheralDepthsOfOneLine) {
  const struct {
    std::vector<int16_t> runs;
    int length;
    uint16_t depths[4];
  } cases[] = {
      {{-10, 0}, 10, {10, 10, 10, 10}},
      {{10, 0}, 10, {0, 10, 0, 10}},
      {{-2, 3, -1, 2, -2, 0}, 10, {2, 6, 2, 5}},
      {{4, -3, 1, -1, 1, 0}, 10, {0, 7, 0, 2}},
  };
  for (const auto& c : cases) {
    std::vector<int16_t> runs = c.runs;
    runs.push_back(99);  // the next line
    uint16_t d[4];
    const int16_t* next = GetPeriDepths(runs.data(), c.length, d);
    EXPECT_EQ(*next, 99);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], c.depths[i]) << i;
  }
}

class CharPeripheral : public EngineThreadTest {};

TEST_F(CharPeripheral, WhiteAndBlackRectangles) {
  MonoPage p(64, 40);
  TYRRunLen runs(30, 20);
  unsigned char peri[64];
  TYR::ITYRRect r(2, 3, 26, 19);
  CalcPeriFeat64(&r, &p.im, peri, &runs);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(peri[i], 255) << i;
  p.Fill(2, 3, 24, 16);
  CalcPeriFeat64(&r, &p.im, peri, &runs);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(peri[i], i < 32 ? 0 : 255) << i;
  // A vertical bar at the left quarter: the left first depth is 0 on every
  // row, the right first depth three quarters of the width.
  MonoPage bar(64, 40);
  bar.Fill(2, 3, 6, 16);
  CalcPeriFeat64(&r, &bar.im, peri, &runs);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(peri[i], 0);
    EXPECT_EQ(peri[8 + i], 221);  // sqrt(18 / 24) x 255 = 220.8
  }
}

TEST(CharFeatures, MeshDistance) {
  unsigned char a[49], b[49];
  for (int i = 0; i < 49; ++i) a[i] = b[i] = static_cast<unsigned char>(i * 5);
  EXPECT_EQ(TYRCalcDist(a, b), 0);
  for (int i = 0; i < 49; ++i) b[i] = static_cast<unsigned char>(a[i] + 1);
  EXPECT_EQ(TYRCalcDist(a, b), 49);
  std::memset(a, 0, 49);
  std::memset(b, 255, 49);
  EXPECT_EQ(TYRCalcDist(a, b), 49 * 255 * 255);
}

}  // namespace
