#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "fax_codec.h"
#include "file_fixture.h"
#include "last_error.h"

using namespace wjtest;

namespace {
std::vector<BYTE> EncodeT6(const Bitmap& page) {
  DibPtr img(BitmapDib(page));
  std::vector<BYTE> out;
  ptrdiff_t stride = -static_cast<ptrdiff_t>(wjimage::RowBytes(1, page.width));
  wjimage::EncodeMMRImage(wjimage::DibRowFromTop(img.get(), 0), out, page.width, stride, page.height);
  return out;
}

// Decodes into an image first filled with black so that rows left
// undecoded show whether they were whitened.
int Decode(const std::vector<BYTE>& data, const Bitmap& like, int compression, Bitmap* got, bool twoD = false) {
  DibPtr img(AllocDIB(1, like.width, like.height));
  wjimage::DibColors(img.get())[0] = RGBQUAD{255, 255, 255, 0};
  std::memset(wjimage::DibBits(img.get()), 0xFF, img->biSizeImage);
  int r = wjimage::DecodeCCITTStrip(data.data(), data.size(), img.get(), 0, like.height, compression, 0, twoD);
  *got = DibBilevel(img.get());
  return r;
}

int FirstNonWhiteRowFrom(const Bitmap& b, int from) {
  for (int y = from; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (b.At(x, y)) return y;
  return -1;
}
}  // namespace

TEST(FaxCodec, WhiteT6RowIsOneV0) {
  Bitmap white = MakeBitmap(1728, 1);
  std::vector<BYTE> code = EncodeT6(white);
  // V0 (1), then EOFB (24 bits): LSB-first bytes 0x01 0x00 0x08 0x80? check by decoding bits.
  ASSERT_EQ(code.size(), 4u);
  EXPECT_EQ(code[0] & 1, 1);          // first bit: V0
  EXPECT_EQ((code[0] >> 1) & 0x7F, 0);  // then the zeros of the first EOL
}

TEST(FaxCodec, AllWhiteClassFRowUsesMakeUpCodes) {
  std::vector<BYTE> out;
  wjimage::FaxBitWriter w(out);
  std::vector<BYTE> row(3072 / 8, 0);
  wjimage::EncodeMHRow(row.data(), 3072, 3072, w);
  // 2560 (000000011111) + 512 (01100101) + 0 (00110101): 28 bits.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0xF6);
  EXPECT_EQ(out[2], 0x53);
  EXPECT_EQ(out[3] & 0xF0, 0x50);
}

TEST(FaxCodec, TruncatedT6EndsWithErrorAndWhiteRows) {
  Bitmap page = ScannedPage(333, 120);
  std::vector<BYTE> code = EncodeT6(page);
  Bitmap got;
  ASSERT_EQ(Decode(code, page, wjimage::kCompressionT6, &got), 0);
  EXPECT_EQ(got.black, page.black);
  std::vector<BYTE> cut(code.begin(), code.begin() + static_cast<long>(code.size() / 2));
  wjimage::SetLastError(0);
  EXPECT_EQ(Decode(cut, page, wjimage::kCompressionT6, &got), -1);
  EXPECT_EQ(wjimage::LastError(), 2003u);
  // Rows decoded before the cut match; everything after is white.
  int firstBad = 0;
  while (firstBad < page.height &&
         std::equal(got.black.begin() + firstBad * page.width, got.black.begin() + (firstBad + 1) * page.width,
                    page.black.begin() + firstBad * page.width))
    ++firstBad;
  EXPECT_GT(firstBad, 10);
  EXPECT_EQ(FirstNonWhiteRowFrom(got, firstBad), -1);
}

TEST(FaxCodec, InvalidCodesAreReported) {
  Bitmap page = MakeBitmap(64, 4);
  Bitmap got;
  // T.6: the uncompressed-mode extension (0000001) is not supported.
  std::vector<BYTE> ext = {0x40, 0x00, 0x00, 0x00};  // LSB first: bits 0000001...
  EXPECT_EQ(Decode(ext, page, wjimage::kCompressionT6, &got), -1);
  EXPECT_STREQ(wjimage::FaxDiagnostic(), "Error dimension code\n");
  EXPECT_EQ(FirstNonWhiteRowFrom(got, 0), -1);
  // T.4: the first code must be an EOL.
  std::vector<BYTE> noEol = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Decode(noEol, page, wjimage::kCompressionT4, &got), -1);
  EXPECT_STREQ(wjimage::FaxDiagnostic(), "Start is not EOL\n");
  // MH: a bit string that is no white code (eight zeros, then ones).
  std::vector<BYTE> bad = {0x00, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Decode(bad, page, wjimage::kCompressionMH, &got), -1);
  EXPECT_EQ(wjimage::LastError(), 2003u);
  EXPECT_EQ(FirstNonWhiteRowFrom(got, 0), -1);
}

TEST(FaxCodec, MemoryImagesDecodeEveryCoding) {
  Bitmap page = ScannedPage(200, 50, 5);
  std::vector<BYTE> t6 = EncodeT6(page);
  BITMAPINFOHEADER* img = wjimage::DecodeFaxImage(50, reinterpret_cast<char*>(t6.data()), t6.size(), 200, 3, 0);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(DibBilevel(img).black, page.black);
  FreeDIB(img);
  // The same data bit-reversed read most significant bit first.
  std::vector<BYTE> msb = t6;
  wjimage::ReverseBits(msb.data(), msb.size());
  img = wjimage::DecodeFaxImage(50, reinterpret_cast<char*>(msb.data()), msb.size(), 200, 3, 1);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(DibBilevel(img).black, page.black);
  FreeDIB(img);
  EXPECT_EQ(wjimage::DecodeFaxImage(50, reinterpret_cast<char*>(t6.data()), t6.size(), 200, 9, 0), nullptr);
}

TEST(FaxCodec, T6CodeFillsWholeWordsAndDecodesBack) {
  for (int width : {1, 7, 33, 517, 1728})
    for (int height : {1, 2, 5, 19}) {
      Bitmap page = ScannedPage(width, height, static_cast<unsigned>(width + height));
      std::vector<BYTE> code = EncodeT6(page);
      EXPECT_EQ(code.size() % 4, 0u) << width << "x" << height;
      Bitmap got;
      ASSERT_EQ(Decode(code, page, 4, &got), 0) << width << "x" << height;
      EXPECT_EQ(got.black, page.black) << width << "x" << height;
    }
}
