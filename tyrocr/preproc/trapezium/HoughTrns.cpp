// The progressive probabilistic Hough transform: points are taken in a
// pseudo-random order; each votes in every angle row; once a bin reaches the
// threshold the line through the point is walked both ways, and a segment
// long enough is stored, its pixels cleared and their votes taken back.
#include "preproc/trapezium/HoughTrns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "preproc/filter/FilterDib.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {

struct Freer {
  void operator()(void* p) const { TYR2MemFree(p); }
};

// Pixel states in the walk mask.
constexpr unsigned char kUnset = 0;
constexpr unsigned char kSet = 1;
constexpr unsigned char kVoted = 2;  // set and counted in the accumulator

struct Point {
  int x;
  int y;
};

class Hough {
 public:
  Hough(IMem* mem, int rho, int angles, int width, int height)
      : m_angles(angles), m_width(width), m_height(height) {
    m_bins = (2 * (width + height) + 2 * rho - 2) / rho;
    const size_t cells = static_cast<size_t>(angles) * static_cast<size_t>(m_bins);
    if (cells > 0x1FFFFFFFu) TYR_THROW(1, u"image too large");
    m_acc.reset(static_cast<int*>(mem->MemAlloc(static_cast<unsigned>(cells * sizeof(int)))));
    // Entries for angles -1 .. angles (one step beyond either end) so that
    // the walk can interpolate around the first and last angle.
    m_cos.resize(static_cast<size_t>(angles) + 2);
    m_sin.resize(static_cast<size_t>(angles) + 2);
    const double step = M_PI / angles;
    const double scale = 131072.0 / rho;
    for (int n = -1; n <= angles; ++n) {
      m_cos[static_cast<size_t>(n + 1)] = static_cast<int>(std::cos(n * step) * scale + 0.5);
      m_sin[static_cast<size_t>(n + 1)] = static_cast<int>(std::sin(n * step) * scale + 0.5);
    }
  }

  // Adds (+1) or removes (-1) the votes of a point; returns the best angle
  // row of an addition and its count.
  int Vote(int x, int y, int sign, int* best) {
    int bestCount = -1;
    for (int n = 0; n < m_angles; ++n) {
      const long long r = (static_cast<long long>(y) * m_sin[static_cast<size_t>(n + 1)] +
                           static_cast<long long>(x) * m_cos[static_cast<size_t>(n + 1)] + 65536) >> 17;
      const long long bin = r + (m_bins - 1) / 2;
      if (bin < 0 || bin >= m_bins) continue;
      int& cell = m_acc.get()[static_cast<size_t>(n) * static_cast<size_t>(m_bins) + static_cast<size_t>(bin)];
      cell += sign;
      if (cell > bestCount) {
        bestCount = cell;
        *best = n;
      }
    }
    return bestCount;
  }

  // The direction along the line of angle row `n` shifted by `tenths` of an
  // angle step, interpolated between the table entries.
  void Direction(int n, int tenths, double* dx, double* dy) const {
    const double at = n + 1 + tenths / 10.0;
    const int lo = static_cast<int>(std::floor(at));
    const double t = at - lo;
    const double c = m_cos[static_cast<size_t>(lo)] * (1 - t) + m_cos[static_cast<size_t>(lo + 1)] * t;
    const double s = m_sin[static_cast<size_t>(lo)] * (1 - t) + m_sin[static_cast<size_t>(lo + 1)] * t;
    *dx = -s;
    *dy = c;
  }

 private:
  std::unique_ptr<int, Freer> m_acc;
  std::vector<int> m_cos;
  std::vector<int> m_sin;
  int m_angles;
  int m_bins = 0;
  int m_width;
  int m_height;
};

// A walk along a direction in 16.16 fixed point, one pixel of the major axis
// a step.
struct Walk {
  bool xMajor;
  int stepMajor;   // +1 or -1
  int stepMinor;   // 16.16
  int x0;
  int y0;

  static Walk Make(int x, int y, double dx, double dy, int sign) {
    Walk w{};
    w.xMajor = std::fabs(dx) >= std::fabs(dy);
    const double major = w.xMajor ? dx : dy;
    const double minor = w.xMajor ? dy : dx;
    w.stepMajor = (major >= 0 ? 1 : -1) * sign;
    w.stepMinor = static_cast<int>(std::lround(minor * 65536.0 / std::fabs(major))) * sign;
    w.x0 = x;
    w.y0 = y;
    return w;
  }
  // The pixel of step k.
  Point At(long long k) const {
    const long long minor0 = (static_cast<long long>(xMajor ? y0 : x0) << 16) + 32768;
    const long long major = (xMajor ? x0 : y0) + k * stepMajor;
    const long long minor = (minor0 + k * stepMinor) >> 16;
    return xMajor ? Point{static_cast<int>(major), static_cast<int>(minor)}
                  : Point{static_cast<int>(minor), static_cast<int>(major)};
  }
};

}  // namespace

