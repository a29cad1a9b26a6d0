#include <gtest/gtest.h>
#include <cmath>
#include "processing_fixture.h"

using namespace wjtest;

namespace {
using Made = std::unique_ptr<BITMAPINFOHEADER, DibDeleter>;

// A grey ramp: every value 0 ... 255 in a column of its own, 64 rows.
BITMAPINFOHEADER* Ramp() { return Grey24(256, 64, [](int x, int) { return x; }); }

bool MonoWithLibraryPalette(BITMAPINFOHEADER* img) {
  const RGBQUAD* c = wjimage::DibColors(img);
  return img->biBitCount == 1 && c[0].rgbRed == 255 && c[0].rgbBlue == 255 && c[1].rgbRed == 0;
}
}  // namespace

TEST(Binarise, FixedLevelsAtTheirExtremes) {
  for (auto [level, share] : {std::pair{255, 1.0}, std::pair{-1, 0.0}}) {
    CDIB dib;
    Hold(dib, MakeImage(24, 13, 7));
    ASSERT_EQ(dib.BinaryDIB(3, 0, 4, level), 1);
    BITMAPINFOHEADER* bin = dib.GetBinaryDIBPointer();
    ASSERT_NE(bin, nullptr);
    EXPECT_TRUE(MonoWithLibraryPalette(bin));
    EXPECT_EQ(BlackShare(bin), share) << level;
  }
  // A flat colour: its mean is the level and every pixel black.
  ProcDib flat;
  Made held(Grey24(9, 4, [](int, int) { return 77; }));
  Made a(flat.AverageBinary(held.get(), 1)), b(flat.AverageBinary(held.get(), 3));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(BlackShare(a.get()), 1.0);
  EXPECT_EQ(BlackShare(b.get()), 1.0);
  // Mono input: no result and no error for the three level methods.
  Made mono(Mono({"#.#", ".#."}));
  EXPECT_EQ(flat.AverageBinary(mono.get(), 0), nullptr);
  EXPECT_EQ(flat.ValueThreshold(mono.get(), 3, 10), nullptr);
  EXPECT_EQ(flat.ModeThreshold(mono.get()), nullptr);
  EXPECT_EQ(flat.GetErrorInformation(), 0u);
}

TEST(Binarise, EntryRefusesPlanesFamiliesAndMethodsOutsideThem) {
  CDIB dib;
  Hold(dib, MakeImage(24, 8, 8));
  ASSERT_EQ(dib.BinaryDIB(3, 0, 4, 128), 1);
  BITMAPINFOHEADER* kept = dib.GetBinaryDIBPointer();
  struct Case {
    int plane, family, method;
  } refused[] = {{4, 0, 4}, {-1, 0, 4}, {0, 3, 4}, {0, 0, 5}, {0, 1, 4}, {0, 1, 11}, {0, 2, 10}, {0, 2, 16}};
  for (const Case& c : refused) {
    EXPECT_EQ(dib.BinaryDIB(c.plane, c.family, c.method, 0), 0) << c.plane << c.family << c.method;
    EXPECT_EQ(dib.GetBinaryDIBPointer(), kept);
  }
  // Every method of every family gives a 1-bit copy of the image's size.
  for (int method = 0; method <= 15; ++method) {
    int family = method <= 4 ? 0 : method <= 10 ? 1 : 2;
    ASSERT_EQ(dib.BinaryDIB(2, family, method, 100), 1) << method;
    BITMAPINFOHEADER* bin = dib.GetBinaryDIBPointer();
    EXPECT_TRUE(MonoWithLibraryPalette(bin));
    EXPECT_EQ(bin->biWidth, 8);
    EXPECT_EQ(bin->biHeight, 8);
  }
}

TEST(Binarise, DitherAndDiffusionKeepTheMeanLevelOfARamp) {
  // The share of white against the ramp's mean level (127.5 / 255): the
  // ordered dithers and error diffusion keep it within 2 %.
  for (int method = 5; method <= 15; ++method) {
    if (method == 11) continue;  // thresholds at the mean with part of the error: below
    int family = method <= 10 ? 1 : 2;
    CDIB dib;
    Hold(dib, Ramp());
    ASSERT_EQ(dib.BinaryDIB(3, family, method, 0), 1);
    double white = 1.0 - BlackShare(dib.GetBinaryDIBPointer());
    EXPECT_NEAR(white, 0.5, 0.02) << "method " << method;
  }
}

TEST(Binarise, OrderedDitherTilesAFlatGrey) {
  for (int method = 5; method <= 10; ++method) {
    ProcDib dib;
    Made grey(Grey24(16, 12, [](int, int) { return 128; }));
    Made out(dib.DitherPattern(grey.get(), 0, method));
    ASSERT_TRUE(out);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) EXPECT_EQ(Pixel(out.get(), x, y), Pixel(out.get(), x & 3, y & 3));
    // Half of each tile is black at mid-grey (entries below 8).
    EXPECT_EQ(BlackShare(out.get()), 0.5) << method;
  }
}

TEST(Binarise, ErrorPropagationIsStrictForWhite) {
  // A flat image equals its own mean: the first pixel, with no error yet,
  // is black; the error it leaves makes the next one white.
  ProcDib dib;
  Made flat(Grey24(7, 5, [](int, int) { return 140; }));
  Made out(dib.ErrorPropagation(flat.get(), 3));
  ASSERT_TRUE(out);
  EXPECT_EQ(Pixel(out.get(), 0, 4), 1u);
  EXPECT_EQ(Pixel(out.get(), 1, 4), 0u);
  // Two levels: the brighter pixels above the mean start white.
  Made two(Grey24(8, 1, [](int x, int) { return x < 4 ? 20 : 220; }));
  Made split(dib.ErrorPropagation(two.get(), 1));
  EXPECT_EQ(Rows(split.get())[0].substr(0, 1), "#");
  EXPECT_EQ(Rows(split.get())[0].substr(4, 1), ".");
}

