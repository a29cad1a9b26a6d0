// Plane geometry of the paper analysis: points, lines in the three forms
// the edge fitting produces, cross points and the least-squares fit.
#pragma once
#include <cstdint>

struct QD_IM_POINT {
  int32_t x;
  int32_t y;
};

// Line kinds.
inline constexpr int32_t QDIM_LINE_Y_OF_X = 0;   // y = slope x + intercept
inline constexpr int32_t QDIM_LINE_X_OF_Y = 1;   // x = slope y + intercept
inline constexpr int32_t QDIM_LINE_AXIS = 2;     // vertical x = slope, or horizontal y = intercept
inline constexpr int32_t QDIM_LINE_NONE = 3;     // no line found

struct QD_IM_LINE {
  double slope;
  double intercept;
  int32_t kind;
  // For an axis-parallel line: 1 horizontal (y = intercept), 0 vertical
  // (x = slope). Kept beside the kind so that the lines x = 0 and y = 0,
  // which share slope and intercept, stay apart.
  int32_t horizontal;
};

QD_IM_LINE VerticalLine(double x);
QD_IM_LINE HorizontalLine(double y);

// The line through two points, of kind 0 or 1 (another kind: bad parameter).
int32_t CalcLine(QD_IM_LINE* line, int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Moves a line across itself by the distance (positive: towards larger
// intercept or x).
void ShiftLine(QD_IM_LINE* line, double distance);
// The crossing of two lines, each coordinate rounded half away from zero;
// bad parameter for parallel lines and for a missing line.
int32_t CalcCrossPoint(const QD_IM_LINE& a, const QD_IM_LINE& b, QD_IM_POINT* point);
// Least-squares fit of y over x when the first and last points differ more
// in x than in y, else of x over y; an axis line at the mean when the
// points leave no slope. Fewer than 2 points: bad parameter.
int32_t LeastSquare(int32_t count, QD_IM_LINE* line, const QD_IM_POINT* points);
