// Neighbourhood filters that change the selected image in place (smoothing,
// median) and the contraction and expansion of 1-bit images.
#include <algorithm>
#include <cstring>
#include <vector>
#include "wjimage/cdib.h"
#include "last_error.h"
#include "pixel_ops.h"

using namespace wjimage;

namespace {
// The selected image when a smoothing or median may act on it: null with
// 2001 set for a missing, 1-bit, 16-bit or compressed image.
BITMAPINFOHEADER* InPlaceTarget(BITMAPINFOHEADER* img) {
  if (!IsPlainImage(img) || img->biBitCount == 1 || img->biBitCount == 16 || img->biBitCount > 32) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  return img;
}
}  // namespace

int CDIB::SmoothingDIB() {
  static const int kKernel[5][5] = {{-13, 2, 7, 2, -13},
                                    {2, 17, 22, 17, 2},
                                    {7, 22, 27, 22, 7},
                                    {2, 17, 22, 17, 2},
                                    {-13, 2, 7, 2, -13}};
  BITMAPINFOHEADER* img = InPlaceTarget(SelectedSlot());
  if (!img) return 0;
  if (img->biBitCount == 4) return 1;
  int sum = 0;
  for (const auto& row : kKernel)
    for (int k : row) sum += k;
  ColourAccess px(img);
  long w = px.Width(), h = px.Height();
  for (long y = 2; y + 2 < h; ++y)
    for (long x = 2; x + 2 < w; ++x) {
      int acc[3] = {0, 0, 0};
      for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
          const BYTE* c = px.At(x + i - 2, y + j - 2);
          for (int k = 0; k < 3; ++k) acc[k] += kKernel[j][i] * c[k];
        }
      BYTE* out = px.At(x, y);
      for (int k = 0; k < 3; ++k) out[k] = static_cast<BYTE>(std::clamp(acc[k] / sum, 0, 255));
    }
  return 1;
}

namespace {
// The middle of nine values by a fixed exchange network.
inline BYTE Middle9(BYTE* p) {
  auto order = [p](int a, int b) {
    BYTE lo = std::min(p[a], p[b]), hi = std::max(p[a], p[b]);
    p[a] = lo;
    p[b] = hi;
  };
  order(1, 2), order(4, 5), order(7, 8), order(0, 1), order(3, 4), order(6, 7);
  order(1, 2), order(4, 5), order(7, 8), order(0, 3), order(5, 8), order(4, 7);
  order(3, 6), order(1, 4), order(2, 5), order(4, 7), order(4, 2), order(6, 4);
  order(4, 2);
  return p[4];
}

// The 3 x 3 median of a 24- or 32-bit image in place, straight on its rows.
void MedianOfNine(BITMAPINFOHEADER* img) {
  long w = img->biWidth, h = std::labs(img->biHeight);
  size_t step = img->biBitCount / 8;
  for (long y = 1; y + 1 < h; ++y) {
    BYTE* rows[3] = {DibRow(img, y - 1), DibRow(img, y), DibRow(img, y + 1)};
    for (long x = 1; x + 1 < w; ++x)
      for (size_t c = 0; c < 3; ++c) {
        BYTE v[9];
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i) v[j * 3 + i] = rows[j][(x + i - 1) * step + c];
        rows[1][x * step + c] = Middle9(v);
      }
  }
}

