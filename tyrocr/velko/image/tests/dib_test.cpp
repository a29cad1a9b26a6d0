// DIB holder and DIB helpers: measuring, rotation, skew, RLE, depth
// conversion, push and pop.
#include <cmath>
#include <cstring>

#include "image_fixture.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"

using DibHelpers = ImageTest;

TEST_F(DibHelpers, CreatedHeadersFollowTheDefaultTables) {
  struct Case {
    int bpp;
    // The header size is the 40-byte info header plus the table: 16 entries of 4 bytes at 4 bits
    // give 104, and 16 bits has no colours but 12 bytes of table, hence 52.
    uint32_t clrUsed, tableBytes, headerBytes;
  } cases[] = {{1, 2, 8, 48}, {4, 16, 64, 104}, {8, 256, 1024, 1064}, {16, 0, 12, 52}, {24, 0, 0, 40}, {32, 0, 0, 40}};
  for (const auto& c : cases) {
    DibGuard d(TYRCreateDIBArea(mem, 13, -5, c.bpp));
    EXPECT_EQ(d.p->biClrUsed, c.clrUsed) << c.bpp;
    EXPECT_EQ(GetDIBPaletteSize(d.p), c.tableBytes) << c.bpp;
    EXPECT_EQ(TYRDibHeaderBytes(c.bpp), c.headerBytes) << c.bpp;
    EXPECT_EQ(d.p->biXPelsPerMeter, 7874);
    // The height passed in is -5, but the image size counts 5 rows: the sign gives only the row
    // order.
    EXPECT_EQ(d.p->biSizeImage, 5u * platform::DibRowBytes(13, c.bpp));
    EXPECT_EQ(GetDIBTotalSize(d.p), c.headerBytes + d.p->biSizeImage) << c.bpp;
  }
  DibGuard one(TYRCreateDIBHeader(mem, 8, 8, 1));
  // Entry 0 is white and entry 1 black, so in a default 1-bit DIB a set bit is ink and a zeroed
  // area is a blank page.
  const RGBQUAD* t = GetDIBPalettePtr(one.p);
  EXPECT_EQ(t[0].rgbRed, 255);
  EXPECT_EQ(t[1].rgbRed, 0);
  DibGuard gray(TYRCreateDIBHeader(mem, 8, 8, 4));
  // The 4-bit greys are the index times 16, so entry 15 is 240 and not full white.
  EXPECT_EQ(GetDIBPalettePtr(gray.p)[15].rgbGreen, 240);
}

// Three 24-bit pixels take 9 bytes, padded to 12. A size of 0 says nothing and leaves the padded
// rule in force; only 36, exactly 4 x 9, selects unpadded rows.
TEST_F(DibHelpers, RowRuleTakesUnpaddedRowsOnlyWhenTheSizeSaysSo) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 3;
  h.biHeight = 4;
  h.biPlanes = 1;
  h.biBitCount = 24;
  EXPECT_EQ(TYRDibLineBytes(&h), 12u);
  h.biSizeImage = 36;  // 4 rows of 9 bytes
  EXPECT_EQ(TYRDibLineBytes(&h), 9u);
  h.biSizeImage = 48;
  EXPECT_EQ(TYRDibLineBytes(&h), 12u);
}

TEST_F(DibHelpers, FitsRefusesTablesAndRowsBeyondTheBlock) {
  DibGuard d(TYRCreateDIBArea(mem, 10, 10, 8));
  const uint64_t total = GetDIBTotalSize(d.p);
  EXPECT_TRUE(TYRDibFits(d.p, total));
  EXPECT_FALSE(TYRDibFits(d.p, total - 1));
  // Times 4 bytes per entry this is 2^32, which is 0 in 32-bit arithmetic. The check must not let
  // such a table pass as an empty one.
  d.p->biClrUsed = 0x40000000;
  EXPECT_FALSE(TYRDibFits(d.p, total));
}

