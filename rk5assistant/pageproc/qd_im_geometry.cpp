// Lines, cross points and the least-squares fit.
#include "pageproc/qd_im_geometry.h"

#include <cmath>
#include <cstdlib>

#include "device/qd_im_convert.h"
#include "device/qd_im_image.h"

// Builds lines through two points or fitted to many, moves them sideways and intersects them. Each
// line carries a kind that says how to read its slope and intercept, and CalcLine and LeastSquare
// switch to an axis line where a slope would need a division by zero. ShiftLine and CalcCrossPoint
// branch on that kind, the latter by bringing both lines to one implicit form first.
QD_IM_LINE VerticalLine(double x) { return QD_IM_LINE{x, 0.0, QDIM_LINE_AXIS, 0}; }
QD_IM_LINE HorizontalLine(double y) { return QD_IM_LINE{0.0, y, QDIM_LINE_AXIS, 1}; }

int32_t CalcLine(QD_IM_LINE* line, int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (line == nullptr) return QDIM_STS_PARAM_ERR;
  if (kind == QDIM_LINE_Y_OF_X) {
    if (x1 == x2) {
      *line = VerticalLine(x1);
      return QDIM_STS_SUCCESS;
    }
    // The intercept takes the line back through the first point: (10, 5) and (30, 15) give slope
    // 0.5 and intercept 5 - 10 * 0.5 = 0.
    double slope = static_cast<double>(y2 - y1) / (x2 - x1);
    *line = QD_IM_LINE{slope, y1 - x1 * slope, QDIM_LINE_Y_OF_X, 0};
    return QDIM_STS_SUCCESS;
  }
  if (kind == QDIM_LINE_X_OF_Y) {
    if (y1 == y2) {
      *line = HorizontalLine(y1);
      return QDIM_STS_SUCCESS;
    }
    double slope = static_cast<double>(x2 - x1) / (y2 - y1);
    *line = QD_IM_LINE{slope, x1 - y1 * slope, QDIM_LINE_X_OF_Y, 0};
    return QDIM_STS_SUCCESS;
  }
  return QDIM_STS_PARAM_ERR;
}

void ShiftLine(QD_IM_LINE* line, double distance) {
  switch (line->kind) {
    case QDIM_LINE_Y_OF_X:
    case QDIM_LINE_X_OF_Y:
      // Distance is measured at right angles to the line, so the intercept moves further on a
      // slanted one: slope 0.75 and distance 4 give 4 * 1.25 = 5.
      line->intercept += line->slope != 0 ? distance * std::sqrt(line->slope * line->slope + 1) : distance;
      break;
    case QDIM_LINE_AXIS:
      // A vertical line keeps its x in slope, so that field moves instead of the intercept.
      if (line->horizontal) {
        line->intercept += distance;
      } else {
        line->slope += distance;
      }
      break;
    default:
      break;
  }
}

namespace {

// A line as a x + b y = c.
struct Implicit {
  double a, b, c;
};

bool ToImplicit(const QD_IM_LINE& line, Implicit* out) {
  switch (line.kind) {
    case QDIM_LINE_Y_OF_X:  // slope x - y = -intercept
      *out = {line.slope, -1.0, -line.intercept};
      return true;
    case QDIM_LINE_X_OF_Y:  // x - slope y = intercept
      *out = {1.0, -line.slope, line.intercept};
      return true;
    case QDIM_LINE_AXIS:
      *out = line.horizontal ? Implicit{0.0, 1.0, line.intercept} : Implicit{1.0, 0.0, line.slope};
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t CalcCrossPoint(const QD_IM_LINE& a, const QD_IM_LINE& b, QD_IM_POINT* point) {
  Implicit p, q;
  if (point == nullptr || !ToImplicit(a, &p) || !ToImplicit(b, &q)) return QDIM_STS_PARAM_ERR;
  double det = p.a * q.b - q.a * p.b;
  // For two lines of y over x this is the difference of their slopes, so nearly equal slopes count
  // as parallel.
  if (std::fabs(det) < 1e-12) return QDIM_STS_PARAM_ERR;
  double x = (p.c * q.b - q.c * p.b) / det;
  double y = (p.a * q.c - q.a * p.c) / det;
  // Tested before rounding, so the result fits 32 bits and a refused crossing leaves the point
  // untouched.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9) return QDIM_STS_PARAM_ERR;
  point->x = RoundHalfAway(x);
  point->y = RoundHalfAway(y);
  return QDIM_STS_SUCCESS;
}

int32_t LeastSquare(int32_t count, QD_IM_LINE* line, const QD_IM_POINT* points) {
  if (line == nullptr || points == nullptr || count < 2) return QDIM_STS_PARAM_ERR;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int32_t i = 0; i < count; ++i) {
    double x = points[i].x, y = points[i].y;
    sx += x;
    sy += y;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
  }
  double n = count;
  // Only the first and last points choose the direction, so the order of the points matters; a tie
  // fits x over y.
  bool overX = std::abs(points[count - 1].x - points[0].x) > std::abs(points[count - 1].y - points[0].y);
  if (overX) {
    double det = n * sxx - sx * sx;
    if (det == 0) {
      *line = VerticalLine(sx / n);
      return QDIM_STS_SUCCESS;
    }
    double slope = (n * sxy - sx * sy) / det;
    *line = QD_IM_LINE{slope, (sy - slope * sx) / n, QDIM_LINE_Y_OF_X, 0};
    return QDIM_STS_SUCCESS;
  }
  double det = n * syy - sy * sy;
  // Zero when all y are alike; on this branch the first and last points then coincide.
  if (det == 0) {
    *line = HorizontalLine(sy / n);
    return QDIM_STS_SUCCESS;
  }
  double slope = (n * sxy - sx * sy) / det;
  *line = QD_IM_LINE{slope, (sx - slope * sy) / n, QDIM_LINE_X_OF_Y, 0};
  return QDIM_STS_SUCCESS;
}
