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

  // A packed DIB carries no size, so its header is held to sane bounds
  // before any pixel is read: 0; 103 for a null DIB or a header no image
  // has (header size, planes, width or height above 65535, depth,
  // compression, colour count); 1001 for a sound header of an image this
  // accessor does not read (other than uncompressed 1, 4, 8, 16 or 24 bits).
  int Set(const BITMAPINFOHEADER* dib);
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
