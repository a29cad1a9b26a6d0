// Median-cut colour reduction and the nearest-palette-colour search.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "wjimage/cdib.h"
#include "binarise_internal.h"
#include "last_error.h"
#include "pixel_ops.h"

using namespace wjimage;

namespace {
// A box of the median cut: lo ... hi in red, green and blue (index 0, 1, 2).
struct Box {
  int lo[3];
  int hi[3];
};

// Shrinks a box to the used values of each channel's histogram and splits
// it at the median of its widest channel.
void SplitBox(const Box& box, const uint32_t* const hist[3], Box* first, Box* second) {
  Box b = box;
  for (int c = 0; c < 3; ++c) {
    int lo = b.lo[c], hi = b.hi[c];
    while (lo < hi && !hist[c][lo]) ++lo;
    while (hi > lo && !hist[c][hi]) --hi;
    if (hist[c][lo]) {
      b.lo[c] = lo;
      b.hi[c] = hi;
    }
  }
  // Widest channel; ties go to red, then blue, then green.
  static const int kOrder[3] = {0, 2, 1};
  int pick = 0;
  for (int c : kOrder)
    if (b.hi[c] - b.lo[c] > b.hi[pick] - b.lo[pick]) pick = c;
  // The median of the whole range, lo to hi: the first child ends at it,
  // the second starts after it, so two values always come apart.
  const uint32_t* h = hist[pick];
  *first = b;
  *second = b;
  if (b.lo[pick] == b.hi[pick]) return;
  uint64_t total = 0;
  for (int v = b.lo[pick]; v <= b.hi[pick]; ++v) total += h[v];
  uint64_t running = 0;
  int cut = b.lo[pick];
  for (; cut < b.hi[pick] - 1; ++cut) {
    running += h[cut];
    if (2 * running >= total) break;
  }
  first->hi[pick] = cut;
  second->lo[pick] = cut + 1;
}
}  // namespace

int CDIB::FindNearRGB(BITMAPINFOHEADER* image, unsigned char red, unsigned char green, unsigned char blue) {
  if (!image || image->biSize < 40) return 0;
  const RGBQUAD* c = DibColors(image);
  int best = 0;
  int nearest = 3 * 255 * 255;
  for (int i = 0, n = PaletteCount(image); i < n; ++i) {
    int dr = red - c[i].rgbRed, dg = green - c[i].rgbGreen, db = blue - c[i].rgbBlue;
    int d = dr * dr + dg * dg + db * db;
    if (d < nearest) {
      nearest = d;
      best = i;
    }
  }
  return best;
}

BITMAPINFOHEADER* CDIB::MedianCutColor(BITMAPINFOHEADER* image, int bits) {
  if (!image || (bits != 1 && bits != 4 && bits != 8)) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  Rgb24 rgb(image);
  if (!rgb.Get()) return nullptr;
  long w = rgb.Width(), h = rgb.Height();
  WorkBlock<uint32_t> counts(3 * 256);
  size_t n = size_t{1} << bits;
  // The tree of boxes, level by level: 1 + 2 + ... + n boxes.
  WorkBlock<Box> boxes(2 * n);
  if (!counts.Get() || !boxes.Get()) {
    SetLastError(kErrNoMemory);
    return nullptr;
  }
  for (long y = 0; y < h; ++y) {
    const BYTE* p = DibRow(rgb.Get(), y);
    for (long x = 0; x < w; ++x, p += 3) {
      ++counts[p[2]];
      ++counts[256 + p[1]];
      ++counts[512 + p[0]];
    }
  }
  const uint32_t* hist[3] = {counts.Get(), counts.Get() + 256, counts.Get() + 512};
  BITMAPINFOHEADER* out = AllocDIB(bits, static_cast<int>(w), static_cast<int>(h));
  if (!out) return nullptr;
  boxes[0] = Box{{0, 0, 0}, {255, 255, 255}};
  size_t level = 0, width = 1;
  for (; width < n; level += width, width *= 2)
    for (size_t k = 0; k < width; ++k)
      SplitBox(boxes[level + k], hist, &boxes[level + width + 2 * k], &boxes[level + width + 2 * k + 1]);
  RGBQUAD* pal = DibColors(out);
  for (size_t i = 0; i < n; ++i) {
    const Box& b = boxes[level + i];
    auto centre = [&b](int c) { return static_cast<BYTE>(b.lo[c] + (b.hi[c] - b.lo[c]) / 2); };
    pal[i] = RGBQUAD{centre(2), centre(1), centre(0), 0};
  }
  // Colours met before keep their index (a small direct-mapped cache).
  std::vector<uint32_t> cacheKey(4096, 0xFFFFFFFFu);
  std::vector<BYTE> cacheIndex(4096);
  for (long y = 0; y < h; ++y) {
    const BYTE* p = DibRow(rgb.Get(), y);
    BYTE* o = DibRow(out, y);
    for (long x = 0; x < w; ++x, p += 3) {
      uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
      size_t slot = (key * 2654435761u) >> 20;
      if (cacheKey[slot] != key) {
        cacheKey[slot] = key;
        cacheIndex[slot] = static_cast<BYTE>(FindNearRGB(out, p[2], p[1], p[0]));
      }
      unsigned idx = cacheIndex[slot];
      if (bits == 8)
        o[x] = static_cast<BYTE>(idx);
      else if (bits == 4)
        o[x >> 1] = static_cast<BYTE>(o[x >> 1] | ((x & 1) ? idx : idx << 4));
      else if (idx == 1)
        SetBlack(o, x);
    }
  }
  return out;
}

int CDIB::DecreaseColorDIB(int bits) {
  if (bits == 1 || bits == 2) return 0;
  BITMAPINFOHEADER* made = MedianCutColor(SelectedSlot(), bits);
  if (!made) return 0;
  FreeDIB(m_pBinaryDIB);
  m_pBinaryDIB = made;
  return 1;
}
