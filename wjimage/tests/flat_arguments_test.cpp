// Numeric arguments through the flat interface: NaN and infinite angles,
// factors and shifts, strengths and amounts far past saturation,
// rectangles with extreme corners, image sizes beyond the 16-bit fields
// and margins beyond any page are refused with their argument error and
// leave the image as it was; extreme values that can be computed still
// work.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>
#include "dib_internal.h"
#include "processing_fixture.h"
#include "wjimage/flat.h"

using namespace wjtest;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The interface's image: an 8 x 6 grey ramp without black.
void SelectRamp() {
  BITMAPINFOHEADER* img = Grey24(8, 6, [](int x, int y) { return 40 + x * 20 + y * 5; });
  _RESOLUTION res{200, 200, 2};
  ASSERT_EQ(SetDIBObject(img, &res), 1);
  FreeDIB(img);
  SetSrcDIB(0);
  GetErrorInformation();
}

// 1 when an image was handed out (and frees it), else 0.
int Made(BITMAPINFOHEADER* img) {
  if (!img) return 0;
  FreeDIB(img);
  return 1;
}
}  // namespace

TEST(FlatArguments, RefusedWithTheArgumentErrorAndTheImageKept) {
  struct Case {
    const char* name;
    std::function<int()> call;  // 1 for success, as the operations answer
    unsigned long code;
  } cases[] = {
      {"RotationLDIB NaN", [] { return RotationLDIB(kNaN, 0); }, 2001},
      {"RotationLDIB inf enlarged", [] { return RotationLDIB(kInf, 1); }, 2001},
      {"ScaleLDIB NaN", [] { return ScaleLDIB(kNaN, 1); }, 2001},
      {"ScaleLDIB -inf", [] { return ScaleLDIB(1, -kInf); }, 2001},
      {"ShiftLDIB inf", [] { return ShiftLDIB(kInf, 0); }, 2001},
      {"ShiftLDIB NaN", [] { return ShiftLDIB(0, kNaN); }, 2001},
      {"SkewDIB NaN", [] { return SkewDIB(0, kNaN); }, 2001},
      {"SkewDIB inf vertical", [] { return SkewDIB(1, kInf); }, 2001},
      {"SharpnessDIB INT_MAX", [] { return SharpnessDIB(INT_MAX); }, 2001},
      {"SharpnessDIB INT_MIN", [] { return SharpnessDIB(INT_MIN); }, 2001},
      {"AddGaussNoiseDIB INT_MAX", [] { return AddGaussNoiseDIB(INT_MAX); }, 2001},
      {"ContrastLinearDIB INT_MIN", [] { return ContrastLinearDIB(INT_MIN); }, 2001},
      {"ContrastLinearDIB INT_MAX", [] { return ContrastLinearDIB(INT_MAX); }, 2001},
      {"BrightnessLinearDIB INT_MAX", [] { return BrightnessLinearDIB(INT_MAX); }, 2001},
      {"HistoContrastDIB INT_MIN", [] { return HistoContrastDIB(INT_MIN); }, 2001},
      // Dots per centimetre beyond an int in dots per inch: far past 16 bits.
      {"ChangeResolutionDIB per cm",
       [] {
         _RESOLUTION res{INT_MAX, INT_MAX, 3};
         return ChangeResolutionDIB(&res, 0);
       },
       2001},
      // Rectangles: extreme corners, a width that overflows, one that the
      // 16-bit reading would wrap to 4.
      {"GetRectDIB all extreme", [] { return Made(GetRectDIB(INT_MIN, INT_MIN, INT_MAX, INT_MAX)); }, 2006},
      {"GetRectDIB overflowing", [] { return Made(GetRectDIB(INT_MAX - 1, 0, INT_MIN + 2, 2)); }, 2006},
      {"GetRectDIB wrapping", [] { return Made(GetRectDIB(0, 0, 65536 + 4, 3)); }, 2006},
      // Sizes beyond the 16-bit sides, and pixels beyond the 32-bit size
      // field (65535 x 65535 x 24 bits: 12.9 GB).
      {"CreateDIB negative", [] { return Made(CreateDIB(-5, 10, 24, nullptr)); }, 2001},
      {"CreateDIB INT_MAX", [] { return Made(CreateDIB(INT_MAX, INT_MAX, 24, nullptr)); }, 2001},
      {"CreateDIB 65536 high", [] { return Made(CreateDIB(10, 65536, 8, nullptr)); }, 2001},
      {"CreateDIB 12.9 GB", [] { return Made(CreateDIB(65535, 65535, 24, nullptr)); }, 2001},
      {"SetMarginDIB past any page",
       [] {
         _RESOLUTION res{200, 200, 2};
         return SetMarginDIB(&res, INT_MAX, 0, 0, 0);
       },
       2001},
      {"SetMarginDIB resolution overflow",
       [] {
         _RESOLUTION res{INT_MAX, INT_MAX, 2};
         return SetMarginDIB(&res, 10, 10, 10, 10);
       },
       2001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectRamp();
    std::vector<BYTE> before = Bytes(GetSrcDIBPointer());
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetErrorInformation(), c.code);
    EXPECT_TRUE(Bytes(GetSrcDIBPointer()) == before);
  }
}

