// Numbers and bits: xtod, bit positions, byte dumps, the discriminant-
// analysis threshold and the two statistics functions.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "velko/core/IMem.h"
#include "velko/tools/tools.h"

int xtod(const char* text) {
  if (text == nullptr) return 0;
  if (text[0] == '0' && text[1] == 'x') {
    uint32_t value = 0;
    for (const char* p = text + 2;; ++p) {
      int digit = *p >= '0' && *p <= '9' ? *p - '0' : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10 : -1;
      if (digit < 0) break;
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    return static_cast<int>(value);
  }
  long v = std::strtol(text, nullptr, 10);
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

int tools::BitPosL(unsigned value) { return value == 0 ? -1 : __builtin_ctz(value); }
int tools::BitPosH(unsigned value) { return value == 0 ? -1 : 31 - __builtin_clz(value); }
int tools::GetMaskShift(uint32_t mask) { return mask == 0 ? -1 : __builtin_ctz(mask); }
int tools::GetMaskWiden(uint32_t mask) { return 8 - __builtin_popcount(mask); }

void tools::Dump(FILE* stream, const unsigned char* data, unsigned length) {
  if (stream == nullptr || data == nullptr) return;
  for (unsigned i = 0; i < length; ++i) {
    std::fprintf(stream, "0x%02x, ", data[i]);
    if (i % 16 == 0) std::fputc('\n', stream);
  }
}

namespace {
// A block of the manager, given back on every path.
struct ManagedInts {
  ManagedInts(IMem* mem, size_t count, size_t unit)
      : mem(mem != nullptr ? mem : IMem::Create()),
        p(this->mem->MemAlloc(static_cast<unsigned>(count * unit))) {}
  ~ManagedInts() { mem->MemFree(p); }
  IMem* mem;
  void* p;
};
}  // namespace

int tools::DiviedByHanbetsu(IMem* mem, int* h, int n) {
  if (h == nullptr || n <= 0) return 0;
  // Weighted running sums in 64 bits, so large histograms cannot overflow.
  ManagedInts work(mem, static_cast<size_t>(n), sizeof(int64_t));
  int64_t* w = static_cast<int64_t*>(work.p);
  w[0] = h[0];
  for (int i = 1; i < n; ++i) {
    w[i] = w[i - 1] + static_cast<int64_t>(i + 1) * h[i];
    h[i] += h[i - 1];
  }
  const double total = h[n - 1];
  const double sum = static_cast<double>(w[n - 1]);
  double best = -1.0;
  int kept = 0;
  for (int i = 0; i < n - 1; ++i) {
    double num = static_cast<double>(w[i]) * total - sum * h[i];
    double d = num * num / ((total - h[i]) * h[i]);
    if (std::isnan(d)) continue;
    if (d >= best) {
      best = d;
      kept = i;
    }
  }
  return kept;
}

int tools::HanbetsuThreshold(IMem* mem, const int* v, int count, int levels) {
  if (v == nullptr || count <= 0 || levels <= 0) return kMissing;
  int lo = kMissing, hi = 0;
  for (int i = 0; i < count; ++i) {
    lo = std::min(lo, v[i]);
    hi = std::max(hi, v[i]);
  }
  if (hi == lo) return kMissing;
  const int64_t range = static_cast<int64_t>(hi) - lo;
  ManagedInts hist(mem, static_cast<size_t>(levels) + 1, sizeof(int));
  int* h = static_cast<int*>(hist.p);
  for (int i = 0; i < count; ++i) ++h[(static_cast<int64_t>(v[i]) - lo) * levels / range];
  int k = DiviedByHanbetsu(mem, h, levels + 1);
  return static_cast<int>(lo + k * range / levels);
}

namespace {
// Sums, squares and products in 128 bits: values anywhere in the int range
// cannot overflow them.
using Wide = __int128;

struct Moments {
  Wide n = 0, s = 0, q = 0;
  void Add(int v) {
    ++n;
    s += v;
    q += static_cast<Wide>(v) * v;
  }
  Wide Mean1024() const { return s * 1024 / n; }
  // Population variance, truncated.
  Wide Variance() const { return (q * n - s * s) / (n * n); }
};
int Clamp(Wide v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v); }
}  // namespace

int tools::Average(int* mean, int count, int* values, int k, bool replace) {
  if (mean != nullptr) *mean = 0;
  if (count <= 0 || values == nullptr) return kMissing;
  Moments m;
  for (int i = 0; i < count; ++i)
    if (values[i] != kMissing) m.Add(values[i]);
  if (m.n == 0) return kMissing;
  if (k > 0) {
    // Keep the values near the mean: squared distance at most k x variance.
    const Wide var = m.Variance();
    const Wide mean1024 = m.Mean1024();
    Moments kept;
    for (int i = 0; i < count; ++i) {
      if (values[i] == kMissing) continue;
      Wide d = (static_cast<Wide>(values[i]) * 1024 - mean1024) / 1024;
      if (d * d <= k * var) kept.Add(values[i]);
    }
    if (kept.n > 0) m = kept;
  }
  if (mean != nullptr) *mean = Clamp(m.Mean1024());
  if (replace) {
    const Wide mean1024 = m.Mean1024();
    for (int i = 0; i < count; ++i)
      if (values[i] != kMissing) values[i] = Clamp((static_cast<Wide>(values[i]) * 1024 - mean1024) / 1024);
  }
  return Clamp(m.Variance());
}

namespace {
struct Fit {
  Wide slope = 0, intercept = 0;
  bool ok = false;
};

// Least squares over the points that `use` accepts; fixed point x 1024.
template <class Use>
Fit FitLine(int count, const int* y, const int* x, Use use) {
  Wide n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < count; ++i) {
    if (!use(i)) continue;
    Wide xi = x != nullptr ? x[i] : i;
    ++n;
    sx += xi;
    sy += y[i];
    sxx += xi * xi;
    sxy += xi * y[i];
  }
  Fit f;
  if (n == 0) return f;
  // Exact 128-bit arithmetic while every sum stays below 2^63 (so no product
  // reaches 2^126 and no difference overflows) and the numerators below
  // 2^110 (so their 1024 multiples fit); long double beyond.
  const Wide small = static_cast<Wide>(1) << 63, scaled = static_cast<Wide>(1) << 110;
  auto fits = [&](Wide v, Wide bound) { return v > -bound && v < bound; };
  if (fits(sx, small) && fits(sy, small) && fits(sxx, small) && fits(sxy, small)) {
    const Wide d = n * sxx - sx * sx;
    if (d == 0) return f;
    const Wide a = n * sxy - sx * sy, b = sxx * sy - sxy * sx;
    if (fits(a, scaled) && fits(b, scaled)) {
      const Wide bound = static_cast<Wide>(1) << 90;  // as below
      f.slope = std::clamp((1024 * a + d / 2) / d, -bound, bound);
      f.intercept = std::clamp((1024 * b + d / 2) / d, -bound, bound);
      f.ok = true;
      return f;
    }
  }
  using LD = long double;
  const LD N = static_cast<LD>(n), SX = static_cast<LD>(sx), SY = static_cast<LD>(sy);
  const LD SXX = static_cast<LD>(sxx), SXY = static_cast<LD>(sxy);
  const LD D = N * SXX - SX * SX;
  if (D == 0) return f;
  // Held within 2^90 (far beyond any int result), so the conversion and the
  // residuals (a slope times an x) stay within 128 bits.
  auto toWide = [](LD v) {
    const LD bound = 1237940039285380274899124224.0L;  // 2^90
    return std::isnan(v) ? Wide{0} : static_cast<Wide>(v > bound ? bound : v < -bound ? -bound : v);
  };
  f.slope = toWide(1024 * (N * SXY - SX * SY) / D);
  f.intercept = toWide(1024 * (SXX * SY - SXY * SX) / D);
  f.ok = true;
  return f;
}

// Residual of one point in raw units: fit minus y.
Wide Residual(const Fit& f, Wide xi, int yi) { return (f.slope * xi + f.intercept) / 1024 - yi; }
}  // namespace

