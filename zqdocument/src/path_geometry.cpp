// Path geometry: flattening of Bézier segments and arcs, figures and bounds.
#include "path_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zqdoc {

// The first point replaces the zero defaults instead of being compared with them; otherwise the
// origin would be part of a box around (10, 20) and (50, 40).
void Bounds::Add(PointD p) {
  if (empty) {
    left = right = p.x;
    top = bottom = p.y;
    empty = false;
    return;
  }
  left = std::min(left, p.x);
  top = std::min(top, p.y);
  right = std::max(right, p.x);
  bottom = std::max(bottom, p.y);
}

// Two opposite corners are enough to cover the other box. An empty one is skipped so that its zero
// corners do not stretch this box.
void Bounds::Add(const Bounds& b) {
  if (b.empty) return;
  Add(PointD{b.left, b.top});
  Add(PointD{b.right, b.bottom});
}

void Bounds::Add(const std::vector<PointD>& points) {
  for (const PointD& p : points) Add(p);
}

void PathGeometry::BeginPath() {
  figures_.clear();
  open_ = true;
  newFigure_ = true;
}

// Starts a figure lazily, seeded with the current position, so repeated moves leave no empty
// figures. Callers must run it before they change current_. The reference holds until figures_
// next grows or is cleared.
PathGeometry::Figure& PathGeometry::CurrentFigure() {
  if (newFigure_ || figures_.empty()) {
    figures_.push_back(Figure{{PointD{double(current_.x), double(current_.y)}}, false});
    newFigure_ = false;
  }
  return figures_.back();
}

std::vector<PointD> PathGeometry::MoveTo(int x, int y) {
  current_ = POINT{x, y};
  newFigure_ = true;
  return {};
}

std::vector<PointD> PathGeometry::LineTo(int x, int y) {
  std::vector<PointD> drawn = {PointD{double(current_.x), double(current_.y)}, PointD{double(x), double(y)}};
  if (open_) CurrentFigure().points.push_back(drawn[1]);
  current_ = POINT{x, y};
  return drawn;
}

// Uses points in threes and ignores a remainder: 7 points give 2 segments, 33 drawn points with
// the start, and the current position ends at the sixth.
std::vector<PointD> PathGeometry::PolyBezierTo(const POINT* points, DWORD count) {
  constexpr int kSteps = 16;
  Figure* figure = open_ ? &CurrentFigure() : nullptr;  // starts at the current position
  std::vector<PointD> drawn = {PointD{double(current_.x), double(current_.y)}};
  for (DWORD i = 0; i + 3 <= count; i += 3) {
    // At t = 1 the weights are 0, 0, 0 and 1, so the last drawn point is exactly the segment's end
    // and the next segment joins it.
    PointD p0 = drawn.back();
    const POINT* c = points + i;
    for (int s = 1; s <= kSteps; ++s) {
      double t = double(s) / kSteps, u = 1 - t;
      double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
      drawn.push_back(PointD{a * p0.x + b * c[0].x + d * c[1].x + e * c[2].x,
                             a * p0.y + b * c[0].y + d * c[1].y + e * c[2].y});
    }
    current_ = c[2];
  }
  // The first drawn point is left out because the figure already ends there.
  if (figure) figure->points.insert(figure->points.end(), drawn.begin() + 1, drawn.end());
  return drawn;
}

std::vector<PointD> PathGeometry::Arc(int left, int top, int right, int bottom, int startX, int startY, int endX,
                                      int endY) {
  // Converting to double before adding or subtracting keeps rectangles that span the whole integer
  // range from overflowing.
  double cx = (double(left) + right) / 2, cy = (double(top) + bottom) / 2;
  double rx = std::fabs(double(right) - left) / 2, ry = std::fabs(double(bottom) - top) / 2;
  std::vector<PointD> drawn;
  if (rx > 0 && ry > 0) {
    // Angles as seen on the page (y grows downwards), counter-clockwise.
    auto angle = [&](int x, int y) { return std::atan2(-(y - cy) / ry, (x - cx) / rx); };
    double a0 = angle(startX, startY), a1 = angle(endX, endY);
    double sweep = a1 - a0;
    // Keeps the sweep positive, which fixes the direction. Equal start and end angles become a
    // full ellipse.
    if (sweep <= 0) sweep += 2 * std::numbers::pi;
    // Larger arcs get more steps, within 8 to 720. Half an ellipse with radii 100 and 50 gives pi
    // * 100 / 2, so 157 steps.
    int steps = static_cast<int>(std::clamp(sweep * std::max(rx, ry) / 2, 8.0, 720.0));
    for (int s = 0; s <= steps; ++s) {
      double a = a0 + sweep * s / steps;
      drawn.push_back(PointD{cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
  }
  if (open_ && !drawn.empty()) {
    // An arc is a figure of its own; the current position stays.
    figures_.push_back(Figure{drawn, false});
    newFigure_ = true;
  }
  return drawn;
}

void PathGeometry::CloseFigure() {
  // Nothing happens while a new figure is pending, as after MoveTo or Arc, so an earlier figure is
  // not closed by mistake.
  if (open_ && !figures_.empty() && !newFigure_) {
    figures_.back().closed = true;
    const PointD& first = figures_.back().points.front();
    current_ = POINT{static_cast<LONG>(std::lround(first.x)), static_cast<LONG>(std::lround(first.y))};
    newFigure_ = true;
  }
}

Bounds PathGeometry::PathBounds() const {
  Bounds b;
  for (const Figure& f : figures_) b.Add(f.points);
  return b;
}

Bounds PathGeometry::RegionBounds() const {
  Bounds b;
  for (const Figure& f : figures_) {
    double area = 0;
    for (size_t i = 0; i < f.points.size(); ++i) {
      const PointD& p = f.points[i];
      const PointD& q = f.points[(i + 1) % f.points.size()];
      // Shoelace sum, twice the signed area; the modulo joins the last point to the first. The
      // triangle (10,10), (110,10), (110,60) sums to 5000, while points on one line sum to about
      // 0.
      area += p.x * q.y - q.x * p.y;
    }
    if (std::fabs(area) > 1e-9) b.Add(f.points);
  }
  return b;
}

}  // namespace zqdoc
