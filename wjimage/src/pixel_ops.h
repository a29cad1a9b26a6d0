// Helpers shared by the neighbourhood, binarisation, colour reduction and
// labelling operations inside the library (not exported).
#pragma once
#include <cstddef>
#include <cstdlib>
#include "platform/global_memory.h"
#include "dib_internal.h"

namespace wjimage {
// A zero-filled work block of count elements from global memory, freed on
// scope exit; Get() is null when memory was short.
template <typename T>
class WorkBlock {
 public:
  explicit WorkBlock(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T) / 2) return;
    mem_ = GlobalAlloc(GHND, count * sizeof(T) + 1);
    ptr_ = static_cast<T*>(GlobalLock(mem_));
  }
  ~WorkBlock() {
    if (mem_) {
      GlobalUnlock(mem_);
      GlobalFree(mem_);
    }
  }
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;
  T* Get() const { return ptr_; }
  T& operator[](size_t k) const { return ptr_[k]; }

 private:
  HGLOBAL mem_ = nullptr;
  T* ptr_ = nullptr;
};

// An uncompressed image with an info header, or null.
inline bool IsPlainImage(const BITMAPINFOHEADER* img) {
  return img && img->biSize >= 40 && img->biCompression == BI_RGB;
}

// Access to the blue, green and red bytes of a pixel of a 4-, 8-, 24- or
// 32-bit image: the pixel's own bytes, or the colour-table entry a palette
// pixel uses (so writes through it change that entry).
class ColourAccess {
 public:
  explicit ColourAccess(BITMAPINFOHEADER* img)
      : bits_(img->biBitCount),
        pixels_(DibBits(img)),
        palette_(DibColors(img)),
        colours_(PaletteCount(img)),
        stride_(RowBytes(img->biBitCount, img->biWidth)),
        width_(img->biWidth),
        height_(std::labs(img->biHeight)) {}
  long Width() const { return width_; }
  long Height() const { return height_; }
  bool Paletted() const { return bits_ <= 8; }
  // Blue, green, red of the pixel at column x of stored row y.
  BYTE* At(long x, long y) {
    BYTE* row = pixels_ + static_cast<size_t>(y) * stride_;
    switch (bits_) {
      case 24: return row + x * 3;
      case 32: return row + x * 4;
      default: break;
    }
    unsigned idx = bits_ == 8 ? row[x] : ((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
    // A pixel pointing past the colour table reads and writes a spare entry.
    if (idx >= colours_) return spare_;
    return &palette_[idx].rgbBlue;
  }

 private:
  unsigned bits_;
  BYTE* pixels_;
  RGBQUAD* palette_;
  unsigned colours_;
  uint32_t stride_;
  long width_, height_;
  BYTE spare_[4] = {};
};

// The area of a 1-bit operation: the region rectangle (x, y from the top,
// width, height) or the whole image when all four values are 0, as the
// first and last stored rows and the first and last columns.
struct StoredArea {
  long firstRow, lastRow, left, right;
  bool Empty() const { return firstRow > lastRow || left > right; }
};
// False when the rectangle does not lie inside the image.
bool AreaOfRegion(const BITMAPINFOHEADER* img, const int* region, StoredArea* area);
}  // namespace wjimage
