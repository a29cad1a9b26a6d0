/*
 * Exercises the tone curves and per-pixel operations of CDIB on small images built in memory.
 * Typically a test hands a fresh image to a CDIB through Holding, runs an operation, checks its
 * return value and reads pixels or palette entries back. Expected results come from literals, from
 * the wjimage table builders, or from a second image made with the same arguments. Results are
 * mostly read through a pointer fetched after the operation, since a depth change need not keep
 * the same buffer.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "test_images.h"
#include "wjimage/cdib.h"
#include "last_error.h"
#include "histogram_internal.h"

using namespace wjtest;

namespace {
// A 24-bit image whose pixel k (from the top-left) has all channels = values[k].
BITMAPINFOHEADER* GreyRamp24(const std::vector<int>& values, bool topDown) {
  BITMAPINFOHEADER* img = AllocDIB(24, static_cast<int>(values.size()), 1);
  BYTE* row = wjimage::DibRow(img, 0);
  for (size_t k = 0; k < values.size(); ++k) std::memset(row + k * 3, values[k], 3);
  // With a single row the memory layout is the same in both orders, so flipping the sign of the
  // height is enough and no rows have to be swapped.
  if (topDown) img->biHeight = -1;
  return img;
}

CDIB* Holding(CDIB& dib, BITMAPINFOHEADER* img) {
  _RESOLUTION r{200, 200, 2};
  dib.SetDIBPointer(img, r);
  return &dib;
}

// Channel value of the selected image at x of the only row.
int Channel(CDIB& dib, int x) {
  BITMAPINFOHEADER* img = dib.GetSrcDIBPointer();
  uint32_t v = Pixel(img, x, 0);
  // Up to 8 bits the pixel is a palette index, so the level comes from the colour table. At 24
  // bits the low byte is enough because GreyRamp24 sets all three channels alike.
  if (img->biBitCount <= 8) return wjimage::DibColors(img)[v].rgbRed;
  return static_cast<int>(v & 0xFF);
}
}  // namespace

TEST(ToneCurves, TablesMapTheDocumentedValues) {
  // The inputs sit where the curves bend: brightness first reaches 255 at 181, and graylevel jumps
  // from 126 to 134 between 127 and 128.
  struct Case {
    const char* name;
    int (CDIB::*op)();
    int in, out;
  } cases[] = {
      {"brightness", &CDIB::BrightnessDIB, 180, 254}, {"brightness", &CDIB::BrightnessDIB, 181, 255},
      {"brightness", &CDIB::BrightnessDIB, 255, 255}, {"brightness", &CDIB::BrightnessDIB, 0, 0},
      {"graylevel", &CDIB::GraylevelDIB, 127, 126},   {"graylevel", &CDIB::GraylevelDIB, 128, 134},
      {"darkness", &CDIB::DarknessDIB, 128, 64},      {"darkness", &CDIB::DarknessDIB, 255, 255},
  };
  for (const Case& c : cases)
    for (bool topDown : {false, true}) {
      CDIB dib;
      Holding(dib, GreyRamp24({c.in, 0}, topDown));
      ASSERT_EQ((dib.*c.op)(), 1) << c.name;
      EXPECT_EQ(Channel(dib, 0), c.out) << c.name << " " << c.in;
    }
}

TEST(ToneCurves, PaletteImagesChangeTheirColourTable) {
  for (int bits : {4, 8}) {
    CDIB dib;
    BITMAPINFOHEADER* img = MakeImage(bits, 5, 3, bits == 4);
    RGBQUAD* c = wjimage::DibColors(img);
    // RGBQUAD starts with blue, then green, so blue gets 180 and green 181, the two sides of the
    // point where brightness saturates.
    c[1] = RGBQUAD{180, 181, 127, 0};
    auto pixels = std::vector<BYTE>(wjimage::DibBits(img), wjimage::DibBits(img) + img->biSizeImage);
    Holding(dib, img);
    ASSERT_EQ(dib.BrightnessDIB(), 1);
    // c was taken before the operation, so this also requires the colour table to be changed in
    // place.
    EXPECT_EQ(c[1].rgbBlue, 254);
    EXPECT_EQ(c[1].rgbGreen, 255);
    EXPECT_EQ(std::vector<BYTE>(wjimage::DibBits(img), wjimage::DibBits(img) + img->biSizeImage), pixels);
  }
}

TEST(ToneCurves, MonoAndMissingImagesAreRefused) {
  CDIB dib;
  EXPECT_EQ(dib.BrightnessDIB(), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 2001u);
  Holding(dib, MakeImage(1, 8, 8));
  auto before = Bytes(dib.GetOrgDIBPtr());
  for (auto op : {&CDIB::BrightnessDIB, &CDIB::DarknessDIB, &CDIB::GraylevelDIB, &CDIB::ContrastDIB}) {
    EXPECT_EQ((dib.*op)(), 0);
    EXPECT_EQ(dib.GetErrorInformation(), 2001u);
  }
  // Grey conversion refuses the 1-bit image too, and the byte comparison below covers all five
  // refused calls at once.
  EXPECT_EQ(dib.GrayscaleDIB(), 0);
  EXPECT_EQ(Bytes(dib.GetOrgDIBPtr()), before);
}

TEST(ToneCurves, GammaAppliesItsCurveOnBothSidesOfOne) {
  for (double gamma : {1.0, 2.0, 0.5}) {
    CDIB dib;
    Holding(dib, GreyRamp24({0, 64, 128, 255}, false));
    ASSERT_EQ(dib.GammaCorrectionDIB(gamma), 1);
    int table[256];
    wjimage::MakeGammaTable(gamma, table);
    // The expected value comes from the same table builder, so this only shows that the curve is
    // applied. The literals below pin the curve itself.
    EXPECT_EQ(Channel(dib, 1), table[64]);
    EXPECT_EQ(Channel(dib, 3), 255);
    if (gamma == 1.0) {
      EXPECT_EQ(Channel(dib, 2), 128);
    }
    if (gamma == 2.0) {
      EXPECT_EQ(Channel(dib, 1), 128);
    }  // sqrt(64/255) * 255 + 0.5
  }
  CDIB dib;
  Holding(dib, GreyRamp24({1}, false));
  EXPECT_EQ(dib.GammaCorrectionDIB(0.0), 0);
}

TEST(ToneCurves, ContrastLeavesFullAndFlatChannelsAlone) {
  // The first ramp already spans 0 to 255, so stretching changes nothing. The second has equal
  // minimum and maximum, a range of zero that cannot be divided by.
  for (auto values : {std::vector<int>{0, 100, 255}, std::vector<int>{77, 77, 77}}) {
    CDIB dib;
    Holding(dib, GreyRamp24(values, false));
    auto before = Bytes(dib.GetOrgDIBPtr());
    ASSERT_EQ(dib.ContrastDIB(), 1);
    EXPECT_EQ(Bytes(dib.GetOrgDIBPtr()), before);
  }
  CDIB dib;
  // The range 50..150 is stretched to 0..255, so 100 becomes (100 - 50) * 255 / 100 = 127.5,
  // truncated to 127.
  Holding(dib, GreyRamp24({50, 100, 150}, false));
  ASSERT_EQ(dib.ContrastDIB(), 1);
  EXPECT_EQ(Channel(dib, 0), 0);
  EXPECT_EQ(Channel(dib, 1), 127);
  EXPECT_EQ(Channel(dib, 2), 255);
}

TEST(ToneCurves, LinearOperations) {
  CDIB dib;
  Holding(dib, GreyRamp24({0, 100, 250}, false));
  // Adding 10 gives 10, 110 and 260, the last clamped to 255. The contrast step of 0 then has to
  // leave the 110 as it is.
  ASSERT_EQ(dib.BrightnessLinearDIB(10), 1);
  EXPECT_EQ(Channel(dib, 0), 10);
  EXPECT_EQ(Channel(dib, 2), 255);
  ASSERT_EQ(dib.ContrastLinearDIB(0), 1);
  EXPECT_EQ(Channel(dib, 1), 110);
  EXPECT_EQ(dib.GetVal(5, 5, 5), 128);
  EXPECT_EQ(dib.GetVal(4, 5, 5, 0), 0);
  // 10 lies halfway through 0..20: 10 * 255 / 20 = 127.5, truncated to 127.
  EXPECT_EQ(dib.GetVal(10, 0, 20, 0), 127);
}

TEST(PointOps, GreyConversion) {
  struct Case {
    int bits;
    bool topDown;
  } cases[] = {{4, false}, {4, true}, {8, false}, {8, true}, {24, false}, {24, true}};
  int lr[256], lg[256], lb[256];
  wjimage::MakeLuminanceTables(lr, lg, lb);
  for (const Case& c : cases) {
    CDIB dib;
    BITMAPINFOHEADER* img = MakeImage(c.bits, 7, 4, c.topDown, 11);
    BITMAPINFOHEADER* conv = ConvertDIBTo24(img);
    // ConvertDIBTo24 may return its own argument. Only a separate copy is owned here, because img
    // itself is handed to dib further down.
    wjtest::DibPtr ref(conv == img ? nullptr : conv);
    BITMAPINFOHEADER* rgb = ref ? ref.get() : nullptr;
    std::vector<uint32_t> want;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x) {
        uint32_t v = Pixel(rgb ? rgb : img, x, y);
        int lum = std::min(255, lr[(v >> 16) & 0xFF] + lg[(v >> 8) & 0xFF] + lb[v & 0xFF]);
        // The grey palette runs from white at index 0 to black at 255, so the stored index is the
        // luminance subtracted from 255. These values are collected before the conversion, while
        // img is still the source.
        want.push_back(static_cast<uint32_t>(255 - lum));
      }
    Holding(dib, img);
    ASSERT_EQ(dib.GrayscaleDIB(), 1);
    BITMAPINFOHEADER* grey = dib.GetOrgDIBPtr();
    ASSERT_EQ(grey->biBitCount, 8);
    EXPECT_EQ(wjimage::DibColors(grey)[0].rgbRed, 255);
    EXPECT_EQ(wjimage::DibColors(grey)[255].rgbRed, 0);
    for (int y = 0, k = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x, ++k) ASSERT_EQ(Pixel(grey, x, y), want[k]) << c.bits << " " << c.topDown;
  }
  // The three table entries for white add up to more than 255, and without the clamp 255 - 257
  // would not give index 0.
  CDIB white;
  Holding(white, GreyRamp24({255}, false));
  ASSERT_EQ(white.GrayscaleDIB(), 1);
  EXPECT_EQ(Pixel(white.GetOrgDIBPtr(), 0, 0), 0u);  // 257 clamped to 255
}

TEST(PointOps, InvertAndNegateTwiceRestore) {
  for (int bits : {1, 4, 8, 24})
    for (bool topDown : {false, true}) {
      CDIB dib;
      Holding(dib, MakeImage(bits, 13, 5, topDown, 12));
      auto before = Bytes(dib.GetOrgDIBPtr());
      ASSERT_EQ(dib.Invert(), 1);
      EXPECT_NE(Bytes(dib.GetOrgDIBPtr()), before);
      ASSERT_EQ(dib.Invert(), 1);
      if (bits <= 8) {
        // The palette's fourth bytes become 0; compare the colours only.
        auto after = Bytes(dib.GetOrgDIBPtr());
        // The colour table starts after the 40-byte header, so the fourth byte of entry 0 is at
        // offset 43 and the next ones follow every 4 bytes.
        for (size_t k = 43; k < 40u + PaletteSize(dib.GetOrgDIBPtr()); k += 4) after[k] = before[k];
        EXPECT_EQ(after, before);
      } else {
        EXPECT_EQ(Bytes(dib.GetOrgDIBPtr()), before);
      }
      // The region is left, top, width, height. Here it covers columns 2..10 and rows 1..3, so in
      // a 1-bit row it starts inside one byte and ends inside the next.
      dib.m_rcRgn[0] = 2;
      dib.m_rcRgn[1] = 1;
      dib.m_rcRgn[2] = 9;
      dib.m_rcRgn[3] = 3;
      // A new snapshot is needed because the two inversions may have cleared the palette's fourth
      // bytes, which would differ from the first one.
      auto mid = Bytes(dib.GetOrgDIBPtr());
      dib.NegaPosiDIB(0);
      auto once = Bytes(dib.GetOrgDIBPtr());
      EXPECT_NE(once, mid);
      dib.NegaPosiDIB(0);
      EXPECT_EQ(Bytes(dib.GetOrgDIBPtr()), mid) << bits;
    }
}

TEST(PointOps, NegateTouchesOnlyTheRegion) {
  for (int bits : {1, 4, 8, 24})
    for (bool topDown : {false, true}) {
      CDIB dib;
      Holding(dib, MakeImage(bits, 19, 6, topDown, 13));
      // The same arguments and seed give an identical picture, which serves as the untouched
      // reference.
      wjtest::DibPtr orig(MakeImage(bits, 19, 6, topDown, 13));
      dib.m_rcRgn[0] = 3;
      dib.m_rcRgn[1] = 2;
      dib.m_rcRgn[2] = 11;
      dib.m_rcRgn[3] = 3;
      dib.NegaPosiDIB(0);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 19; ++x) {
          // Columns 3..13 and rows 2..4 count from the top left for both row orders. The odd left
          // edge makes a 4-bit region begin in the middle of a byte.
          bool in = x >= 3 && x < 14 && y >= 2 && y < 5;
          uint32_t o = Pixel(orig.get(), x, y), n = Pixel(dib.GetOrgDIBPtr(), x, y);
          // The mask keeps only the pixel's own bits, for example 0xF at 4 bits, since ~o also
          // sets all the higher bits of the 32-bit value.
          uint32_t mask = bits == 24 ? 0xFFFFFF : (1u << bits) - 1;
          ASSERT_EQ(n, in ? (~o & mask) : o) << bits << " " << topDown << " " << x << "," << y;
        }
    }
}

TEST(PointOps, ClearMonoFollowsPaletteAndRegionFlag) {
  for (BYTE entry0 : {BYTE{255}, BYTE{0}}) {
    CDIB dib;
    BITMAPINFOHEADER* img = MakeImage(1, 16, 2, false, 14);
    wjimage::DibColors(img)[0] = RGBQUAD{entry0, entry0, entry0, 0};
    wjtest::DibPtr orig(MakeImage(1, 16, 2, false, 14));
    Holding(dib, img);
    dib.m_rcRgn[0] = 2;
    dib.m_rcRgn[1] = 0;
    dib.m_rcRgn[2] = 4;  // bits 2..5 of the first byte
    dib.m_rcRgn[3] = 1;
    dib.ClearDIB(0);
    // Clearing writes the index that shows white, not a fixed bit: 0 when entry 0 is white, 1 when
    // entry 0 is black.
    uint32_t white = entry0 == 0 ? 1 : 0;
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(Pixel(img, x, 0), (x >= 2 && x < 6) ? white : Pixel(orig.get(), x, 0));
  }
  CDIB dib;
  Holding(dib, MakeImage(24, 6, 4));
  auto before = Bytes(dib.GetOrgDIBPtr());
  dib.m_nRgnFlag = 1;  // clear outside the region, which covers everything
  dib.ClearDIB(0);
  EXPECT_EQ(Bytes(dib.GetOrgDIBPtr()), before);
  // Narrowing the region to columns 0..2 puts column 4 outside, where it turns white, while column
  // 1 keeps its old colour.
  dib.m_rcRgn[2] = 3;
  dib.ClearDIB(0);
  EXPECT_EQ(Pixel(dib.GetOrgDIBPtr(), 4, 1), 0xFFFFFFu);
  EXPECT_EQ(Pixel(dib.GetOrgDIBPtr(), 1, 1), Pixel(reinterpret_cast<BITMAPINFOHEADER*>(before.data()), 1, 1));
}

TEST(PointOps, ChangeColorReplacesWholeColoursOnly) {
  CDIB dib;
  wjtest::DibPtr img(AllocDIB(24, 3, 1));
  BYTE* p = wjimage::DibRow(img.get(), 0);
  // Bytes are stored blue, green, red. The second pixel shares only its blue value with black, so
  // replacing channel by channel would wrongly alter it.
  const BYTE px[9] = {0, 0, 0, /*blue 0, others set*/ 0, 50, 60, 1, 0, 0};
  std::memcpy(p, px, 9);
  ASSERT_EQ(dib.ChangeColor(img.get(), RGB(0, 0, 0), RGB(0, 0, 255)), 1);
  EXPECT_EQ(Pixel(img.get(), 0, 0), 0x0000FFu);  // black became blue
  EXPECT_EQ(Pixel(img.get(), 1, 0), 0x3C3200u);  // unchanged
  EXPECT_EQ(Pixel(img.get(), 2, 0), 0x000001u);
}