TEST_F(DibHelpers, Rle8AndRle4DecodeAndStayInside) {
  // 4 x 2 RLE8: row 0 = 3 x 7, end of line; row 1 = 4 x 1, then a run far
  // too long for the row and an end of bitmap.
  const unsigned char rle8[] = {3, 7, 0, 0, 4, 1, 200, 5, 0, 1};
  TestDib dib;
  std::vector<unsigned char> block(40 + 1024 + sizeof rle8);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
  SetBitmapInfo(h, 4, 2, 8, 3780, nullptr);
  h->biCompression = BI_RLE8;
  // For RLE data the size field is the length of the compressed stream, 10 bytes here, and not
  // rows times row bytes.
  h->biSizeImage = sizeof rle8;
  std::memcpy(GetDIBBitsPtr(h), rle8, sizeof rle8);
  dib.SetDIB(h, nullptr, false);
  // The caller passed own = false, yet the holder owns a DIB, because decoding puts the rows into
  // a new block and leaves the source alone.
  ASSERT_TRUE(dib.OwnsDIB());
  const BITMAPINFOHEADER* out = dib.GetDIB();
  EXPECT_NE(out, h);
  EXPECT_EQ(out->biCompression, BI_RGB);
  EXPECT_EQ(dib.BitData(), GetDIBBitsPtr(out));
  const unsigned char* rows = GetDIBBitsPtr(out);
  // The early end of line leaves the fourth pixel of row 0 at 0. The run of 200 starts when row 1
  // is already full, so no 5 may appear anywhere.
  EXPECT_EQ(std::vector<int>(rows, rows + 8), (std::vector<int>{7, 7, 7, 0, 1, 1, 1, 1}));
  DibGuard copy(dib.GetCopy(false));
  EXPECT_EQ(copy.p->biCompression, BI_RGB);

  // RLE4: 5 pixels alternating 0xA and 0xB, then a literal of 3 pixels.
  const unsigned char rle4[] = {5, 0xAB, 0, 3, 0x12, 0x30, 0, 1};
  std::vector<unsigned char> b4(40 + 64 + 8);
  auto* h4 = reinterpret_cast<BITMAPINFOHEADER*>(b4.data());
  SetBitmapInfo(h4, 8, 1, 4, 0, nullptr);
  h4->biCompression = BI_RLE4;
  // Room for exactly one decoded row: the 40-byte header, 16 table entries and 8 pixels at 4 bits,
  // which is 4 bytes.
  std::vector<unsigned char> area(40 + 64 + 4);
  std::memcpy(area.data(), h4, 40 + 64);
  DecodeBMPRLE(reinterpret_cast<BITMAPINFOHEADER*>(area.data()), rle4, sizeof rle4);
  const unsigned char* r4 = area.data() + 40 + 64;
  EXPECT_EQ(r4[0], 0xAB);
  EXPECT_EQ(r4[1], 0xAB);
  // The run ends after 5 pixels, so the literal starts in the low half of this byte: A from the
  // run, then 1. The literal's 2 and 3 fill the last byte.
  EXPECT_EQ(r4[2], 0xA1);
  EXPECT_EQ(r4[3], 0x23);
}

TEST_F(DibHelpers, ConvertDepth24UsesTheTableAndMasks) {
  DibGuard same(TYRCreateDIBArea(mem, 2, 2, 24));
  // Null means that the page already has 24 bits and nothing was allocated, so a caller goes on
  // using the source.
  EXPECT_EQ(TYRConvertDepth24(mem, same.p, nullptr), nullptr);

  DibGuard four(TYRCreateDIBArea(mem, 3, -1, 4));
  GetDIBBitsPtr(four.p)[0] = 0x1F;  // x = 0 -> 1 (high nibble), x = 1 -> 15
  DibGuard c4(TYRConvertDepth24(mem, four.p, nullptr));
  EXPECT_LT(c4.p->biHeight, 0);
  EXPECT_EQ(PixelAt(c4.p, 0, 0), 0x101010u);
  EXPECT_EQ(PixelAt(c4.p, 1, 0), 0xF0F0F0u);

  DibGuard sixteen(TYRCreateDIBArea(mem, 1, 1, 16));
  // The format is set before the pixel is written, so that the write and the conversion go by the
  // same header.
  sixteen.p->biCompression = BI_RGB;  // 5-5-5
  SetPixelAt(sixteen.p, 0, 0, (31 << 10) | (1 << 5) | 2);
  DibGuard c16(TYRConvertDepth24(mem, sixteen.p, nullptr));
  // Each 5-bit value is shifted up by 3: 31 gives 248, 1 gives 8 and 2 gives 16. The low bits stay
  // 0, so full intensity does not reach 255.
  EXPECT_EQ(PixelAt(c16.p, 0, 0), (248u << 16) | (8u << 8) | 16u);

  DibGuard bits32(TYRCreateDIBArea(mem, 1, 1, 32));
  SetPixelAt(bits32.p, 0, 0, 0x00123456);
  DibGuard c32(TYRConvertDepth24(mem, bits32.p, nullptr));
  EXPECT_EQ(PixelAt(c32.p, 0, 0), 0x123456u);
}

