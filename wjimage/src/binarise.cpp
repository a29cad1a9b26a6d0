// Binarisation by thresholds: the entry BinaryDIB, fixed, mean, local-mean,
// contrast-tested, histogram-mode and local-variance levels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include "wjimage/cdib.h"
#include "binarise_internal.h"
#include "last_error.h"
#include "pixel_ops.h"

using namespace wjimage;

namespace wjimage {
bool ChannelMeans(BITMAPINFOHEADER* rgb, int means[3]) {
  long w = rgb->biWidth, h = std::labs(rgb->biHeight);
  WorkBlock<uint32_t> hist(3 * 256);
  if (!hist.Get()) {
    SetLastError(kErrNoMemory);
    return false;
  }
  for (long y = 0; y < h; ++y) {
    const BYTE* p = DibRow(rgb, y);
    for (long x = 0; x < w; ++x, p += 3) {
      ++hist[p[0]];
      ++hist[256 + p[1]];
      ++hist[512 + p[2]];
    }
  }
  for (int c = 0; c < 3; ++c) {
    int lo, hi;
    GetHistogramRange(hist.Get() + c * 256, &lo, &hi);
    means[c] = GetHistogramMean(hist.Get() + c * 256, lo, hi + 1);
  }
  return true;
}
}  // namespace wjimage

namespace {
// A 1-bit image whose pixel is black where black(x, y, value) says so;
// rows are visited in stored order, pixels left to right.
template <typename Black>
BITMAPINFOHEADER* Threshold(const Rgb24& rgb, const PlaneReader& plane, Black black) {
  BITMAPINFOHEADER* out = NewMono(rgb);
  if (!out) return nullptr;
  long w = rgb.Width(), h = rgb.Height();
  for (long y = 0; y < h; ++y) {
    const BYTE* p = DibRow(rgb.Get(), y);
    BYTE* o = DibRow(out, y);
    for (long x = 0; x < w; ++x, p += 3)
      if (black(x, y, plane(p))) SetBlack(o, x);
  }
  return out;
}

// Luminance of every pixel of a 24-bit image, row by row in stored order.
bool Luminances(const Rgb24& rgb, std::vector<BYTE>& lum) {
  PlaneReader plane(3);
  long w = rgb.Width(), h = rgb.Height();
  try {
    lum.resize(static_cast<size_t>(w) * h);
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return false;
  }
  for (long y = 0; y < h; ++y) {
    const BYTE* p = DibRow(rgb.Get(), y);
    BYTE* l = lum.data() + static_cast<size_t>(y) * w;
    for (long x = 0; x < w; ++x, p += 3) l[x] = static_cast<BYTE>(plane(p));
  }
  return true;
}

// The luminances of a converted image and a new 1-bit image of its size;
// null when the conversion, the luminances or the image failed.
BITMAPINFOHEADER* LuminancePage(const Rgb24& rgb, std::vector<BYTE>& lum) {
  if (!rgb.Get() || !Luminances(rgb, lum)) return nullptr;
  return NewMono(rgb);
}

// Sums of the luminance and of its square over the (2dx+1) x (2dy+1) windows
// centred on the positions whose window lies inside the image; each pixel
// gets the window of the nearest such position. visit(x, y, lum, sum,
// sumSquares, area) is called row by row.
template <typename Visit>
bool ClampedWindows(const std::vector<BYTE>& lum, long w, long h, long dx, long dy, Visit visit) {
  std::vector<int64_t> col(w), colSq(w), rowSum(w), rowSq(w);
  int64_t area = (2 * dx + 1) * (2 * dy + 1);
  long centre = -1;
  for (long y = 0; y < h; ++y) {
    long cy = std::clamp(y, dy, h - dy - 1);
    if (cy != centre) {
      // Column sums over rows cy - dy ... cy + dy, moved one row at a time.
      if (centre < 0) {
        for (long r = cy - dy; r <= cy + dy; ++r)
          for (long x = 0; x < w; ++x) {
            int v = lum[static_cast<size_t>(r) * w + x];
            col[x] += v;
            colSq[x] += v * v;
          }
      } else {
        const BYTE* leave = &lum[static_cast<size_t>(centre - dy) * w];
        const BYTE* enter = &lum[static_cast<size_t>(cy + dy) * w];
        for (long x = 0; x < w; ++x) {
          col[x] += enter[x] - leave[x];
          colSq[x] += enter[x] * enter[x] - leave[x] * leave[x];
        }
      }
      centre = cy;
      // Row sums for every column centre dx ... w - dx - 1.
      int64_t s = 0, sq = 0;
      for (long x = 0; x < 2 * dx + 1; ++x) {
        s += col[x];
        sq += colSq[x];
      }
      for (long cx = dx; cx <= w - dx - 1; ++cx) {
        if (cx > dx) {
          s += col[cx + dx] - col[cx - dx - 1];
          sq += colSq[cx + dx] - colSq[cx - dx - 1];
        }
        rowSum[cx] = s;
        rowSq[cx] = sq;
      }
    }
    const BYTE* l = &lum[static_cast<size_t>(y) * w];
    for (long x = 0; x < w; ++x) {
      long cx = std::clamp(x, dx, w - dx - 1);
      visit(x, y, l[x], rowSum[cx], rowSq[cx], area);
    }
  }
  return true;
}

// Peaks and valleys of a luminance histogram, scanned from its highest used
// bin down; false when fewer peaks than valleys were found.
bool FindHistogramModes(const uint32_t* h, std::vector<int>& peaks, std::vector<int>& valleys) {
  peaks.clear();
  valleys.clear();
  int lo, hi;
  GetHistogramRange(h, &lo, &hi);
  int mean = GetHistogramMean(h, lo, hi + 1);
  uint32_t last = 0;
  int lastJudged = -1;
  auto below = [h](int b, int d) { return b == 2 ? h[d == 2 ? 0 : 1] : h[b - d]; };
  auto above = [h](int b, int d) { return b == 253 ? h[d == 2 ? 254 : 255] : h[b + d]; };
  for (int b = hi; b >= lo; --b) {
    if (b < 2 || b > 253) continue;
    uint32_t v = h[b];
    bool overNeighbours = v > below(b, 2) && v > below(b, 3) && v > above(b, 2) && v > above(b, 3);
    bool underNeighbours = v < below(b, 2) && v < below(b, 3) && v < above(b, 2) && v < above(b, 3);
    bool rising = v > last;
    lastJudged = b;
    if (rising && overNeighbours) {
      peaks.push_back(b);
      last = v;
    } else if (!peaks.empty() && !rising && underNeighbours) {
      valleys.push_back(b);
      last = 0;
    } else {
      last = v;
    }
  }
  if (peaks.empty() || valleys.empty()) {
    valleys.push_back(mean);
    peaks.push_back(lastJudged >= 0 ? lastJudged : mean);
  }
  return peaks.size() >= valleys.size();
}
}  // namespace

