// TYRBinary: the engine's page image object. It completes CDib with the
// 1-bit binary image (made by an exchangeable colour converter), the 8-bit
// gray copy, the current image (the binary image with white-on-black blocks
// inverted, and the list of those blocks, and no thin scratch across the
// page and no dot of a halftone tint), speckle and thin-stroke removal,
// and turning the binary image together with the DIB. Derived images are
// built on first request and dropped when what they came from changes.
// The object owns its converter, gray copy, current image, reversed-block
// list and the binary bits it allocated; a top-down 1-bit DIB's own bits,
// a caller's binary image (SetBinaryImage) and the work block are never
// freed here. Copying is forbidden: the object owns a converter and
// images. Created by ITYRImage::Create (type 0).
#pragma once
#include <vector>

#include "preproc/velkocs/IVelkoCs.h"
#include "velko/image/CDib.h"

class TYRRectList;

class DLL_EXPORT TYRBinary : public CDib {
 public:
  static const int MAX_HEIGHT = 10200;

  TYRBinary();
  TYRBinary(void* workBlock, bool findReversed);
  TYRBinary(const TYRBinary&) = delete;
  TYRBinary& operator=(const TYRBinary&) = delete;
  ~TYRBinary() override;

  void* GetBinTop() override { return m_pWork; }
  void SetDIB(const tagTYR_IMAGE* image, int ppm) override;
  void SetDIB(const BITMAPINFOHEADER* dib, const unsigned char* bits, bool own) override;
  const BITMAPINFOHEADER* PushDIB(const tagTYR_IMAGE* image) override;
  void PopDIB() override;
  void Rotate0(tagTYRRotateDirection direction) override;
  void Skew0(double radians, bool resize) override;
  void ClearNoise(int dotSize, const TYR::ITYRRect* rect) override;
  void DoFilter(int level, const TYR::ITYRRect* rect) override;
  const BITMAPINFOHEADER* GetGrayImage(const unsigned char** bits) override;
  void ReleaseGrayImage(const BITMAPINFOHEADER* gray) override;
  BITMAPINFOHEADER* GetGrayCopy() override;
  void InvalidateCurrent() override;
  IVelkoCreator* SetVelkoCreator(IVelkoCreator* creator) override;
  void SetCenterRGBs(const _TYR_DROPCOLOR* colors, int count) override;
  void SetRGBWeight(int r, int g, int b) override;
  void SetBinaryImage(const tagTYR_IMAGE* image) override;
  const tagTYR_IMAGE* GetBinaryImage() override;
  const tagTYR_IMAGE* GetCurrentImage() override;
  int32_t GetCurrentRev() const override { return m_nCurrentRev; }
  const TYRRectList* GetReversedRects() const override { return m_pReversed; }
  bool IsReverseRect(const TYR::ITYRRect& rect) const override;
  tagTYR_IMAGE* GetBinaryCopy() override;
  tagTYR_IMAGE* GetCurrentCopy() override;
  tagTYR_IMAGE* GetPartCurrent(const TYR::ITYRRect* rect) override;
  void SaveBinary(const char* path) override;
  void SaveCurrent(const char* path) override;
  ITYRCandInfBase* FromOrg(ITYRCandInfBase* c) override { return c; }
  TYR::ITYRRect* FromOrg(TYR::ITYRRect* r) override { return r; }
  ITYRCandInfBase* ToOrg(ITYRCandInfBase* c) override { return c; }
  TYR::ITYRRect* ToOrg(TYR::ITYRRect* r) override { return r; }
  ITYRCandInfBase* FromOrg0(ITYRCandInfBase* c) override { return c; }
  ITYRCandInfBase* ToOrg0(ITYRCandInfBase* c) override { return c; }
  const tagTYR_IMAGE* GetResizedImage() override { return GetCurrentImage(); }
  IVelkoCs* GetVelko() override;
  BITMAPINFOHEADER* GetBkGroundImage(const TYR::ITYRRect* rect) override;
  const tagTYR_IMAGE* PartBinarize(IVelkoCreator* creator, int count, _TYR_DROPCOLOR* colors,
                                   const TYR::ITYRRect* rect) override;

  int DropColorCount() const { return m_nDropCount; }
  void GetRGBWeight(int* r, int* g, int* b) const { *r = m_nWeight[0], *g = m_nWeight[1], *b = m_nWeight[2]; }

  static void SkewedBinary(IMem* mem, tagTYR_IMAGE* out, double radians, bool resize, const tagTYR_IMAGE* in);
  static void RotatedBinary(IMem* mem, tagTYR_IMAGE* out, tagTYRRotateDirection direction, const tagTYR_IMAGE* in);
  // The thin-stroke filter on a 1-bit image (the DoFilter passes).
  static void FilterStrokes(tagTYR_IMAGE* image, int level, int left, int top, int width, int height);

 protected:
  virtual void InvalidateCurrent0();
  virtual void InvalidateBinary();
  virtual void InitVelko(IVelkoCs* cs) {}
  void Binarize(tagTYR_IMAGE* out, const BITMAPINFOHEADER* dib, const unsigned char* bits);
  // Inverts the blocks of the converter's box list that are judged light on
  // dark; the rectangles are scaled by the factors first.
  TYRRectList* FindReversed(tagTYR_IMAGE* image, double xFactor, double yFactor);
  void DropBinary();
  // Turns the binary image with the DIB (Rotate0 / Skew0).
  template <class TurnDib, class TurnBinary>
  void TurnBoth(TurnDib turnDib, TurnBinary turnBinary, const char* debugName);

  IVelkoCreator m_builtIn;
  IVelkoCreator* m_pCreator;
  IVelkoCs* m_pCs = nullptr;
  int32_t m_nDropCount = 1;
  _TYR_DROPCOLOR m_drop[10] = {};
  int32_t m_nWeight[3] = {DEFAULT_RGB_WEIGHT_R, DEFAULT_RGB_WEIGHT_G, DEFAULT_RGB_WEIGHT_B};
  BITMAPINFOHEADER* m_pGray = nullptr;
  tagTYR_IMAGE m_binary;
  tagTYR_IMAGE m_current;
  int32_t m_nCurrentRev = 0;
  bool m_bBorrowed = false;
  bool m_bBinaryOwned = false;  // the bits were allocated here
  tagTYR_IMAGE m_savedBinary;
  bool m_bSavedBorrowed = false;
  bool m_bSavedOwned = false;
  void* m_pWork = nullptr;
  void* m_pSavedWork = nullptr;
  bool m_bFindReversed = true;
  TYRRectList* m_pReversed = nullptr;
  // The thin scratches and halftone dots of the binary image (FindScratches,
  // FindScreenDots, found on its first current image), cleared from every
  // current image made of it.
  std::vector<uint32_t> m_scratches;
  bool m_bScratchesFound = false;
  // The dark bands of the last image of this size that FindReversed was
  // given (FindReversedBands; a width of -1: none found yet).
  std::vector<TYR::ITYRRect> m_bands;
  int m_bandsWidth = -1, m_bandsHeight = -1;
};