namespace {
// Where picture pixel (x, y) of a w x h source lands after a turn.
void Turned(int dir, int w, int h, int x, int y, int* nx, int* ny) {
  switch (dir) {
    case 1: *nx = h - 1 - y; *ny = x; break;  // clockwise
    case 2: *nx = w - 1 - x; *ny = h - 1 - y; break;
    // Anticlockwise: in a 13 x 10 picture the top left pixel (0, 0) goes to (0, 12), the bottom
    // left.
    case 3: *nx = y; *ny = w - 1 - x; break;
    default: *nx = x; *ny = y; break;
  }
}
}  // namespace

TEST_F(DibHelpers, RotateTurnsThePictureAtEveryDepthAndOrientation) {
  for (int bpp : {1, 4, 8, 16, 24, 32})
    for (bool topDown : {false, true})
      for (int dir = 0; dir < 4; ++dir) {
        // Neither side is a multiple of 8, so 1-bit rows end inside a byte both before and after a
        // quarter turn.
        const int w = 13, h = 10;
        DibGuard src(MakePatternDib(mem, w, h, bpp, topDown, 7 + bpp));
        DibGuard out(CDib::Rotate(mem, static_cast<tagTYRRotateDirection>(dir), src.p, GetDIBBitsPtr(src.p), nullptr));
        EXPECT_EQ(out.p->biHeight < 0, topDown);
        const int nw = (dir % 2) ? h : w, nh = (dir % 2) ? w : h;
        ASSERT_EQ(out.p->biWidth, nw);
        ASSERT_EQ(Rows(out.p), nh);
        int bad = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            int nx, ny;
            Turned(dir, w, h, x, y, &nx, &ny);
            // Pixels are compared by picture position, not byte by byte, since a turn changes the
            // row length and bottom-up rows are stored in reverse.
            bad += PixelAt(src.p, x, y) != PixelAt(out.p, nx, ny);
          }
        EXPECT_EQ(bad, 0) << "bpp " << bpp << " top-down " << topDown << " dir " << dir;
      }
  EXPECT_THROW(CDib::Rotate(mem, TYR_ROTATE_90, nullptr, nullptr, nullptr), TYRException);
}

TEST_F(DibHelpers, RotateIntoCallerRows) {
  DibGuard src(MakePatternDib(mem, 9, 4, 1, false));
  unsigned char* rows = nullptr;
  // With a rows pointer given, the turned rows come back in a block of their own and the result
  // serves as their header. The caller frees the two separately, and pixel reads must be given the
  // rows.
  DibGuard head(CDib::Rotate(mem, TYR_ROTATE_90, src.p, GetDIBBitsPtr(src.p), &rows));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(head.p->biWidth, 4);
  EXPECT_EQ(PixelAt(head.p, 3, 0, rows), PixelAt(src.p, 0, 0));
  TYR2MemFree(rows);
}

TEST_F(DibHelpers, SkewByZeroCopiesAtTheSourceSize) {
  for (int bpp : {1, 8, 24}) {
    DibGuard src(MakePatternDib(mem, 13, 7, bpp, bpp == 8));
    DibGuard out(CDib::Skew(mem, 0.0, true, src.p, GetDIBBitsPtr(src.p), nullptr, true));
    EXPECT_EQ(out.p->biWidth, 13);
    EXPECT_EQ(out.p->biHeight, src.p->biHeight);
    // The comparison covers the whole image size, so the padding bytes at the row ends have to
    // match too.
    EXPECT_EQ(std::memcmp(GetDIBBitsPtr(out.p), GetDIBBitsPtr(src.p), src.p->biSizeImage), 0);
  }
  EXPECT_THROW(CDib::Skew(mem, 0.1, true, nullptr, nullptr, nullptr, true), TYRException);
}

