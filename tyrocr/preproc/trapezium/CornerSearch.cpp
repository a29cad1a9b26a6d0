// The corner search of DetTrapezium: the outermost horizontal and vertical
// lines are crossed pair by pair; a line whose crossing lies inside its
// span, on the wrong end, or whose two sides look alike (a rule inside the
// document rather than its border) is dropped and the search starts again.
#include <algorithm>
#include <cstdlib>

#include "preproc/filter/FilterDib.h"
#include "preproc/trapezium/DetTrapezium.h"
#include "velko/core/TYRException.h"

namespace {

// -1 beyond the low end, +1 beyond the high end, 0 inside the span.
int EndSide(long long at, int a, int b, int tolerance) {
  const int lo = std::min(a, b);
  const int hi = std::max(a, b);
  const bool low = at < static_cast<long long>(lo) + tolerance;
  const bool high = at > static_cast<long long>(hi) - tolerance;
  if (low && high) return at - lo <= hi - at ? -1 : 1;
  return low ? -1 : (high ? 1 : 0);
}

bool Cross(const LineSegment& h, const LineSegment& v, long long* x, long long* y) {
  const long long x1 = h.x1, y1 = h.y1, x2 = h.x2, y2 = h.y2;
  const long long x3 = v.x1, y3 = v.y1, x4 = v.x2, y4 = v.y2;
  const long long den = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
  if (den == 0) return false;
  const long long a = x1 * y2 - y1 * x2;
  const long long b = x3 * y4 - y3 * x4;
  *x = (a * (x3 - x4) - (x1 - x2) * b) / den;
  *y = (a * (y3 - y4) - (y1 - y2) * b) / den;
  return true;
}

}  // namespace

bool DetTrapezium::SidesAlike(const BITMAPINFOHEADER* image, const unsigned char* bits, int ax, int ay, int bx,
                              int by, bool horizontal) const {
  // The side distance at the image's resolution (0 pixels per metre counts
  // as 300 dpi).
  const long long ppm = image->biXPelsPerMeter > 0 ? image->biXPelsPerMeter : 11811;
  const long long s = (static_cast<long long>(m_sideDistance) * ppm + 11810) / 11811;
  const int width = image->biWidth;
  const int height = TYRFilterDib::Rows(image);
  const int stride = TYRFilterDib::Stride(image);
  const unsigned char* pixels = TYRFilterDib::Bits(image, bits);
  // Walk along the major axis; the minor axis moves in steps of 1/10000.
  int a0 = horizontal ? ax : ay, a1 = horizontal ? bx : by;
  int m0 = horizontal ? ay : ax, m1 = horizontal ? by : bx;
  if (a1 < a0) {
    std::swap(a0, a1);
    std::swap(m0, m1);
  }
  const long long slope = a1 > a0 ? (static_cast<long long>(m1 - m0) * 10000) / (a1 - a0) : 0;
  const int majorSize = horizontal ? width : height;
  const int minorSize = horizontal ? height : width;
  long long places = 0;
  long long alike = 0;
  for (int a = std::max(a0, 0); a <= std::min(a1, majorSize - 1); ++a) {
    const long long minor = m0 + slope * (a - a0) / 10000;
    const long long lo = minor - s;
    const long long hi = minor + s;
    if (lo < 0 || hi >= minorSize) continue;
    auto gray = [&](long long mn) {
      const int x = horizontal ? a : static_cast<int>(mn);
      const int y = horizontal ? static_cast<int>(mn) : a;
      return static_cast<int>(pixels[static_cast<ptrdiff_t>(y) * stride + x]);
    };
    ++places;
    if (std::abs(gray(lo) - gray(hi)) < m_brightness) ++alike;
  }
  return alike * 2 > places;
}

int DetTrapezium::Do(TyrVector& corners, int tolerance, LineSegment* horizontal, int horizontalCount,
                     LineSegment* vertical, int verticalCount, const BITMAPINFOHEADER* image,
                     const unsigned char* bits) {
  if (image == nullptr) TYR_THROW(2, u"DetTrapezium::Do");
  if (image->biWidth < 33 || std::abs(image->biHeight) < 33) TYR_THROW(18, u"Target Image is too small.\n");
  TYRFilterDib::Check(image, u"DetTrapezium::Do");
  if (image->biBitCount != 8) TYR_THROW(0x10000, u"DetTrapezium::Do");
  const int m = std::max(image->biWidth, std::abs(image->biHeight));
  if (m > 1600) tolerance = static_cast<int>(static_cast<long long>(tolerance) * m / 1600);
  const bool checkEdges = m_sideDistance >= 1 && m_brightness >= 1;

  int hFirst = 0, hLast = horizontalCount - 1;
  int vFirst = 0, vLast = verticalCount - 1;
  int count = 0;
  while (hLast - hFirst >= 1 && vLast - vFirst >= 1) {
    corners = TyrVector{};
    count = 0;
    int hSide[4] = {};
    int vSide[4] = {};
    bool restart = false;
    for (int pair = 0; pair < 4 && !restart; ++pair) {
      const int hi = pair < 2 ? hFirst : hLast;
      const int vi = pair % 2 == 0 ? vFirst : vLast;
      auto dropH = [&] { (hi == hFirst ? hFirst : hLast) += (hi == hFirst ? 1 : -1); restart = true; };
      auto dropV = [&] { (vi == vFirst ? vFirst : vLast) += (vi == vFirst ? 1 : -1); restart = true; };
      const LineSegment& h = horizontal[hi];
      const LineSegment& v = vertical[vi];
      long long x = 0, y = 0;
      if (!Cross(h, v, &x, &y)) {
        dropH();
        break;
      }
      hSide[pair] = EndSide(x, h.x1, h.x2, tolerance);
      vSide[pair] = EndSide(y, v.y1, v.y2, tolerance);
      // Both crossings of one line lie beyond opposite ends.
      const int hTwin = pair == 1 ? 0 : pair == 3 ? 2 : -1;
      const int vTwin = pair == 2 ? 0 : pair == 3 ? 1 : -1;
      if (hSide[pair] == 0 || (hTwin >= 0 && hSide[pair] == hSide[hTwin])) {
        dropH();
        break;
      }
      if (vSide[pair] == 0 || (vTwin >= 0 && vSide[pair] == vSide[vTwin])) {
        dropV();
        break;
      }
      // Crossings far outside any image are kept in range for the arithmetic.
      const int cx = static_cast<int>(std::clamp<long long>(x, -(1 << 20), 1 << 20));
      const int cy = static_cast<int>(std::clamp<long long>(y, -(1 << 20), 1 << 20));
      if (checkEdges) {
        // The edge along the horizontal line, then the one along the
        // vertical line, once both of its corners are known.
        if (hTwin >= 0 && SidesAlike(image, bits, corners[2 * hTwin], corners[2 * hTwin + 1], cx, cy, true)) {
          dropH();
          break;
        }
        if (vTwin >= 0 && SidesAlike(image, bits, corners[2 * vTwin], corners[2 * vTwin + 1], cx, cy, false)) {
          dropV();
          break;
        }
      }
      corners[2 * pair] = cx;
      corners[2 * pair + 1] = cy;
      ++count;
    }
    if (!restart) return count;
  }
  return count;
}
