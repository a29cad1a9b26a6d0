/*
 * Checks how CDIB turns margins in millimetres into pixels, adds them around a picture or fits the
 * picture inside them, changes resolution, and writes thumbnails. The margin tests mostly write
 * m_nMarginPixel directly, then call MagnifyMarginDIB or ReduceMarginDIB and read the result
 * through GetSrcDIBPointer. Pixels are compared by colour where the palette order may change.
 * Failure cases check the return value together with GetErrorInformation, and in places that the
 * held image is still the same pointer.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include "file_fixture.h"
#include "last_error.h"
#include "processing_fixture.h"

using namespace wjtest;

namespace {
// Colour (0xRRGGBB) of a pixel, palette looked up.
uint32_t Colour(BITMAPINFOHEADER* img, long x, long y) {
  // Pixel packs 24-bit values with blue in the low byte, so they already read as 0xRRGGBB; smaller
  // depths give a palette index that still has to be looked up.
  uint32_t v = Pixel(img, x, y);
  if (img->biBitCount > 8) return v;
  const RGBQUAD& c = wjimage::DibColors(img)[v];
  return static_cast<uint32_t>(c.rgbBlue | (c.rgbGreen << 8) | (c.rgbRed << 16));
}

// A 1-bit image whose colour table lists black first.
BITMAPINFOHEADER* BlackFirst(const std::vector<std::string>& rows) {
  // Mono puts white at entry 0, so swapping the entries alone would turn the picture into its
  // negative.
  BITMAPINFOHEADER* img = Mono(rows);
  std::swap(wjimage::DibColors(img)[0], wjimage::DibColors(img)[1]);
  // Complement the pixels so '#' still shows black.
  long h = std::labs(img->biHeight);
  // Only the pixels within the width are flipped, one bit each: x = 9 is byte 1, mask 0x40.
  // Padding bits keep their value.
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < img->biWidth; ++x) wjimage::DibRowFromTop(img, y)[x >> 3] ^= static_cast<BYTE>(0x80 >> (x & 7));
  return img;
}
}  // namespace

TEST(Margins, MillimetresToPixels) {
  CDIB dib;
  ASSERT_EQ(dib.SetMarginDIB(_RESOLUTION{200, 200, 2}, 10, 10, 10, 10), 1);
  // The pixels per millimetre are cut to a whole number before multiplying: 200 / 25.4 = 7.87
  // becomes 7, so 10 mm gives 70 and not 78.
  EXPECT_EQ(std::vector<int>(dib.m_nMarginPixel, dib.m_nMarginPixel + 4), (std::vector<int>{70, 70, 70, 70}));
  ASSERT_EQ(dib.SetMarginDIB(_RESOLUTION{400, 200, 2}, 1, 2, 3, 4), 1);
  // The order is left, right, top, bottom. The first two use the horizontal resolution (400 dpi,
  // 15 a mm), the last two the vertical one (200 dpi, 7 a mm).
  EXPECT_EQ(std::vector<int>(dib.m_nMarginPixel, dib.m_nMarginPixel + 4), (std::vector<int>{15, 30, 21, 28}));
  // Dots per centimetre are taken as dots per inch first (80 -> 203 dpi, 7 a mm).
  ASSERT_EQ(dib.SetMarginDIB(_RESOLUTION{80, 80, 3}, 2, 0, 0, 0), 1);
  EXPECT_EQ(dib.m_nMarginPixel[0], 14);
  // All four 0: nothing changes.
  ASSERT_EQ(dib.SetMarginDIB(_RESOLUTION{600, 600, 2}, 0, 0, 0, 0), 1);
  int l, r, t, b;
  dib.GetMarginDIB(l, r, t, b);
  EXPECT_EQ(l, 2);
  EXPECT_EQ(dib.m_nMarginPixel[0], 14);
}

TEST(Margins, MagnifyAndReduceKeepTheLookWithWhiteMargins) {
  const std::vector<std::string> picture{"#######", "#.....#", "#..#..#", "#######"};
  {
    CDIB dib;
    Hold(dib, BlackFirst(picture));
    // Left 2, right 3, top 1, bottom 2: the 7 x 4 picture grows to 12 x 7, with its first pixel at
    // (2, 1). Unequal margins show up any swap of sides.
    int px[4] = {2, 3, 1, 2};
    std::memcpy(dib.m_nMarginPixel, px, sizeof px);
    ASSERT_EQ(dib.MagnifyMarginDIB(0), 1);
    BITMAPINFOHEADER* out = dib.GetSrcDIBPointer();
    ASSERT_EQ(out->biWidth, 12);
    ASSERT_EQ(std::labs(out->biHeight), 7);
    EXPECT_EQ(wjimage::DibColors(out)[0].rgbBlue, 255);  // white first
    for (long y = 0; y < 7; ++y)
      for (long x = 0; x < 12; ++x) {
        bool inner = x >= 2 && x < 9 && y >= 1 && y < 5;
        uint32_t want = inner && picture[y - 1][x - 2] == '#' ? 0u : 0xFFFFFFu;
        EXPECT_EQ(Colour(out, x, y), want) << x << "," << y;
      }
    EXPECT_EQ(dib.GetDIBSize().cx, 7);  // the recorded size stays
  }
  {
    CDIB dib;
    Hold(dib, BlackFirst({"##########", "##########", "##########", "##########", "##########", "##########"}));
    int px[4] = {1, 1, 1, 1};
    std::memcpy(dib.m_nMarginPixel, px, sizeof px);
    // Reducing keeps the 10 x 6 page and shrinks the picture to 8 x 4 inside it. An all-black
    // picture stays all black when scaled, so the expected rows don't depend on the scaling
    // method.
    ASSERT_EQ(dib.ReduceMarginDIB(0), 1);
    BITMAPINFOHEADER* out = dib.GetSrcDIBPointer();
    ASSERT_EQ(out->biWidth, 10);
    EXPECT_EQ(wjimage::DibColors(out)[0].rgbBlue, 255);
    // Rows reads raw bits, not colours, so this comparison means black on white only together with
    // the palette check before it.
    EXPECT_EQ(Rows(out), (std::vector<std::string>{"..........", ".########.", ".########.", ".########.",
                                                  ".########.", ".........."}));
  }
}

TEST(Margins, WidthLimitAndFailures) {
  CDIB dib;
  Hold(dib, Grey24(100, 50, [](int, int) { return 0; }));
  int px[4] = {10, 10, 5, 5};
  std::memcpy(dib.m_nMarginPixel, px, sizeof px);
  // Magnify within 80 pixels: the picture is scaled to 60 x 30 first.
  ASSERT_EQ(dib.MagnifyMarginDIB(80), 1);
  EXPECT_EQ(dib.GetSrcDIBPointer()->biWidth, 80);
  EXPECT_EQ(std::labs(dib.GetSrcDIBPointer()->biHeight), 40);
  // (5, 20) lies in the 10-pixel left margin and (40, 20) in the picture, which is black so that
  // the two can be told apart.
  EXPECT_EQ(Pixel(dib.GetSrcDIBPointer(), 5, 20), 0xFFFFFFu);
  EXPECT_EQ(Pixel(dib.GetSrcDIBPointer(), 40, 20), 0u);
  // Reduce within 60 pixels: inner 40 wide, proportions kept.
  CDIB red;
  Hold(red, Grey24(100, 50, [](int, int) { return 0; }));
  std::memcpy(red.m_nMarginPixel, px, sizeof px);
  ASSERT_EQ(red.ReduceMarginDIB(60), 1);
  EXPECT_EQ(red.GetSrcDIBPointer()->biWidth, 60);
  EXPECT_EQ(std::labs(red.GetSrcDIBPointer()->biHeight), 30);
  // No margins: null without a code; no image: 2001; margins wider than the image.
  CDIB none;
  EXPECT_EQ(none.MagnifyMarginDIB(0), 0);
  EXPECT_EQ(none.GetErrorInformation(), wjimage::kErrFormat);
  CDIB zero;
  BITMAPINFOHEADER* img = Grey24(4, 4, [](int, int) { return 9; });
  Hold(zero, img);
  EXPECT_EQ(zero.ReduceMarginDIB(0), 0);
  EXPECT_EQ(zero.GetErrorInformation(), 0u);
  int wide[4] = {3, 3, 0, 0};
  std::memcpy(zero.m_nMarginPixel, wide, sizeof wide);
  // Side margins of 3 + 3 exceed the width of 4, so no room is left for the picture.
  EXPECT_EQ(zero.ReduceMarginDIB(0), 0);
  EXPECT_EQ(zero.GetErrorInformation(), wjimage::kErrFormat);
  EXPECT_EQ(zero.GetSrcDIBPointer(), img);
  // A negative page width is refused and the image kept, at the ends of
  // the int range too; the largest width is no limit.
  std::memcpy(red.m_nMarginPixel, px, sizeof px);
  BITMAPINFOHEADER* kept = red.GetSrcDIBPointer();
  for (int width : {-1, INT_MIN}) {
    for (bool magnify : {false, true}) {
      EXPECT_EQ(magnify ? red.MagnifyMarginDIB(width) : red.ReduceMarginDIB(width), 0) << width;
      EXPECT_EQ(red.GetErrorInformation(), wjimage::kErrFormat) << width;
      EXPECT_EQ(red.GetSrcDIBPointer(), kept);
    }
  }
  // The picture is still 60 wide from the reduction, so 60 + 10 + 10 gives 80.
  ASSERT_EQ(red.MagnifyMarginDIB(INT_MAX), 1);
  EXPECT_EQ(red.GetSrcDIBPointer()->biWidth, 80);
}

TEST(ResolutionChange, FaxLimits) {
  struct Case {
    int from, to, fax;
    long w, h;
  } cases[] = {{400, 200, 1, 1654, 2339}, {400, 300, 1, 1652, 2338}, {400, 300, 0, 2480, 3508}, {200, 200, 1, 3307, 4677}};
  for (const Case& c : cases) {
    CDIB dib;
    BITMAPINFOHEADER* img = AllocDIB(1, 3307, 4677);
    _RESOLUTION r{c.from, c.from, 2};
    dib.SetDIBPointer(img, r);
    ASSERT_EQ(dib.ChangeResolutionDIB(_RESOLUTION{c.to, c.to, 2}, c.fax), 1);
    EXPECT_EQ(dib.GetSrcDIBPointer()->biWidth, c.w) << c.from << "->" << c.to;
    EXPECT_EQ(std::labs(dib.GetSrcDIBPointer()->biHeight), c.h);
    EXPECT_EQ(dib.GetDIBSize().cx, c.w);
    // The region has to follow the new size as well; its fourth entry is the height.
    EXPECT_EQ(dib.m_rcRgn[3], c.h);
    EXPECT_EQ(dib.GetDIBResolution().x, c.to);
  }
  // Dots per centimetre; fax width wider than high.
  CDIB wide;
  _RESOLUTION r{400, 400, 2};
  wide.SetDIBPointer(AllocDIB(1, 4000, 3200), r);
  ASSERT_EQ(wide.ChangeResolutionDIB(_RESOLUTION{118, 118, 3}, 1), 1);  // 300 dpi: 3000 x 2400
  EXPECT_EQ(wide.GetSrcDIBPointer()->biWidth, 1728);
  EXPECT_EQ(std::labs(wide.GetSrcDIBPointer()->biHeight), 2400 * 1728 / 3000);
  // The request was in dots per centimetre, but the resolution recorded is in dots per inch.
  EXPECT_EQ(wide.GetDIBResolution().unit, 2);
  CDIB none;
  none.m_Resolution = _RESOLUTION{200, 200, 2};
  // Equal resolutions succeed even without an image; only a real change needs one.
  EXPECT_EQ(none.ChangeResolutionDIB(_RESOLUTION{200, 200, 2}, 0), 1);  // nothing to do
  EXPECT_EQ(none.ChangeResolutionDIB(_RESOLUTION{100, 100, 2}, 0), 0);
  EXPECT_EQ(none.GetErrorInformation(), wjimage::kErrFormat);
  // The plain form: the width truncated, the height fitted to it by the
  // image's own proportions, the resolution as given.
  CDIB plain;
  _RESOLUTION r3{300, 300, 2};
  plain.SetDIBPointer(AllocDIB(8, 301, 99), r3);
  // The numbers are used without converting the unit: 301 * 200 / 300 = 200.67, cut to 200. The
  // vertical 100 doesn't affect the height, which is 200 * 99 / 301 = 65.
  ASSERT_EQ(plain.ChangeResolution(_RESOLUTION{200, 100, 3}, CSize()), 1);
  EXPECT_EQ(plain.GetSrcDIBPointer()->biWidth, 200);
  EXPECT_EQ(std::labs(plain.GetSrcDIBPointer()->biHeight), 200 * 99 / 301);
  EXPECT_EQ(plain.GetDIBResolution().unit, 3);
}

class Thumbnails : public FileFixture {};

TEST_F(Thumbnails, EmptyRectangleGivesAtMost64Pixels) {
  // The names cover an upper-case extension and none at all; each file must load again.
  for (const char* name : {"t.tif", "t.BMP", "t.jpg", "t.pcx", "t"}) {
    CDIB dib;
    Hold(dib, Grey24(300, 150, [](int x, int y) { return (x + y) % 256; }));
    // Left equals right, so the width is 0. The call writes the rectangle back, so each pass needs
    // a fresh one.
    CRect rect(10, 10, 10, 30);
    std::string path = Path(name);
    ASSERT_EQ(dib.CreateThumbFile(const_cast<char*>(path.c_str()), rect), 1) << name;
    EXPECT_EQ(rect.right, 64);
    CDIB back;
    ASSERT_EQ(back.LoadDIBObject(const_cast<char*>(path.c_str()), 1), 1) << name;
    EXPECT_EQ(back.GetDIBSize().cx, 64) << name;
    // The proportions are kept: 64 * 150 / 300 = 32.
    EXPECT_EQ(back.GetDIBSize().cy, 32) << name;
    EXPECT_EQ(dib.GetZoomMode(), 3);
  }
}
