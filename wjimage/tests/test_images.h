// Small images made in the tests.
#pragma once
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "dib_internal.h"

namespace wjtest {
struct DibDeleter {
  void operator()(BITMAPINFOHEADER* p) const { FreeDIB(p); }
};
using DibPtr = std::unique_ptr<BITMAPINFOHEADER, DibDeleter>;

// An image of the given depth with a colourful palette and patterned
// pixels; topDown stores the top row first (negative height).
inline BITMAPINFOHEADER* MakeImage(int bits, int w, int h, bool topDown = false, unsigned seed = 1) {
  BITMAPINFOHEADER* img = AllocDIB(bits, w, h);
  if (bits <= 8) {
    RGBQUAD* c = wjimage::DibColors(img);
    unsigned n = 1u << bits;
    for (unsigned i = 0; i < n; ++i)
      c[i] = RGBQUAD{static_cast<BYTE>(i * 37), static_cast<BYTE>(i * 91 + 5), static_cast<BYTE>(255 - i * 13), 0};
    if (bits == 1) {
      c[0] = RGBQUAD{255, 255, 255, 0};
      c[1] = RGBQUAD{0, 0, 0, 0};
    }
  }
  BYTE* p = wjimage::DibBits(img);
  size_t n = img->biSizeImage;
  unsigned s = seed * 2654435761u;
  for (size_t k = 0; k < n; ++k) {
    s = s * 1103515245u + 12345u;
    p[k] = static_cast<BYTE>(s >> 16);
  }
  if (topDown) img->biHeight = -img->biHeight;
  return img;
}

// Pixel value (index or packed BGR) at (x, y from the top).
inline uint32_t Pixel(BITMAPINFOHEADER* img, long x, long y) {
  const BYTE* row = wjimage::DibRowFromTop(img, y);
  switch (img->biBitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 24: return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    default: return 0;
  }
}

// An image as raw RGB (palette images through their colours); empty for
// no image.
inline std::string RgbOf(BITMAPINFOHEADER* img) {
  std::string out;
  if (!img) return out;
  const RGBQUAD* pal = wjimage::DibColors(img);
  for (long y = 0; y < std::labs(img->biHeight); ++y) {
    const BYTE* row = wjimage::DibRowFromTop(img, y);
    for (long x = 0; x < img->biWidth; ++x) {
      RGBQUAD c = img->biBitCount == 24 ? RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0} : pal[Pixel(img, x, y)];
      out += {static_cast<char>(c.rgbRed), static_cast<char>(c.rgbGreen), static_cast<char>(c.rgbBlue)};
    }
  }
  return out;
}

inline std::vector<BYTE> Bytes(const BITMAPINFOHEADER* img) {
  const BYTE* p = reinterpret_cast<const BYTE*>(img);
  return std::vector<BYTE>(p, p + wjimage::DibTotalSize(img));
}
}  // namespace wjtest
