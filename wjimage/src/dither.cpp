// Binarisation by ordered dither and error diffusion, and the ordered
// colour dither of the display copy.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include "wjimage/cdib.h"
#include "binarise_internal.h"
#include "last_error.h"
#include "pixel_ops.h"

using namespace wjimage;

namespace {
// The mean level of a plane: its channel's mean, or for the luminance the
// luminance of the three means limited to 255. False with 3001 set.
bool PlaneMean(BITMAPINFOHEADER* rgb, const PlaneReader& plane, int p, int* level) {
  int means[3];
  if (!ChannelMeans(rgb, means)) return false;
  *level = plane.Luminance() ? std::min(255, plane.Luma(means[2], means[1], means[0])) : means[p];
  return true;
}
}  // namespace

BITMAPINFOHEADER* CDIB::DitherPattern(BITMAPINFOHEADER* image, int plane, int method) {
  static const int kMatrices[6][4][4] = {
      {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}},
      {{10, 4, 6, 8}, {12, 0, 2, 14}, {7, 9, 11, 5}, {3, 15, 13, 1}},
      {{13, 7, 6, 12}, {8, 1, 0, 5}, {9, 2, 3, 4}, {14, 10, 11, 15}},
      {{15, 4, 8, 12}, {11, 0, 1, 5}, {7, 3, 2, 9}, {14, 10, 6, 13}},
      {{12, 4, 8, 14}, {11, 0, 2, 6}, {7, 3, 1, 10}, {15, 9, 5, 13}},
      {{13, 4, 8, 14}, {10, 0, 1, 7}, {6, 3, 2, 11}, {15, 9, 5, 13}}};
  if (!image || method < 5 || method > 10) return nullptr;
  Rgb24 rgb(image);
  if (!rgb.Get()) return nullptr;
  BITMAPINFOHEADER* out = NewMono(rgb);
  if (!out) return nullptr;
  const auto& m = kMatrices[method - 5];
  // For each matrix entry, whether each plane value is black there.
  bool black[4][4][256];
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // Offsets centred on zero, so that a grey level keeps its share of
      // white (centred on -8 they sat half a step low: 3 % too dark).
      float offset = (static_cast<float>(m[j][i]) - 7.5f) / 16.5f;
      for (int v = 0; v < 256; ++v)
        black[j][i][v] = std::floor(static_cast<float>(v) / 255.0f + offset + 0.5f) == 0.0f;
    }
  PlaneReader reader(plane);
  long w = rgb.Width(), h = rgb.Height();
  for (long y = 0; y < h; ++y) {
    const BYTE* p = DibRow(rgb.Get(), y);
    BYTE* o = DibRow(out, y);
    for (long x = 0; x < w; ++x, p += 3)
      if (black[y & 3][x & 3][reader(p)]) SetBlack(o, x);
  }
  return out;
}

BITMAPINFOHEADER* CDIB::ErrorDiffuse(BITMAPINFOHEADER* image, int plane, int method) {
  switch (method) {
    case 11: return ErrorPropagation(image, plane);
    case 12:
    case 13: return ErrorDiffuseFilter(image, plane, method);
    case 14:
    case 15: return ErrorDiffuseDither(image, plane, method);
    default: return nullptr;
  }
}

BITMAPINFOHEADER* CDIB::ErrorPropagation(BITMAPINFOHEADER* image, int plane) {
  if (!image) return nullptr;
  Rgb24 rgb(image);
  if (!rgb.Get()) return nullptr;
  PlaneReader reader(plane);
  int level;
  if (!PlaneMean(rgb.Get(), reader, plane, &level)) return nullptr;
  long w = rgb.Width(), h = rgb.Height();
  // Errors of the row being processed and of the next one.
  WorkBlock<int> errors(2 * static_cast<size_t>(w + 1));
  if (!errors.Get()) {
    SetLastError(kErrNoMemory);
    return nullptr;
  }
  BITMAPINFOHEADER* out = NewMono(rgb);
  if (!out) return nullptr;
  int* cur = errors.Get();
  int* next = cur + (w + 1);
  for (long y = 0; y < h; ++y) {
    const BYTE* p = DibRow(rgb.Get(), y);
    BYTE* o = DibRow(out, y);
    for (long x = 0; x < w; ++x, p += 3) {
      int s = reader(p) + cur[x] / 8;
      int output = s > level ? 255 : 0;
      if (!output) SetBlack(o, x);
      int d = s - output;
      cur[x + 1] += 2 * d;
      next[x] += 2 * d;
      next[x + 1] += d;
    }
    std::swap(cur, next);
    std::fill(next, next + w + 1, 0);
  }
  return out;
}

