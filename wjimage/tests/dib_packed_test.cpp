/*
 * Checks images held in memory: first the block size, row padding and colour count of a packed
 * DIB, then what CDIB does when it cuts, combines, expands, creates or copies one. Pixels are
 * compared by coordinates counted from the top, so bottom-up and top-down images can be held
 * against each other. Images in a DibPtr belong to the test and those given to SetDIBPointer are
 * left to the CDIB, while SetDIBObject leaves the block with its caller. Where a refusal is
 * expected, the error code is read directly after the failing call.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "platform/global_memory.h"
#include "test_images.h"
#include "wjimage/cdib.h"
#include "wjimage/clipboard.h"
#include "last_error.h"

using namespace wjtest;

// Rows are padded to 4 bytes: 9 pixels of 24 bits take 27 bytes and are stored in 28, and 33
// pixels of 1 bit need 5 bytes and get 8. The block is header, colour table and rows, so 8 bits at
// 9 x 2 gives 40 + 256 * 4 + 2 * 12 = 1088.
TEST(PackedDib, AllocSizesAndRowPadding) {
  struct Case {
    int bits, width, height;
    uint32_t row;
    size_t block;
  } cases[] = {
      {1, 9, 2, 4, 40 + 8 + 8},      {1, 32, 1, 4, 40 + 8 + 4},       {1, 33, 3, 8, 40 + 8 + 24},
      {4, 9, 2, 8, 40 + 64 + 16},    {8, 9, 2, 12, 40 + 1024 + 24},   {8, 4, 1, 4, 40 + 1024 + 4},
      {16, 3, 2, 8, 40 + 16},        {24, 9, 2, 28, 40 + 56},         {24, 4, 1, 12, 40 + 12},
      {32, 3, 2, 12, 40 + 24},
  };
  for (const Case& c : cases) {
    DibPtr img(AllocDIB(c.bits, c.width, c.height));
    ASSERT_TRUE(img);
    EXPECT_EQ(GlobalSize(GlobalHandle(img.get())), c.block) << c.bits << "x" << c.width;
    EXPECT_EQ(img->biSizeImage, c.row * c.height);
    EXPECT_EQ(img->biSize, 40u);
    EXPECT_EQ(img->biPlanes, 1);
    EXPECT_EQ(img->biCompression, BI_RGB);
    EXPECT_EQ(img->biXPelsPerMeter, 0);
    for (int y = 0; y < c.height; ++y) {
      uint32_t last;
      // The last 4 bytes of a row hold its padding; memcpy reads them without relying on the
      // alignment of the pointer.
      std::memcpy(&last, wjimage::DibRow(img.get(), y) + c.row - 4, 4);
      EXPECT_EQ(last, 0u);
    }
  }
}

TEST(PackedDib, PaletteCountFollowsClrUsed) {
  DibPtr img(AllocDIB(8, 2, 2));
  EXPECT_EQ(PaletteCount(img.get()), 256);
  EXPECT_EQ(PaletteSize(img.get()), 1024);
  // 0x10003 is 65539, but its low word is 3. The untouched image above has its full table of 256
  // colours, 1024 bytes.
  img->biClrUsed = 0x10003;  // low 16 bits count
  EXPECT_EQ(PaletteCount(img.get()), 3);
  DibPtr rgb(AllocDIB(24, 2, 2));
  EXPECT_EQ(PaletteCount(rgb.get()), 0);
}

TEST(PackedDib, GetRectDibCutsAndRefusesOutside) {
  for (int bits : {1, 4, 8, 24}) {
    for (bool topDown : {false, true}) {
      CDIB dib;
      BITMAPINFOHEADER* src = MakeImage(bits, 21, 9, topDown, bits);
      _RESOLUTION r{200, 200, 2};
      ASSERT_EQ(dib.SetDIBPointer(src, r), 1);
      // Right and bottom are exclusive: 17 - 3 gives 14 columns and 8 - 2 gives 6 rows.
      CRect rc(3, 2, 17, 8);
      DibPtr cut(dib.GetRectDIB(rc));
      ASSERT_TRUE(cut) << bits;
      EXPECT_EQ(cut->biWidth, 14);
      EXPECT_EQ(cut->biHeight, 6);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 14; ++x) ASSERT_EQ(Pixel(cut.get(), x, y), Pixel(src, x + 3, y + 2)) << bits << " " << x;
      // An empty rectangle is not refused; it still yields an image one pixel wide.
      CRect zero(5, 5, 5, 5);
      DibPtr one(dib.GetRectDIB(zero));
      ASSERT_TRUE(one);
      EXPECT_EQ(one->biWidth, 1);
      // Reads off any code left by the calls above, so that the 2006 below can only come from a
      // refused cut.
      dib.GetErrorInformation();
      // The image is 21 x 9, and each rectangle leaves it on one side: by one column, by one row,
      // by 9 columns, by 2 columns on the left and by 3 rows at the bottom. They are refused
      // whole, not clipped.
      CRect outside[] = {{0, 0, 22, 9}, {0, 0, 21, 10}, {10, 0, 30, 5}, {-2, 0, 5, 5}, {0, 5, 5, 12}};
      for (CRect& o : outside) {
        EXPECT_EQ(dib.GetRectDIB(o), nullptr);
        EXPECT_EQ(dib.GetErrorInformation(), 2006u);
      }
    }
  }
}

TEST(PackedDib, CombineMonoAtOddXChangesOnlyCoveredBits) {
  CDIB dib;
  DibPtr target(AllocDIB(1, 32, 3));
  std::memset(wjimage::DibBits(target.get()), 0, target->biSizeImage);
  DibPtr block(AllocDIB(1, 16, 3));
  std::memset(wjimage::DibBits(block.get()), 0xFF, block->biSizeImage);
  // The ten pixels start and end inside a byte: bits 3 to 7 of the first byte (mask 0x1F) and the
  // upper five bits of the second (mask 0xF8). The neighbouring bits of both bytes must survive.
  ASSERT_EQ(dib.CombineDIB(target.get(), 3, 1, 10, 1, block.get(), 0), 1);
  // Row 1 from the top: bits 3..12 set, everything else clear.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 32; ++x) EXPECT_EQ(Pixel(target.get(), x, y), (y == 1 && x >= 3 && x < 13) ? 1u : 0u) << x;
}

TEST(PackedDib, CombineClipsBlockToTarget) {
  CDIB dib;
  for (int bits : {1, 4, 8, 24}) {
    DibPtr target(MakeImage(bits, 10, 6, false, 3));
    DibPtr source(MakeImage(bits, 8, 8, true, 4));
    auto before = Bytes(target.get());
    // Only 4 x 2 pixels of the 8 x 8 block fit at (6, 4) in the 10 x 6 target. The target is
    // bottom-up and the source top-down, so each must be walked in its own row order.
    ASSERT_EQ(dib.CombineDIB(target.get(), 6, 4, 8, 8, source.get(), 0), 1);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) {
        bool covered = x >= 6 && y >= 4;
        if (covered) {
          EXPECT_EQ(Pixel(target.get(), x, y), Pixel(source.get(), x - 6, y - 4)) << bits;
        }
      }
    EXPECT_EQ(Bytes(target.get()).size(), before.size());
    // Negative offsets clip on the other side.
    ASSERT_EQ(dib.CombineDIB(target.get(), -5, -5, 8, 8, source.get(), 0), 1);
    // At offset -5 the first five columns and rows of the block fall outside, so target pixel (0,
    // 0) comes from source pixel (5, 5).
    EXPECT_EQ(Pixel(target.get(), 0, 0), Pixel(source.get(), 5, 5));
  }
  DibPtr a(MakeImage(8, 4, 4)), b(MakeImage(24, 4, 4));
  // Images of different depths are not converted to match; the call returns 0 with code 2001.
  EXPECT_EQ(dib.CombineDIB(a.get(), 0, 0, 4, 4, b.get(), 0), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 2001u);
}

TEST(PackedDib, CombineTwentyFourBitModes) {
  CDIB dib;
  DibPtr src(MakeImage(24, 4, 2, false, 5));
  for (int mode : {0, 1, 2}) {
    DibPtr dst(MakeImage(24, 4, 2, false, 6));
    // A second image from the same arguments keeps the pixels that CombineDIB overwrites in dst;
    // modes 1 and 2 depend on them.
    DibPtr orig(MakeImage(24, 4, 2, false, 6));
    ASSERT_EQ(dib.CombineDIB(dst.get(), 0, 0, 4, 2, src.get(), mode), 1);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        uint32_t s = Pixel(src.get(), x, y), o = Pixel(orig.get(), x, y);
        uint32_t want = mode == 0 ? s : mode == 1 ? (s & o) : (s | o);
        EXPECT_EQ(Pixel(dst.get(), x, y), want);
      }
  }
}

TEST(PackedDib, RunLengthImageIsExpandedOnAdoption) {
  // 4 x 2 RLE8: bottom row 1 1 1 2, top row 5 6 7 (absolute run) then 9.
  const BYTE data[] = {3, 1, 1, 2, 0, 0, 0, 3, 5, 6, 7, 0, 1, 9, 0, 1};
  // With biClrUsed 0 an 8-bit image has 256 colours, so the codes start after 40 + 1024 bytes.
  // GHND zeroes the block, which leaves the colour table black.
  HGLOBAL mem = GlobalAlloc(GHND, 40 + 1024 + sizeof data);
  auto* img = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
  *img = BITMAPINFOHEADER{40, 4, 2, 1, 8, BI_RLE8, sizeof data, 0, 0, 0, 0};
  std::memcpy(reinterpret_cast<BYTE*>(img) + 40 + 1024, data, sizeof data);
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  ASSERT_EQ(dib.SetDIBObject(img, r), 1);
  BITMAPINFOHEADER* got = dib.GetOrgDIBPtr();
  EXPECT_EQ(got->biCompression, BI_RGB);
  // The expanded image reports size 0, which BI_RGB permits, so its byte count has to come from
  // width, height and depth.
  EXPECT_EQ(got->biSizeImage, 0u);
  uint32_t want[2][4] = {{5, 6, 7, 9}, {1, 1, 1, 2}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(got, x, y), want[y][x]);
  // SetDIBObject expanded into an image of its own; the block passed in still belongs to the test.
  FreeDIB(img);

  // Run-length codes of another depth than the image's are refused with 2001
  // (their rows would be expanded past the image).
  const BYTE wide[] = {64, 0xAA, 0, 0, 64, 0x55, 0, 1};
  struct Case {
    WORD bits;
    DWORD compression;
  } cases[] = {{1, BI_RLE8}, {4, BI_RLE8}, {8, BI_RLE4}, {1, BI_RLE4}};
  // A run of 64 RLE8 pixels is 64 bytes, while a 1-bit row of 64 pixels has only 8 and a 4-bit row
  // 32.
  for (const Case& c : cases) {
    HGLOBAL m = GlobalAlloc(GHND, 40 + 1024 + sizeof wide);
    auto* bad = static_cast<BITMAPINFOHEADER*>(GlobalLock(m));
    *bad = BITMAPINFOHEADER{40, 64, 2, 1, c.bits, c.compression, sizeof wide, 0, 0, 0, 0};
    // PaletteSize reads the header written just above, so this copy must come after it. The codes
    // start at 40 + 8 for 1 bit and 40 + 64 for 4 bits; the block has room for the largest table.
    std::memcpy(reinterpret_cast<BYTE*>(bad) + 40 + PaletteSize(bad), wide, sizeof wide);
    dib.GetErrorInformation();
    EXPECT_EQ(dib.SetDIBObject(bad, r), 0) << c.bits;
    EXPECT_EQ(dib.GetErrorInformation(), 2001u) << c.bits;
    FreeDIB(bad);
  }
}

TEST(PackedDib, CreateImageIsWhite) {
  CDIB dib;
  for (int bits : {1, 4, 8, 24}) {
    DibPtr img(dib.CreateImage(10, 10, bits, _RESOLUTION{200, 200, 2}));
    ASSERT_TRUE(img);
    if (bits == 1) {
      EXPECT_EQ(wjimage::DibColors(img.get())[0].rgbRed, 255);
      EXPECT_EQ(wjimage::DibColors(img.get())[1].rgbRed, 0);
    }
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        uint32_t v = Pixel(img.get(), x, y);
        if (bits == 24) {
          EXPECT_EQ(v, 0xFFFFFFu);
        } else {
          // Which index means white depends on the depth, so the pixel is looked up in the colour
          // table instead of being compared with a fixed value.
          const RGBQUAD& c = wjimage::DibColors(img.get())[v];
          EXPECT_EQ(c.rgbRed + c.rgbGreen + c.rgbBlue, 3 * 255) << bits;
        }
      }
  }
}

TEST(PackedDib, RawRowsRoundTripThroughBuffers) {
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  ASSERT_EQ(dib.SetDIBPointer(MakeImage(1, 20, 5, false, 8), r), 1);
  ASSERT_EQ(dib.SaveBIHPalette(0), 1);
  std::vector<char> buf(3 * 5);  // 20 pixels at 8-bit alignment: 3 bytes a row
  int w = 0, h = 0;
  ASSERT_EQ(dib.GetImageFromDIBObject(0, 8, buf.data(), 1, &w, &h, nullptr), 1);
  EXPECT_EQ(w, 20);
  auto before = Bytes(dib.GetOrgDIBPtr());
  // The rows go back in as image 2, which GetBinaryDIBPointer returns, while image 0 stays in
  // place as the reference. Buffer rows are 3 bytes and DIB rows 4, so both directions have to
  // change the padding.
  ASSERT_EQ(dib.SetImageToDIBObject(2, 8, buf.data(), 1, 20, 5, r), 1);
  BITMAPINFOHEADER* bin = dib.GetBinaryDIBPointer();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(Pixel(bin, x, y), Pixel(dib.GetOrgDIBPtr(), x, y));
}

TEST(PackedDib, ClipboardHoldsACopyOfTheRegion) {
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  ASSERT_EQ(dib.SetDIBPointer(MakeImage(8, 12, 7, false, 9), r), 1);
  dib.CopyToClipboard();
  HANDLE h = wjimage::GetClipboardData(wjimage::CF_DIB);
  ASSERT_NE(h, nullptr);
  auto* copy = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
  EXPECT_EQ(Bytes(copy), Bytes(dib.GetOrgDIBPtr()));
  GlobalUnlock(h);
  // The region is left, top, width and height, not two corners: 2, 1, 5, 3 gives a copy 5 pixels
  // wide whose first pixel is (2, 1). Before it was set, the whole image was copied.
  dib.m_rcRgn[0] = 2;
  dib.m_rcRgn[1] = 1;
  dib.m_rcRgn[2] = 5;
  dib.m_rcRgn[3] = 3;
  dib.CopyToClipboard();
  h = wjimage::GetClipboardData(wjimage::CF_DIB);
  copy = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
  EXPECT_EQ(copy->biWidth, 5);
  EXPECT_EQ(Pixel(copy, 0, 0), Pixel(dib.GetOrgDIBPtr(), 2, 1));
  GlobalUnlock(h);
  // The clipboard outlives the CDIB, so it is emptied here to leave nothing behind for other
  // tests; it must be open for that.
  ASSERT_TRUE(wjimage::OpenClipboard(nullptr));
  wjimage::EmptyClipboard();
  wjimage::CloseClipboard();
}