TEST(Binarise, GatheringDiffusionOnANarrowImageIsAPlainThreshold) {
  CDIB dib;
  Made narrow(Grey24(4, 6, [](int x, int y) { return 100 + 10 * x + 5 * y; }));
  Made out(dib.ErrorDiffuseDither(narrow.get(), 3, 14));
  ASSERT_TRUE(out);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) {
      int v = 100 + 10 * x + 5 * y;
      int lum = std::min(255, static_cast<int>(v * 0.31f) + static_cast<int>(v * 0.59f) + static_cast<int>(v * 0.11f));
      EXPECT_EQ(Pixel(out.get(), x, y), lum > 127 ? 0u : 1u) << x << "," << y;
    }
}

TEST(Binarise, LocalMethodsFollowTheBackground) {
  // Dark strokes on a background that darkens from left to right: a single
  // level would lose one side; the local methods keep strokes black and
  // background white on both.
  auto page = [] {
    return Grey24(120, 80, [](int x, int y) {
      int background = 230 - x;
      bool stroke = (x % 20 == 10 || x % 20 == 11) && y > 10 && y < 70;
      return stroke ? background - 80 : background;
    });
  };
  ProcDib dib;
  Made src(page());
  for (int k = 0; k < 2; ++k) {
    Made out(k == 0 ? dib.AdaptiveBinary(src.get()) : dib.DynamicThreshold(src.get()));
    ASSERT_TRUE(out) << k;
    for (int x : {10, 11, 110, 111}) EXPECT_EQ(Pixel(out.get(), x, 40), 1u) << k << " stroke " << x;
    for (int x : {5, 15, 105, 115}) EXPECT_EQ(Pixel(out.get(), x, 40), 0u) << k << " background " << x;
  }
  CDIB cve;
  Hold(cve, page());
  ASSERT_EQ(cve.ConstantVarianceEnhancement(), 1);
  BITMAPINFOHEADER* out = cve.GetOrgDIBPtr();
  ASSERT_EQ(out->biBitCount, 1);
  for (int x : {10, 11, 110, 111}) EXPECT_EQ(Pixel(out, x, 40), 1u) << "stroke " << x;
  for (int x : {5, 15, 105, 115}) EXPECT_EQ(Pixel(out, x, 40), 0u) << "background " << x;
  CDIB none;
  EXPECT_EQ(none.ConstantVarianceEnhancement(), 0);
  EXPECT_EQ(none.GetErrorInformation(), 2001u);
}

TEST(Binarise, ModesSplitTwoPopulations) {
  // Dark text (about 40) on light paper (about 200), slightly noisy.
  ProcDib dib;
  Made src(Grey24(64, 64, [](int x, int y) {
    int noise = (x * 7 + y * 13) % 9 - 4;
    return ((x / 8 + y / 8) % 3 == 0 ? 40 : 200) + noise;
  }));
  Made out(dib.ModeThreshold(src.get()));
  ASSERT_TRUE(out);
  for (int y = 0; y < 64; y += 5)
    for (int x = 0; x < 64; x += 3)
      EXPECT_EQ(Pixel(out.get(), x, y), (x / 8 + y / 8) % 3 == 0 ? 1u : 0u) << x << "," << y;
}

TEST(Binarise, DisplayCopyColourDither) {
  CDIB none;
  EXPECT_EQ(none.Dither(), 0);
  EXPECT_EQ(none.GetErrorInformation(), 2008u);
  CDIB dib;
  Hold(dib, MakeImage(24, 4, 4));
  // An 8-bit display copy with colours 0, 255 and 50.
  BITMAPINFOHEADER* copy = AllocDIB(8, 8, 8);
  RGBQUAD* c = wjimage::DibColors(copy);
  c[1] = RGBQUAD{255, 255, 255, 0};
  c[2] = RGBQUAD{50, 255, 0, 0};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) wjimage::DibRow(copy, y)[x] = static_cast<BYTE>((x + y) % 3);
  dib.SetSrcDIB(GlobalHandle(copy), 1);
  ASSERT_EQ(dib.Dither(), 1);
  BITMAPINFOHEADER* shown = dib.GetSrcDIBPointer();
  ASSERT_EQ(shown->biBitCount, 24);
  const uint32_t expect[3] = {0x000000, 0xFFFFFF, 0x00FF33};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(Pixel(shown, x, 7 - y), expect[(x + y) % 3]) << x << "," << y;
}

TEST(Binarise, ColourChangeToFewerBits) {
  CDIB mono;
  Hold(mono, Ramp());
  ASSERT_EQ(mono.ColorChangeDIB(1), 1);
  EXPECT_TRUE(MonoWithLibraryPalette(mono.GetOrgDIBPtr()));
  EXPECT_EQ(mono.m_nOrgBitCount, 1);
  CDIB eight;
  Hold(eight, MakeImage(24, 10, 10));
  ASSERT_EQ(eight.BinaryDIB(0, 0, 4, 9), 1);
  ASSERT_EQ(eight.ColorChangeDIB(8), 1);
  EXPECT_EQ(eight.GetOrgDIBPtr()->biBitCount, 8);
  EXPECT_EQ(eight.GetBinaryDIBPointer(), nullptr);
  EXPECT_EQ(eight.ColorChangeDIB(2), 0);
  EXPECT_EQ(eight.GetErrorInformation(), 2001u);
}
