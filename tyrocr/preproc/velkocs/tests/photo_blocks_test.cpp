// A photograph on a grey page: its blocks are found, and it is thresholded
// at one level between its dark and light tones, as a bi-level scan of it
// would be, while print beside it keeps its own block thresholds; its dark
// parts are not taken for the ground of light type.
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "preproc/velkocs/PhotoBlocks.h"
#include "preproc/velkocs/VelkoCsKinds.h"
#include "velko/core/IMem.h"
#include "velko/image/TYRDib.h"
#include "velko/testing/EngineTest.h"

namespace {
class PhotoBlocks : public EngineThreadTest {};

constexpr int kW = 512, kH = 256;

// White paper; on the left a photograph of a furry texture whose tone runs
// from light at its top to dark at its foot; on the right lines of black
// strokes, some on a pale tint.
bool InPhoto(int x, int y) { return x >= 32 && x < 256 && y >= 32 && y < 224; }
std::vector<unsigned char> Page() {
  std::vector<unsigned char> px(static_cast<size_t>(kW) * kH, 255);
  std::mt19937 rng(7);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      int v = 255;
      if (InPhoto(x, y)) {
        const double tone = 225 - 170.0 * (y - 32) / 192;
        const double fur = 35 * std::sin(0.9 * x + 2.5 * std::sin(0.2 * y)) + static_cast<int>(rng() % 21) - 10;
        v = static_cast<int>(tone + fur);
      } else if (x >= 288 && x < 496 && y >= 40 && y < 216) {
        const bool tint = y >= 128;
        const bool stroke = (y % 44) >= 8 && (y % 44) < 32 && (x % 12) < 3;
        v = stroke ? 30 : tint ? 200 : 250;
      }
      px[static_cast<size_t>(y) * kW + x] = static_cast<unsigned char>(std::clamp(v, 0, 255));
    }
  return px;
}
}  // namespace

TEST_F(PhotoBlocks, APhotographIsThresholdedAtOneLevelAndPrintBesideItKeepsItsStrokes) {
  const std::vector<unsigned char> px = Page();
  BITMAPINFOHEADER* dib = TYRCreateDIBArea(mem, kW, -kH, 8);
  unsigned char* bits = GetDIBBitsPtr(dib);
  const size_t stride = TYRDibLineBytes(dib);
  for (int y = 0; y < kH; ++y) std::copy_n(&px[static_cast<size_t>(y) * kW], kW, bits + y * stride);
  std::unique_ptr<VelkoCs0> cs(new VelkoCs0());
  cs->SetImage(dib, nullptr);
  tagTYR_IMAGE out;
  cs->TextSegmentation(&out, nullptr);
  auto black = [&](int x, int y) { return (out.bits[y * out.bytesPerRow + x / 8] >> (7 - x % 8)) & 1; };
  auto share = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += black(x, y);
    return static_cast<double>(n) / ((x1 - x0) * (y1 - y0));
  };
  // (block thresholds of their own made the light top and the dark foot
  // alike a pattern of fine strokes, half of each black)
  EXPECT_LT(share(64, 40, 224, 64), 0.1);
  EXPECT_GT(share(64, 192, 224, 216), 0.9);
  // The strokes stay black and their ground white, on paper and on the tint.
  int wrong = 0, strokes = 0;
  for (int y = 40; y < 216; ++y)
    for (int x = 288; x < 496; ++x) {
      const bool ink = px[static_cast<size_t>(y) * kW + x] == 30;
      strokes += ink;
      wrong += black(x, y) != ink;
    }
  EXPECT_GT(strokes, 1000);
  EXPECT_EQ(wrong, 0);
  // The photograph's dark foot is no ground of light type to invert; the
  // lines of strokes are not in a photograph.
  EXPECT_TRUE(cs->InPhotograph(TYR::ITYRRect(48, 160, 240, 224)));
  EXPECT_FALSE(cs->InPhotograph(TYR::ITYRRect(288, 40, 496, 216)));
  EXPECT_FALSE(cs->InPhotograph(TYR::ITYRRect(232, 40, 400, 120)));  // mostly beside it
  TYR2MemFree(out.bits);
  cs.reset();
  TYR2MemFree(dib);
}

TEST_F(PhotoBlocks, OnlyTheBlocksOfThePhotographAreFound) {
  std::vector<unsigned char> px = Page();
  tagTYR_IMAGE channel;
  channel.bits = px.data();
  channel.width = kW;
  channel.height = kH;
  channel.bytesPerRow = kW;
  const int bx = kW / 16, by = kH / 16;
  std::vector<unsigned char> textured(static_cast<size_t>(bx) * by), thresholds(textured.size());
  std::unique_ptr<VelkoCs0> cs(new VelkoCs0());
  for (int r = 0; r < by; ++r)
    for (int c = 0; c < bx; ++c) {
      double var = 0;
      const size_t i = static_cast<size_t>(r) * bx + c;
      cs->HanbetsuBlockThreshold(c * 16, r * 16, 16, 16, &thresholds[i], &var, &channel, 0);
      textured[i] = var > 100;
    }
  const std::vector<unsigned char> photo = FindPhotoBlocks(channel, 0, 16, bx, by, textured, thresholds.data());
  int inside = 0, all = 0;
  for (int r = 0; r < by; ++r)
    for (int c = 0; c < bx; ++c) {
      const bool in = InPhoto(c * 16, r * 16) && InPhoto(c * 16 + 15, r * 16 + 15);
      all += in;
      if (photo[static_cast<size_t>(r) * bx + c]) {
        EXPECT_LT(c * 16, 272) << "block " << c << ", " << r;  // never among the strokes
        inside += in;
      }
    }
  EXPECT_GT(inside, all * 9 / 10);
}