namespace {
// The levels error diffusion starts from, row by row in stored order: the
// luminance or one channel of a 24-bit copy, or, for an 8-bit image, of
// each colour entry once (the same float sums as on the copy, so the
// output does not change; no copy is made).
class DiffusionLevels {
 public:
  DiffusionLevels(BITMAPINFOHEADER* image, int plane) : plane_(plane), luminance_(plane < 0 || plane > 2) {
    MakeLuminanceTablesFloat(fr_, fg_, fb_);
    long w = DibWidth(image), h = std::labs(DibHeight(image));
    unsigned count = PaletteCount(image);
    // The 24-bit copy keeps 16 bits of the size; entries past the table
    // read as black there.
    if (image->biSize >= 40 && BitCount(image) == 8 && image->biCompression == BI_RGB && count <= 256 &&
        w == static_cast<uint16_t>(w) && h == static_cast<uint16_t>(h)) {
      indexed_ = image;
      const RGBQUAD* pal = DibColors(image);
      for (unsigned i = 0; i < 256; ++i) {
        BYTE bgr[3] = {0, 0, 0};
        if (i < count) bgr[0] = pal[i].rgbBlue, bgr[1] = pal[i].rgbGreen, bgr[2] = pal[i].rgbRed;
        table_[i] = Level(bgr);
      }
      width_ = w;
      height_ = h;
      return;
    }
    rgb_ = std::make_unique<Rgb24>(image);
    if (rgb_->Get()) width_ = rgb_->Width(), height_ = rgb_->Height();
  }
  bool Ready() const { return indexed_ || (rgb_ && rgb_->Get()); }
  long Width() const { return width_; }
  long Height() const { return height_; }
  // The levels of stored row y (0 the bottom row).
  void Row(long y, float* out) const {
    if (indexed_) {
      const BYTE* p = DibRowFromTop(indexed_, height_ - 1 - y);
      for (long x = 0; x < width_; ++x) out[x] = table_[p[x]];
      return;
    }
    const BYTE* p = DibRow(rgb_->Get(), y);
    for (long x = 0; x < width_; ++x, p += 3) out[x] = Level(p);
  }

 private:
  float Level(const BYTE* p) const {
    return luminance_ ? std::min(255.0f, fr_[p[2]] + fg_[p[1]] + fb_[p[0]]) : static_cast<float>(p[plane_]);
  }
  int plane_;
  bool luminance_;
  float fr_[256], fg_[256], fb_[256];
  float table_[256];
  BITMAPINFOHEADER* indexed_ = nullptr;
  std::unique_ptr<Rgb24> rgb_;
  long width_ = 0, height_ = 0;
};

// The sums where the output of a diffused sum s, 255 - 255 x floor((255 -
// s) / 255) in float steps, changes: Top(k) is the largest s whose floor
// is at least k. Inside (Top(2), Top(0)] the output is 0 up to Top(1) and
// 255 above, found by comparisons alone.
class OutputSteps {
 public:
  OutputSteps() {
    for (int k = 0; k < 3; ++k) {
      // Binary search over the floats in their order: from s = 255 - 255k,
      // whose floor is k, to one more, whose floor is k - 1.
      int32_t lo = Key(255.0f - 255.0f * static_cast<float>(k)), hi = Key(256.0f - 255.0f * static_cast<float>(k));
      while (hi - lo > 1) {
        int32_t mid = lo + (hi - lo) / 2;
        (AtLeast(FromKey(mid), k) ? lo : hi) = mid;
      }
      top_[k] = FromKey(lo);
    }
  }
  float Top(int k) const { return top_[k]; }

 private:
  static bool AtLeast(float s, int k) { return std::floor((255.0f - s) / 255.0f) >= static_cast<float>(k); }
  // Floats mapped to integers in the same order (both zeros to 0).
  static int32_t Key(float f) {
    int32_t i;
    std::memcpy(&i, &f, 4);
    return i >= 0 ? i : INT32_MIN - i;
  }
  static float FromKey(int32_t k) {
    int32_t i = k >= 0 ? k : INT32_MIN - k;
    float f;
    std::memcpy(&f, &i, 4);
    return f;
  }
  float top_[3];
};

// One row of Floyd-Steinberg: the error of a pixel goes 7/16 to the right,
// 3/16, 5/16 and 1/16 below left, below and below right, each share added
// in the order the general filter adds it. The error carried to the right,
// the two shares of the row below still open (below left gets its last
// share from the next pixel) and the black bits of the byte being filled
// stay in registers.
struct FloydRow {
  static constexpr float kRight = 7.0f / 16, kBelowLeft = 3.0f / 16, kBelow = 5.0f / 16, kBelowRight = 1.0f / 16;
  const float* values;
  const float* cur;
  float* next;
  BYTE* out;
  float top0, top1, top2;
  float carry = 0, open = 0, below = 0;
  unsigned bits = 0;

