// Side lines, corners and angle of the sheet.
#include "pageproc/qd_im_edge_line.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "device/qd_im_convert.h"
#include "device/qd_im_image.h"
#include "pageproc/qd_im_edge.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// a - b wrapped into (-180, 180].
double AngleDiff(double a, double b) {
  // The remainder lies between -360 and 360, so one correction is enough: 170 - (-170) = 340
  // becomes -20.
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

// Counts directions in one-degree bins, adds both neighbours to each bin and takes the heaviest.
// Bins 89 and 0 are neighbours, because directions repeat every 90 degrees here.
int32_t CalcMainAngle(const int64_t* reducedDirections, int32_t count) {
  double histogram[90] = {};
  for (int32_t i = 0; i < count; ++i) {
    int64_t bin = reducedDirections[i] / 1000000;
    if (bin >= 0 && bin < 90) histogram[bin] += 1;
  }
  double weighted[90];
  double sum = 0;
  for (int i = 0; i < 90; ++i) {
    const double s = histogram[(i + 89) % 90] + histogram[i] + histogram[(i + 1) % 90];
    // The weight runs from 3 at 0 degrees down to 1 at 45 and up again, so a nearly upright sheet
    // wins over a steep one with similar support.
    weighted[i] = (2 + std::cos(i * kPi / 45)) * s;
    sum += weighted[i];
  }
  int best = 0;
  for (int i = 1; i < 90; ++i)
    if (weighted[i] > weighted[best]) best = i;
  // When no direction stands out, with the best below 2 percent of the total, the sheet is taken
  // as upright.
  return weighted[best] < 0.02 * sum ? 0 : best;
}

int32_t CalcLongestLinePart(const double* directions, const QD_IM_POINT* outline, int32_t count, double angle,
                            double runTolerance, double pointTolerance, QD_IM_LINE* line, int32_t* fitted) {
  *fitted = 0;
  *line = QD_IM_LINE{0, 0, QDIM_LINE_NONE, 0};
  if (count <= 0) return QDIM_STS_PARAM_ERR;
  auto within = [&](int32_t i, double tolerance) {
    return std::fabs(AngleDiff(directions[i % count], angle)) < tolerance;
  };
  // Longest run round the end of the outline.
  int32_t bestStart = 0, bestLength = 0, length = 0;
  // Going round twice finds a run that crosses the end of the outline. With 10 points and matches
  // at 8, 9, 0 and 1, the run is complete at i = 11 with start 8 and length 4. The cap at count
  // stops a full circle from being counted twice.
  for (int32_t i = 0; i < 2 * count; ++i) {
    length = within(i, runTolerance) ? length + 1 : 0;
    length = std::min(length, count);
    if (length > bestLength) {
      bestLength = length;
      bestStart = i - length + 1;
    }
  }
  std::vector<QD_IM_POINT> points;
  for (int32_t k = 0; k < bestLength; ++k) {
    const int32_t i = (bestStart + k) % count;
    if (within(i, pointTolerance)) points.push_back(outline[i]);
  }
  const int32_t n = static_cast<int32_t>(points.size());
  // Too few points is no error: the line keeps kind QDIM_LINE_NONE, which the caller tests to
  // decide on a second try.
  if (n < 2 || n < 0.01 * count) return QDIM_STS_SUCCESS;
  int32_t status = LeastSquare(n, line, points.data());
  if (status == QDIM_STS_SUCCESS) *fitted = n;
  return status;
}

void CalcLongestLine(const double* directions, const QD_IM_POINT* outline, int32_t count, int32_t mainAngle,
                     QD_IM_LINE lines[4], int32_t* longestSide) {
  // Turns 0..89 into -44..45, so that side 0 is the one nearest to horizontal. A main angle of 88
  // gives -2, and the sides are then sought at -2, -92, 178 and 88 degrees.
  const double start = mainAngle > 45 ? mainAngle - 90 : mainAngle;
  int32_t most = -1;
  *longestSide = 0;
  for (int side = 0; side < 4; ++side) {
    double angle = start - 90.0 * side;
    if (angle < -180) angle += 360;
    int32_t fitted = 0;
    // The narrow tolerances give a precise fit; the wide ones are tried just for a side that this
    // leaves without a line.
    CalcLongestLinePart(directions, outline, count, angle, 10, 3, &lines[side], &fitted);
    if (lines[side].kind == QDIM_LINE_NONE)
      CalcLongestLinePart(directions, outline, count, angle, 40, 40, &lines[side], &fitted);
    if (fitted > most) {
      most = fitted;
      *longestSide = side;
    }
  }
}

int32_t QdIm_ExtractEdgeLine(const QD_IM_POINT* outline, int32_t count, QD_IM_LINE lines[4], int32_t* longestSide,
                             double resolution) {
  if (outline == nullptr || lines == nullptr || longestSide == nullptr || count < 3) return QDIM_STS_PARAM_ERR;
  // With a distance of 0 both neighbours would be the same point and have no direction.
  const int32_t spread = std::max(1, EdgeSpread(resolution));
  std::vector<double> raw(count), directions(count);
  std::vector<int64_t> reduced(count);
  for (int32_t i = 0; i < count; ++i) {
    const QD_IM_POINT& after = outline[(i + spread) % count];
    // The extra + count keeps the index from going negative, also when spread is larger than
    // count.
    const QD_IM_POINT& before = outline[((i - spread) % count + count) % count];
    raw[i] = std::atan2(after.y - before.y, after.x - before.x) * 180 / kPi;
  }
  for (int32_t i = 0; i < count; ++i) {
    const double here = raw[i];
    // Neighbours are unwrapped around the current direction before averaging. For -179, 179, 179
    // the first becomes 181 and the mean 179.67, where a plain mean would give 59.67.
    const double prev = here + AngleDiff(raw[(i + count - 1) % count], here);
    const double next = here + AngleDiff(raw[(i + 1) % count], here);
    directions[i] = here + AngleDiff((prev + here + next) / 3, here);
    // Folding to 90 degrees lets all four sides vote for one angle: -88 becomes 2, the same as a
    // top edge at 2.
    double r = std::fmod(directions[i], 90.0);
    if (r < 0) r += 90;
    // A tiny negative remainder plus 90 can round to exactly 90, so the value is held inside the
    // last bin.
    reduced[i] = std::min<int64_t>(89999999, static_cast<int64_t>(r * 1000000));
  }
  CalcLongestLine(directions.data(), outline, count, CalcMainAngle(reduced.data(), count), lines, longestSide);
  return QDIM_STS_SUCCESS;
}

void CompleteEdgeLines(QD_IM_LINE lines[4], int32_t height, int32_t width) {
  if (lines[0].kind == QDIM_LINE_NONE) lines[0] = HorizontalLine(height - 1);
  if (lines[1].kind == QDIM_LINE_NONE) lines[1] = VerticalLine(width - 1);
  if (lines[2].kind == QDIM_LINE_NONE) lines[2] = HorizontalLine(0);
  if (lines[3].kind == QDIM_LINE_NONE) lines[3] = VerticalLine(0);
}

int32_t QdIm_ExtractRectanglePoint(const QD_IM_LINE lines[4], int32_t height, QD_IM_POINT corners[4]) {
  for (int i = 0; i < 4; ++i) {
    // Corner 0 is the left side crossed with the top. The lines count y from the bottom row, hence
    // the flip after the crossing.
    int32_t status = CalcCrossPoint(lines[(i + 3) % 4], lines[i], &corners[i]);
    if (status != QDIM_STS_SUCCESS) return status;
    corners[i].y = height - corners[i].y - 1;
  }
  return QDIM_STS_SUCCESS;
}

// Each case measures its side so that an upright sheet gives 0 and a clockwise tilt a positive
// angle, whichever side is longest.
int32_t QdIm_CalcLineAngle(int32_t longestSide, QD_IM_POINT corners[4], double* angle) {
  if (angle == nullptr || longestSide < 0 || longestSide > 3) return QDIM_STS_PARAM_ERR;
  const QD_IM_POINT* c = corners;
  double a;
  switch (longestSide) {
    case 0: a = std::atan2(c[1].y - c[0].y, c[1].x - c[0].x); break;
    case 1: a = std::atan2(c[1].x - c[2].x, c[2].y - c[1].y); break;
    case 2: a = std::atan2(c[2].y - c[3].y, c[2].x - c[3].x); break;
    default: a = std::atan2(c[0].x - c[3].x, c[3].y - c[0].y); break;
  }
  a = a * 180 / kPi;
  QD_IM_POINT old[4] = {c[0], c[1], c[2], c[3]};
  if (a > 45) {
    a -= 90;
    // Taking 90 degrees off makes the old left side the new top: 60 becomes -30 and old corner 3
    // becomes corner 0. The branch below does the reverse.
    for (int i = 0; i < 4; ++i) corners[i] = old[(i + 3) % 4];
  } else if (a < -45) {
    a += 90;
    for (int i = 0; i < 4; ++i) corners[i] = old[(i + 1) % 4];
  }
  *angle = a;
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_ExtractRectanglePointEdge(const QD_IM_POINT* outline, int32_t count, double angle,
                                       QD_IM_POINT corners[4], int32_t height) {
  // Written as a negated test so that a NaN angle is refused too.
  if (outline == nullptr || count <= 0 || !(std::fabs(angle) <= 45)) return QDIM_STS_PARAM_ERR;
  // Top-down, the top and bottom sides are y = t x + u and the left and
  // right sides x = -t y + v.
  const double t = std::tan(angle * kPi / 180);
  double uMin = INFINITY, uMax = -INFINITY, vMin = INFINITY, vMax = -INFINITY;
  for (int32_t i = 0; i < count; ++i) {
    const double x = outline[i].x, y = height - 1 - outline[i].y;
    // u is where a line of the sheet's slope through the point meets x = 0, and v is the matching
    // value for the sides. Their extremes give the four lines that just enclose the outline.
    uMin = std::min(uMin, y - t * x);
    uMax = std::max(uMax, y - t * x);
    vMin = std::min(vMin, x + t * y);
    vMax = std::max(vMax, x + t * y);
  }
  auto cross = [t](double u, double v) {
    // Putting one line equation into the other gives x. For t = 0.5, u = 10 and v = 30, x = 25 /
    // 1.25 = 20 and y = 20.
    const double x = (v - t * u) / (1 + t * t);
    return QD_IM_POINT{RoundHalfAway(x), RoundHalfAway(t * x + u)};
  };
  corners[0] = cross(uMin, vMin);
  corners[1] = cross(uMin, vMax);
  corners[2] = cross(uMax, vMax);
  corners[3] = cross(uMax, vMin);
  return QDIM_STS_SUCCESS;
}

// The distance is measured along the line to the centre, not per axis. With spread 3, a corner at
// (0, 0) and the centre at (300, 400) give (1.8, 2.4), rounded to (2, 2).
int32_t QdIm_ReduceRectangle(QD_IM_POINT corners[4], double resolution) {
  const int32_t spread = EdgeSpread(resolution);
  double cx = 0, cy = 0;
  for (int i = 0; i < 4; ++i) {
    cx += corners[i].x / 4.0;
    cy += corners[i].y / 4.0;
  }
  QD_IM_POINT moved[4];
  for (int i = 0; i < 4; ++i) {
    const double dx = cx - corners[i].x, dy = cy - corners[i].y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A corner on the centre has no direction to move in and would divide by zero; the corners are
    // left unchanged then.
    if (length == 0) return QDIM_STS_PARAM_ERR;
    moved[i] = QD_IM_POINT{RoundHalfAway(corners[i].x + dx / length * spread),
                           RoundHalfAway(corners[i].y + dy / length * spread)};
  }
  std::copy(moved, moved + 4, corners);
  return QDIM_STS_SUCCESS;
}