int tools::Linest(int* slope, int* intercept, int count, int* y, const int* x, int k, bool replace) {
  if (slope != nullptr) *slope = 0;
  if (intercept != nullptr) *intercept = 0;
  if (count <= 0 || y == nullptr) return kMissing;
  auto present = [y](int i) { return y[i] != kMissing; };
  Fit f = FitLine(count, y, x, present);
  if (!f.ok) return kMissing;
  auto xOf = [x](int i) -> Wide { return x != nullptr ? x[i] : i; };
  // Squares of residuals summed in long double: a residual may pass 64 bits
  // for extreme inputs; the result is clamped to the int range anyway.
  auto meanSquare = [&](const Fit& fit, auto use) {
    long double n = 0, sum = 0;
    for (int i = 0; i < count; ++i)
      if (use(i)) {
        long double r = static_cast<long double>(Residual(fit, xOf(i), y[i]));
        sum += r * r;
        ++n;
      }
    return n == 0 ? 0.0L : std::floor(sum / n);  // truncated, as the integer mean
  };
  if (k > 0) {
    const long double limit = k * meanSquare(f, present);
    auto near = [&](int i) {
      if (!present(i)) return false;
      long double r = static_cast<long double>(Residual(f, xOf(i), y[i]));
      return r * r <= limit;
    };
    Fit refit = FitLine(count, y, x, near);
    if (refit.ok) f = refit;
  }
  if (slope != nullptr) *slope = Clamp(f.slope);
  if (intercept != nullptr) *intercept = Clamp(f.intercept);
  const long double ms = 64 * meanSquare(f, present);
  int result = ms >= INT32_MAX ? INT32_MAX : static_cast<int>(ms);
  if (replace)
    for (int i = 0; i < count; ++i)
      if (present(i)) y[i] = Clamp(Residual(f, xOf(i), y[i]));
  return result;
}
