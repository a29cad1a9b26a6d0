// The sheet's four sides fitted to its outline, its corners and its angle.
// The outline is in stored row order; corners are top-down and numbered
// top-left, top-right, bottom-right, bottom-left.
#pragma once
#include <cstdint>

#include "pageproc/qd_im_geometry.h"

// Fits the top, right, bottom and left side (lines in stored row order;
// kind 3 where a side was not found) and names the side with most points.
int32_t QdIm_ExtractEdgeLine(const QD_IM_POINT* outline, int32_t count, QD_IM_LINE lines[4], int32_t* longestSide,
                             double resolution);
// The main direction (whole degrees 0..89) of directions given in
// millionths of a degree in [0, 90).
int32_t CalcMainAngle(const int64_t* reducedDirections, int32_t count);
// The longest run of outline points whose direction is within runTolerance
// of the angle, fitted over its points within pointTolerance.
int32_t CalcLongestLinePart(const double* directions, const QD_IM_POINT* outline, int32_t count, double angle,
                            double runTolerance, double pointTolerance, QD_IM_LINE* line, int32_t* fitted);
// The four sides at the main angle and 90, 180 and 270 degrees less.
void CalcLongestLine(const double* directions, const QD_IM_POINT* outline, int32_t count, int32_t mainAngle,
                     QD_IM_LINE lines[4], int32_t* longestSide);
// A side without a line takes the page border.
void CompleteEdgeLines(QD_IM_LINE lines[4], int32_t height, int32_t width);
// Corner i is the crossing of side (i + 3) mod 4 and side i, y top-down.
int32_t QdIm_ExtractRectanglePoint(const QD_IM_LINE lines[4], int32_t height, QD_IM_POINT corners[4]);
// The angle (degrees, -45..45) of the longest side, corners renumbered when
// the side was more than 45 degrees off.
int32_t QdIm_CalcLineAngle(int32_t longestSide, QD_IM_POINT corners[4], double* angle);
// The corners of the smallest rectangle at the angle that holds the outline.
int32_t QdIm_ExtractRectanglePointEdge(const QD_IM_POINT* outline, int32_t count, double angle,
                                       QD_IM_POINT corners[4], int32_t height);
// Moves every corner towards the centre by the spread distance.
int32_t QdIm_ReduceRectangle(QD_IM_POINT corners[4], double resolution);
