// Histograms of images and the helpers over them.
#include "histogram_internal.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "platform/global_memory.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

namespace wjimage {
// The weights add up to 1.01 and each product is truncated by itself, so white gives 79 + 150 + 28
// = 257. A sum of three entries must be capped at 255 before it can serve as a bin index.
void MakeLuminanceTables(int* red, int* green, int* blue) {
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<int>(static_cast<float>(i) * 0.31f);
    green[i] = static_cast<int>(static_cast<float>(i) * 0.59f);
    blue[i] = static_cast<int>(static_cast<float>(i) * 0.11f);
  }
}

void MakeLuminanceTablesFloat(float* red, float* green, float* blue) {
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<float>(i) * 0.31f;
    green[i] = static_cast<float>(i) * 0.59f;
    blue[i] = static_cast<float>(i) * 0.11f;
  }
}

void GetHistogramRange(const uint32_t* h, int* low, int* high) {
  int lo = 0, hi = 0;
  // The upward scan leaves the last nonzero bin in hi, the downward one the first in lo.
  for (int i = 0; i < 256; ++i)
    if (h[i]) hi = i;
  for (int i = 255; i >= 0; --i)
    if (h[i]) lo = i;
  *low = lo;
  *high = hi;
}

int GetHistogramMean(const uint32_t* h, int first, int end) {
  uint64_t sum = 0, count = 0;
  for (int i = std::max(first, 0); i < std::min(end, 256); ++i) {
    // Widened before multiplying, since a bin number times its count can exceed 32 bits.
    sum += static_cast<uint64_t>(i) * h[i];
    count += h[i];
  }
  return count ? static_cast<int>(sum / count) : 0;
}

uint32_t GetHistogramPeak(const uint32_t* h) { return *std::max_element(h, h + 256); }

void MakeGammaTable(double gamma, int* table) {
  for (int i = 0; i < 255; ++i) {
    double x = i / 255.0;
    // Adding 0.5 rounds to nearest: gamma 2 takes 64 to 255 * sqrt(64/255) + 0.5 = 128.2, stored
    // as 128.
    table[i] = static_cast<int>(255.0 * std::pow(x, 1.0 / gamma) + 0.5);
  }
  table[255] = 255;
}

// Returns the locked pointer, not the handle; FreeHistogram finds the handle again from it.
uint32_t* NewHistogram() {
  HGLOBAL mem = GlobalAlloc(GHND, 256 * sizeof(uint32_t));
  auto* p = static_cast<uint32_t*>(GlobalLock(mem));
  if (!p) GlobalFree(mem);
  return p;
}

void FreeHistogram(uint32_t* histogram) {
  if (!histogram) return;
  HGLOBAL mem = GlobalHandle(histogram);
  GlobalUnlock(mem);
  GlobalFree(mem);
}
}  // namespace wjimage

using namespace wjimage;

// Kinds 0, 1 and 2 count blue, green and red, 3 counts luminance. The caller releases the result
// with FreeHistogram.
uint32_t* CDIB::Histogram(BITMAPINFOHEADER* img, int kind) {
  if (!img || img->biSize < 40 || kind < 0 || kind > 3) return nullptr;
  uint32_t* h = NewHistogram();
  if (!h) {
    SetLastError(kErrNoMemory);
    return nullptr;
  }
  int lr[256], lg[256], lb[256];
  MakeLuminanceTables(lr, lg, lb);
  unsigned bits = img->biBitCount;
  long w = img->biWidth, rows = std::labs(img->biHeight);
  const RGBQUAD* pal = DibColors(img);
  unsigned ncolors = PaletteCount(img);
  auto count = [&](int b, int g, int r, bool paletteMono) {
    int v;
    switch (kind) {
      case 0: v = b; break;
      case 1: v = g; break;
      case 2: v = r; break;
      // Without the cap, white's 257 would be counted past the last bin.
      default: v = paletteMono ? b : std::min(255, lr[r] + lg[g] + lb[b]); break;
    }
    ++h[v];
  };
  for (long y = 0; y < rows; ++y) {
    const BYTE* row = DibRow(img, y);
    for (long x = 0; x < w; ++x) {
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 is byte 1 shifted right
          // by 5.
          unsigned idx = bits == 8 ? row[x] : bits == 4 ? ((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4))
                                                        : ((row[x >> 3] >> (7 - (x & 7))) & 1);
          // An index beyond the palette counts as black instead of reading past the table.
          RGBQUAD c = idx < ncolors ? pal[idx] : RGBQUAD{0, 0, 0, 0};
          count(c.rgbBlue, c.rgbGreen, c.rgbRed, bits == 1);
          break;
        }
        case 16: {
          unsigned px = row[x * 2] | (row[x * 2 + 1] << 8);
          // The 5-bit values are not scaled up, so 16-bit images fill only bins 0 to 31.
          count(px & 0x1F, (px >> 5) & 0x1F, (px >> 10) & 0x1F, false);
          break;
        }
        case 24: count(row[x * 3], row[x * 3 + 1], row[x * 3 + 2], false); break;
        case 32: count(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], false); break;
        default: break;
      }
    }
  }
  return h;
}

uint32_t* CDIB::HistogramDIB(int kind) { return Histogram(SelectedSlot(), kind); }

// The target must not be the source, as later bins still read the unsmoothed neighbours.
void CDIB::SmoothingHistogram(const uint32_t* source, uint32_t* target) {
  for (int i = 0; i < 256; ++i) {
    uint64_t s = 0;
    // Clamping repeats the edge bins: bin 0 averages three times source[0] plus source[1] and
    // source[2].
    for (int k = i - 2; k <= i + 2; ++k) s += source[std::clamp(k, 0, 255)];
    target[i] = static_cast<uint32_t>(static_cast<double>(s) / 5 + 0.5);
  }
}

void CDIB::DifferenceHistogram(uint32_t* h) {
  int lo, hi;
  GetHistogramRange(h, &lo, &hi);
  // Going upwards in place works because h[i + 1] is still the original count. A fall wraps modulo
  // 2^32: 5 followed by 3 stores 4294967294.
  for (int i = lo; i < hi - 1; ++i) h[i] = h[i + 1] - h[i];
}