// The 3 x 3 median of an 8-bit image in place. The medians go into the
// colour entries the pixels use (the pixels keep their indices), entries
// past the table share one spare black entry, and later windows see the
// entries already changed. When every entry is grey the three channels
// stay equal and one median serves them all. False, with nothing done,
// for a table longer than 256 entries.
bool PaletteMedianOfNine(BITMAPINFOHEADER* img) {
  unsigned count = PaletteCount(img);
  if (count > 256) return false;
  RGBQUAD* pal = DibColors(img);
  // Channel values by slot (slot 256 the spare entry) and the slot of
  // each index.
  BYTE values[3][257] = {};
  uint16_t slot[256];
  bool grey = true;
  for (unsigned i = 0; i < 256; ++i) {
    slot[i] = static_cast<uint16_t>(i < count ? i : 256);
    if (i >= count) continue;
    values[0][i] = pal[i].rgbBlue;
    values[1][i] = pal[i].rgbGreen;
    values[2][i] = pal[i].rgbRed;
    grey = grey && pal[i].rgbBlue == pal[i].rgbGreen && pal[i].rgbBlue == pal[i].rgbRed;
  }
  long w = img->biWidth, h = std::labs(img->biHeight);
  uint32_t stride = RowBytes(8, w);
  BYTE* pixels = DibBits(img);
  int channels = grey ? 1 : 3;
  for (long y = 1; y + 1 < h; ++y) {
    const BYTE* rows[3] = {pixels + static_cast<size_t>(y - 1) * stride, pixels + static_cast<size_t>(y) * stride,
                           pixels + static_cast<size_t>(y + 1) * stride};
    for (long x = 1; x + 1 < w; ++x) {
      uint16_t at[9];
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) at[j * 3 + i] = slot[rows[j][x + i - 1]];
      for (int c = 0; c < channels; ++c) {
        const BYTE* table = values[c];
        BYTE v[9];
        for (int k = 0; k < 9; ++k) v[k] = table[at[k]];
        values[c][at[4]] = Middle9(v);
      }
    }
  }
  for (unsigned i = 0; i < count; ++i) {
    int g = grey ? 0 : 1, r = grey ? 0 : 2;
    pal[i].rgbBlue = values[0][i];
    pal[i].rgbGreen = values[g][i];
    pal[i].rgbRed = values[r][i];
  }
  return true;
}
}  // namespace

int CDIB::MedianDIB(int n) {
  BITMAPINFOHEADER* img = InPlaceTarget(SelectedSlot());
  if (!img) return 0;
  if (n < 1) {
    SetLastError(kErrFormat);
    return 0;
  }
  if (img->biBitCount == 4) return 1;
  ColourAccess px(img);
  long w = px.Width(), h = px.Height(), half = n / 2;
  // No pixel has a whole window: nothing to do, nothing to allocate.
  if (n > w || n > h) return 1;
  size_t area = static_cast<size_t>(n) * static_cast<size_t>(n);
  WorkBlock<BYTE> blue(area), green(area), red(area);
  if (!blue.Get() || !green.Get() || !red.Get()) {
    SetLastError(kErrNoMemory);
    return 0;
  }
  BYTE* lists[3] = {blue.Get(), green.Get(), red.Get()};
  size_t pick = static_cast<size_t>(half) * static_cast<size_t>(n + 1);
  if (n == 3 && img->biBitCount >= 24) {
    MedianOfNine(img);
    return 1;
  }
  if (n == 3 && img->biBitCount == 8 && PaletteMedianOfNine(img)) return 1;
  for (long y = half; y < h - half; ++y)
    for (long x = half; x < w - half; ++x) {
      size_t k = 0;
      for (long j = y - half; j < y - half + n; ++j)
        for (long i = x - half; i < x - half + n; ++i, ++k) {
          const BYTE* c = px.At(i, j);
          lists[0][k] = c[0];
          lists[1][k] = c[1];
          lists[2][k] = c[2];
        }
      BYTE* out = px.At(x, y);
      // The element at the pick index of the sorted list, channel by channel.
      for (int c = 0; c < 3; ++c) {
        std::nth_element(lists[c], lists[c] + pick, lists[c] + area);
        out[c] = lists[c][pick];
      }
    }
  return 1;
}

