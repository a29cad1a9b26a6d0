/*
 * Checks thresholding and bit-depth reduction on mapped image records, and the rounding and colour
 * arithmetic of the device library. The image tests take a mapped record from the fixture, set
 * pixels through Row or Fill, convert in place and read the same buffer back. Row derives its
 * stride from the record's current bits, so after a reduction it addresses the new, shorter rows.
 * The fixture deletes the records when a test ends.
 */
#include "device/qd_im_convert.h"

#include "qd_im_fixture.h"

namespace {

using QdImConvert = QdImFixture;

// A level equal to the threshold turns white: 100 against 100 gives 255, while 127 against 128
// gives 0. Threshold 0 therefore whitens even black, and 255 keeps only full white.
TEST_F(QdImConvert, TransBWThresholdExtremes) {
  struct {
    int32_t bits, threshold;
    uint8_t in, out;
  } cases[] = {
      {8, 0, 0, 255},     {8, 255, 254, 0},   {8, 255, 255, 255}, {8, 128, 127, 0},
      {24, 0, 0, 255},    {24, 255, 254, 0},  {24, 255, 255, 255}, {24, 100, 100, 255},
  };
  for (const auto& c : cases) {
    QD_IM_IMAGE* image = Mapped(7, 3, c.bits);
    Fill(image, c.in);
    ASSERT_EQ(QdIm_TransBW(image, c.threshold), 0);
    EXPECT_EQ(image->bits, c.bits);
    // Only the 7 or 21 pixel bytes of a row are compared, not the padding up to 4 bytes.
    for (int y = 0; y < 3; ++y)
      for (int i = 0; i < 7 * c.bits / 8; ++i)
        ASSERT_EQ(Row(image, y)[i], c.out) << c.bits << " bits, threshold " << c.threshold << " in " << int(c.in);
  }
  QD_IM_IMAGE* image = Mapped(7, 3, 8);
  EXPECT_EQ(QdIm_TransBW(image, -1), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(QdIm_TransBW(image, 256), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(QdIm_TransBW(Mapped(7, 3, 1), 10), QDIM_STS_BIT_ERR);
}

TEST_F(QdImConvert, TransBWUsesTheGreyLevelOfColourPixels) {
  QD_IM_IMAGE* image = Mapped(2, 1, 24);
  uint8_t* p = Row(image, 0);
  // Pure blue is dark (grey 29), pure green light (grey 150).
  p[0] = 255, p[1] = 0, p[2] = 0;
  p[3] = 0, p[4] = 255, p[5] = 0;
  // Threshold 100 lies between the two greys. Comparing byte by byte would leave the blue byte at
  // 255 and the green pixel's other bytes at 0.
  ASSERT_EQ(QdIm_TransBW(image, 100), 0);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(p[5], 255);
}

TEST_F(QdImConvert, Reduction24to8And8to1InPlace) {
  // 9 pixels wide: 24-bit rows of 28 bytes, 8-bit rows of 12, 1-bit rows of 4.
  QD_IM_IMAGE* image = Mapped(9, 4, 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      uint8_t* p = Row(image, y) + 3 * x;
      p[0] = static_cast<uint8_t>(20 * x);  // blue
      p[1] = static_cast<uint8_t>(60 * y);  // green
      p[2] = static_cast<uint8_t>(x == 8 ? 255 : 7);
    }
  ASSERT_EQ(QdIm_ReductionBit24to8(image), 0);
  EXPECT_EQ(image->bits, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      int red = x == 8 ? 255 : 7;
      // Adding 0.5 before the cast rounds to nearest. At x 8, y 3 the sum is 18.24 + 105.66 +
      // 76.245 + 0.5 = 200.645, so 200.
      int grey = static_cast<int>(0.114 * 20 * x + 0.587 * 60 * y + 0.299 * red + 0.5);
      ASSERT_EQ(Row(image, y)[x], grey) << x << "," << y;
    }
  EXPECT_EQ(QdIm_ReductionBit24to8(image), QDIM_STS_BIT_ERR);

  // 254 is black at 1 bit; only 255 is white.
  Fill(image, 254);
  Row(image, 1)[0] = 255;
  // Pixel 8 is the first one of the second 1-bit byte, and the leftmost pixel takes the highest
  // bit, hence 0x80 in byte 1 below.
  Row(image, 2)[8] = 255;
  ASSERT_EQ(QdIm_ReductionBit8to1(image), 0);
  EXPECT_EQ(image->bits, 1);
  EXPECT_EQ(Row(image, 0)[0], 0);
  EXPECT_EQ(Row(image, 0)[1], 0);
  EXPECT_EQ(Row(image, 1)[0], 0x80);
  EXPECT_EQ(Row(image, 2)[1], 0x80);
  EXPECT_EQ(Row(image, 3)[0], 0);
  EXPECT_EQ(QdIm_ReductionBit8to1(image), QDIM_STS_BIT_ERR);
}

TEST_F(QdImConvert, OperationsRefuseAViewThatDoesNotHoldThePage) {
  QD_IM_IMAGE* image = Mapped(1000, 100, 8);
  QdIm_UnmappingViewImage(image);
  EXPECT_EQ(QdIm_TransBW(image, 10), QDIM_STS_PARAM_ERR);
  // The view covers 4096 of the page's 100000 bytes, so converting through it would run past its
  // end. The refusal must also leave bits unchanged.
  ASSERT_EQ(QdIm_MappingViewImage(image, 4096, 0), 0);
  EXPECT_EQ(QdIm_ReductionBit8to1(image), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(image->bits, 8);
}

TEST(QdImUnits, RoundingAndColourComponents) {
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(-2.4), -2);
  EXPECT_EQ(MmToPixel(210, 600), 4961);   // 4960.63
  EXPECT_EQ(MmToPixel(297, 600), 7016);   // 7015.75
  EXPECT_EQ(MmToPixel(25.4, 200), 200);
  EXPECT_EQ(MmToPixel(-25.4, 200), -200);
  EXPECT_EQ(CalcY(255, 255, 255), 255);
  EXPECT_EQ(CalcY(255, 0, 0), 76);
  EXPECT_EQ(CalcCb(128, 128, 128), 128);
  EXPECT_EQ(CalcCr(128, 128, 128), 128);
  EXPECT_EQ(CalcChroma(128, 128, 128), 0);
  EXPECT_EQ(CalcCr(255, 0, 0), 255);
  // Cb 85, Cr 255.5 kept at 255 rather than wrapping to 0: sqrt(127^2 + 43^2).
  EXPECT_EQ(CalcChroma(255, 0, 0), 134);
}

}  // namespace
