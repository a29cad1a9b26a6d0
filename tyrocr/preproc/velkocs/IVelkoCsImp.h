// IVelkoCsImp: the implementation every colour converter shares. It takes a
// packed DIB (not copied: the caller keeps it alive while it is set) and a
// working area, converts the area to one byte per pixel through the
// per-pixel conversion of the subclass, makes the 8-bit grey page, drives
// text segmentation (the subclass's ProcessText binarises) and owns the
// converter's box list. Rows are counted in the DIB's storage order: "top"
// is the first row in memory. Copying a converter is forbidden (it owns
// buffers and a box list).
#pragma once
#include <cstdint>

#include "preproc/velkocs/IVelkoCs.h"
#include "velko/core/TYRObject.h"
#include "velko/geometry/CBox.h"
#include "velko/geometry/ITYRRect.h"

class DLL_EXPORT IVelkoCsImp : public TYRObject, public IVelkoCs {
 public:
  IVelkoCsImp();
  IVelkoCsImp(const IVelkoCsImp&) = delete;
  IVelkoCsImp& operator=(const IVelkoCsImp&) = delete;
  ~IVelkoCsImp() override;

  // Primary operations.
  virtual void ColorSegmentation(CBox* boxes, const BITMAPINFOHEADER* dib, const unsigned char* bits);
  virtual BITMAPINFOHEADER* GetRectDIB(const BITMAPINFOHEADER* dib, const unsigned char* bits,
                                       const TYR::ITYRRect& rect);
  // Background recovery (BackgroundRecovery.cpp): a 1-bit DIB of width x
  // height sampling every fourth column of every fourth row (null when a
  // side is 0); the same for 4- to 32-bit DIBs, pixel values copied; and
  // out = a new zeroed 1-bit image whose pixels OR 4 columns and `factor`
  // rows of source. Rows count from the top of the picture.
  virtual BITMAPINFOHEADER* Reduce4(const BITMAPINFOHEADER* dib, unsigned short width, unsigned short height);
  virtual BITMAPINFOHEADER* ReduceColor4(const BITMAPINFOHEADER* dib, unsigned short width, unsigned short height);
  virtual void OrReduce(tagTYR_IMAGE* source, tagTYR_IMAGE* out, unsigned short width, unsigned short height,
                        int factor);
  // (red x 306 + green x 601 + blue x 117) >> 10 here.
  virtual unsigned char Convert1Pix(unsigned char red, unsigned char green, unsigned char blue) const;
  // Writes the 1-bit result of the working area (nothing here).
  virtual void ProcessText(unsigned char* bits, unsigned stride);

  // IVelkoCs.
  void SetBlockSize(unsigned size) override;
  unsigned GetBlockSize() const override { return m_nBlockSize; }
  void SetImage(const BITMAPINFOHEADER* dib, const unsigned char* bits) override;
  void SetPlaneWidth(int width) override;
  void SetCenterRGB(const _TYR_DROPCOLOR& color) override;
  void SetRGBWeight(int red, int green, int blue) override {}
  void SetRect(const TYR::ITYRRect* area) override;
  void TextSegmentation(tagTYR_IMAGE* out, const TYR::ITYRRect* area) override;
  void GetGray(BITMAPINFOHEADER* out, unsigned char* bits) override;
  void Terminate(bool all) override {}
  void ColorSegmentation(const BITMAPINFOHEADER* dib, const unsigned char* bits) override;
  BITMAPINFOHEADER* BackgroundRecovery(const tagTYR_IMAGE* text, const tagTYR_IMAGE* page, const TYR::ITYRRect* area,
                                       const BITMAPINFOHEADER* dib, const unsigned char* bits,
                                       int (*binarise)(tagTYR_IMAGE*, const TYR::ITYRRect*, int)) override;
  void RemoveAll() override { m_box.RemoveAll(); }
  bool IsEdited() const override { return m_box.IsEdited(); }
  void ResetEdited() override { m_box.ResetEdited(); }
  int InReverseRect(int x, int y) override { return m_box.InReverseRect(x, y); }
  void AddToHead(const TYR::ITYRRect* r, int kind, bool check) override;
  void AddToTail(const TYR::ITYRRect* r, int kind, bool check) override;
  int RemoveBoxAt(const TYR::ITYRRect* r) override;
  void SetRegion(const TYR::tagTYRRegn* regions) override;
  const OCRBOX* GetBlockPtr() override { return m_box.GetHead(); }
  void Conv2SingleCh(tagTYR_IMAGE* out, int offset) override;

