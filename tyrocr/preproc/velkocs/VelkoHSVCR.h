// VelkoHSVCR: the block-threshold binariser that learns up to ten
// background colours from a corner of the page and turns every pixel
// unlike them dark. Colours are hue (0..359), saturation (max - min) and
// value (max) in ints; distances are 100 x the squared distance in the
// colour cone.
#pragma once
#include "preproc/velkocs/VelkoCs.h"

class DLL_EXPORT VelkoHSVCR : public VelkoCs {
 public:
  static const int m_nThClusterDist = 250000;
  static const int m_cKetaAge = 100;
  static const int m_cMargin = 10;

  VelkoHSVCR();
  void SetCenterRGB(const _TYR_DROPCOLOR& color) override;
  void Conv2SingleCh(tagTYR_IMAGE* out, int offset) override;
  unsigned char Convert1Pix(unsigned char red, unsigned char green, unsigned char blue) const override;
  // The pixel's bytes in DIB order (blue, green, red).
  virtual unsigned char Convert1Pix(const unsigned char* pixel) const;
  virtual int CalcHSVDist(const int* first, const int* second) const;
  virtual int CalcHSVDist(unsigned char r1, unsigned char g1, unsigned char b1, unsigned char r2, unsigned char g2,
                          unsigned char b2) const;
  virtual void SetVelkoParam(void*) {}

  static void RGBtoHSV(int red, int green, int blue, int* hue, int* saturation, int* value);
  bool IsGrayColor(const unsigned char* pixel) const;
  int LearntCount() const { return m_nLearnt; }

 protected:
  void Learn();

  int32_t m_nHue = 0;
  int32_t m_nSat = 0;
  int32_t m_nVal = 0;
  int32_t m_nConst[4] = {1, 625, 2500, 2862375};
  int32_t m_cos100[360];
  int32_t m_nLearnt = 0;
  int32_t m_learnt[10][3] = {};
  uint8_t m_cDark = 120;
  uint8_t m_cGraySat = 25;
};

class DLL_EXPORT VelkoHSVCRCreator : public IVelkoCreator {
 public:
  IVelkoCs* Create() override;
};