  void Start() {
    carry = cur[0];
    open = next[-1];
    below = 0.0f;
    bits = 0;
  }
  void Step(long x) {
    float s = values[x] + carry;
    // Inside the usual range the output comes from comparisons alone.
    float output = s <= top0 && s > top2 ? (s <= top1 ? 0.0f : 255.0f)
                                         : 255.0f - 255.0f * std::floor((255.0f - s) / 255.0f);
    bits = (bits << 1) | static_cast<unsigned>(output <= 0.0f);
    if ((x & 7) == 7) out[x >> 3] = static_cast<BYTE>(bits);
    float e = s - output;
    carry = cur[x + 1] + e * kRight;
    next[x - 1] = open + e * kBelowLeft;
    open = below + e * kBelow;
    below = e * kBelowRight;
  }
  void Finish(long w) {
    if (w & 7) out[w >> 3] = static_cast<BYTE>(bits << (8 - (w & 7)));
    next[w - 1] = open;
    next[w] = below;
  }
};

// Floyd-Steinberg over the whole image, two rows at a time: the lower row
// runs two pixels behind the upper one, where the errors it takes are
// complete, so that the two chains of dependent steps overlap. Each error
// sum is made in the same order as one row at a time. rows: three error
// rows of span floats (5 spare entries before each), values: two rows of
// levels.
void FloydSteinberg(const DiffusionLevels& levels, BITMAPINFOHEADER* out, float* rows, size_t span, float* values) {
  static const OutputSteps steps;
  long w = levels.Width(), h = levels.Height();
  float* e[3] = {rows + 5, rows + span + 5, rows + 2 * span + 5};
  auto row = [&](int k, const float* v, long y) {
    FloydRow r{v, e[k], e[k + 1], DibRow(out, y), steps.Top(0), steps.Top(1), steps.Top(2)};
    return r;
  };
  for (long y = 0; y < h; y += 2) {
    levels.Row(y, values);
    FloydRow upper = row(0, values, y);
    upper.Start();
    if (y + 1 == h) {
      for (long x = 0; x < w; ++x) upper.Step(x);
      upper.Finish(w);
      break;
    }
    levels.Row(y + 1, values + span);
    FloydRow lower = row(1, values + span, y + 1);
    for (long x = 0; x < w; ++x) {
      upper.Step(x);
      if (x >= 2) {
        if (x == 2) lower.Start();
        lower.Step(x - 2);
      }
    }
    upper.Finish(w);
    for (long x = std::max(0L, w - 2); x < w; ++x) {
      if (x == 0) lower.Start();
      lower.Step(x);
    }
    lower.Finish(w);
    // The lower row's errors below lead the next pair; the two rows used
    // are cleared for their next turn.
    std::swap(e[0], e[2]);
    std::fill(e[1] - 5, e[1] - 5 + span, 0.0f);
    std::fill(e[2] - 5, e[2] - 5 + span, 0.0f);
  }
}
}  // namespace

BITMAPINFOHEADER* CDIB::ErrorDiffuseFilter(BITMAPINFOHEADER* image, int plane, int method) {
  struct Share {
    int dx, dy;
    float weight;
  };
  static const Share kJarvis[] = {{1, 0, 0.1458f},  {2, 0, 0.1042f},  {-2, 1, 0.0625f}, {-1, 1, 0.1042f},
                                  {0, 1, 0.1458f},  {1, 1, 0.1042f},  {2, 1, 0.0625f},  {-2, 2, 0.0208f},
                                  {-1, 2, 0.0625f}, {0, 2, 0.1042f},  {1, 2, 0.0625f},  {2, 2, 0.0208f}};
  if (!image || (method != 12 && method != 13)) return nullptr;
  DiffusionLevels levels(image, plane);
  if (!levels.Ready()) return nullptr;
  int rows = 3;
  long w = levels.Width(), h = levels.Height();
  // A ring of error rows, each with 5 spare entries on either side, and
  // the levels of two rows.
  size_t span = static_cast<size_t>(w) + 10;
  WorkBlock<float> errors(span * (rows + 2));
  if (!errors.Get()) {
    SetLastError(kErrNoMemory);
    return nullptr;
  }
  BITMAPINFOHEADER* out = AllocDIB(1, static_cast<int>(w), static_cast<int>(h));
  if (!out) return nullptr;
  DibColors(out)[0] = RGBQUAD{255, 255, 255, 0};
  DibColors(out)[1] = RGBQUAD{0, 0, 0, 0};
  float* values = errors.Get() + span * rows;
  if (method == 12) {
    FloydSteinberg(levels, out, errors.Get(), span, values);
    return out;
  }
  for (long y = 0; y < h; ++y) {
    levels.Row(y, values);
    BYTE* o = DibRow(out, y);
    float* row[3];
    for (int k = 0; k < rows; ++k) row[k] = errors.Get() + ((y + k) % rows) * span + 5;
    for (long x = 0; x < w; ++x) {
      float s = values[x] + row[0][x];
      float output = 255.0f - 255.0f * std::floor((255.0f - s) / 255.0f);
      if (output <= 0.0f) SetBlack(o, x);
      float e = s - output;
      for (const Share& share : kJarvis) row[share.dy][x + share.dx] += e * share.weight;
    }
    // The row left behind is cleared for its next turn in the ring.
    std::fill(row[0] - 5, row[0] - 5 + span, 0.0f);
  }
  return out;
}

