// VelkoCs0, VelkoCs2, VelkoHSV and the creators.
#include "preproc/velkocs/VelkoCsKinds.h"

#include "preproc/velkocs/VelkoBack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

void VelkoCs0::Conv2SingleCh(tagTYR_IMAGE* out, int offset) {
  ConvertLuminance(out, offset, m_nBitCount == 1);
}

void VelkoCs2::SetRGBWeight(int red, int green, int blue) {
  m_nWeightR = red;
  m_nWeightG = green;
  m_nWeightB = blue;
}

// Weights are parts of 1024: the defaults add up to exactly that, so white stays 255 and pure red
// gives 255 * 306 / 1024 = 76. A larger sum can wrap in the cast.
unsigned char VelkoCs2::Convert1Pix(unsigned char red, unsigned char green, unsigned char blue) const {
  return static_cast<unsigned char>((red * m_nWeightR + green * m_nWeightG + blue * m_nWeightB) / 1024);
}

unsigned char VelkoCs2::Convert1Pix(const unsigned char* pixel) const {
  return Convert1Pix(pixel[2], pixel[1], pixel[0]);
}

void VelkoHSV::RGBtoHSV(unsigned char red, unsigned char green, unsigned char blue, unsigned char* hue,
                        unsigned char* saturation, unsigned char* value) {
  const int mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
  *value = static_cast<unsigned char>(mx);
  *saturation = static_cast<unsigned char>(mx - mn);
  // Greys leave here because the range below would be a zero divisor; with saturation 0 their hue
  // drops out of the distances.
  if (mx == mn) {
    *hue = 0;
    return;
  }
  const double range = mx - mn;
  int h;
  if (red == mx) h = static_cast<int>(42.0 * (green - blue) / range);
  else if (green == mx) h = static_cast<int>(42.0 * (blue - red) / range + 84);
  else h = static_cast<int>(42.0 * (red - green) / range + 168);
  // Red's sector lies on both sides of 0: (200, 0, 100) gives 42 * -100 / 200 = -21, stored as
  // 231.
  if (h < 0) h += 252;
  if (h > 251) h -= 252;
  *hue = static_cast<unsigned char>(h);
}

// Law of cosines with saturation as radius and hue as angle, plus value as height. The factor is 2
// pi / 252, one hue step in radians; the cosine makes wrapping the hue difference unnecessary.
double VelkoHSV::CalcHSVDist(unsigned char ha, unsigned char sa, unsigned char va, unsigned char hb, unsigned char sb,
                             unsigned char vb) {
  const double s1 = sa, s2 = sb, dv = static_cast<double>(vb) - va;
  return std::sqrt(s1 * s1 + s2 * s2 - 2 * s1 * s2 * std::cos((static_cast<double>(hb) - ha) * 0.024933275) + dv * dv);
}

void VelkoHSV::SetCenterRGB(const _TYR_DROPCOLOR& color) {
  RGBtoHSV(color.r, color.g, color.b, &m_cHue, &m_cSat, &m_cVal);
  IVelkoCsImp::SetCenterRGB(color);
  SetBlockVarThresh(0);
  // Both branches set both limits, so nothing of an earlier colour's threshold stays behind.
  if (color.threshold != 0) {
    SetVarThresh(0);
    m_nFixedWhole = color.threshold;
  } else {
    SetVarThresh(100);
    m_nFixedWhole = 0;
  }
  SetWholeThreshold(static_cast<unsigned>(m_nFixedWhole));
}

unsigned char VelkoHSV::Convert1Pix(unsigned char red, unsigned char green, unsigned char blue) const {
  const unsigned char px[3] = {blue, green, red};
  return Convert1Pix(px);
}

unsigned char VelkoHSV::Convert1Pix(const unsigned char* pixel) const {
  unsigned char h, s, v;
  RGBtoHSV(pixel[2], pixel[1], pixel[0], &h, &s, &v);
  // Pale, bright pixels become white whatever the centre colour is.
  if (s <= 25 && v >= 216) return 255;
  const double s1 = s, cs = m_cSat, dv = static_cast<double>(m_cVal) - v;
  const double d =
      std::sqrt(s1 * s1 + cs * cs - 2 * s1 * cs * std::cos((static_cast<double>(m_cHue) - h) * 2 * M_PI / 252) + dv * dv);
  // Opposite hues at full saturation, such as red and cyan, lie 510 apart, so half the distance
  // fits a byte.
  const double half = std::floor(d / 2);
  return static_cast<unsigned char>(half > 255 ? 255 : half);
}

// Creators: the converter is made on the calling thread's memory manager
// (TYRObject's allocation) and handed out by its IVelkoCs side.
IVelkoCreator::~IVelkoCreator() = default;
IVelkoCs* IVelkoCreator::Create() { return new VelkoCs0(); }
IVelkoCs* VelkoCs2Creator::Create() { return new VelkoCs2(); }
IVelkoCs* VelkoHSVCreator::Create() {
  auto* cs = new VelkoHSV();
  // centre hue, saturation and value start at 0 (the constructor's values)
  cs->IgnoreGround(true);
  return cs;
}

// Types 1 and 2 give null, which the caller must expect; values outside 1 to 6 throw.
IVelkoCreator* TYRCreatorForBinarizeType(int type) {
  switch (type) {
    case 1:
    case 2: return nullptr;
    case 3: return new VelkoHSVCreator();
    case 4: return new VelkoCs2Creator();
    case 5: return new VelkoBackCreator();
    case 6: return new VelkoBkHbCreator();
    default: TYR_THROW(2, u"Bad type of binarization");
  }
}
