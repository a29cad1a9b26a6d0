/*
 * Builds 24-bit DIBs from other DIBs by turning, scaling or palette lookup, and flips one in
 * place. The functions that make an image check their input first, allocate with AllocDIB and fill
 * the result from the top row down; the source stays unchanged and the caller owns the result.
 * Pixel loops count from the top left through the wjimage row helpers, whatever order the rows are
 * stored in. ScaleDIB24 makes its vectors before the result, since an exception after that would
 * leak it.
 */
#include "dib_ops.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wjimage/dib.h"

namespace {
// A negative biHeight marks a top-down DIB, so the row count is its absolute value.
long Height(const BITMAPINFOHEADER* image) { return std::labs(static_cast<long>(image->biHeight)); }
const BYTE* RowFromTop(const BITMAPINFOHEADER* image, long y) {
  return wjimage::DibRowFromTop(const_cast<BITMAPINFOHEADER*>(image), y);
}
bool Usable(const BITMAPINFOHEADER* image) {
  return image && image->biBitCount == 24 && image->biWidth > 0 && image->biHeight != 0;
}
}  // namespace

void FlipDIB24(BITMAPINFOHEADER* image) {
  if (!Usable(image)) return;
  const long h = Height(image);
  const uint32_t row = wjimage::RowBytes(24, image->biWidth);
  std::vector<BYTE> tmp(row);
  // An odd middle row stays put: with 5 rows, 0 swaps with 4 and 1 with 3.
  for (long y = 0; y < h / 2; ++y) {
    BYTE* a = wjimage::DibRow(image, y);
    BYTE* b = wjimage::DibRow(image, h - 1 - y);
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

BITMAPINFOHEADER* RotateDIB24(const BITMAPINFOHEADER* image, int turns) {
  if (!Usable(image) || turns < 1 || turns > 3) return nullptr;
  const long w = image->biWidth, h = Height(image);
  const long nw = turns == 2 ? w : h, nh = turns == 2 ? h : w;
  BITMAPINFOHEADER* out = AllocDIB(24, static_cast<int>(nw), static_cast<int>(nh));
  if (!out) return nullptr;
  for (long y = 0; y < nh; ++y) {
    BYTE* d = wjimage::DibRowFromTop(out, y);
    for (long x = 0; x < nw; ++x) {
      long sx, sy;  // the source pixel, counted from the top left
      // Each target pixel looks up its source. For a source 3 wide and 2 high, target (0, 0) takes
      // (0, 1), the bottom left, after one turn and (2, 0), the top right, after three.
      if (turns == 1) {
        sx = y;
        sy = h - 1 - x;
      } else if (turns == 2) {
        sx = w - 1 - x;
        sy = h - 1 - y;
      } else {
        sx = w - 1 - y;
        sy = x;
      }
      std::memcpy(d + x * 3, RowFromTop(image, sy) + sx * 3, 3);
    }
  }
  return out;
}

BITMAPINFOHEADER* ScaleDIB24(const BITMAPINFOHEADER* image, int width, int height) {
  if (!Usable(image) || width <= 0 || height <= 0 || width > 65535 || height > 65535) return nullptr;
  const long w = image->biWidth, h = Height(image);
  // Source span of each target column and row: [begin, end), at least one.
  auto spans = [](long from, long to) {
    // Neighbouring spans share a boundary, so reducing 10 to 4 gives 0, 2, 5, 7, 10 with no pixel
    // skipped or counted twice. Enlarging 2 to 4 gives 0, 0, 1, 1, 2; the max below stretches the
    // empty spans to one pixel.
    std::vector<long> b(static_cast<size_t>(to) + 1);
    for (long i = 0; i <= to; ++i) b[i] = static_cast<long>(static_cast<long long>(i) * from / to);
    return b;
  };
  const std::vector<long> xs = spans(w, width), ys = spans(h, height);
  std::vector<uint64_t> sum(static_cast<size_t>(width) * 3);
  // Allocated last: nothing may fail once the result is allocated.
  BITMAPINFOHEADER* out = AllocDIB(24, width, height);
  if (!out) return nullptr;
  for (long y = 0; y < height; ++y) {
    const long y0 = ys[y], y1 = std::max(ys[y + 1], y0 + 1);
    std::fill(sum.begin(), sum.end(), 0);
    for (long sy = y0; sy < y1; ++sy) {
      const BYTE* s = RowFromTop(image, sy);
      for (long x = 0; x < width; ++x) {
        const long x0 = xs[x], x1 = std::max(xs[x + 1], x0 + 1);
        for (long sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c) sum[x * 3 + c] += s[sx * 3 + c];
      }
    }
    BYTE* d = wjimage::DibRowFromTop(out, y);
    for (long x = 0; x < width; ++x) {
      const long x0 = xs[x], x1 = std::max(xs[x + 1], x0 + 1);
      const uint64_t n = static_cast<uint64_t>((x1 - x0) * (y1 - y0));
      // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3.
      for (int c = 0; c < 3; ++c) d[x * 3 + c] = static_cast<BYTE>((sum[x * 3 + c] + n / 2) / n);
    }
  }
  return out;
}

namespace {
// Each pixel is stored as four bytes (blue, green, red in a little-endian
// word of the table), the fourth overwritten by the next pixel; the last
// pixel of a row is stored as three.
void ExpandRow(const uint32_t (&wide)[256], const BYTE* s, BYTE* d, long w) {
  // The last pixel is left out because a row may have no padding: 4 pixels fill exactly 12 bytes,
  // and a four-byte store at offset 9 would overrun them.
  for (long x = 0; x + 1 < w; ++x, d += 3) std::memcpy(d, &wide[s[x]], 4);
  std::memcpy(d, &wide[s[w - 1]], 3);
}
}  // namespace

void ExpandGreyRow24(const BYTE* grey, BYTE* out, long w) {
  static const auto table = [] {
    struct Table {
      uint32_t wide[256];
    } t;
    for (uint32_t i = 0; i < 256; ++i) t.wide[i] = i | i << 8 | i << 16;
    return t;
  }();
  // ExpandRow reads s[w - 1], so an empty row must not reach it.
  if (w > 0) ExpandRow(table.wide, grey, out, w);
}

BITMAPINFOHEADER* ExpandPaletteDIB24(const BITMAPINFOHEADER* image) {
  if (!image || image->biSize < 40 || (image->biBitCount != 1 && image->biBitCount != 8) ||
      image->biCompression != BI_RGB || image->biWidth <= 0 || image->biWidth > 65535 || image->biHeight == 0 ||
      Height(image) > 65535)
    return nullptr;
  const long w = image->biWidth, h = Height(image);
  BITMAPINFOHEADER* out = AllocDIB(24, static_cast<int>(w), static_cast<int>(h));
  if (!out) return nullptr;
  // The colours as blue, green, red (missing entries are black).
  BYTE colors[256][3] = {};
  const unsigned count = PaletteCount(image);
  const RGBQUAD* table = wjimage::DibColors(image);
  for (unsigned i = 0; i < count && i < 256; ++i) {
    colors[i][0] = table[i].rgbBlue;
    colors[i][1] = table[i].rgbGreen;
    colors[i][2] = table[i].rgbRed;
  }
  if (image->biBitCount == 8) {
    uint32_t wide[256];
    for (int i = 0; i < 256; ++i)
      wide[i] = uint32_t{colors[i][0]} | uint32_t{colors[i][1]} << 8 | uint32_t{colors[i][2]} << 16;
    for (long y = 0; y < h; ++y) ExpandRow(wide, RowFromTop(image, y), wjimage::DibRowFromTop(out, y), w);
    return out;
  }
  // One bit: the 24 bytes of the eight pixels of each source byte (on the
  // stack: nothing may fail once the result is allocated).
  BYTE eights[256 * 24];
  // The high bit is the leftmost pixel: 0xA0 expands to colours 1, 0, 1, then five of 0.
  for (int v = 0; v < 256; ++v)
    for (int bit = 0; bit < 8; ++bit) std::memcpy(&eights[v * 24 + bit * 3], colors[(v >> (7 - bit)) & 1], 3);
  const long whole = w / 8;
  for (long y = 0; y < h; ++y) {
    const BYTE* s = RowFromTop(image, y);
    BYTE* d = wjimage::DibRowFromTop(out, y);
    for (long i = 0; i < whole; ++i) std::memcpy(d + i * 24, &eights[s[i] * 24], 24);
    // Pixels of a last partial byte: width 19 gives two whole bytes, then bits 7, 6 and 5 of the
    // third.
    for (long x = whole * 8; x < w; ++x) std::memcpy(d + x * 3, colors[(s[x >> 3] >> (7 - (x & 7))) & 1], 3);
  }
  return out;
}
