// ITYRImage: the page image object of the engine. It holds one page as a
// packed DIB (any depth) and, in its subclasses, the page's gray, binary
// (1-bit), current (binary with white-on-black blocks turned over) and
// resized images and the colour converter that binarises it. The fields
// below always describe the current DIB. An image object belongs to the
// thread (and memory manager) that made it; the statics allocate on the
// IMem they are given and their results are freed by the caller (FreeCopy
// for descriptors, TYR2MemFree for DIBs).
//
// Class tree: TYRObject <- ITYRImage <- ITYRImage10 <- CDib <- TYRBinary <-
// TYRResizedB; only the last two are created (Create).
#pragma once
#include <cstdint>
#include "platform/bitmap.h"
#include "platform/export.h"
#include "velko/core/TYRObject.h"
#include "velko/image/TYRImageDesc.h"
#include "velko/image/TYRImageTypes.h"

class IMem;
class IVelkoCs;
class IVelkoCreator;
class TYRRectList;
namespace TYR {
class ITYRRect;
struct tagITYRCandInf;
}  // namespace TYR
class ITYRCandInfBase;

class DLL_EXPORT ITYRImage : public TYRObject {
 public:
  enum BinarizeType_e : int { BINARY = 0, RESIZED = 1 };

  static const _TYR_DROPCOLOR DEFAULT_DROPCOLOR;
  static const int DEFAULT_RGB_WEIGHT_R = 306;
  static const int DEFAULT_RGB_WEIGHT_G = 601;
  static const int DEFAULT_RGB_WEIGHT_B = 117;

  ITYRImage();
  ITYRImage(const ITYRImage& other);
  ITYRImage& operator=(const ITYRImage& other);
  ~ITYRImage() override;

  // Virtual operations in slot order.
  virtual BITMAPINFOHEADER* GetPartImage(const TYR::ITYRRect* rect) = 0;
  // Writes the DIB as TIFF (1, 6, 7), BMP (2) or JPEG (5; option points at
  // the quality, null: 70). Other types raise code 2.
  virtual void Save(const char* path, tagTYRImageFileType type, void* option);
  virtual __ITYRImageType GetType();
  virtual void* GetBinTop();
  virtual int32_t Resolution() const;
  // Sets the resolution from dots per inch; returns pixels per metre.
  virtual int32_t DPI(int dpi);
  virtual int32_t DPI() const;
  virtual void SetDIB(const tagTYR_IMAGE* image, int ppm) = 0;
  virtual void SetDIB(const BITMAPINFOHEADER* dib, const unsigned char* bits, bool own) = 0;
  virtual const BITMAPINFOHEADER* PushDIB(const tagTYR_IMAGE* image) = 0;
  virtual void PopDIB() = 0;
  virtual void Rotate0(tagTYRRotateDirection direction) = 0;
  virtual BITMAPINFOHEADER* Rotate(tagTYRRotateDirection direction) = 0;
  virtual void Skew0(double radians, bool resize) = 0;
  virtual BITMAPINFOHEADER* Skew(double radians, bool resize) = 0;
  virtual void ClearNoise(int dotSize, const TYR::ITYRRect* rect) = 0;
  virtual void DoFilter(int level, const TYR::ITYRRect* rect) = 0;
  virtual const BITMAPINFOHEADER* GetDIB() = 0;
  virtual BITMAPINFOHEADER* GetCopy(bool topDown) = 0;
  virtual void SaveBMP(const char* path) = 0;
  virtual void SaveBMP(void* file) = 0;
  virtual const BITMAPINFOHEADER* GetGrayImage(const unsigned char** bits) = 0;
  virtual void ReleaseGrayImage(const BITMAPINFOHEADER* gray) = 0;
  virtual BITMAPINFOHEADER* GetGrayCopy() = 0;
  virtual void InvalidateCurrent() = 0;
  virtual IVelkoCreator* SetVelkoCreator(IVelkoCreator* creator) = 0;
  virtual void SetCenterRGBs(const _TYR_DROPCOLOR* colors, int count) = 0;
  virtual void SetRGBWeight(int r, int g, int b) = 0;
  virtual void SetBinaryImage(const tagTYR_IMAGE* image) = 0;
  virtual const tagTYR_IMAGE* GetBinaryImage() = 0;
  virtual const tagTYR_IMAGE* GetCurrentImage() = 0;
  virtual int32_t GetCurrentRev() const = 0;
  virtual const TYRRectList* GetReversedRects() const = 0;
  virtual bool IsReverseRect(const TYR::ITYRRect& rect) const = 0;
  virtual tagTYR_IMAGE* GetBinaryCopy() = 0;
  virtual tagTYR_IMAGE* GetCurrentCopy() = 0;
  virtual tagTYR_IMAGE* GetPartCurrent(const TYR::ITYRRect* rect) = 0;
  virtual void SaveBinary(const char* path) = 0;
  virtual void SaveCurrent(const char* path) = 0;
  virtual ITYRCandInfBase* FromOrg(ITYRCandInfBase* cand) = 0;
  virtual TYR::ITYRRect* FromOrg(TYR::ITYRRect* rect) = 0;
  virtual ITYRCandInfBase* ToOrg(ITYRCandInfBase* cand) = 0;
  virtual TYR::ITYRRect* ToOrg(TYR::ITYRRect* rect) = 0;
  virtual ITYRCandInfBase* FromOrg0(ITYRCandInfBase* cand) = 0;
  virtual ITYRCandInfBase* ToOrg0(ITYRCandInfBase* cand) = 0;
  virtual const tagTYR_IMAGE* GetResizedImage() = 0;
  virtual IVelkoCs* GetVelko() = 0;
  virtual BITMAPINFOHEADER* GetBkGroundImage(const TYR::ITYRRect* rect) = 0;