int HoughTrns(IMem* mem, LineSegment* out, int rho, int angles, int threshold, int minLength, int maxGap,
              const BITMAPINFOHEADER* edges, unsigned char* bits) {
  if (rho < 1 || angles < 1 || threshold < 1) TYR_THROW(2, u"rho, theta and threshold must be positive");
  TYRFilterDib::Check(edges, u"HoughTrns");
  if (edges->biBitCount != 8 || out == nullptr) TYR_THROW(2, u"HoughTrns");
  if (mem == nullptr) mem = IMem::Create();
  const int width = edges->biWidth;
  const int height = TYRFilterDib::Rows(edges);
  const int stride = TYRFilterDib::Stride(edges);
  unsigned char* image = bits != nullptr ? bits : const_cast<unsigned char*>(TYRFilterDib::Bits(edges, nullptr));
  const int m = std::max(width, height);
  threshold = static_cast<int>(static_cast<long long>(threshold) * m / 1600);
  if (m > 1600) rho = static_cast<int>((static_cast<long long>(rho) * m + 1200) / 1600);

  Hough hough(mem, rho, angles, width, height);
  std::vector<unsigned char> mask(static_cast<size_t>(width) * static_cast<size_t>(height), kUnset);
  std::vector<Point> points;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = image + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x)
      if (row[x] != 0) {
        mask[static_cast<size_t>(y) * width + x] = kSet;
        points.push_back({x, y});
      }
  }
  auto state = [&](Point p) -> unsigned char& { return mask[static_cast<size_t>(p.y) * width + p.x]; };
  auto inside = [&](Point p) { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; };

  const int minRun = std::max(maxGap / 8, 1);
  uint64_t rng = ~0ull;
  int found = 0;
  for (size_t left = points.size(); left > 0; --left) {
    rng = static_cast<uint64_t>(static_cast<uint32_t>(rng)) * 4164903690ull + (rng >> 32);
    const size_t index = static_cast<uint32_t>(rng) % left;
    const Point p = points[index];
    points[index] = points[left - 1];
    if (state(p) == kUnset) continue;
    int best = 0;
    const int count = hough.Vote(p.x, p.y, 1, &best);
    state(p) = kVoted;
    if (count < threshold) continue;

    // Walk the candidate directions around the best angle; keep the one
    // whose two ends lie furthest apart.
    Point ends[2] = {p, p};
    Walk walks[2] = {};
    long long bestSpan = -1;
    for (int tenths = -5; tenths <= 5; ++tenths) {
      double dx, dy;
      hough.Direction(best, tenths, &dx, &dy);
      if (dx == 0 && dy == 0) continue;
      Point e[2] = {p, p};
      Walk w[2];
      for (int side = 0; side < 2; ++side) {
        w[side] = Walk::Make(p.x, p.y, dx, dy, side == 0 ? 1 : -1);
        int gap = 0;
        int run = 0;
        for (long long k = 1;; ++k) {
          const Point q = w[side].At(k);
          if (!inside(q)) break;
          if (state(q) != kUnset) {
            gap = 0;
            if (++run > minRun) e[side] = q;
          } else {
            run = 0;
            if (++gap > maxGap) break;
          }
        }
      }
      const long long ddx = e[1].x - e[0].x;
      const long long ddy = e[1].y - e[0].y;
      const long long span = ddx * ddx + ddy * ddy;
      if (span >= bestSpan) {
        bestSpan = span;
        ends[0] = e[0], ends[1] = e[1];
        walks[0] = w[0], walks[1] = w[1];
      }
    }
    if (bestSpan < 0) continue;
    const bool good = std::abs(ends[1].x - ends[0].x) >= minLength || std::abs(ends[1].y - ends[0].y) >= minLength;
    if (!good) continue;
    // Clear the segment's pixels and take back the votes of those counted.
    auto clear = [&](Point q) {
      unsigned char& s = state(q);
      if (s == kVoted) {
        int unused = 0;
        hough.Vote(q.x, q.y, -1, &unused);
      }
      if (s != kUnset) {
        s = kUnset;
        image[static_cast<ptrdiff_t>(q.y) * stride + q.x] = 0;
      }
    };
    clear(p);
    for (int side = 0; side < 2; ++side) {
      if (ends[side].x == p.x && ends[side].y == p.y) continue;
      for (long long k = 1;; ++k) {
        const Point q = walks[side].At(k);
        if (!inside(q)) break;
        clear(q);
        if (q.x == ends[side].x && q.y == ends[side].y) break;
      }
    }
    LineSegment& seg = out[found++];
    const bool firstLeft = ends[0].x < ends[1].x;
    const Point a = firstLeft ? ends[0] : ends[1];
    const Point b = firstLeft ? ends[1] : ends[0];
    seg.x1 = a.x, seg.y1 = a.y, seg.x2 = b.x, seg.y2 = b.y;
    if (found >= kTYRHoughMaxSegments) break;
  }
  return found;
}
