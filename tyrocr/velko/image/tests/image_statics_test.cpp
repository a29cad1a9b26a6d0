// The image statics: parts, descriptor copies, DIB conversion, resolution.
#include <cstring>

#include "image_fixture.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/ITYRImage.h"

using ImageStatics = ImageTest;

namespace {
// Counterpart of DibGuard for image descriptors: FreeCopy releases the descriptor together with
// its bits.
struct DescGuard {
  tagTYR_IMAGE* p;
  explicit DescGuard(tagTYR_IMAGE* d) : p(d) {}
  ~DescGuard() { ITYRImage::FreeCopy(p); }
};
// Rows run from the top and the leftmost pixel is the highest bit, so x = 10 is bit 5 of the row's
// byte 1.
bool Bit(const tagTYR_IMAGE* im, int x, int y) {
  return (im->bits[static_cast<size_t>(y) * im->bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
}
}  // namespace

TEST_F(ImageStatics, CopyPartBitsShiftsReadsNoFurtherAndPadsWithZeros) {
  // A source row of exactly 3 bytes (ASan sees a read past them); the part
  // starts at bit 3 and is 13 bits wide, so it ends inside byte 2.
  std::vector<unsigned char> src = {0b10110111, 0b01010101, 0b11110000};
  auto* exact = new unsigned char[3];
  std::memcpy(exact, src.data(), 3);
  unsigned char dst[4];
  // The filler makes untouched bytes visible: the zeros expected below can come only from the
  // call.
  std::memset(dst, 0xEE, sizeof dst);
  // The right and bottom edges are exclusive, so 3 to 16 is 13 pixels and 0 to 1 is one row.
  TYR::ITYRRect r(3, 0, 16, 1);
  ITYRImage::CopyPartBits(dst, 4, exact, 3, 1, &r);
  // bits 3..15 of the source: 10111 01010101 -> 1011 1010 / 1010 1xxx
  EXPECT_EQ(dst[0], 0b10111010);
  // Thirteen bits fill byte 0 and five bits of byte 1; the remaining three must be cleared
  // although the source goes on with ones there.
  EXPECT_EQ(dst[1], 0b10101000);
  EXPECT_EQ(dst[2], 0);
  EXPECT_EQ(dst[3], 0);
  delete[] exact;
}

TEST_F(ImageStatics, PartBinaryClipsAndAligns) {
  std::vector<unsigned char> bits(4 * 10, 0);
  tagTYR_IMAGE im;
  im.bits = bits.data();
  im.width = 30;
  im.height = 10;
  im.bytesPerRow = 4;
  bits[4 * 5 + 1] = 0x80;  // pixel (8, 5)
  // The right edge 100 is clipped to the image width 30, leaving 30 - 5 = 25 columns and 7 - 3 = 4
  // rows; 25 bits need 4 bytes.
  TYR::ITYRRect r(5, 3, 100, 7);
  DescGuard part(ITYRImage::GetPartBinary(mem, &im, &r, 4));
  EXPECT_EQ(part.p->width, 25);
  EXPECT_EQ(part.p->height, 4);
  EXPECT_EQ(part.p->bytesPerRow, 4);
  // Source pixel (8, 5) moves by the part's corner (5, 3) to (3, 2).
  EXPECT_TRUE(Bit(part.p, 3, 2));
  // A rectangle wholly outside the image is no error: it gives an empty descriptor, which still
  // has to be freed.
  TYR::ITYRRect outside(40, 20, 60, 30);
  DescGuard none(ITYRImage::GetPartBinary(mem, &im, &outside, 1));
  EXPECT_EQ(none.p->width, 0);
  EXPECT_EQ(none.p->bits, nullptr);
  im.bits = nullptr;
  EXPECT_THROW(ITYRImage::GetPartBinary(mem, &im, &r, 1), TYRException);
}

TEST_F(ImageStatics, PartImageOfATopDownSourceIsUpright) {
  for (bool topDown : {false, true}) {
    // At 4 bits the odd left edge 3 starts in the middle of a byte, so the copy has to shift half
    // bytes.
    DibGuard src(MakePatternDib(mem, 21, 9, 4, topDown));
    TYR::ITYRRect r(3, 2, 17, 8);
    DibGuard part(ITYRImage::GetPartImage(mem, src.p, nullptr, &r));
    EXPECT_GT(part.p->biHeight, 0);
    ASSERT_EQ(part.p->biWidth, 14);
    ASSERT_EQ(Rows(part.p), 6);
    int bad = 0;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 14; ++x) bad += PixelAt(part.p, x, y) != PixelAt(src.p, x + 3, y + 2);
    EXPECT_EQ(bad, 0) << topDown;
  }
  EXPECT_THROW(ITYRImage::GetPartImage(mem, nullptr, nullptr, nullptr), TYRException);
}

TEST_F(ImageStatics, FromDIBMakesOneBlackWhateverThePaletteOrder) {
  const RGBQUAD blackFirst[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  DibGuard normal(TYRCreateDIBArea(mem, 11, 3, 1));
  // This DIB differs in both palette order and row order, yet must convert to the same bits as the
  // other.
  DibGuard swapped(TYRCreateDIBArea(mem, 11, -3, 1, blackFirst));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 11; ++x) {
      const bool ink = (x + y) % 3 == 0;
      SetPixelAt(normal.p, x, y, ink ? 1 : 0);
      SetPixelAt(swapped.p, x, y, ink ? 0 : 1);
    }
  tagTYR_IMAGE a, b;
  ITYRImage::FromDIB(mem, &a, normal.p, nullptr);
  ITYRImage::FromDIB(mem, &b, swapped.p, nullptr);
  ASSERT_EQ(a.bytesPerRow, 4);
  // Compares three rows of 4 bytes, padding included, so unused bits must agree too.
  EXPECT_EQ(std::memcmp(a.bits, b.bits, 12), 0);
  EXPECT_TRUE(Bit(&a, 0, 0));
  EXPECT_FALSE(Bit(&a, 1, 0));
  // Eleven pixels use the top three bits of byte 1. Inverting a row to make one black would also
  // flip the other five, so they have to be cleared.
  EXPECT_EQ(b.bits[1] & 0x1F, 0);  // padding stays white

  DibGuard back(ITYRImage::ToDIB(mem, &a, 11811, 11811, 1));
  for (int x = 0; x < 11; ++x) EXPECT_EQ(PixelAt(back.p, x, 0), PixelAt(normal.p, x, 0));
  DibGuard head(ITYRImage::ToDIB2(mem, &a, 100, 200, 1));
  EXPECT_EQ(head.p->biHeight, -3);
  EXPECT_EQ(head.p->biYPelsPerMeter, 200);
  // The descriptors are on the stack, so their bits alone are freed, after the conversions back
  // have read them.
  TYR2MemFree(a.bits);
  TYR2MemFree(b.bits);
  // An 8-bit DIB is not a binary image and must be refused.
  DibGuard eight(TYRCreateDIBArea(mem, 4, 4, 8));
  tagTYR_IMAGE c;
  EXPECT_THROW(ITYRImage::FromDIB(mem, &c, eight.p, nullptr), TYRException);
}

TEST_F(ImageStatics, CloneAndCopy) {
  std::vector<unsigned char> bits = {1, 2, 3, 4, 5, 6};
  tagTYR_IMAGE im;
  im.bits = bits.data();
  im.width = 16;
  im.height = 3;
  im.bytesPerRow = 2;
  DescGuard clone(ITYRImage::CloneImage(mem, &im));
  EXPECT_NE(clone.p->bits, im.bits);
  EXPECT_EQ(std::memcmp(clone.p->bits, bits.data(), 6), 0);
  tagTYR_IMAGE other;
  TYRImageClone(mem, &other, im);
  EXPECT_EQ(other.bits[5], 6);
  std::vector<unsigned char> target(6, 0);
  tagTYR_IMAGE t;
  // Copy writes into the buffer already set here, which must hold all 3 rows of 2 bytes.
  t.bits = target.data();
  t.Copy(im);
  EXPECT_EQ(target[2], 3);
  TYR2MemFree(other.bits);
  // Freeing a null descriptor must be harmless.
  ITYRImage::FreeCopy(nullptr);
}

TEST_F(ImageStatics, ResolutionArithmetic) {
  TestDib dib;
  // 300 dots per inch divided by 0.0254 metres is 11811 per metre when rounded.
  EXPECT_EQ(dib.DPI(300), 11811);
  EXPECT_EQ(dib.DPI(), 300);
  // A point is 1/72 inch, so 72 points at the default 300 dpi are 300 dots.
  EXPECT_EQ(dib.PointToDot(72), 300);
  EXPECT_EQ(dib.DotToPoint(300), 72);
  EXPECT_TRUE(dib.IsLowResolution());
  EXPECT_EQ(dib.GetType(), TYR_IMAGE_TYPE_DEFAULT);
}
