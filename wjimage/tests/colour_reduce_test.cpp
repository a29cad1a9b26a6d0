/*
 * Checks colour reduction and histogram equalisation on small computed images, by properties of
 * the result instead of stored reference pictures. MedianCutColor hands back a new image that the
 * test owns, while DecreaseColorDIB and the equalisers work on the image held by the object.
 * DecreaseColorDIB puts its result beside the original, but the equalisers change the original
 * itself, so their test copies it first.
 */
#include <gtest/gtest.h>
#include <map>
#include "processing_fixture.h"

using namespace wjtest;

namespace {
using Made = std::unique_ptr<BITMAPINFOHEADER, DibDeleter>;

// Builds a 24-bit image from a function of x and y, with y counted from the top. The function
// returns blue in the low byte: 0x204060 is stored as 60, 40, 20, that is red 0x20, green 0x40,
// blue 0x60. The caller owns the result.
BITMAPINFOHEADER* Colour24(int w, int h, const std::function<uint32_t(int, int)>& bgr) {
  BITMAPINFOHEADER* img = AllocDIB(24, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = bgr(x, y);
      BYTE* p = wjimage::DibRowFromTop(img, y) + x * 3;
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      p[2] = static_cast<BYTE>(v >> 16);
    }
  return img;
}
}  // namespace

TEST(MedianCut, OneColourFillsThePaletteWithIt) {
  for (int bits : {4, 8}) {
    CDIB dib;
    Made src(Colour24(9, 5, [](int, int) { return 0x204060u; }));
    Made out(dib.MedianCutColor(src.get(), bits));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->biBitCount, bits);
    const RGBQUAD* c = wjimage::DibColors(out.get());
    // Unused entries must hold the colour too, all 16 or 256 of them, so no part of the palette is
    // left unset.
    for (int i = 0; i < (1 << bits); ++i) {
      EXPECT_EQ(c[i].rgbBlue, 0x60);
      EXPECT_EQ(c[i].rgbGreen, 0x40);
      EXPECT_EQ(c[i].rgbRed, 0x20);
    }
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x) EXPECT_EQ(Pixel(out.get(), x, y), 0u);
  }
}

TEST(MedianCut, FewColoursKeepTheirOwnEntries) {
  // Four well-apart colours reduced to 16 entries come back exactly, the
  // pixels of one colour sharing one index (4-bit packing included).
  const uint32_t colours[4] = {0x000000u, 0xFF0000u, 0x00FF00u, 0xFFFFFFu};
  CDIB dib;
  Made src(Colour24(7, 6, [&](int x, int y) { return colours[(x + 2 * y) % 4]; }));
  Made out(dib.MedianCutColor(src.get(), 4));
  ASSERT_TRUE(out);
  std::map<uint32_t, uint32_t> index;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) {
      uint32_t want = colours[(x + 2 * y) % 4];
      uint32_t i = Pixel(out.get(), x, y);
      const RGBQUAD& c = wjimage::DibColors(out.get())[i];
      EXPECT_EQ(static_cast<uint32_t>(c.rgbBlue | (c.rgbGreen << 8) | (c.rgbRed << 16)), want);
      // emplace keeps the index first seen for a colour, so a later pixel of that colour with
      // another index fails the next check.
      auto [it, fresh] = index.emplace(want, i);
      EXPECT_EQ(it->second, i);
    }
  EXPECT_EQ(index.size(), 4u);
}

TEST(MedianCut, NearestColourAndReductionEntry) {
  CDIB dib;
  Made pal(AllocDIB(8, 1, 1));
  pal->biClrUsed = 3;
  RGBQUAD* c = wjimage::DibColors(pal.get());
  // RGBQUAD lists blue, green, red, so these are reds of 10, 30 and 20, deliberately out of order.
  c[0] = RGBQUAD{0, 0, 10, 0};
  c[1] = RGBQUAD{0, 0, 30, 0};
  c[2] = RGBQUAD{0, 0, 20, 0};
  EXPECT_EQ(dib.FindNearRGB(pal.get(), 25, 0, 0), 1);  // 30 and 20 equally near: the lower index
  EXPECT_EQ(dib.FindNearRGB(pal.get(), 12, 0, 0), 0);
  Made rgb(AllocDIB(24, 1, 1));
  // A 24-bit image has no palette to search, and the answer is then 0.
  EXPECT_EQ(dib.FindNearRGB(rgb.get(), 200, 0, 0), 0);

  Hold(dib, MakeImage(24, 12, 9));
  // Depths 1 and 2 are refused and leave the binary slot empty; depth 8 fills it and keeps the
  // 24-bit original.
  EXPECT_EQ(dib.DecreaseColorDIB(1), 0);
  EXPECT_EQ(dib.DecreaseColorDIB(2), 0);
  EXPECT_EQ(dib.GetBinaryDIBPointer(), nullptr);
  ASSERT_EQ(dib.DecreaseColorDIB(8), 1);
  EXPECT_EQ(dib.GetBinaryDIBPointer()->biBitCount, 8);
  EXPECT_EQ(dib.GetOrgDIBPtr()->biBitCount, 24);
}

TEST(Equalise, LevelsShareThePixelsEvenly) {
  CDIB eight;
  Made p8(MakeImage(8, 16, 16));
  EXPECT_EQ(eight.PlaneLevelHistogram(p8.get()), nullptr);
  // A skewed image of 64 x 64 pixels: every output level gets 16 pixels of
  // each channel, and a brighter input never gets a lower level.
  for (int order = 0; order < 2; ++order) {
    CDIB dib;
    Hold(dib, Colour24(64, 64, [](int x, int y) {
      // v runs from 0 to 127 (at x = y = 63, 3969 / 32 = 124, plus 3), so blue and green fill the
      // lower half of the range and red, as 255 - v, the upper half.
      uint32_t v = static_cast<uint32_t>((x * y) / 32 + (x % 5));
      return v | (v << 8) | ((255 - v) << 16);
    }));
    Made before(reinterpret_cast<BITMAPINFOHEADER*>(dib.GetCopyOrgDIB()));
    ASSERT_EQ(order ? dib.PlaneOrderAveHistogramDIB() : dib.PlaneLevelHistogramDIB(), 1);
    BITMAPINFOHEADER* out = dib.GetOrgDIBPtr();
    for (int channel = 0; channel < 3; ++channel) {
      int count[256] = {};
      int lowestOf[256], highestOf[256];
      // 256 and -1 mark input levels that do not occur; the order check below skips them.
      std::fill(lowestOf, lowestOf + 256, 256);
      std::fill(highestOf, highestOf + 256, -1);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
          int in = wjimage::DibRow(before.get(), y)[x * 3 + channel];
          int level = wjimage::DibRow(out, y)[x * 3 + channel];
          ++count[level];
          lowestOf[in] = std::min(lowestOf[in], level);
          highestOf[in] = std::max(highestOf[in], level);
        }
      // Level 0 follows from the rest: 64 * 64 - 255 * 16 = 16 pixels remain for it.
      for (int level = 1; level < 256; ++level) EXPECT_EQ(count[level], 16) << order << " " << channel << " " << level;
      int lastTop = -1;
      for (int in = 0; in < 256; ++in) {
        if (highestOf[in] < 0) continue;
        // Equality is allowed because neighbouring inputs may share a level, and one input with
        // more than 16 pixels has to spread over several.
        EXPECT_GE(lowestOf[in], lastTop) << order << " channel " << channel << " input " << in;
        lastTop = highestOf[in];
      }
    }
  }
}
