// Cell grid fit of an evenly pitched line (see CellGrid.h).
#include "jchar/charseg/CellGrid.h"

#include <algorithm>
#include <cmath>

namespace {
// What the borders of pitch p and phase f cost: for every box and border
// inside it, the depth it reaches past the border on the shallower side.
double Crossing(const std::vector<std::pair<int, int>>& extents, double p, double f) {
  double sum = 0;
  for (const auto& [first, last] : extents) {
    const double l = first, r = last + 1.0;
    for (double b = f + std::ceil((l - f) / p) * p; b < r; b += p) sum += std::max(0.0, std::min(b - l, r - b));
  }
  return sum;
}
}  // namespace

CellGrid CellGrid::Fit(const std::vector<std::pair<int, int>>& extents, int nominal) {
  CellGrid g;
  if (nominal < 8 || extents.size() < 6) return g;
  int lo = extents.front().first, hi = extents.front().second;
  for (const auto& e : extents) lo = std::min(lo, e.first), hi = std::max(hi, e.second);
  if (hi - lo < 5 * nominal) return g;
  // A whole character stands in the middle of its cell: the centres of the
  // boxes about a pitch wide give pitch and phase (the pitch whose phases
  // of the centres agree best); pieces of worn characters only check them.
  std::vector<double> centres;
  for (const auto& [first, last] : extents) {
    const int w = last - first + 1;
    if (w * 100 >= 70 * nominal && w * 100 <= 105 * nominal) centres.push_back((first + last + 1) / 2.0);
  }
  if (centres.size() < 3) return g;
  const auto [first, last] = std::minmax_element(centres.begin(), centres.end());
  if (*last - *first < 4 * nominal) return g;
  constexpr double kTurn = 6.283185307179586;
  double best = -1;
  for (double p = nominal * 0.9; p <= nominal * 1.15; p += 0.1) {
    double sx = 0, sy = 0;
    for (double c : centres) sx += std::cos(kTurn * c / p), sy += std::sin(kTurn * c / p);
    const double agree = std::hypot(sx, sy) / static_cast<double>(centres.size());
    if (agree > best) {
      best = agree, g.pitch = p;
      const double middle = std::atan2(sy, sx) / kTurn * p;
      g.phase = std::fmod(middle + 1.5 * p, p);
    }
  }
  // Well fitted: the centres agree within about two pixels, and the boxes
  // cross the borders by under a pixel each on the mean.
  g.found = best >= 0.85 && Crossing(extents, g.pitch, g.phase) <= 1.0 * static_cast<double>(extents.size());
  return g;
}

double CellGrid::Straddle(int first, int last) const {
  if (!found) return 0;
  const double l = first, r = last + 1.0;
  double depth = 0;
  for (double b = phase + std::ceil((l - phase) / pitch) * pitch; b < r; b += pitch)
    depth = std::max(depth, std::min(b - l, r - b));
  return depth;
}
