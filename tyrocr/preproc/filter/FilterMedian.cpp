// IFilterEngine::Median: the constant-time median (per-column histograms of
// 16 coarse and 256 fine bins; a window histogram whose fine bins are
// brought up to date only for the coarse bin that holds the median).
#include <algorithm>
#include <cstring>
#include <memory>

#include "preproc/filter/FilterDib.h"
#include "preproc/filter/IFilterEngine.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {

// Frees the histogram blocks on every way out of the filter.
struct Freer {
  void operator()(void* p) const { TYR2MemFree(p); }
};

}  // namespace

void IFilterEngine::Median(IMem* mem, BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, int radius,
                           unsigned char* dstBits, const unsigned char* srcBits) {
  TYRFilterDib::Check(src, u"IFilterEngine::Median");
  if (dst == nullptr || src->biBitCount != 8 || dst->biBitCount != 8 || dst->biWidth != src->biWidth ||
      TYRFilterDib::Rows(dst) != TYRFilterDib::Rows(src))
    TYR_THROW(2, u"IFilterEngine::Median");
  if (mem == nullptr) mem = IMem::Create();
  const int r = std::max(radius, 0);
  const int w = src->biWidth;
  const int h = TYRFilterDib::Rows(src);
  const int stride = TYRFilterDib::Stride(src);
  const unsigned char* in = TYRFilterDib::Bits(src, srcBits);
  unsigned char* out = TYRFilterDib::Bits(dst, dstBits);
  // Source rows are read again when they leave the window, so writing the result over them would
  // take the wrong values out of the histograms.
  if (in == out) TYR_THROW(2, u"IFilterEngine::Median");

  const size_t columns = static_cast<size_t>(w);
  // Both tables must start at zero, since rows are only ever added to and subtracted from them.
  std::unique_ptr<uint16_t, Freer> fineCols(
      static_cast<uint16_t*>(mem->MemAlloc(static_cast<unsigned>(columns * 256 * sizeof(uint16_t)))));
  std::unique_ptr<uint16_t, Freer> coarseCols(
      static_cast<uint16_t*>(mem->MemAlloc(static_cast<unsigned>(columns * 16 * sizeof(uint16_t)))));
  uint16_t* fine = fineCols.get();
  uint16_t* coarse = coarseCols.get();
  auto clampRow = [h](int y) { return std::clamp(y, 0, h - 1); };
  auto clampCol = [w](int x) { return std::clamp(x, 0, w - 1); };
  // Adds (sign 1) or removes (sign -1) one image row in every column's histograms. Rows outside
  // the image are clamped the same way both times, so a repeated border row is removed as often as
  // it was added.
  auto addRow = [&](int y, int sign) {
    const unsigned char* p = in + static_cast<ptrdiff_t>(clampRow(y)) * stride;
    for (int x = 0; x < w; ++x) {
      fine[static_cast<size_t>(x) * 256 + p[x]] = static_cast<uint16_t>(fine[static_cast<size_t>(x) * 256 + p[x]] + sign);
      coarse[static_cast<size_t>(x) * 16 + (p[x] >> 4)] =
          static_cast<uint16_t>(coarse[static_cast<size_t>(x) * 16 + (p[x] >> 4)] + sign);
    }
  };
  // Column histograms of the window rows for output row 0 less its last row
  // (nothing for a radius of 0, whose window is that row alone).
  if (r > 0)
    for (int k = 0; k < r + 1; ++k) addRow(0, 1);
  // For a radius of 2 this leaves rows 0, 0, 0, 1; the first pass of the main loop adds row 2 and
  // completes the five.
  for (int y = 1; y < r; ++y) addRow(y, 1);

  // The window holds (2r + 1)^2 = 2 * half + 1 values, so the median is the first value whose
  // running count exceeds half. With r = 1 that is the fifth of nine, and half is 4.
  const unsigned half = 2u * static_cast<unsigned>(r) * static_cast<unsigned>(r + 1);
  unsigned windowCoarse[16];
  unsigned windowFine[16][16];
  int fineAt[16];  // the window position each coarse bin's fine counts hold
  for (int y = 0; y < h; ++y) {
    if (y > 0) addRow(y - r - 1, -1);
    addRow(y + r, 1);
    std::memset(windowCoarse, 0, sizeof(windowCoarse));
    for (int j = -r; j <= r; ++j)
      for (int b = 0; b < 16; ++b) windowCoarse[b] += coarse[static_cast<size_t>(clampCol(j)) * 16 + b];
    // The column histograms have just changed, so fine counts from the previous row are stale.
    // This far-off position forces a rebuild the first time a bin is used in the row.
    for (int b = 0; b < 16; ++b) fineAt[b] = -(1 << 30);
    unsigned char* o = out + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      if (x > 0) {
        const uint16_t* add = coarse + static_cast<size_t>(clampCol(x + r)) * 16;
        const uint16_t* sub = coarse + static_cast<size_t>(clampCol(x - r - 1)) * 16;
        // The difference may be negative; unsigned wraparound still yields the right count.
        for (int b = 0; b < 16; ++b) windowCoarse[b] += add[b] - sub[b];
      }
      unsigned sum = 0;
      int bin = 0;
      while (bin < 15 && sum + windowCoarse[bin] <= half) sum += windowCoarse[bin++];
      unsigned* f = windowFine[bin];
      // If the bin was last current more than a window width ago, summing its 2r + 1 columns
      // afresh is cheaper than sliding. With r = 1, a bin current at x = 4 and needed at x = 6
      // slides two steps; needed at x = 9, it is rebuilt from columns 8 to 10.
      if (x - fineAt[bin] > 2 * r + 1) {
        std::memset(f, 0, sizeof(windowFine[bin]));
        for (int j = x - r; j <= x + r; ++j) {
          const uint16_t* c = fine + static_cast<size_t>(clampCol(j)) * 256 + bin * 16;
          for (int v = 0; v < 16; ++v) f[v] += c[v];
        }
      } else {
        for (int at = fineAt[bin] + 1; at <= x; ++at) {
          const uint16_t* add = fine + static_cast<size_t>(clampCol(at + r)) * 256 + bin * 16;
          const uint16_t* sub = fine + static_cast<size_t>(clampCol(at - r - 1)) * 256 + bin * 16;
          for (int v = 0; v < 16; ++v) f[v] += add[v] - sub[v];
        }
      }
      // Recorded per bin, because the other bins' fine counts stay where they were last used.
      fineAt[bin] = x;
      int value = 0;
      while (value < 15 && sum + f[value] <= half) sum += f[value++];
      o[x] = static_cast<unsigned char>(bin * 16 + value);
    }
  }
}
