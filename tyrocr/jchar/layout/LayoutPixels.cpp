// Pixel tests on 1-bit images and the two reductions of the layout analyser.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "jchar/layout/TYRLayout.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/ITYRRect.h"

namespace layout {
namespace {

inline bool Pix(const tagTYR_IMAGE& im, int x, int y) {
  return (im.bits[static_cast<size_t>(y) * im.bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// Clips [l, r) x [t, b) to the image; false when nothing is left.
bool Clip(const tagTYR_IMAGE& im, int& l, int& t, int& r, int& b) {
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, im.width);
  b = std::min(b, im.height);
  return im.bits && l < r && t < b;
}

}  // namespace

int CountBlackPixInRect(const tagTYR_IMAGE& image, const LayRect& rc) {
  int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  if (!Clip(image, l, t, r, b)) return 0;
  int n = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) n += Pix(image, x, y);
  return n;
}

bool CheckBlackPixInRect(int x0, const tagTYR_IMAGE& image, int y0, int x1, int y1) {
  if (!Clip(image, x0, y0, x1, y1)) return false;
  for (int y = y0; y < y1; ++y) {
    const unsigned char* row = image.bits + static_cast<size_t>(y) * image.bytesPerRow;
    int x = x0;
    while (x < x1) {
      if ((x & 7) == 0 && x + 8 <= x1) {
        if (row[x >> 3]) return true;
        x += 8;
        continue;
      }
      if ((row[x >> 3] >> (7 - (x & 7))) & 1) return true;
      ++x;
    }
  }
  return false;
}

void ClearRectPix(tagTYR_IMAGE& image, const LayRect& rc) {
  int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  if (!Clip(image, l, t, r, b)) return;
  for (int y = t; y < b; ++y) {
    unsigned char* row = image.bits + static_cast<size_t>(y) * image.bytesPerRow;
    for (int x = l; x < r; ++x) row[x >> 3] &= static_cast<unsigned char>(~(0x80 >> (x & 7)));
  }
}

void ReverseRect(tagTYR_IMAGE& image, int l, int t, int r, int b) {
  if (!Clip(image, l, t, r, b)) return;
  // Columns [l, r) a byte at a time: the partial bytes at both ends masked.
  const int first = l >> 3, last = (r - 1) >> 3;
  const auto headMask = static_cast<unsigned char>(0xFFu >> (l & 7));
  const auto tailMask = static_cast<unsigned char>(0xFFu << (7 - ((r - 1) & 7)));
  for (int y = t; y < b; ++y) {
    unsigned char* row = image.bits + static_cast<size_t>(y) * image.bytesPerRow;
    if (first == last) {
      row[first] ^= static_cast<unsigned char>(headMask & tailMask);
      continue;
    }
    row[first] ^= headMask;
    for (int i = first + 1; i < last; ++i) row[i] = static_cast<unsigned char>(~row[i]);
    row[last] ^= tailMask;
  }
}

}  // namespace layout

namespace {

// Table k maps a source byte to the two destination bits of a 4:1 reduction
// (bit 7-2k: any of the upper four pixels; bit 6-2k: any of the lower four).
struct QuarterTables {
  unsigned char t[4][256];
  QuarterTables() {
    for (int k = 0; k < 4; ++k)
      for (int v = 0; v < 256; ++v)
        t[k][v] = static_cast<unsigned char>(((v & 0xF0) ? 0x80 >> (2 * k) : 0) | ((v & 0x0F) ? 0x40 >> (2 * k) : 0));
  }
};
// Table k maps a source byte to four destination bits of a 2:1 reduction,
// each the OR of a pair of pixels; table 0 fills the upper half.
struct HalfTables {
  unsigned char t[2][256];
  HalfTables() {
    for (int v = 0; v < 256; ++v) {
      unsigned char nib = 0;
      for (int p = 0; p < 4; ++p)
        if ((v >> (6 - 2 * p)) & 3) nib |= static_cast<unsigned char>(8 >> p);
      t[0][v] = static_cast<unsigned char>(nib << 4);
      t[1][v] = nib;
    }
  }
};

// Mask of the first n pixels of a byte (n in 1..8).
inline unsigned char Lead(int n) { return static_cast<unsigned char>(0xFF00 >> n); }

void Reduce(tagTYR_IMAGE* dst, const tagTYR_IMAGE* src, int f) {
  static const QuarterTables q;
  static const HalfTables h;
  if (!dst || !src) return;
  dst->width = (src->width + f - 1) / f;
  dst->height = (src->height + f - 1) / f;
  dst->bytesPerRow = ((dst->width + 31) / 32) * 4;
  if (!dst->bits || !src->bits) return;
  std::memset(dst->bits, 0, dst->ImageBytes());
  const int fullBytes = src->width / 8;
  const int restBits = src->width % 8;
  for (int y = 0; y < src->height; ++y) {
    const unsigned char* s = src->bits + static_cast<size_t>(y) * src->bytesPerRow;
    unsigned char* d = dst->bits + static_cast<size_t>(y / f) * dst->bytesPerRow;
    const int nBytes = fullBytes + (restBits ? 1 : 0);
    for (int i = 0; i < nBytes; ++i) {
      unsigned char v = s[i];
      if (i == fullBytes) v &= Lead(restBits);  // last partial byte
      if (!v) continue;
      if (f == 4)
        d[i / 4] |= q.t[i % 4][v];
      else
        d[i / 2] |= h.t[i % 2][v];
    }
  }
}

}  // namespace

extern "C" void TYRSmallHalfFixed(tagTYR_IMAGE* dst, const tagTYR_IMAGE* src) { Reduce(dst, src, 2); }
extern "C" void TYRSmallQuarterFixed(tagTYR_IMAGE* dst, const tagTYR_IMAGE* src) { Reduce(dst, src, 4); }

void TyrCutOutRectImage(const TYR::ITYRRect& rect, IMem* mem, tagTYR_IMAGE* out, const tagTYR_IMAGE& src) {
  if (!out) return;
  const int l = std::max(rect.Left(), 0), t = std::max(rect.Top(), 0);
  const int r = std::min(rect.Right(), src.width), b = std::min(rect.Bottom(), src.height);
  const int w = std::max(r - l, 0), h = std::max(b - t, 0);
  out->width = w + 16;
  out->height = h + 2;
  out->bytesPerRow = ((out->width + 31) / 32) * 4;
  const size_t size = static_cast<size_t>(out->bytesPerRow) * (out->height + 1);
  out->bits = static_cast<unsigned char*>(mem ? mem->MemAlloc(static_cast<unsigned>(size)) : std::calloc(1, size));
  if (!out->bits) throw TYRException(1, u"no memory for the cut-out image", __FILE__, __LINE__);
  if (!src.bits) return;
  for (int y = 0; y < h; ++y) {
    const unsigned char* s = src.bits + static_cast<size_t>(t + y) * src.bytesPerRow;
    unsigned char* d = out->bits + static_cast<size_t>(y + 1) * out->bytesPerRow + 1;  // 8 white columns
    for (int x = 0; x < w; ++x)
      if ((s[(l + x) >> 3] >> (7 - ((l + x) & 7))) & 1) d[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
  }
}