  // Colour-segmentation parameters (the second double is ignored).
  void SetParameter(double ratio, int colors, double);

  int Stage() const { return m_nStage; }
  const TYR::ITYRRect& WorkArea() const { return m_work; }
  const TYR::ITYRRect& ClippedArea() const { return m_clip; }
  // An 8-bit page whose colour table is the identity grey ramp.
  bool IsGrayRamp() const { return m_bGrayRamp; }
  // The page can serve as the channel buffer itself: an 8-bit grey page of
  // whole blocks whose rounded-up work area lies inside it (an area off the
  // block grid would reach past the page's last row or column).
  bool CanViewInPlace() const {
    const int64_t bs = m_nBlockSize == 0 ? 1 : m_nBlockSize;
    return m_nBitCount == 8 && m_bGrayRamp && m_nImageWidth % bs == 0 && m_nImageHeight % bs == 0 &&
           m_work.Left() >= 0 && m_work.Top() >= 0 && m_work.Right() <= m_nImageWidth &&
           m_work.Bottom() <= m_nImageHeight;
  }

 protected:
  virtual void dummy() {}
  // The common conversion with a per-pixel function; lastImageRow: rows
  // below the clipped area repeat the image's last row (1-bit pages of
  // VelkoCs0) instead of the area's last row.
  template <class Conv>
  void ConvertArea(tagTYR_IMAGE* out, int offset, Conv conv, bool lastImageRow);
  // Background recovery on the converter's current image (bits, stride):
  // every pixel of `area` whose bit in `mask` (area-relative) is set takes
  // the mean colour of the nearest unmasked pixels (UpdatePixel). A 1-bit
  // image is filled white instead.
  void BackgroundRecovery(const TYR::ITYRRect* area, const tagTYR_IMAGE* mask, unsigned char* bits, int stride,
                          int colours);
  // Pixel (x, y) of the w x h area at (left, top), y from the top of the
  // picture; colours: the colour-table entries a 4- or 8-bit pixel may take.
  void UpdatePixel(int colours, const unsigned char* maskBits, int maskStride, unsigned char* bits, int stride, int y,
                   int x, int width, int height, int left, int top);
  // One channel (0 blue, 1 green, 2 red) of a pixel of the current image
  // by its bit count (the pixel value itself for 1, 4 and 8 bits); bit-field
  // pixels of 16 and 32 bits go through their masks.
  int GetValueFromImage(const unsigned char* bits, int bitCount, int row, int column, int stride, int channel) const;
  // Writes one channel of a 4-, 8- (the index), 24- or 32-bit pixel.
  void SetValueFromImage(unsigned char* bits, int bitCount, int row, int column, int stride, int channel,
                         int value) const;
  // The common conversion with the fixed luminance in place (VelkoCs0).
  void ConvertLuminance(tagTYR_IMAGE* out, int offset, bool lastImageRow);
  void LowerStage(int most) {
    if (m_nStage > most) m_nStage = most;
  }
  void RaiseStage(int least) {
    if (m_nStage < least) m_nStage = least;
  }
  const unsigned char* ImageRow(int row) const { return m_pBits + static_cast<size_t>(row) * m_nStride; }

  int32_t m_nStage = 0;
  uint32_t m_nBlockSize = 0;
  TYR::ITYRRect m_work;
  TYR::ITYRRect m_clip;
  bool m_bTopDown = false;
  int32_t m_nImageWidth = 0;
  int32_t m_nImageHeight = 0;
  int32_t m_nStride = 0;
  int32_t m_nPlaneWidth = 0;
  int32_t m_nBitCount = 0;
  const RGBQUAD* m_pColors = nullptr;
  const unsigned char* m_pBits = nullptr;
  int32_t m_nColors = 0;
  uint32_t m_nCompression = 0;
  int32_t m_nBlocksX = 0;
  int32_t m_nBlocksY = 0;
  _TYR_DROPCOLOR m_center{};
  double m_dSegRatio = 1.2;
  int32_t m_nSegColors = 64;
  CBox m_box;
  bool m_bGrayRamp = false;
  const BITMAPINFOHEADER* m_pDib = nullptr;  // the page set by SetImage (not owned)
  // Red, green and blue masks of a 16- or 32-bit bit-field page (the table
  // after the header, or inside a header of 52 bytes or more).
  uint32_t m_bitFields[3] = {0, 0, 0};
};
