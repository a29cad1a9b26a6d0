// CDib: the part of the image object that holds the packed DIB. The DIB is
// either owned (freed with TYR2MemFree when replaced or at destruction) or
// borrowed from the caller (the caller keeps it alive while it is set).
// PushDIB puts a 1-bit image in front of the DIB and saves at most one DIB,
// which PopDIB (or the destructor) brings back. Copies are deep: a copied
// CDib owns its own copy of the DIB (and of a saved DIB), so nothing is
// freed twice. The binary-image operations stay abstract (TYRBinary).
#pragma once
#include "velko/image/ITYRImage.h"

class DLL_EXPORT CDib : public ITYRImage10 {
 public:
  CDib();
  CDib(const CDib& other);
  CDib& operator=(const CDib& other);
  ~CDib() override;

  BITMAPINFOHEADER* GetPartImage(const TYR::ITYRRect* rect) override;
  void SetDIB(const tagTYR_IMAGE* image, int ppm) override;
  void SetDIB(const BITMAPINFOHEADER* dib, const unsigned char* bits, bool own) override;
  const BITMAPINFOHEADER* PushDIB(const tagTYR_IMAGE* image) override;
  void PopDIB() override;
  void Rotate0(tagTYRRotateDirection direction) override;
  BITMAPINFOHEADER* Rotate(tagTYRRotateDirection direction) override;
  void Skew0(double radians, bool resize) override;
  BITMAPINFOHEADER* Skew(double radians, bool resize) override;
  const BITMAPINFOHEADER* GetDIB() override { return m_pDib; }
  BITMAPINFOHEADER* GetCopy(bool topDown) override;
  void SaveBMP(const char* path) override;
  void SaveBMP(void* file) override;
  // biHeight of the current DIB below 0 (false without a DIB).
  virtual bool IsTopDown() const;

  bool OwnsDIB() const { return m_bOwn; }

  // Quarter turns: direction 1 clockwise, 2 half, 3 counter-clockwise. With
  // outBits the result is a header only and the rows go to *outBits
  // (allocated, zeroed, when it holds null).
  static BITMAPINFOHEADER* Rotate(IMem* mem, tagTYRRotateDirection direction, const BITMAPINFOHEADER* dib,
                                  const unsigned char* bits, unsigned char** outBits);
  static BITMAPINFOHEADER* Skew(IMem* mem, double radians, bool resize, const BITMAPINFOHEADER* dib,
                                const unsigned char* bits, unsigned char** outBits, bool whiteBackground);
  static void SkewSize(const BITMAPINFOHEADER* dib, double radians, int* width, int* height);
  static void AffineNDIB(BITMAPINFOHEADER* dst, unsigned char* dstBits, const BITMAPINFOHEADER* src,
                         const unsigned char* srcBits, double xScale, double yScale, double radians, double xShift,
                         double yShift, bool whiteBackground);

  // Pixel access, x and y from the top-left, inside the image.
  const RGBQUAD* GetPColor1(int x, int y) const;
  const RGBQUAD* GetPColor4(int x, int y) const;
  const RGBQUAD* GetPColor8(int x, int y) const;
  const unsigned char* GetPColor24(int x, int y) const;
  const unsigned char* GetPColor32(int x, int y) const;
  uint16_t GetColor16(int x, int y) const;

 protected:
  void CopyFrom(const CDib& other);
  void FreeAll();
  const unsigned char* Row(int y) const;

  BITMAPINFOHEADER* m_pDib = nullptr;
  BITMAPINFOHEADER* m_pPushedDib = nullptr;
  unsigned char* m_pPushedBits = nullptr;
  bool m_bPushedOwn = false;
  bool m_bOwn = false;
};

// Copies a DIB's resolutions, colour table and 16-bit compression into a DIB
// the engine made with the same bit count.
DLL_EXPORT void TYRCopyDibFormat(BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src);
// A new packed block (header, colour table, rows) holding a copy of a DIB
// whose rows may lie apart from its header.
DLL_EXPORT BITMAPINFOHEADER* TYRPackDIB(IMem* mem, const BITMAPINFOHEADER* dib, const unsigned char* bits);
