// TYRHand's digit shape rules: three typical confusions between hand-written
// digits (5/8, 6/5, 9/7) settled by measures of the black part: how far
// the black pixels of a row spread, where a stroke widens above the foot of
// a 1, how the black mass is distributed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "jchar/smart/TYRHand.h"

namespace {

// Spreads are compared with their thresholds beyond rounding: a spread equal
// to its threshold (a foot exactly as wide as the stroke reference) neither
// exceeds it nor falls below it, whatever order the sums were taken in.
bool Exceeds(double a, double b) { return a > b + 1e-9 * std::max(1.0, std::fabs(b)); }

// A bitmap of bytes (1 black); rows and columns outside clamp to the edge.
struct Bits {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Bits() = default;
  Bits(const uint8_t* p, int width, int height) : w(width), h(height), px(p, p + static_cast<size_t>(width) * height) {}
  bool At(int x, int y) const { return px[static_cast<size_t>(y) * w + x] != 0; }
  int Row(int y) const { return std::clamp(y, 0, h - 1); }

  // Population standard deviation of the columns of a row's black pixels,
  // summed in integers, so that equal runs anywhere in the bitmap give the
  // same spread to the last bit and a stroke as wide as the stroke
  // reference gives exactly that reference.
  double RowSpread(int y) const {
    if (h == 0) return 0;
    const int line = Row(y);
    int64_t n = 0, s = 0, q = 0;
    for (int64_t i = 0; i < w; ++i)
      if (At(static_cast<int>(i), line)) ++n, s += i, q += i * i;
    if (n == 0) return 0;
    return std::sqrt(static_cast<double>(n * q - s * s) / static_cast<double>(n * n));
  }
  int Black(int x0, int y0, int x1, int y1) const {  // inclusive
    int n = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) n += At(x, y);
    return n;
  }
  // Rows y0 .. y1 and columns x0 .. x1 trimmed to their black bounding box.
  Bits Trim(int x0, int y0, int x1, int y1) const {
    int l = INT32_MAX, r = -1, t = INT32_MAX, b = -1;
    for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x)
        if (At(x, y)) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    Bits out;
    if (r < 0) return out;
    out.w = r - l + 1;
    out.h = b - t + 1;
    out.px.resize(static_cast<size_t>(out.w) * out.h);
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) out.px[static_cast<size_t>(y) * out.w + x] = At(l + x, t + y);
    return out;
  }
};

// Mean of the middle half of the sorted row spreads (at least 0.5 each) of
// rows lo .. hi.
double RobustSpread(const Bits& b, int lo, int hi) {
  std::vector<double> v;
  for (int y = lo; y <= hi; ++y) v.push_back(std::max(b.RowSpread(y), 0.5));
  if (v.empty()) return 0.5;
  std::sort(v.begin(), v.end());
  const size_t from = v.size() / 4, to = 3 * v.size() / 4;
  double s = 0;
  if (to <= from) {
    for (double x : v) s += x;
    return s / v.size();
  }
  for (size_t i = from; i < to; ++i) s += v[i];
  return s / (to - from);
}

// The spread of a stroke a fifth of the character wide.
double StrokeReference(int w, int h) {
  const long n = std::lround(0.2 * std::max(w, h));
  return n > 0 ? std::sqrt((static_cast<double>(n) * n - 1) / 12.0) : 0;
}

// The lowest row of the first run (scanning up from start - 1) of rows
// whose spread exceeds factor x base: three rows, then with lower factors
// down to 2 two rows (a shorter run counts where it reaches row 0). 0: none.
int WideningRow(const Bits& b, int start, double factor, double base) {
  auto scan = [&](double f, int need) {
    for (int r = start - 1; r >= 0; --r) {
      int run = 0;
      for (int q = r; q >= 0 && run < need && Exceeds(b.RowSpread(q), f * base); --q) ++run;
      if (run > 0 && (run == need || r - run + 1 == 0)) return r;
    }
    return 0;
  };
  if (int r = scan(factor, 3); r > 0) return r;
  for (double f = factor - 0.5; f >= 2; f -= 0.5)
    if (int r = scan(f, 2); r > 0) return r;
  return 0;
}

// The start common to the tests of a 9: the top part above the row where
// the stroke widens, or false.
bool TopPart(const Bits& b, Bits* top) {
  const double s = RobustSpread(b, static_cast<int>(0.75 * b.h), static_cast<int>(0.9 * b.h) - 1);
  if (Exceeds(s, StrokeReference(b.w, b.h))) return false;
  const int f = WideningRow(b, static_cast<int>(0.75 * b.h), 3, s);
  if (f < 1) return false;
  *top = b.Trim(0, 0, b.w - 1, f);
  return true;
}

