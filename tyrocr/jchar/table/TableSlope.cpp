// The skew estimate of a table area: ten strips across the area, the
// topmost (then the lowest) line peak in each, and the regression slopes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableKouho.h"
#include "jchar/table/TableProfiles.h"

using namespace tbl;

namespace {
// Estimates the skew by following one line across ten strips, first near the top of the area and
// then near the bottom. Each strip's row counts become peaks, the chosen peak feeds Fit, and its
// position sets the window searched in the next strip. A result of 999 means that no estimate was
// possible.
constexpr double kTenDegrees = 0.17453292519943295;

// Least-squares line from running sums: (0, 0) and (10, 1) give (2 * 10 - 10 * 1) / (2 * 100 -
// 100) = 0.1. Points sharing one x give slope 0.
struct Fit {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  void Add(double x, double y) {
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  double Slope() const {
    const double den = n * sxx - sx * sx;
    return den == 0 ? 0 : (n * sxy - sx * sy) / den;
  }
};
}  // namespace

double TYRTableEngine::get_slope(const TYR::ITYRRect& area) {
  const int w = area.Width(), h = area.Height();
  const int d = w - (2 * h / 28);
  const int e = d / 10, sw = d / 20;
  if (e <= 0 || sw <= 0) return 999;
  const int u = std::min(h, std::min(150, w / 28 + 30));
  std::vector<int32_t> prof(std::max(u, 30) + 1);
  std::vector<int> counts(prof.size());
  double slopes[2];
  for (int pass = 0; pass < 2; ++pass) {
    Fit fit;
    int wt = pass == 0 ? 0 : h - u, wh = u;
    for (int k = 0; k < 10; ++k) {
      const int xk = sw + h / 28 + k * e;
      TYR::ITYRRect strip;
      strip.Set(area.Left() + xk, area.Top() + wt, sw, wh);
      int mean = 0;
      std::fill(counts.begin(), counts.end(), 0);
      if (wh <= 0 || !TYRTBF_GetPPhMean(&strip, m_pImage, counts.data(), &mean)) return 999;
      for (int i = 0; i < wh; ++i) prof[i] = counts[i];
      const std::vector<Peak> peaks = Select_Kouho_OLD(prof.data(), wh, sw * 6 / 10, 20, sw, m_nStripLen);
      if (peaks.empty()) return 999;
      const int y = (pass == 0 ? peaks.front().pos : peaks.back().pos) + wt;
      fit.Add(xk, y);
      // The next window is the 30 rows around this peak, cut at the area's edges: y = 40 gives
      // rows 25 to 54, y = 5 gives rows 0 to 19.
      if (y - 15 < 0) {
        wt = 0;
        wh = y + 15;
      } else {
        wt = y - 15;
        wh = 30;
      }
      wh = std::min(wh, h - wt);
    }
    slopes[pass] = fit.Slope();
  }
  const double r = (slopes[0] + slopes[1]) / 2;
  return std::fabs(r) > kTenDegrees ? 0.0 : r;
}