TEST_F(DibHelpers, SkewedOneBitPagesHaveWhiteCornersWithEitherPalette) {
  const RGBQUAD blackFirst[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  for (bool inverted : {false, true}) {
    DibGuard src(TYRCreateDIBArea(mem, 40, 30, 1, inverted ? blackFirst : nullptr));
    // The whole page is ink (black) in both palette orders.
    std::memset(GetDIBBitsPtr(src.p), inverted ? 0x00 : 0xFF, src.p->biSizeImage);
    DibGuard out(CDib::Skew(mem, 0.3, true, src.p, GetDIBBitsPtr(src.p), nullptr, true));
    ASSERT_GT(out.p->biWidth, 40);
    const RGBQUAD* t = GetDIBPalettePtr(out.p);
    // The colour is looked up in the table of the result, because a bare 0 or 1 means white in one
    // palette order and black in the other.
    auto isWhite = [&](int x, int y) { return t[PixelAt(out.p, x, y)].rgbRed == 255; };
    EXPECT_TRUE(isWhite(0, 0)) << inverted;
    EXPECT_TRUE(isWhite(out.p->biWidth - 1, Rows(out.p) - 1)) << inverted;
    EXPECT_FALSE(isWhite(out.p->biWidth / 2, Rows(out.p) / 2)) << inverted;
  }
  int w = 0, h = 0;
  DibGuard top(TYRCreateDIBArea(mem, 100, -50, 8));
  // A quarter turn swaps the sides, 100 x 50 to 50 x 100, and the negative height keeps the
  // source's top-down order.
  CDib::SkewSize(top.p, M_PI / 2, &w, &h);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, -100);
  DibGuard sixteen(TYRCreateDIBArea(mem, 4, 4, 16));
  EXPECT_THROW(CDib::Skew(mem, 0.2, false, sixteen.p, GetDIBBitsPtr(sixteen.p), nullptr, true), TYRException);
}

TEST_F(DibHelpers, SetPushPopAndCopies) {
  DibGuard page(MakePatternDib(mem, 20, 10, 8, false));
  TestDib dib;
  dib.SetDIB(page.p, nullptr, false);
  EXPECT_EQ(dib.Resolution(), 7874);
  EXPECT_EQ(dib.GetImgRev(), 1);
  EXPECT_EQ(dib.ByteBoundary(), 20u);
  EXPECT_TRUE(dib.IsColor());

  std::vector<unsigned char> bits(4 * 3, 0);
  tagTYR_IMAGE one;
  one.bits = bits.data();
  one.width = 30;
  one.height = 3;
  one.bytesPerRow = 4;
  EXPECT_EQ(dib.PushDIB(&one), page.p);
  EXPECT_TRUE(dib.IsTopDown());
  EXPECT_EQ(dib.BitCount(), 1u);
  EXPECT_EQ(dib.BitData(), bits.data());
  // Pushes do not nest: the second one also returns the page, not the first pushed image, so a
  // single PopDIB is enough to get back to it.
  EXPECT_EQ(dib.PushDIB(&one), page.p);  // pops the first push first
  dib.PopDIB();
  EXPECT_EQ(dib.GetDIB(), page.p);
  EXPECT_EQ(dib.BitData(), GetDIBBitsPtr(page.p));
  EXPECT_FALSE(dib.OwnsDIB());

  {
    TestDib copy(dib);  // deep: owns its own DIB
    EXPECT_TRUE(copy.OwnsDIB());
    EXPECT_NE(copy.GetDIB(), page.p);
    EXPECT_EQ(PixelAt(copy.GetDIB(), 5, 5), PixelAt(page.p, 5, 5));
    TestDib assigned;
    assigned = copy;
    EXPECT_NE(assigned.GetDIB(), copy.GetDIB());
  }
  DibGuard top(dib.GetCopy(true));
  // The copy is forced to top-down order, so the height turns negative while each picture pixel
  // keeps its place.
  EXPECT_EQ(top.p->biHeight, -10);
  EXPECT_EQ(PixelAt(top.p, 3, 0), PixelAt(page.p, 3, 0));

  dib.Rotate0(TYR_ROTATE_90);
  // The holder only borrowed the page until now; turning gives it a DIB of its own, and the guard
  // still frees the original.
  EXPECT_TRUE(dib.OwnsDIB());
  EXPECT_EQ(dib.Width(), 10);
  EXPECT_EQ(dib.Height(), 20);
  dib.SetDIB(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr, false);
  EXPECT_EQ(dib.GetDIB(), nullptr);
  EXPECT_EQ(dib.Width(), 0);
}