bool NineToSeven(const Bits& b) {
  Bits t;
  if (!TopPart(b, &t) || t.h == 0) return false;
  const int g = t.h;
  const int u = t.Black(0, 0, t.w - 1, g / 2 - 1), v = t.Black(0, g / 2, t.w - 1, g - 1);
  if (v != 0 && static_cast<double>(u) / v < 1.3) return false;
  double lo = 1e300, hi = 0;
  for (int y = static_cast<int>(0.8 * g); y <= g - 1; ++y) {
    const double s = t.RowSpread(y);
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  return lo > 0 && Exceeds(1.2 * lo, hi);
}

bool FiveToEight(const Bits& b) {
  // A lower half crossed by a wide bar is no closed loop.
  // The band is trimmed to its black columns only: its rows stay those of B.
  int left = b.w, right = -1;
  for (int y = static_cast<int>(0.4 * b.h); y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      if (b.At(x, y)) left = std::min(left, x), right = std::max(right, x);
  if (right >= 0) {
    int widest = 0;
    for (int y = static_cast<int>(0.5 * b.h); y < static_cast<int>(0.9 * b.h); ++y)
      widest = std::max(widest, b.Black(left, y, right, y));
    if (static_cast<double>(widest) / (right - left + 1) >= 0.7) return false;
  }
  // Centre image: every run of a row reduced to its centre pixel.
  Bits centre = b;
  std::fill(centre.px.begin(), centre.px.end(), 0);
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w;) {
      if (!b.At(x, y)) {
        ++x;
        continue;
      }
      int e = x;
      while (e + 1 < b.w && b.At(e + 1, y)) ++e;
      const int c = static_cast<int>(std::floor((x + e) / 2.0 + 0.5));
      centre.px[static_cast<size_t>(y) * b.w + c] = 1;
      x = e + 1;
    }
  const int a = static_cast<int>(0.2 * b.h), bEnd = static_cast<int>(0.8 * b.h);
  if (bEnd <= a) return false;
  const int gap = std::max(2, static_cast<int>(0.05 * b.h));
  int total = 0, begin = -1, blanks = 0;
  for (int y = a; y < bEnd; ++y) {
    const bool two = centre.RowSpread(y) > 0;
    if (begin < 0) {
      if (two) begin = y, blanks = 0;
      continue;
    }
    if (!two && ++blanks == gap + 1) {
      total += y - begin;
      begin = -1;
    }
  }
  if (begin >= 0) total += bEnd - begin;
  return static_cast<double>(total) / (bEnd - a) >= 0.7;
}

// A 6 whose lower half has no closed left side is a 5: the lower half must
// be one piece across (black in at least 80 % of its columns) and the
// longest vertical run of its left quarter shorter than a tenth of the
// digit's height.
bool SixToFive(const Bits& b) {
  const Bits p = b.Trim(0, static_cast<int>(0.5 * b.h), b.w - 1, b.h - 1);
  if (p.w == 0) return false;
  int columns = 0;
  for (int x = 0; x < p.w; ++x) columns += p.Black(x, 0, x, p.h - 1) > 0;
  if (static_cast<double>(columns) / p.w < 0.8) return false;
  int longest = 0;
  for (int x = 0; x < std::max(1, p.w / 4); ++x)
    for (int y = 0, run = 0; y < p.h; ++y) {
      run = p.At(x, y) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  return longest * 100.0 / b.h < 10;
}

// Position 1 .. 9 of a code among the 2nd to 10th candidates; 10: absent.
int Rank(const ITYRCandInfBase& r, char16_t code) {
  for (int i = 1; i < TYR::tagITYRCandInf::kCands && r.cand[i].code != 0; ++i)
    if (r.cand[i].code == code) return i;
  return 10;
}

struct Rule {
  char16_t first;
  char16_t other;
  int below;
  bool (*test)(const Bits&);
};
// No rule turns a 4 into an 8 or a 7 into a 1 or a 9: on real handwriting
// (the MNIST training digits held apart for tuning) the classifier trained
// on it read those digits right and the shape tests turned them wrong (every
// 4, 7 changed of 5,000: 41 to 8, 7 to 1, 7 to 9). Nor does one turn a 9
// into a 1: of the 9s it changed in the tuning material (the held-apart
// MNIST digits at mixed resolutions and at 300 dpi, and the drawn tuning
// samples), 16 of 17 were read right before.
constexpr Rule kRules[] = {
    {u'5', u'8', 2, FiveToEight},
    {u'6', u'5', 3, SixToFive},
    {u'9', u'7', 3, NineToSeven},
};

}  // namespace

bool TYRHand::ApplyShapeRules(ITYRCandInfBase* record, const uint8_t* bitmap, int w, int h) {
  if (w <= 0 || h <= 0) return false;
  const Bits b(bitmap, w, h);
  const char16_t first = record->GetCode(0);
  bool changed = false;
  for (const Rule& rule : kRules) {
    if (rule.first != first || Rank(*record, rule.other) >= rule.below || !rule.test(b)) continue;
    record->SetTo1st(rule.other, 2400);
    record->SetFix(true);
    changed = true;
  }
  return changed;
}
