/*
 * Checks how the tone curves are built, joined into one table and applied to pixels. Brightness,
 * contrast and gamma each give curves of 256 doubles, which QdIm_MakeTableWithParam combines into
 * bytes, with three neighbouring entries for each input level. The last test sends mapped images
 * through such a table, or straight from the parameters. Brightness and contrast accept -127 to
 * 127, and gamma factors must be positive numbers.
 */
#include "device/qd_im_tone.h"

#include <cmath>

#include "qd_im_fixture.h"

namespace {

// Neutral as both base and gamma: the exponent 1 / (1 * 1) leaves each level as it is.
const double kOnes[3] = {1, 1, 1};

TEST(QdImTone, BrightnessExtremesAndMiddle) {
  double curve[256];
  ASSERT_EQ(MakeBrightnessTable(curve, -127), 0);
  // At -127 the lower half is clipped to black and the rest moves down, so 255 becomes 128. At
  // +127 the upper half is clipped to white and 0 rises to 128.
  for (int v = 0; v < 256; ++v) EXPECT_EQ(curve[v], v <= 127 ? 0 : v - 127) << v;
  ASSERT_EQ(MakeBrightnessTable(curve, 127), 0);
  for (int v = 128; v < 256; ++v) EXPECT_EQ(curve[v], 255) << v;
  EXPECT_EQ(curve[0], 128);
  ASSERT_EQ(MakeBrightnessTable(curve, 0), 0);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(curve[v], v);
  // Between the extremes the curve rises from its end points without steps.
  for (int b : {-100, -30, 30, 100}) {
    ASSERT_EQ(MakeBrightnessTable(curve, b), 0);
    // A negative value lowers only the white end and a positive one lifts only the black end: -100
    // gives 0 to 155, and 30 gives 30 to 255.
    EXPECT_NEAR(curve[0], b < 0 ? 0 : b, 1e-9) << b;
    EXPECT_NEAR(curve[255], b < 0 ? 255 + b : 255, 1e-9) << b;
    for (int v = 1; v < 256; ++v) {
      EXPECT_GE(curve[v], curve[v - 1]) << b << " at " << v;
      // The bound on each step catches a jump where parts of a curve meet, which the check for
      // rising values alone would pass.
      EXPECT_LT(curve[v] - curve[v - 1], 3.0) << b << " at " << v;
    }
  }
  EXPECT_EQ(MakeBrightnessTable(curve, 128), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(MakeBrightnessTable(curve, -128), QDIM_STS_PARAM_ERR);
}

TEST(QdImTone, ContrastExtremesAndSCurve) {
  double curve[256];
  ASSERT_EQ(MakeContrastTable(curve, -127), 0);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(curve[v], 127) << v;
  ASSERT_EQ(MakeContrastTable(curve, 127), 0);
  // Full contrast is a hard step around 127, the one level that keeps its value.
  EXPECT_EQ(curve[126], 0);
  EXPECT_EQ(curve[127], 127);
  EXPECT_EQ(curve[128], 255);
  ASSERT_EQ(MakeContrastTable(curve, -64), 0);
  EXPECT_NEAR(curve[127], 127, 1e-9);
  // Negative contrast pulls the ends towards the fixed middle, so at -64 black rises to 64.
  EXPECT_NEAR(curve[0], 64, 1e-9);
  for (int k : {2, 40, 100, 126}) {
    ASSERT_EQ(MakeContrastTable(curve, k), 0);
    EXPECT_NEAR(curve[0], 0, 1e-9) << k;
    EXPECT_NEAR(curve[127], 127, 1e-9) << k;
    EXPECT_NEAR(curve[255], 255, 1e-9) << k;
    EXPECT_LT(curve[60], 60) << k;   // darker below the middle
    EXPECT_GT(curve[195], 195) << k; // lighter above it
    // Neighbouring levels may be equal, and the tolerance absorbs floating-point noise where the
    // curve is flat.
    for (int v = 1; v < 256; ++v) EXPECT_GE(curve[v], curve[v - 1] - 1e-9) << k << " at " << v;
  }
  EXPECT_EQ(MakeContrastTable(curve, 128), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(MakeContrastTable(curve, -128), QDIM_STS_PARAM_ERR);
}

TEST(QdImTone, EveryCurveStaysWithinTheLevels) {
  double curve[256];
  for (int value = -127; value <= 127; ++value) {
    // Both makers share one signature, so each runs over the whole accepted range. The tolerance
    // allows for rounding just outside 0 and 255.
    for (auto make : {MakeBrightnessTable, MakeContrastTable}) {
      ASSERT_EQ(make(curve, value), 0);
      for (int v = 0; v < 256; ++v) {
        ASSERT_TRUE(std::isfinite(curve[v])) << value << " at " << v;
        ASSERT_GE(curve[v], -1e-9) << value << " at " << v;
        ASSERT_LE(curve[v], 255 + 1e-9) << value << " at " << v;
        if (v > 0) {
          ASSERT_GE(curve[v], curve[v - 1] - 1e-9) << value << " at " << v;
        }
      }
    }
  }
}

TEST(QdImTone, GammaCurvesAndInvalidArguments) {
  double curves[3][256];
  const double base[3] = {1.43, 1.43, 1.43};
  const double gammas[3] = {1.0, 2.0, 0.5};
  ASSERT_EQ(MakeGammaTable(base, gammas, curves), 0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(curves[c][0], 0);
    EXPECT_NEAR(curves[c][255], 255, 1e-9);
  }
  // Base and gamma multiply in the exponent's denominator, so a larger gamma brightens: level 64
  // becomes about 97 with gamma 1 and about 157 with gamma 2.
  EXPECT_NEAR(curves[0][64], 255 * std::pow(64 / 255.0, 1 / 1.43), 1e-9);
  EXPECT_NEAR(curves[1][64], 255 * std::pow(64 / 255.0, 1 / (1.43 * 2)), 1e-9);

  uint8_t table[QDIM_TONE_TABLE_SIZE] = {};
  const double zero[3] = {1, 0, 1};
  const double negative[3] = {1, 1, -1};
  // NaN compares false with every number, so a plain "value <= 0" test would not reject it.
  const double nan[3] = {1, NAN, 1};
  EXPECT_EQ(MakeGammaTable(zero, kOnes, curves), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(MakeGammaTable(kOnes, negative, curves), QDIM_STS_PARAM_ERR);
  EXPECT_EQ(MakeGammaTable(kOnes, nan, curves), QDIM_STS_PARAM_ERR);
  struct {
    const double* base;
    const double* gamma;
    int32_t brightness, contrast;
  } bad[] = {{zero, kOnes, 0, 0}, {kOnes, zero, 0, 0}, {kOnes, kOnes, 128, 0}, {kOnes, kOnes, 0, -128}};
  // Each case has a single bad argument, so each check has to work on its own. The table starts
  // zeroed, and a neutral one would hold 200 at the entry read here.
  for (const auto& c : bad) {
    EXPECT_EQ(QdIm_MakeTableWithParam(c.base, c.gamma, c.brightness, c.contrast, table), QDIM_STS_PARAM_ERR);
    EXPECT_EQ(table[3 * 200], 0);  // untouched
  }
}

TEST(QdImTone, UnitedTableOrderAndPaperLevel) {
  uint8_t table[QDIM_TONE_TABLE_SIZE];
  ASSERT_EQ(QdIm_MakeTableWithParam(kOnes, kOnes, 0, 0, table), 0);
  for (int v = 0; v < 256; ++v)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(table[3 * v + c], v);
  // Brightness -127 with contrast -127: contrast first (127 everywhere), then
  // brightness (127 -> 0); with contrast >= 0 brightness comes first.
  ASSERT_EQ(QdIm_MakeTableWithParam(kOnes, kOnes, -127, -127, table), 0);
  EXPECT_EQ(table[0], 0);
  // This entry tells the two orders apart: brightness first would turn 255 into 128, and contrast
  // would then make it 127 instead of 0.
  EXPECT_EQ(table[3 * 255], 0);
  // With contrast first, 200 and 255 would both become 255 and then 128, so these two results
  // prove that brightness ran first.
  ASSERT_EQ(QdIm_MakeTableWithParam(kOnes, kOnes, -127, 127, table), 0);
  EXPECT_EQ(table[3 * 200], 0);    // 200 - 127 = 73, dark
  EXPECT_EQ(table[3 * 255], 255);  // 128, light
  // One column per colour.
  const double gammas[3] = {2.0, 1.0, 0.5};
  ASSERT_EQ(QdIm_MakeTableWithParam(kOnes, gammas, 0, 0, table), 0);
  // Gamma 2 lifts 114 to about 170 in the first column, and gamma 0.5 lowers it to about 51 in the
  // third.
  EXPECT_GT(table[3 * 114 + 0], 114);
  EXPECT_EQ(table[3 * 114 + 1], 114);
  EXPECT_LT(table[3 * 114 + 2], 114);
  int32_t level = -1;
  ASSERT_EQ(QdIm_TransYWithTable(table, 8, &level), 0);
  // The level is read at input 114. An 8-bit page takes the first column alone, while a 24-bit
  // page weights all three columns as red, green and blue, about 124 here.
  EXPECT_EQ(level, table[3 * 114]);
  ASSERT_EQ(QdIm_TransYWithTable(table, 24, &level), 0);
  EXPECT_EQ(level, static_cast<int>(0.299 * table[342] + 0.587 * table[343] + 0.114 * table[344] + 0.5));
}

using QdImTrans = QdImFixture;

TEST_F(QdImTrans, ColumnsApplyRedToTheThirdStoredByte) {
  uint8_t table[QDIM_TONE_TABLE_SIZE];
  for (int v = 0; v < 256; ++v) {
    table[3 * v] = 10;      // red
    table[3 * v + 1] = 20;  // green
    table[3 * v + 2] = 30;  // blue
  }
  QD_IM_IMAGE* colour = Mapped(3, 2, 24);
  ASSERT_EQ(QdIm_TransImageWithTable(colour, table), 0);
  // Bytes 6 to 8 are the last pixel of the bottom row, stored blue, green, red, so the table's
  // columns apply in reverse. Constant columns make the result independent of the pixel's value.
  EXPECT_EQ(Row(colour, 1)[6], 30);
  EXPECT_EQ(Row(colour, 1)[7], 20);
  EXPECT_EQ(Row(colour, 1)[8], 10);
  QD_IM_IMAGE* grey = Mapped(3, 2, 8);
  ASSERT_EQ(QdIm_TransImageWithTable(grey, table), 0);
  // Grey pixels go through the red column only.
  EXPECT_EQ(Row(grey, 0)[2], 10);
  EXPECT_EQ(QdIm_TransImageWithTable(Mapped(3, 2, 1), table), QDIM_STS_BIT_ERR);
  // Through parameters: brightness +127 lifts mid grey to white.
  Fill(grey, 130);
  ASSERT_EQ(QdIm_TransImageWithParam(grey, kOnes, kOnes, 127, 0), 0);
  EXPECT_EQ(Row(grey, 1)[1], 255);
}

}  // namespace