  // Field access.
  int32_t Width() const { return m_nWidth; }
  int32_t Height() const { return m_nHeight; }
  uint32_t BitCount() const { return m_nBitCount; }
  unsigned char* BitData() const { return m_pBits; }
  uint32_t ByteBoundary() const { return m_nByteBoundary; }
  RGBQUAD* Palette() const { return m_pPalette; }
  bool IsColor() const { return m_nBitCount != 1; }
  bool IsTopDown() const { return m_bTopDown; }
  int32_t GetImgRev() const { return m_nImgRev; }
  int32_t ResizedResolution() const { return m_nResizedResolution; }
  int32_t ResizedDPI() const {
    return static_cast<int32_t>((static_cast<int64_t>(m_nResizedResolution) * 254 + 5000) / 10000);
  }
  void SetLowResolution(bool low) { m_bLowResolution = low; }
  bool IsLowResolution() const { return m_bLowResolution; }
  // Typographic points (1/72 inch) and pixels, rounded.
  int32_t PointToDot(int points) const;
  int32_t DotToPoint(int dots) const;
  tagTYR_IMAGE* GetResizedCopy();

  // The factory: type 0 makes a TYRBinary, any other a TYRResizedB. Null
  // when the memory manager gives nothing.
  static ITYRImage* Create(IMem* mem, BinarizeType_e type, void* workBlock, bool findReversed);
  // A new descriptor with new bits holding a copy of the image's.
  static tagTYR_IMAGE* CloneImage(IMem* mem, const tagTYR_IMAGE* image);
  // Frees the bits and the descriptor of a copy; null is ignored.
  static void FreeCopy(tagTYR_IMAGE* image);
  // Copies the rectangle's rows of a part whose first bit lies at bit
  // (bitsPerPixel x left) mod 8 of src; see the .cpp.
  static void CopyPartBits(unsigned char* dst, int dstStride, const unsigned char* src, int srcStride,
                           int bitsPerPixel, const TYR::ITYRRect* rect);
  static BITMAPINFOHEADER* GetPartImage(IMem* mem, const BITMAPINFOHEADER* dib, const unsigned char* bits,
                                        const TYR::ITYRRect* rect);
  static tagTYR_IMAGE* GetPartBinary(IMem* mem, const tagTYR_IMAGE* image, const TYR::ITYRRect* rect,
                                     int alignment);
  // A 1-bit DIB into a descriptor (1 = black whatever the palette order).
  static void FromDIB(IMem* mem, tagTYR_IMAGE* image, const BITMAPINFOHEADER* dib, const unsigned char* bits);
  static BITMAPINFOHEADER* ToDIB(IMem* mem, const tagTYR_IMAGE* image, int xppm, int yppm, unsigned bitCount);
  static BITMAPINFOHEADER* ToDIB2(IMem* mem, const tagTYR_IMAGE* image, int xppm, int yppm, unsigned bitCount);
  static int GetTotalPage(const char* path);
  // BMP writers (a null DIB writes nothing).
  static void Save(IMem* mem, void* file, const BITMAPINFOHEADER* dib, const unsigned char* bits = nullptr);
  static void Save(IMem* mem, const char* path, const BITMAPINFOHEADER* dib, const unsigned char* bits = nullptr);
  static void Save(IMem* mem, void* file, const tagTYR_IMAGE* image, int xppm, int yppm, unsigned bitCount,
                   const unsigned int* palette);
  static void Save(IMem* mem, const char* path, const tagTYR_IMAGE* image, int xppm, int yppm, unsigned bitCount,
                   const unsigned int* palette);

  // Part copy by plain edges (left, top inclusive; right, bottom exclusive),
  // already clipped to the image; the rectangle forms above clip and call
  // these.
  static void CopyPartBitsLTRB(unsigned char* dst, int dstStride, const unsigned char* src, int srcStride,
                               int bitsPerPixel, int left, int width, int height);
  static BITMAPINFOHEADER* GetPartImageLTRB(IMem* mem, const BITMAPINFOHEADER* dib, const unsigned char* bits,
                                            int left, int top, int right, int bottom);
  static tagTYR_IMAGE* GetPartBinaryLTRB(IMem* mem, const tagTYR_IMAGE* image, int left, int top, int right,
                                         int bottom, int alignment);

 protected:
  virtual void dummy() {}
  void ClearFields();

  bool m_bLowResolution = true;
  uint32_t m_nBitCount = 0;
  int32_t m_nResolution = 0;
  int32_t m_nResizedResolution = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  uint32_t m_nByteBoundary = 0;
  bool m_bTopDown = false;
  RGBQUAD* m_pPalette = nullptr;
  unsigned char* m_pBits = nullptr;
  int32_t m_nImgRev = 0;
};

class DLL_EXPORT ITYRImage10 : public ITYRImage {
 public:
  ITYRImage10() = default;
  ITYRImage10(const ITYRImage10& other) = default;
  ITYRImage10& operator=(const ITYRImage10& other) = default;
  ~ITYRImage10() override;
  virtual const tagTYR_IMAGE* PartBinarize(IVelkoCreator* creator, int count, _TYR_DROPCOLOR* colors,
                                           const TYR::ITYRRect* rect) = 0;
};

// Copies the three size words of src into dst and gives dst new bits (on
// mem) holding a copy of src's.
DLL_EXPORT void TYRImageClone(IMem* mem, tagTYR_IMAGE* dst, const tagTYR_IMAGE& src);