TEST(FlatArguments, TransformsIntoAGivenTargetRefuseNonNumbers) {
  SelectRamp();
  BITMAPINFOHEADER* source = GetSrcDIBPointer();
  BITMAPINFOHEADER* target = CreateDIB(8, 6, 24, nullptr);
  ASSERT_NE(target, nullptr);
  std::vector<BYTE> blank = Bytes(target);
  AffineLDIB(source, target, 1, 1, kNaN, 0, 0);
  EXPECT_EQ(GetErrorInformation(), 2001u);
  PerspectLDIB(source, target, 1, 1, 0, 0, 0, 0, 0, kInf, 100, 50);
  EXPECT_EQ(GetErrorInformation(), 2001u);
  EXPECT_TRUE(Bytes(target) == blank);
  // The same calls with numbers transform.
  AffineLDIB(source, target, 1, 1, 0, 0, 0);
  EXPECT_EQ(GetErrorInformation(), 0u);
  EXPECT_FALSE(Bytes(target) == blank);
  FreeDIB(target);
}

TEST(FlatArguments, ExtremeValuesThatCanBeComputedStillWork) {
  // Shifted far past the image: all background (black).
  SelectRamp();
  ASSERT_EQ(ShiftLDIB(1e30f, -1e30f), 1);
  BITMAPINFOHEADER* img = GetSrcDIBPointer();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(img, x, y), 0u) << x << "," << y;
  struct Case {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"RotationLDIB huge angle", [] { return RotationLDIB(1e30f, 1); }},
      {"ScaleLDIB to nothing", [] { return ScaleLDIB(1e-30f, 1e-30f); }},
      {"SkewDIB near a right angle", [] { return SkewDIB(0, 89.9999f); }},
      {"SharpnessDIB a million", [] { return SharpnessDIB(1000000); }},
      {"AddGaussNoiseDIB -a million", [] { return AddGaussNoiseDIB(-1000000); }},
      {"ContrastLinearDIB -a million", [] { return ContrastLinearDIB(-1000000); }},
      {"GetRectDIB empty", [] { return Made(GetRectDIB(7, 5, 7, 5)); }},
      {"CreateDIB 65535 wide", [] { return Made(CreateDIB(65535, 1, 24, nullptr)); }},
      // The fitted width of a window of height INT_MIN is -2^63: held at
      // the limit of its LONG.
      {"GetFitSize held at the limit",
       [] {
         _RESOLUTION res{1, 2, 2};
         int w = 0, h = 0;
         return GetFitSize(1, INT_MIN, INT_MAX, 1, &res, &w, &h) == INT_MIN && w == INT_MIN ? 1 : 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectRamp();
    EXPECT_EQ(c.call(), 1);
    EXPECT_EQ(GetErrorInformation(), 0u);
  }
}
