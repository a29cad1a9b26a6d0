// Per-channel histogram equalisation of colour images: by pouring input
// values into equal output shares, and by ordering pixels of equal value
// by their neighbourhood.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>
#include "wjimage/cdib.h"
#include "histogram_internal.h"
#include "last_error.h"
#include "pixel_ops.h"

using namespace wjimage;

namespace {
// A colour image an equalisation may act on (24 or 32 bits); palette
// images and others give null without an error code, 16-bit ones 2001.
bool EqualiseSource(const BITMAPINFOHEADER* img) {
  if (!IsPlainImage(img) || img->biBitCount <= 8) return false;
  if (img->biBitCount != 24 && img->biBitCount != 32) {
    SetLastError(kErrFormat);
    return false;
  }
  return true;
}

// Pixels every output level receives (at least 1, so that images of fewer
// than 256 pixels still spread over the levels).
size_t LevelShare(long w, long h) { return std::max<size_t>(1, static_cast<size_t>(w) * h / 256); }

// Sum of a channel's values of the 8 neighbours; at the border the pixel's
// own row or column stands in for the missing one.
int GetWeight(const BITMAPINFOHEADER* img, long x, long y, int channel) {
  long w = img->biWidth, h = std::labs(img->biHeight);
  size_t step = img->biBitCount / 8;
  uint32_t stride = RowBytes(img->biBitCount, w);
  const BYTE* bits = DibBits(img);
  int sum = 0;
  for (long dy = -1; dy <= 1; ++dy)
    for (long dx = -1; dx <= 1; ++dx) {
      if (!dx && !dy) continue;
      long yy = std::clamp(y + dy, 0L, h - 1), xx = std::clamp(x + dx, 0L, w - 1);
      sum += bits[static_cast<size_t>(yy) * stride + static_cast<size_t>(xx) * step + channel];
    }
  return sum;
}
}  // namespace

void CDIB::LevelHistogram(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, int* histogram, int channel) {
  if (!source || !target || !histogram || channel < 0 || channel > 2) return;
  long w = source->biWidth, h = std::labs(source->biHeight);
  size_t share = LevelShare(w, h);
  // given[v * 256 + level]: pixels of input v that go to level.
  WorkBlock<uint32_t> given(256 * 256);
  if (!given.Get()) {
    SetLastError(kErrNoMemory);
    return;
  }
  int level = 0;
  size_t held = 0;
  for (int v = 0; v < 256; ++v) {
    size_t left = histogram[v] > 0 ? static_cast<size_t>(histogram[v]) : 0;
    while (left) {
      size_t take = level == 255 ? left : std::min(left, share - held);
      given[static_cast<size_t>(v) * 256 + level] += static_cast<uint32_t>(take);
      held += take;
      left -= take;
      if (held >= share && level < 255) {
        ++level;
        held = 0;
      }
    }
  }
  // Each pixel takes the highest level of its value with pixels still owed.
  int highest[256];
  for (int v = 0; v < 256; ++v) {
    highest[v] = 255;
    while (highest[v] >= 0 && !given[static_cast<size_t>(v) * 256 + highest[v]]) --highest[v];
  }
  size_t step = source->biBitCount / 8;
  for (long y = 0; y < h; ++y) {
    const BYTE* s = DibRow(source, y) + channel;
    BYTE* t = DibRow(target, y) + channel;
    for (long x = 0; x < w; ++x, s += step, t += step) {
      int v = *s;
      int& top = highest[v];
      while (top >= 0 && !given[static_cast<size_t>(v) * 256 + top]) --top;
      if (top < 0) {
        *t = static_cast<BYTE>(v);  // more pixels than the histogram said
        continue;
      }
      --given[static_cast<size_t>(v) * 256 + top];
      *t = static_cast<BYTE>(top);
    }
  }
}

BITMAPINFOHEADER* CDIB::PlaneLevelHistogram(BITMAPINFOHEADER* image) {
  if (!EqualiseSource(image)) return nullptr;
  auto* out = reinterpret_cast<BITMAPINFOHEADER*>(CopyDIB(image));
  if (!out) return nullptr;
  for (int kind : {2, 1, 0}) {
    uint32_t* h = Histogram(image, kind);
    if (!h) {
      FreeDIB(out);
      SetLastError(kErrNoMemory);
      return nullptr;
    }
    int counts[256];
    for (int v = 0; v < 256; ++v) counts[v] = static_cast<int>(std::min<uint32_t>(h[v], 0x7FFFFFFF));
    FreeHistogram(h);
    LevelHistogram(image, out, counts, kind);
  }
  return out;
}

BITMAPINFOHEADER* CDIB::PlaneOrderAveHistogram(BITMAPINFOHEADER* image) {
  if (!EqualiseSource(image)) return nullptr;
  auto* out = reinterpret_cast<BITMAPINFOHEADER*>(CopyDIB(image));
  if (!out) return nullptr;
  long w = image->biWidth, h = std::labs(image->biHeight);
  size_t total = static_cast<size_t>(w) * h, share = LevelShare(w, h);
  size_t step = image->biBitCount / 8;
  std::vector<uint32_t> order, weight;
  try {
    order.resize(total);
    weight.resize(total);
  } catch (const std::bad_alloc&) {
    FreeDIB(out);
    SetLastError(kErrNoMemory);
    return nullptr;
  }
  for (int channel : {2, 1, 0}) {
    // Pixels by falling value, then by falling weight, then in stored order.
    size_t start[257] = {};
    for (long y = 0; y < h; ++y) {
      const BYTE* s = DibRow(image, y) + channel;
      for (long x = 0; x < w; ++x, s += step) ++start[255 - *s + 1];
    }
    std::partial_sum(start, start + 257, start);
    size_t fill[256];
    std::copy(start, start + 256, fill);
    for (long y = 0; y < h; ++y) {
      const BYTE* s = DibRow(image, y) + channel;
      for (long x = 0; x < w; ++x, s += step) {
        size_t k = static_cast<size_t>(y) * w + x;
        weight[k] = static_cast<uint32_t>(GetWeight(image, x, y, channel));
        order[fill[255 - *s]++] = static_cast<uint32_t>(k);
      }
    }
    for (int b = 0; b < 256; ++b)
      std::stable_sort(order.begin() + start[b], order.begin() + start[b + 1],
                       [&weight](uint32_t a, uint32_t c) { return weight[a] > weight[c]; });
    // Levels 255 down to 1 take one share each; the rest get 0.
    for (size_t r = 0; r < total; ++r) {
      size_t k = order[r];
      size_t level = r / share < 255 ? 255 - r / share : 0;
      DibRow(out, static_cast<long>(k / w))[(k % w) * step + channel] = static_cast<BYTE>(level);
    }
  }
  return out;
}

int CDIB::PlaneLevelHistogramDIB() {
  BITMAPINFOHEADER*& slot = SelectedSlot();
  BITMAPINFOHEADER* made = PlaneLevelHistogram(slot);
  if (!made) return 0;
  ReplaceSelected(made);
  return 1;
}

int CDIB::PlaneOrderAveHistogramDIB() {
  BITMAPINFOHEADER*& slot = SelectedSlot();
  BITMAPINFOHEADER* made = PlaneOrderAveHistogram(slot);
  if (!made) return 0;
  ReplaceSelected(made);
  return 1;
}