namespace {
// One 1-bit row spread over its neighbours: grow (or, for shrink, the AND
// form) by one pixel to the left and right.
void SpreadRow(const BYTE* row, BYTE* out, size_t bytes, bool grow) {
  for (size_t b = 0; b < bytes; ++b) {
    unsigned cur = row[b];
    unsigned prev = b ? row[b - 1] : (grow ? 0u : 0xFFu);
    unsigned next = b + 1 < bytes ? row[b + 1] : (grow ? 0u : 0xFFu);
    // Bit 7 is the leftmost pixel of a byte.
    unsigned left = (cur >> 1) | ((prev & 1u) << 7);   // the pixel's left neighbour
    unsigned right = ((cur << 1) | (next >> 7)) & 0xFFu;  // its right neighbour
    out[b] = static_cast<BYTE>(grow ? (cur | left | right) : (cur & left & right));
  }
}

// Contraction (grow false) or expansion of a two-colour 1-bit image into a
// new image; the border rows and columns are copied.
BITMAPINFOHEADER* Morphology(BITMAPINFOHEADER* img, bool eight, bool grow) {
  long w = img->biWidth, h = std::labs(img->biHeight);
  BITMAPINFOHEADER* out = AllocDIB(1, static_cast<int>(w), static_cast<int>(h));
  if (!out) return nullptr;
  out->biHeight = img->biHeight;
  std::memcpy(DibColors(out), DibColors(img), 2 * sizeof(RGBQUAD));
  uint32_t stride = RowBytes(1, w);
  std::memcpy(DibBits(out), DibBits(img), static_cast<size_t>(stride) * h);
  if (w < 3 || h < 3) return out;
  size_t bytes = stride;
  std::vector<BYTE> spread[3];
  for (auto& s : spread) s.resize(bytes);
  auto bit = [](const BYTE* row, long x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
  auto setBit = [](BYTE* row, long x, int v) {
    BYTE m = static_cast<BYTE>(0x80 >> (x & 7));
    row[x >> 3] = static_cast<BYTE>(v ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
  };
  for (long y = 1; y + 1 < h; ++y) {
    const BYTE* rows[3] = {DibRow(img, y - 1), DibRow(img, y), DibRow(img, y + 1)};
    BYTE* dst = DibRow(out, y);
    for (int k = 0; k < 3; ++k)
      if (eight || k == 1) SpreadRow(rows[k], spread[k].data(), bytes, grow);
    for (size_t b = 0; b < bytes; ++b) {
      unsigned above = eight ? spread[0][b] : rows[0][b];
      unsigned below = eight ? spread[2][b] : rows[2][b];
      dst[b] = static_cast<BYTE>(grow ? (spread[1][b] | above | below) : (spread[1][b] & above & below));
    }
    setBit(dst, 0, bit(rows[1], 0));
    setBit(dst, w - 1, bit(rows[1], w - 1));
    // Padding bits stay clear.
    if (w & 7) dst[(w - 1) >> 3] = static_cast<BYTE>(dst[(w - 1) >> 3] & (0xFF00u >> (w & 7)));
    std::memset(dst + ((w + 7) >> 3), 0, bytes - ((w + 7) >> 3));
  }
  return out;
}
}  // namespace

namespace {
// Contraction or expansion of the selected two-colour 1-bit image in slot.
int MorphologyDIB(BITMAPINFOHEADER*& slot, int connectivity, bool grow) {
  if (!IsPlainImage(slot) || slot->biBitCount != 1 || PaletteCount(slot) != 2) {
    SetLastError(kErrFormat);
    return 0;
  }
  BITMAPINFOHEADER* out = Morphology(slot, connectivity == 8, grow);
  if (!out) return 0;
  FreeDIB(slot);
  slot = out;
  return 1;
}
}  // namespace

int CDIB::ContractionDIB(int, int connectivity) { return MorphologyDIB(SelectedSlot(), connectivity, false); }

int CDIB::ExpansionDIB(int, int connectivity) { return MorphologyDIB(SelectedSlot(), connectivity, true); }

void CDIB::ReplaceSelected(BITMAPINFOHEADER* image) {
  BITMAPINFOHEADER*& slot = SelectedSlot();
  if (slot != image) FreeDIB(slot);
  slot = image;
}
