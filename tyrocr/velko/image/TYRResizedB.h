// TYRResizedB: the page image object that doubles small colour pages and
// fax pages (one axis at twice the other's resolution) before binarising,
// keeps the 1-bit page at the resized size and maps rectangles and
// candidate records between page and resized coordinates. The resized
// image is owned, or is the current image itself (same bits) when no
// doubling is needed. Copying is forbidden. Created by ITYRImage::Create
// for every type other than 0.
#pragma once
#include "velko/image/TYRBinary.h"

class DLL_EXPORT TYRResizedB : public TYRBinary {
 public:
  TYRResizedB();
  TYRResizedB(void* workBlock, bool findReversed);
  ~TYRResizedB() override;

  using TYRBinary::SetDIB;
  void SetDIB(const BITMAPINFOHEADER* dib, const unsigned char* bits, bool own) override;
  void Rotate0(tagTYRRotateDirection direction) override;
  void Skew0(double radians, bool resize) override;
  void SetBinaryImage(const tagTYR_IMAGE* image) override;
  ITYRCandInfBase* FromOrg(ITYRCandInfBase* cand) override;
  TYR::ITYRRect* FromOrg(TYR::ITYRRect* rect) override;
  ITYRCandInfBase* ToOrg(ITYRCandInfBase* cand) override;
  TYR::ITYRRect* ToOrg(TYR::ITYRRect* rect) override;
  ITYRCandInfBase* FromOrg0(ITYRCandInfBase* cand) override;
  ITYRCandInfBase* ToOrg0(ITYRCandInfBase* cand) override;
  const tagTYR_IMAGE* GetResizedImage() override;
  virtual void SaveResized(const char* path);

  int XFactor() const { return m_nXFactor; }
  int YFactor() const { return m_nYFactor; }
  // The enlarged DIB (owned by the caller) for the current factors.
  BITMAPINFOHEADER* CreateResizedImage();

 protected:
  void InvalidateCurrent0() override;
  void DropResized();
  bool NeedResize() const;
  bool CheckResizeNeedSize() const;
  void Double(BITMAPINFOHEADER* out) const;

  tagTYR_IMAGE m_resized;
  int32_t m_nXFactor = 2;
  int32_t m_nYFactor = 2;
};
