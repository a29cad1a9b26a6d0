// Pixel access to a page DIB of 8 or 24 bits by page coordinates (y counted
// from the top, whatever the row order of the DIB), for the repaint.
#pragma once
#include <cstdint>
#include <cstdlib>
#include "platform/bitmap.h"
#include "velko/image/TYRDib.h"

namespace TYRPdf {

struct Colour {
  int r = 0, g = 0, b = 0;
};

class PagePixels {
 public:
  explicit PagePixels(BITMAPINFOHEADER* page)
      : m_bits(GetDIBBitsPtr(page)),
        m_stride(static_cast<int>(TYRDibLineBytes(page))),
        m_width(page->biWidth),
        m_height(std::abs(page->biHeight)),
        m_bottomUp(page->biHeight > 0),
        m_depth(page->biBitCount) {}

  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Colour24() const { return m_depth == 24; }

  unsigned char* At(int x, int y) const {
    const int row = m_bottomUp ? m_height - 1 - y : y;
    return m_bits + static_cast<ptrdiff_t>(row) * m_stride + static_cast<ptrdiff_t>(x) * (m_depth / 8);
  }
  // Red, green, blue of a 24-bit pixel, or the byte three times.
  Colour Get(int x, int y) const {
    const unsigned char* p = At(x, y);
    if (m_depth == 24) return {p[2], p[1], p[0]};
    return {p[0], p[0], p[0]};
  }
  void Set(int x, int y, const Colour& c) const {
    unsigned char* p = At(x, y);
    if (m_depth == 24) {
      p[0] = static_cast<unsigned char>(c.b);
      p[1] = static_cast<unsigned char>(c.g);
      p[2] = static_cast<unsigned char>(c.r);
    } else {
      p[0] = static_cast<unsigned char>(c.r);
    }
  }

 private:
  unsigned char* m_bits;
  int m_stride;
  int m_width;
  int m_height;
  bool m_bottomUp;
  int m_depth;
};

inline int ChromaB(const Colour& c) { return ((c.b * 32768 - c.r * 11056 - c.g * 21712) >> 16) + 128; }
inline int ChromaR(const Colour& c) { return ((c.r * 32768 - c.b * 5328 - c.g * 27439) >> 16) + 128; }

}  // namespace TYRPdf
