// Pieces shared by the binarisation and dithering methods (not exported).
#pragma once
#include <algorithm>
#include <cstdlib>
#include "dib_internal.h"
#include "histogram_internal.h"

namespace wjimage {
// The 24-bit version of an image, freed on scope exit when it is a copy.
class Rgb24 {
 public:
  explicit Rgb24(BITMAPINFOHEADER* img) : src_(img), rgb_(img ? ConvertDIBTo24(img) : nullptr) {}
  ~Rgb24() {
    if (rgb_ && rgb_ != src_) FreeDIB(rgb_);
  }
  Rgb24(const Rgb24&) = delete;
  Rgb24& operator=(const Rgb24&) = delete;
  BITMAPINFOHEADER* Get() const { return rgb_; }
  long Width() const { return rgb_->biWidth; }
  long Height() const { return std::labs(rgb_->biHeight); }

 private:
  BITMAPINFOHEADER* src_;
  BITMAPINFOHEADER* rgb_;
};

// The thresholded value of a 24-bit pixel: plane 0 blue, 1 green, 2 red,
// 3 (or above) the luminance min(255, red[R] + green[G] + blue[B]).
class PlaneReader {
 public:
  explicit PlaneReader(int plane) : plane_(plane) { MakeLuminanceTables(red_, green_, blue_); }
  int operator()(const BYTE* bgr) const {
    if (plane_ >= 0 && plane_ <= 2) return bgr[plane_];
    return std::min(255, red_[bgr[2]] + green_[bgr[1]] + blue_[bgr[0]]);
  }
  bool Luminance() const { return plane_ < 0 || plane_ > 2; }
  int Luma(int r, int g, int b) const { return red_[r] + green_[g] + blue_[b]; }

 private:
  int plane_;
  int red_[256], green_[256], blue_[256];
};

// A new 1-bit image the size of rgb (0 white, 1 black), or null.
inline BITMAPINFOHEADER* NewMono(const Rgb24& rgb) {
  BITMAPINFOHEADER* out = AllocDIB(1, static_cast<int>(rgb.Width()), static_cast<int>(rgb.Height()));
  if (out) {
    DibColors(out)[0] = RGBQUAD{255, 255, 255, 0};
    DibColors(out)[1] = RGBQUAD{0, 0, 0, 0};
  }
  return out;
}
inline void SetBlack(BYTE* row, long x) { row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7))); }

// Mean of each channel's histogram (blue, green, red) over its used bins;
// false when a histogram could not be had (3001 set).
bool ChannelMeans(BITMAPINFOHEADER* rgb, int means[3]);
}  // namespace wjimage
