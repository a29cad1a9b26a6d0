// Line tests: the profile across a strip around an expected ruled line gives
// its position, thickness and darkness (linetestX, linetestY).
#include <algorithm>
#include <vector>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableProfiles.h"

using namespace tbl;

namespace {
// Measures whether a strip contains a line by summing its black pixels lengthwise into a profile
// across it. LineTest clips the strip, adds up sub-strips with a shift that follows the skew,
// searches from the middle outwards for a peak and derives centre, thickness, fill and bounds from
// it. It returns 0 for no line, 1 for one that needs a closer look and 2 for a solid one. The
// strip is changed in place, and the results count from its clipped edge.
constexpr int kMaxStripHeight = 150;
}

// Horizontal line (vertical = false): the strip is long in x; the profile
// runs across it, one value per row. The vertical twin exchanges the axes
// and shifts its sub-strips the other way.
int TYRTableEngine::LineTest(bool v, Rect16& strip, int* centre, int* thickness, int* fill, int* lower,
                             int* upper) {
  *fill = 0;
  int x = v ? strip.y : strip.x;  // along
  int y = v ? strip.x : strip.y;  // across
  int w = v ? strip.height : strip.width;
  int h = v ? strip.width : strip.height;
  // prof has kMaxStripHeight entries, so a taller strip must not get past this point.
  if (h > kMaxStripHeight || h <= 0) return 0;
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (w <= 0) return 0;
  const int L = std::max(1, m_nStripLen);
  const int n = w / L, half = (n + 1) / 2;
  if (y < half) {
    h -= half - y;
    y = half;
  }
  if (h <= 0) return 0;
  const int imW = v ? m_pImage->height : m_pImage->width;
  const int imH = v ? m_pImage->width : m_pImage->height;
  if (x + w > imW || y + h > imH) return 0;
  if (v) {
    strip = {static_cast<int16_t>(y), static_cast<int16_t>(x), static_cast<int16_t>(h), static_cast<int16_t>(w)};
  } else {
    strip = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w), static_cast<int16_t>(h)};
  }

  int prof[kMaxStripHeight] = {};
  // The last round takes the remainder: w = 300 and L = 64 give four sub-strips of 64 and one of
  // 44, shifted by -2 to +2 steps.
  for (int k = 0; k <= n; ++k) {
    const int a = x + k * L;
    const int len = (k < n) ? L : w - n * L;
    if (len <= 0) continue;
    TYR::ITYRRect r;
    if (v) {
      const int cx = y + (k - half) * m_nStripStep;
      r.Set(cx, a, h, len);
      TYRTBF_AddPPv(&r, m_pImage, prof);
    } else {
      const int cy = y - (k - half) * m_nStripStep;
      r.Set(a, cy, len, h);
      TYRTBF_AddPPh(&r, m_pImage, prof);
    }
  }

  // The peak: from the middle, the nearest run at or above the limit.
  const int t = w * m_nLineFill / 100;
  const int mid = h / 2;
  int pk = -1;
  if (prof[mid] >= t) {
    pk = mid;
    for (int i = mid; i >= 0 && prof[i] >= t; --i)
      if (prof[i] > prof[pk]) pk = i;
    for (int i = mid; i < h && prof[i] >= t; ++i)
      if (prof[i] > prof[pk]) pk = i;
  } else {
    // At equal distance the higher index is tried first.
    for (int d = 1; pk < 0 && (mid + d < h || mid - d >= 0); ++d) {
      if (mid + d < h && prof[mid + d] >= t) {
        pk = mid + d;
        for (int i = pk; i < h && prof[i] >= t; ++i)
          if (prof[i] > prof[pk]) pk = i;
      } else if (mid - d >= 0 && prof[mid - d] >= t) {
        pk = mid - d;
        for (int i = pk; i >= 0 && prof[i] >= t; --i)
          if (prof[i] > prof[pk]) pk = i;
      }
    }
  }
  // On this path centre, thickness, lower and upper keep the caller's values.
  if (pk < 0) return 0;
  const int d = prof[pk];
  // Thickness is taken at 40 percent of the peak, with a and b ending just outside: for d = 200
  // the values above 80 count.
  int a = pk, b = pk;
  while (a >= 0 && prof[a] * 10 > d * 4) --a;
  while (b < h && prof[b] * 10 > d * 4) ++b;
  const bool edge = a < 0 || b >= h;
  *centre = (a + b + 1) / 2;
  *thickness = b - a - 1;
  *fill = d * 100 / w;

  const int c = std::min(*centre, h - 1);
  *lower = 0;
  int best = prof[c];
  // The bounds move to the lowest value on either side of the centre, the nearest one among
  // equals, and so enclose the line with its flanks.
  for (int i = c - 1; i >= 0; --i)
    if (prof[i] < best) {
      best = prof[i];
      *lower = i;
    }
  *upper = h - 1;
  best = prof[c];
  for (int i = c + 1; i < h; ++i)
    if (prof[i] < best) {
      best = prof[i];
      *upper = i;
    }

  // t was rounded down, so a peak can reach it and still fail here: w = 150 and a limit of 45 give
  // t = 67, but 67 * 100 / 150 is 44.
  if (*fill < m_nLineFill) return 0;
  if (*fill >= m_nSolidFill) return (w > 66 || *fill == 100) ? 2 : 1;
  // A weaker line must be steep and clear of the strip's edges: a peak of 40 passes at thickness
  // 13 (quotient 3) and fails at 14 (quotient 2).
  return (!edge && d / std::max(1, *thickness) >= 3) ? 1 : 0;
}

int TYRTableEngine::linetestX(Rect16& strip, int* centre, int* thickness, int* fill, int* lower, int* upper) {
  return LineTest(false, strip, centre, thickness, fill, lower, upper);
}

int TYRTableEngine::linetestY(Rect16& strip, int* centre, int* thickness, int* fill, int* lower, int* upper) {
  return LineTest(true, strip, centre, thickness, fill, lower, upper);
}
