// CPdfDIB: a read-only accessor over a packed DIB (header, palette, rows)
// that the caller owns and keeps valid while the accessor is used. It gives
// the size, depth, palette entries and the colour of a pixel, with every
// access checked against the image's own size.
#pragma once
#include <cstdint>

#include "platform/bitmap.h"

namespace zqpdf {

class CPdfDIB {
 public:
  CPdfDIB() = default;
  virtual ~CPdfDIB() = default;

  // False for a null DIB or one whose header cannot describe an image this
  // accessor reads (uncompressed rows of 1, 4, 8, 16 or 24 bits).
  bool Set(const BITMAPINFOHEADER* dib);
  int Width() const { return width_; }
  int Height() const { return height_; }  // rows, whatever the direction
  int BitCount() const { return bits_; }
  bool BottomUp() const { return bottomUp_; }
  // Colour of the pixel in memory row y (0 is the first row in memory).
  bool PixelColor(int x, int y, uint8_t* r, uint8_t* g, uint8_t* b) const;
  bool PaletteEntry(uint32_t index, uint8_t* r, uint8_t* g, uint8_t* b) const;
  // 1 bit per pixel with a palette of black and white, in either order.
  bool IsBiLevel() const;
  const uint8_t* Row(int y) const { return rows_ + static_cast<size_t>(y) * stride_; }
  uint32_t Stride() const { return stride_; }

 private:
  const RGBQUAD* palette_ = nullptr;
  uint32_t paletteCount_ = 0;
  const uint8_t* rows_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int bits_ = 0;
  uint32_t stride_ = 0;
  bool bottomUp_ = true;
};

}  // namespace zqpdf