BITMAPINFOHEADER* CDIB::ValueThreshold(BITMAPINFOHEADER* image, int plane, int level) {
  if (!image || BitCount(image) == 1) return nullptr;
  Rgb24 rgb(image);
  if (!rgb.Get()) return nullptr;
  return Threshold(rgb, PlaneReader(plane), [level](long, long, int v) { return level >= v; });
}

BITMAPINFOHEADER* CDIB::AverageBinary(BITMAPINFOHEADER* image, int plane) {
  if (!image || BitCount(image) == 1) return nullptr;
  Rgb24 rgb(image);
  int means[3];
  if (!rgb.Get() || !ChannelMeans(rgb.Get(), means)) return nullptr;
  PlaneReader reader(plane);
  int level;
  if (!reader.Luminance()) {
    level = means[plane];
  } else {
    level = reader.Luma(means[2], means[1], means[0]);
    // A level above every luminance: every pixel black.
    if (level > 255) return Threshold(rgb, reader, [](long, long, int) { return true; });
  }
  return Threshold(rgb, reader, [level](long, long, int v) { return level >= v; });
}

BITMAPINFOHEADER* CDIB::AdaptiveBinary(BITMAPINFOHEADER* image) {
  Rgb24 rgb(image);
  std::vector<BYTE> lum;
  BITMAPINFOHEADER* out = LuminancePage(rgb, lum);
  if (!out) return nullptr;
  long w = rgb.Width(), h = rgb.Height();
  ClampedWindows(lum, w, h, (w / 10) / 2, (h / 10) / 2,
                 [out](long x, long y, int v, int64_t sum, int64_t, int64_t area) {
                   if (sum / area >= v) SetBlack(DibRow(out, y), x);
                 });
  return out;
}