BITMAPINFOHEADER* CDIB::ErrorDiffuseDither(BITMAPINFOHEADER* image, int plane, int method) {
  if (!image || (method != 14 && method != 15)) return nullptr;
  Rgb24 rgb(image);
  if (!rgb.Get()) return nullptr;
  bool wide = method == 14;
  int edge = wide ? 2 : 1;
  // Weights by row back (2, 1) and column offset -2 ... +2; the current
  // row's weights for the pixels to the left.
  static const int kBack14[2][5] = {{1, 3, 5, 3, 1}, {3, 5, 7, 5, 3}};
  static const int kBack15[5] = {0, 1, 5, 3, 0};
  int sum = wide ? 48 : 16;
  long w = rgb.Width(), h = rgb.Height();
  WorkBlock<int> errors(3 * static_cast<size_t>(w));
  if (!errors.Get()) {
    SetLastError(kErrNoMemory);
    return nullptr;
  }
  BITMAPINFOHEADER* out = NewMono(rgb);
  if (!out) return nullptr;
  PlaneReader reader(plane);
  for (long y = 0; y < h; ++y) {
    const BYTE* p = DibRow(rgb.Get(), y);
    BYTE* o = DibRow(out, y);
    int* cur = errors.Get() + (y % 3) * w;
    const int* back1 = errors.Get() + ((y + 2) % 3) * w;
    const int* back2 = errors.Get() + ((y + 1) % 3) * w;
    for (long x = 0; x < w; ++x, p += 3) {
      int v = reader(p);
      if (y < edge || x < edge || x >= w - edge) {
        bool white = v > 127;
        if (!white) SetBlack(o, x);
        cur[x] = white ? v - 255 : v;
        continue;
      }
      int acc = 0;
      for (int d = -2; d <= 2; ++d) {
        if (wide) {
          acc += kBack14[0][d + 2] * back2[x + d] + kBack14[1][d + 2] * back1[x + d];
        } else if (kBack15[d + 2]) {
          acc += kBack15[d + 2] * back1[x + d];
        }
      }
      acc += wide ? 5 * cur[x - 2] + 7 * cur[x - 1] : 7 * cur[x - 1];
      int corrected = v + acc / sum;
      int output = corrected >= 128 ? 255 : 0;
      if (!output) SetBlack(o, x);
      cur[x] = std::clamp(corrected, 0, 255) - output;
    }
  }
  return out;
}

int CDIB::Dither() {
  static const int kMatrix[4][4] = {{2, 27, 8, 33}, {40, 15, 46, 21}, {11, 36, 5, 30}, {49, 24, 43, 18}};
  if (!m_pZoomDIB) {
    ErrorMessage(kErrNoImage);
    return 0;
  }
  if (!IsPlainImage(m_pZoomDIB)) return 0;
  if (m_pZoomDIB->biBitCount == 8) {
    BITMAPINFOHEADER* rgb = ConvertDIBTo24(m_pZoomDIB);
    if (!rgb) {
      ErrorMessage(kErrNoMemory);
      return 0;
    }
    FreeDIB(m_pZoomDIB);
    m_pZoomDIB = rgb;
  }
  if (m_pZoomDIB->biBitCount != 24) return 0;
  // Level of each value at each matrix entry.
  static const BYTE kLevels[6] = {0, 51, 102, 153, 204, 255};
  BYTE map[16][256];
  for (int t = 0; t < 16; ++t)
    for (int v = 0; v < 256; ++v) map[t][v] = kLevels[v / 51 + (v % 51 >= kMatrix[t >> 2][t & 3] ? 1 : 0)];
  long w = m_pZoomDIB->biWidth, h = std::labs(m_pZoomDIB->biHeight);
  for (long y = 0; y < h; ++y) {
    BYTE* p = DibRow(m_pZoomDIB, y);
    for (long x = 0; x < w; ++x, p += 3) {
      const BYTE* m = map[((y & 3) << 2) | (x & 3)];
      p[0] = m[p[0]];
      p[1] = m[p[1]];
      p[2] = m[p[2]];
    }
  }
  return 1;
}
