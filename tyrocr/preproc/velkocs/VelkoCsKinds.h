// The block-threshold binarisers that differ only in how a pixel becomes
// one byte (dark = text): VelkoCs0 (fixed luminance, the engine's default),
// VelkoCs2 (caller-set weights) and VelkoHSV (distance to a centre colour
// in hue, saturation and value).
#pragma once
#include "preproc/velkocs/VelkoCs.h"

class DLL_EXPORT VelkoCs0 : public VelkoCs {
 public:
  // The luminance in place; rows below the clipped area of a 1-bit page
  // repeat the page's last row.
  void Conv2SingleCh(tagTYR_IMAGE* out, int offset) override;
};

class DLL_EXPORT VelkoCs2 : public VelkoCs {
 public:
  void SetRGBWeight(int red, int green, int blue) override;
  unsigned char Convert1Pix(unsigned char red, unsigned char green, unsigned char blue) const override;
  // The pixel's bytes in DIB order (blue, green, red).
  virtual unsigned char Convert1Pix(const unsigned char* pixel) const;

 protected:
  int32_t m_nWeightR = 306;
  int32_t m_nWeightG = 601;
  int32_t m_nWeightB = 117;
};

class DLL_EXPORT VelkoHSV : public VelkoCs {
 public:
  void SetCenterRGB(const _TYR_DROPCOLOR& color) override;
  unsigned char Convert1Pix(unsigned char red, unsigned char green, unsigned char blue) const override;
  virtual unsigned char Convert1Pix(const unsigned char* pixel) const;
  // Hue on a 252-step circle, saturation = max - min, value = max.
  static void RGBtoHSV(unsigned char red, unsigned char green, unsigned char blue, unsigned char* hue,
                       unsigned char* saturation, unsigned char* value);
  static double CalcHSVDist(unsigned char ha, unsigned char sa, unsigned char va, unsigned char hb, unsigned char sb,
                            unsigned char vb);

 protected:
  unsigned char m_cHue = 0;
  unsigned char m_cSat = 0;
  unsigned char m_cVal = 0;
  int32_t m_nFixedWhole = 0;
};
