/*
 * Checks the line and corner arithmetic on small figures that can be worked out by hand. Lines are
 * built directly or through CalcLine, then crossed, shifted or fitted to points, and corner sets
 * are passed to the angle calculation. Both line forms, y from x and x from y, are covered, as are
 * inputs that must be refused.
 */
#include "pageproc/qd_im_geometry.h"

#include <gtest/gtest.h>

#include "device/qd_im_image.h"
#include "pageproc/qd_im_edge_line.h"

namespace {

TEST(PageGeometry, CrossPoints) {
  QD_IM_LINE rising, steep;
  ASSERT_EQ(CalcLine(&rising, QDIM_LINE_Y_OF_X, 0, 0, 10, 5), 0);  // y = x / 2
  ASSERT_EQ(CalcLine(&steep, QDIM_LINE_X_OF_Y, 4, 0, 6, 10), 0);   // x = y / 5 + 4
  QD_IM_LINE other;
  EXPECT_EQ(CalcLine(&other, 2, 0, 0, 1, 1), QDIM_STS_PARAM_ERR);
  // The crossing of y = x / 2 with x = 7 lies at 3.5 and is expected as 4, so coordinates are
  // rounded, not cut off.
  struct {
    QD_IM_LINE a, b;
    int32_t status, x, y;
  } cases[] = {
      {rising, steep, 0, 4, 2},  // x = 4 + x / 10 -> 4.44, y 2.22
      {rising, VerticalLine(7), 0, 7, 4},
      {rising, HorizontalLine(3), 0, 6, 3},
      {steep, HorizontalLine(0), 0, 4, 0},  // the bottom border is not the left one
      {VerticalLine(0), HorizontalLine(0), 0, 0, 0},
      {VerticalLine(9), HorizontalLine(5), 0, 9, 5},
      {rising, rising, QDIM_STS_PARAM_ERR, 0, 0},
      {VerticalLine(1), VerticalLine(2), QDIM_STS_PARAM_ERR, 0, 0},
      {rising, QD_IM_LINE{0, 0, QDIM_LINE_NONE, 0}, QDIM_STS_PARAM_ERR, 0, 0},
  };
  for (const auto& c : cases) {
    QD_IM_POINT p{-1, -1};
    ASSERT_EQ(CalcCrossPoint(c.a, c.b, &p), c.status);
    if (c.status == 0) EXPECT_EQ(p.x, c.x);
    if (c.status == 0) EXPECT_EQ(p.y, c.y);
  }
  // Shifting moves the line across itself by the distance.
  QD_IM_LINE shifted = HorizontalLine(3);
  ShiftLine(&shifted, -2);
  EXPECT_EQ(shifted.intercept, 1);
  // For y = x a shift of 1 across the line raises the intercept by the square root of 2.
  QD_IM_LINE diagonal{1, 0, QDIM_LINE_Y_OF_X, 0};
  ShiftLine(&diagonal, 1);
  EXPECT_NEAR(diagonal.intercept, 1.41421356, 1e-6);
}

TEST(PageGeometry, LeastSquareFits) {
  const QD_IM_POINT flat[] = {{0, 5}, {10, 6}, {20, 7}};
  QD_IM_LINE line;
  ASSERT_EQ(LeastSquare(3, &line, flat), 0);
  EXPECT_EQ(line.kind, QDIM_LINE_Y_OF_X);
  EXPECT_NEAR(line.slope, 0.1, 1e-12);
  EXPECT_NEAR(line.intercept, 5, 1e-12);
  // Points above each other have no finite slope as y from x, so the fit must switch to x from y.
  const QD_IM_POINT upright[] = {{3, 0}, {3, 10}, {3, 20}};
  ASSERT_EQ(LeastSquare(3, &line, upright), 0);
  EXPECT_EQ(line.kind, QDIM_LINE_X_OF_Y);
  EXPECT_NEAR(line.intercept, 3, 1e-12);
  EXPECT_EQ(LeastSquare(1, &line, flat), QDIM_STS_PARAM_ERR);
}

TEST(PageGeometry, LineAngleKeeps45AndRenumbersBeyond) {
  // Top side from corner 0 to corner 1 at the angle, as the corners stand.
  struct {
    QD_IM_POINT c1;
    double angle;
    int32_t newZero;  // the old corner that becomes corner 0
  } cases[] = {{{100, 100}, 45.0, 0}, {{100, 101}, 45.29, 3}, {{100, -101}, -45.29, 1}, {{100, 5}, 2.86, 0}};
  for (const auto& c : cases) {
    QD_IM_POINT corners[4] = {{0, 0}, c.c1, {50, 60}, {70, 80}};
    // The call renumbers the corners in place, so the comparison needs a copy taken before it.
    const QD_IM_POINT old[4] = {corners[0], corners[1], corners[2], corners[3]};
    double angle = 0;
    ASSERT_EQ(QdIm_CalcLineAngle(0, corners, &angle), 0);
    // Beyond 45 degrees the neighbouring side takes over as top: 45.29 becomes -44.71, and old
    // corner 3 becomes corner 0.
    const double want = c.angle > 45 ? c.angle - 90 : c.angle < -45 ? c.angle + 90 : c.angle;
    EXPECT_NEAR(angle, want, 0.01) << c.angle;
    EXPECT_EQ(corners[0].x, old[c.newZero].x) << c.angle;
    EXPECT_EQ(corners[0].y, old[c.newZero].y) << c.angle;
  }
}

}  // namespace