TEST_F(DibHelpers, PixelAccessReadsFromTheTop) {
  DibGuard d(TYRCreateDIBArea(mem, 16, 4, 1));
  SetPixelAt(d.p, 3, 0, 1);  // top row: the last stored row
  TestDib dib;
  dib.SetDIB(d.p, nullptr, false);
  EXPECT_EQ(dib.GetPColor1(3, 0)->rgbRed, 0);    // black
  EXPECT_EQ(dib.GetPColor1(4, 0)->rgbRed, 255);  // white
  // The rows are 4 bytes long and stored bottom-up, so the top one starts at byte 12. Pixel 3 is
  // bit 0x80 >> 3 = 0x10.
  EXPECT_EQ(GetDIBBitsPtr(d.p)[3 * 4], 0x10);
}

TEST_F(DibHelpers, DrawLineStaysInsideAndExcludesTheEnd) {
  DibGuard d(TYRCreateDIBArea(mem, 10, 5, 8));
  // The line starts left of the image and ends right of it, so only its part in columns 0 to 9 can
  // be drawn.
  DrawLineDIB(d.p, 9, -3, 0, 20, 4);
  const unsigned char* b = GetDIBBitsPtr(d.p);
  int set = 0;
  for (int i = 0; i < 50; ++i) set += b[i] == 9;
  EXPECT_GT(set, 5);
  DibGuard e(TYRCreateDIBArea(mem, 10, 5, 8));
  DrawLineDIB(e.p, 7, 2, 1, 6, 1);
  // The row counts from the start of the stored bits, not from the top of the picture as in
  // PixelAt. Columns 2 to 5 are set and the end point 6 is not.
  const unsigned char* r = GetDIBBitsPtr(e.p) + TYRDibLineBytes(e.p);
  EXPECT_EQ(std::vector<int>(r, r + 8), (std::vector<int>{0, 0, 7, 7, 7, 7, 0, 0}));
}

TEST_F(DibHelpers, TurnsWithoutBitsAndPushesWithoutResolution) {
  // Rotate and Skew need both the header and the bits: 18.
  DibGuard page(MakePatternDib(mem, 8, 4, 1, false));
  auto codeOf = [](auto&& call) {
    try {
      call();
    } catch (const TYRException& e) {
      return e.No();
    }
    // No exception gives -1, which cannot be mistaken for the expected code.
    return -1;
  };
  // Null bits are refused here even though the rows follow the header, whereas SetDIB takes null
  // bits to mean just those rows.
  EXPECT_EQ(codeOf([&] { CDib::Rotate(mem, TYR_ROTATE_90, page.p, nullptr, nullptr); }), 18);
  EXPECT_EQ(codeOf([&] { CDib::Skew(mem, 0.1, true, page.p, nullptr, nullptr, true); }), 18);

  // A page without resolution pushes an image of 300 dpi, as it reads itself.
  page.p->biXPelsPerMeter = page.p->biYPelsPerMeter = 0;
  TestDib dib;
  dib.SetDIB(page.p, nullptr, false);
  // 11811 pixels per metre is 300 dpi, the value assumed when the header holds 0.
  EXPECT_EQ(dib.Resolution(), 11811);
  std::vector<unsigned char> bits(4, 0);
  tagTYR_IMAGE one;
  one.bits = bits.data();
  one.width = 8;
  one.height = 1;
  one.bytesPerRow = 4;
  dib.PushDIB(&one);
  EXPECT_EQ(dib.Resolution(), 11811);
  dib.PopDIB();
  EXPECT_EQ(dib.Resolution(), 11811);
}
