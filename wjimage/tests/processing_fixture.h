// Images and access for the image processing tests.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "platform/global_memory.h"
#include "test_images.h"
#include "wjimage/cdib.h"

namespace wjtest {
// Exposes the protected binarisers.
class ProcDib : public CDIB {
 public:
  using CDIB::AdaptiveBinary;
  using CDIB::AverageBinary;
  using CDIB::DitherPattern;
  using CDIB::DynamicThreshold;
  using CDIB::ErrorDiffuseFilter;
  using CDIB::ErrorPropagation;
  using CDIB::ModeThreshold;
  using CDIB::ValueThreshold;
};

// Puts img in the object as its original and selects it.
inline void Hold(CDIB& dib, BITMAPINFOHEADER* img) {
  _RESOLUTION r{300, 300, 2};
  dib.SetDIBPointer(img, r);
}

// A 24-bit grey image whose value at (x, y from the top) is value(x, y).
inline BITMAPINFOHEADER* Grey24(int w, int h, const std::function<int(int, int)>& value) {
  BITMAPINFOHEADER* img = AllocDIB(24, w, h);
  for (int y = 0; y < h; ++y) {
    BYTE* row = wjimage::DibRowFromTop(img, y);
    for (int x = 0; x < w; ++x) std::memset(row + x * 3, value(x, y), 3);
  }
  return img;
}

// A 1-bit image from rows of text ('#' black = bit 1), top row first.
inline BITMAPINFOHEADER* Mono(const std::vector<std::string>& rows) {
  int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  BITMAPINFOHEADER* img = AllocDIB(1, w, h);
  wjimage::DibColors(img)[0] = RGBQUAD{255, 255, 255, 0};
  wjimage::DibColors(img)[1] = RGBQUAD{0, 0, 0, 0};
  for (int y = 0; y < h; ++y) {
    BYTE* row = wjimage::DibRowFromTop(img, y);
    for (int x = 0; x < w; ++x)
      if (rows[y][x] == '#') row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
  }
  return img;
}

// Rows of text of a 1-bit image ('#' where the bit is 1).
inline std::vector<std::string> Rows(BITMAPINFOHEADER* img) {
  std::vector<std::string> out;
  for (long y = 0; y < std::labs(img->biHeight); ++y) {
    std::string s;
    for (long x = 0; x < img->biWidth; ++x) s += Pixel(img, x, y) ? '#' : '.';
    out.push_back(s);
  }
  return out;
}

// Share of set bits (black pixels) of a 1-bit image.
inline double BlackShare(BITMAPINFOHEADER* img) {
  long w = img->biWidth, h = std::labs(img->biHeight), black = 0;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) black += Pixel(img, x, y);
  return static_cast<double>(black) / static_cast<double>(w * h);
}
}  // namespace wjtest