BITMAPINFOHEADER* CDIB::DynamicThreshold(BITMAPINFOHEADER* image) {
  Rgb24 rgb(image);
  std::vector<BYTE> lum;
  BITMAPINFOHEADER* out = LuminancePage(rgb, lum);
  if (!out) return nullptr;
  long w = rgb.Width(), h = rgb.Height();
  // Windows of 16 x 16 (the whole extent of a smaller side), kept inside.
  long sideX = std::min(16L, w), sideY = std::min(16L, h);
  std::vector<int64_t> col(w, 0), colSq(w, 0);
  long top = -1;
  bool black = false;
  for (long y = 0; y < h; ++y) {
    long first = std::clamp(y - 8, 0L, h - sideY);
    if (first != top) {
      std::fill(col.begin(), col.end(), 0);
      std::fill(colSq.begin(), colSq.end(), 0);
      for (long r = first; r < first + sideY; ++r)
        for (long x = 0; x < w; ++x) {
          int v = lum[static_cast<size_t>(r) * w + x];
          col[x] += v;
          colSq[x] += v * v;
        }
      top = first;
    }
    BYTE* o = DibRow(out, y);
    int64_t s = 0, sq = 0;
    long left = 0;
    for (long x = 0; x < sideX; ++x) {
      s += col[x];
      sq += colSq[x];
    }
    for (long x = 0; x < w; ++x) {
      long want = std::clamp(x - 8, 0L, w - sideX);
      while (left < want) {
        s += col[left + sideX] - col[left];
        sq += colSq[left + sideX] - colSq[left];
        ++left;
      }
      double n = static_cast<double>(sideX * sideY);
      double mean = static_cast<double>(static_cast<float>(s) * (1.0f / static_cast<float>(n)));
      double deviations = static_cast<double>(sq) - 2.0 * mean * static_cast<double>(s) + n * mean * mean;
      int v = lum[static_cast<size_t>(y) * w + x];
      // A window without contrast repeats the decision made just before.
      if (deviations >= 6400.0) black = !(v > mean);
      if (black) SetBlack(o, x);
    }
  }
  return out;
}

BITMAPINFOHEADER* CDIB::ModeThreshold(BITMAPINFOHEADER* image) {
  if (!image || BitCount(image) == 1) return nullptr;
  Rgb24 rgb(image);
  if (!rgb.Get()) return nullptr;
  uint32_t* h = Histogram(rgb.Get(), 3);
  if (!h) return nullptr;
  std::vector<int> peaks, valleys;
  int lo, hi;
  GetHistogramRange(h, &lo, &hi);
  int level = GetHistogramMean(h, lo, hi + 1);
  bool ok = true;
  if (FindHistogramModes(h, peaks, valleys)) {
    if (peaks.size() == 1) {
      DifferenceHistogram(h);
      ok = FindHistogramModes(h, peaks, valleys);
    } else {
      uint32_t smooth[256];
      SmoothingHistogram(h, smooth);
      ok = FindHistogramModes(smooth, peaks, valleys);
    }
    level = valleys.empty() ? level : valleys.front();
  }
  FreeHistogram(h);
  if (!ok) return nullptr;
  return Threshold(rgb, PlaneReader(3), [level](long, long, int v) { return !(v > level); });
}

BITMAPINFOHEADER* CDIB::FixThreshold(BITMAPINFOHEADER* image, int plane, int method, int level) {
  switch (method) {
    case 0: return AverageBinary(image, plane);
    case 1: return AdaptiveBinary(image);
    case 2: return DynamicThreshold(image);
    case 3: return ModeThreshold(image);
    case 4: return ValueThreshold(image, plane, level);
    default: return nullptr;
  }
}

int CDIB::BinaryDIB(int plane, int family, int method, int level) {
  if (static_cast<unsigned>(plane) > 3 || static_cast<unsigned>(family) > 2) return 0;
  static const int kFirst[3] = {0, 5, 11}, kLast[3] = {4, 10, 15};
  if (method < kFirst[family] || method > kLast[family]) return 0;
  BITMAPINFOHEADER* img = SelectedSlot();
  BITMAPINFOHEADER* made = family == 0   ? FixThreshold(img, plane, method, level)
                           : family == 1 ? DitherPattern(img, plane, method)
                                         : ErrorDiffuse(img, plane, method);
  if (!made) return 0;
  FreeDIB(m_pBinaryDIB);
  m_pBinaryDIB = made;
  return 1;
}

int CDIB::ConstantVarianceEnhancement() {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img) {
    SetLastError(kErrFormat);
    return 0;
  }
  Rgb24 rgb(img);
  std::vector<BYTE> lum;
  BITMAPINFOHEADER* out = LuminancePage(rgb, lum);
  if (!out) return 0;
  long w = rgb.Width(), h = rgb.Height();
  // A pixel is black when it lies darker than its window's mean by more
  // than a fifth of the window's standard deviation (a flat window keeps
  // its pixels white unless they are darker than the mean).
  ClampedWindows(lum, w, h, (w / 10) / 2, (h / 10) / 2,
                 [out](long x, long y, int v, int64_t sum, int64_t sumSq, int64_t area) {
                   double mean = static_cast<double>(sum) / static_cast<double>(area);
                   double deviations = static_cast<double>(sumSq) - mean * static_cast<double>(sum);
                   double sd = std::sqrt(std::max(0.0, deviations) / static_cast<double>(area));
                   if (v < mean - 0.2 * sd) SetBlack(DibRow(out, y), x);
                 });
  ReplaceSelected(out);
  return 1;
}
