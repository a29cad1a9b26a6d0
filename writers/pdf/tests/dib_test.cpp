// DIB page images of every depth the pixel reader knows, both row orders.
#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"

using namespace zqtest;

namespace {

// A 16 x 16 DIB, red in the top-left quadrant and blue elsewhere. A 16- or
// 24-bit DIB may carry a colour table of `colorsUsed` entries before its rows.
std::vector<uint8_t> QuadrantDib(int bits, bool topDown, uint32_t colorsUsed = 0) {
  const int w = 16, h = 16;
  int entries = bits <= 8 ? (1 << bits) : static_cast<int>(colorsUsed);
  uint32_t stride = ((w * bits + 31) / 32) * 4;
  std::vector<uint8_t> dib(40 + entries * 4 + stride * h, 0);
  BITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = w;
  hdr.biHeight = topDown ? -h : h;
  hdr.biPlanes = 1;
  hdr.biBitCount = static_cast<WORD>(bits);
  hdr.biClrUsed = bits > 8 ? colorsUsed : 0;
  std::memcpy(dib.data(), &hdr, 40);
  uint8_t* pal = dib.data() + 40;
  if (bits > 8) {
    std::memset(pal, 0x7F, entries * 4);  // not read for these depths
  } else if (entries > 0) {
    pal[4 + 2] = 255;  // entry 1 red
    pal[8 + 0] = 255;  // entry 2 blue (a 1-bit palette has only red and black)
  }
  uint8_t* rows = pal + entries * 4;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = rows + static_cast<size_t>(topDown ? y : h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      bool red = x < 8 && y < 8;
      switch (bits) {
        case 4: row[x / 2] |= static_cast<uint8_t>((red ? 1 : 2) << (x % 2 == 0 ? 4 : 0)); break;
        case 8: row[x] = red ? 1 : 2; break;
        case 16: {
          uint16_t v = red ? (31 << 10) : 31;
          row[2 * x] = v & 0xFF;
          row[2 * x + 1] = v >> 8;
          break;
        }
        case 24:
          row[3 * x] = red ? 0 : 255;
          row[3 * x + 2] = red ? 255 : 0;
          break;
      }
    }
  }
  return dib;
}

}  // namespace

TEST(DibPages, EveryDepthKeepsItsColoursAndOrientation) {
  TestFolder dir;
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 72);
  struct Case {
    int bits;
    bool topDown;
    uint32_t colorsUsed;
  } cases[] = {{4, false, 0}, {8, false, 0}, {16, false, 0}, {24, false, 0},
               {24, true, 0}, {8, true, 0},  {24, false, 2}, {16, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.topDown ? " top-down" : " bottom-up") + " table " +
                 std::to_string(c.colorsUsed));
    auto dib = QuadrantDib(c.bits, c.topDown, c.colorsUsed);
    std::string out = dir.File("d.pdf");
    ASSERT_EQ(TyrSavePdfInit(30, out.c_str(), 0, nullptr), 0);
    ASSERT_EQ(TyrSavePdfFile4(30, reinterpret_cast<BITMAPINFOHEADER*>(dib.data()), nullptr, &region, 1, 16, 16, 1,
                              nullptr), 0);
    _PROPERTYINFO p = EmptyProperties();
    ASSERT_EQ(TyrSavePdfTerminate(30, &p), 0);
    EXPECT_TRUE(QpdfCheck(out));
    ASSERT_EQ(RunTool({"pdftoppm", "-r", "72", out, dir.File("r")}).status, 0);
    int w, h, ch;
    auto px = ReadPnm(dir.File("r-1.ppm"), &w, &h, &ch);
    ASSERT_EQ(px.size(), 16u * 16u * 3u);
    auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 3]; };
    EXPECT_GT(at(2, 2)[0], 200);  // red at the top left
    EXPECT_LT(at(2, 2)[2], 60);
    EXPECT_LT(at(12, 12)[0], 60);  // blue at the bottom right
    EXPECT_GT(at(12, 12)[2], 200);
  }
  // Depths the reader does not know are refused.
  auto dib = QuadrantDib(24, false);
  reinterpret_cast<BITMAPINFOHEADER*>(dib.data())->biBitCount = 32;
  ASSERT_EQ(TyrSavePdfInit(30, dir.File("x.pdf").c_str(), 0, nullptr), 0);
  EXPECT_EQ(TyrSavePdfFile4(30, reinterpret_cast<BITMAPINFOHEADER*>(dib.data()), nullptr, &region, 1, 16, 16, 1,
                            nullptr), 1001);
  EXPECT_FALSE(Exists(dir.File("x.pdf")));
}