TEST(PointOps, PosterizeAndDepthChange) {
  CDIB dib;
  Holding(dib, MakeImage(24, 9, 3));
  ASSERT_EQ(dib.PosterizeDIB(1), 1);
  BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) {
      uint32_t v = Pixel(img, x, y);
      // With an argument of 1 each channel may only end up as 0 or 255.
      for (int s : {0, 8, 16}) EXPECT_TRUE(((v >> s) & 0xFF) == 0 || ((v >> s) & 0xFF) == 255);
    }
  // Asking for the depth the image already has succeeds and keeps the same buffer.
  EXPECT_EQ(dib.ColorChangeDIB(24), 1);
  EXPECT_EQ(dib.GetOrgDIBPtr(), img);
  CDIB four;
  Holding(four, MakeImage(4, 9, 3, true));
  wjtest::DibPtr ref(MakeImage(4, 9, 3, true));
  ASSERT_EQ(four.ColorChangeDIB(8), 1);
  EXPECT_EQ(four.GetOrgDIBPtr()->biBitCount, 8);
  // Going from 4 to 8 bits keeps the palette indices, so raw pixel values can be compared without
  // looking up colours.
  for (int x = 0; x < 9; ++x) EXPECT_EQ(Pixel(four.GetOrgDIBPtr(), x, 0), Pixel(ref.get(), x, 0));
  ASSERT_EQ(four.ColorChangeDIB(24), 1);
  EXPECT_EQ(four.m_nOrgBitCount, 24);
}

TEST(PointOps, HistogramsCountEveryPixel) {
  CDIB dib;
  Holding(dib, GreyRamp24({0, 10, 10, 255}, false));
  uint32_t* h = dib.HistogramDIB(3);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h[0], 1u);
  // The weighted shares of the channels are truncated one by one, so grey 10 is counted in bin 9
  // and not in bin 10.
  EXPECT_EQ(h[9], 2u);  // 3 + 5 + 1
  EXPECT_EQ(h[255], 1u);
  int lo, hi;
  wjimage::GetHistogramRange(h, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 255);
  EXPECT_EQ(wjimage::GetHistogramPeak(h), 2u);
  // The bins weigh 0, 9 twice and 255, which is 273 over 4 pixels; integer division gives 68.
  EXPECT_EQ(wjimage::GetHistogramMean(h, 0, 256), (18 + 255) / 4);
  wjimage::FreeHistogram(h);
}
