// Pixel access in the centred coordinates of the geometric transforms
// (inside the library only). Rows are addressed in stored order.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include "dib_internal.h"

namespace wjimage {
// Degrees to radians with pi as the single-precision 3.141592. An angle so
// large that the product leaves the float range is first taken modulo 360
// (the turn is the same; sine and cosine of an infinity are NaN).
inline float Radians(float degrees) {
  float product = degrees * 3.141592f;
  if (!std::isfinite(product)) product = std::fmod(degrees, 360.0f) * 3.141592f;
  return product / 180.0f;
}

// A source coordinate kept within a range far outside every image (a
// position from extreme factors or shifts, or NaN, lands there) so that
// it converts to an integer.
inline float OnGrid(float v) { return v >= -1e9f ? (v <= 1e9f ? v : 1e9f) : -1e9f; }

// Integer part of a source coordinate: trunc(v) for v > 0, else trunc(v - 1).
inline long IntegerPart(float v) {
  v = OnGrid(v);
  return v > 0 ? static_cast<long>(v) : static_cast<long>(v - 1.0f);
}

// Column or row a shear samples: the largest integer not above v. (The
// integer part above would take v - 1 at exact non-positive integers, so
// an unsheared row would lose a column.)
inline long FloorPart(float v) { return static_cast<long>(std::floor(OnGrid(v))); }

// Rounds half away from zero.
inline long RoundAway(float v) {
  v = OnGrid(v);
  return v >= 0 ? static_cast<long>(v + 0.5f) : static_cast<long>(v - 0.5f);
}

// The pixels of an uncompressed image: index, packed 5-5-5 word or BGR
// (0xRRGGBB as b | g << 8 | r << 16); 32-bit pixels read and write 3 bytes.
class PixelGrid {
 public:
  explicit PixelGrid(BITMAPINFOHEADER* img)
      : bits_(img->biBitCount),
        pixels_(DibBits(img)),
        stride_(RowBytes(img->biBitCount, img->biWidth)),
        width_(img->biWidth),
        height_(std::labs(img->biHeight)),
        topDown_(img->biHeight < 0) {}
  long Width() const { return width_; }
  long Height() const { return height_; }
  unsigned Bits() const { return bits_; }
  // Centred grid limits: x in [-HalfW, Width - HalfW), y likewise.
  long HalfW() const { return width_ / 2; }
  long HalfH() const { return height_ / 2; }
  // Stored row r (0 = the first row in memory).
  BYTE* Row(long r) const {
    long mem = topDown_ ? height_ - 1 - r : r;
    return pixels_ + static_cast<size_t>(mem) * stride_;
  }
  uint32_t Get(long c, long r) const {
    const BYTE* row = Row(r);
    switch (bits_) {
      case 1: return (row[c >> 3] >> (7 - (c & 7))) & 1u;
      case 4: return (c & 1) ? (row[c >> 1] & 0x0Fu) : (row[c >> 1] >> 4);
      case 8: return row[c];
      case 16: return static_cast<uint32_t>(row[c * 2] | (row[c * 2 + 1] << 8));
      case 24: return static_cast<uint32_t>(row[c * 3] | (row[c * 3 + 1] << 8) | (row[c * 3 + 2] << 16));
      case 32: return static_cast<uint32_t>(row[c * 4] | (row[c * 4 + 1] << 8) | (row[c * 4 + 2] << 16));
      default: return 0;
    }
  }
  void Put(long c, long r, uint32_t v) const {
    BYTE* row = Row(r);
    switch (bits_) {
      case 1: {
        BYTE m = static_cast<BYTE>(0x80 >> (c & 7));
        row[c >> 3] = static_cast<BYTE>(v ? (row[c >> 3] | m) : (row[c >> 3] & ~m));
        break;
      }
      case 4:
        row[c >> 1] = static_cast<BYTE>((c & 1) ? ((row[c >> 1] & 0xF0) | (v & 0x0F))
                                                : ((row[c >> 1] & 0x0F) | ((v & 0x0F) << 4)));
        break;
      case 8: row[c] = static_cast<BYTE>(v); break;
      case 16:
        row[c * 2] = static_cast<BYTE>(v);
        row[c * 2 + 1] = static_cast<BYTE>(v >> 8);
        break;
      case 24:
      case 32: {
        BYTE* p = row + c * (bits_ / 8);
        p[0] = static_cast<BYTE>(v);
        p[1] = static_cast<BYTE>(v >> 8);
        p[2] = static_cast<BYTE>(v >> 16);
        break;
      }
      default: break;
    }
  }
  // Centred access: x, y with the origin at the centre.
  bool Inside(long x, long y) const {
    return x >= -HalfW() && x < width_ - HalfW() && y >= -HalfH() && y < height_ - HalfH();
  }
  uint32_t At(long x, long y) const { return Get(x + HalfW(), y + HalfH()); }
  void Set(long x, long y, uint32_t v) const { Put(x + HalfW(), y + HalfH(), v); }

 private:
  unsigned bits_;
  BYTE* pixels_;
  uint32_t stride_;
  long width_, height_;
  bool topDown_;
};

// A packed DIB freed when the holder goes.
struct DibDeleter {
  void operator()(BITMAPINFOHEADER* p) const { FreeDIB(p); }
};
using DibHolder = std::unique_ptr<BITMAPINFOHEADER, DibDeleter>;

// Depths the transforms handle.
inline bool GeometryDepth(unsigned bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24; }

// A new image of the same depth, size and colour table as image (null and
// 3001 when memory is short).
BITMAPINFOHEADER* SameShapeDIB(const BITMAPINFOHEADER* image, int width, int height);
// Bilinear blue, green and red (0-255, 5-bit fields for 16-bit images) at
// the centred source position (xs, ys); false outside the source.
bool BilinearSample(const PixelGrid& src, const BITMAPINFOHEADER* srcImg, float xs, float ys, int out[3]);
// Rows of the band that deskewing samples (20 mm at yResolution dpi, at
// least one dot a millimetre, clipped to height).
long DeskewBandRows(long height, int yResolution);
// A new image turned by quarter turns (1 = 90 degrees clockwise, 2, 3);
// null with the last error set.
BITMAPINFOHEADER* TurnDIB(BITMAPINFOHEADER* image, int quarter);
}  // namespace wjimage
