// A picture of a sheet as the scanner sees it: a rectangle of paper with
// dark rectangular marks, turned and moved, lying on the scanner's dark
// background, each pixel the mean of 4 x 4 samples. Shared by the tests of
// the page processing and of the scan engine.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Draws the picture: put(x, y, level) for every pixel of width x height.
// The sheet (sheetWidth x sheetHeight pixels) has its top-left corner at
// x0, y0 and is turned clockwise by angle degrees; Mark has left, top,
// right and bottom in the sheet's pixels. A pixel wholly on one side of
// every edge takes its level at once: only the pixels that edges cross are
// sampled, with the same result.
template <class Mark, class Put>
void DrawSheetPicture(int width, int height, double sheetWidth, double sheetHeight, double x0, double y0,
                      double angle, const Mark* marks, size_t markCount, double background, double paper,
                      double ink, Put put) {
  const double a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
  auto level = [&](double u, double v) {
    if (!(u >= 0 && v >= 0 && u < sheetWidth && v < sheetHeight)) return background;
    for (size_t i = 0; i < markCount; ++i)
      if (u >= marks[i].left && u < marks[i].right && v >= marks[i].top && v < marks[i].bottom) return ink;
    return paper;
  };
  // Whether the box [u0, u1] x [v0, v1] lies wholly inside or wholly outside
  // the rectangle (left and top included, right and bottom not).
  auto decided = [](double u0, double u1, double v0, double v1, double l, double t, double r, double b) {
    return (u0 >= l && u1 < r && v0 >= t && v1 < b) || u1 < l || u0 >= r || v1 < t || v0 >= b;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The pixel's corners in the sheet's coordinates, and their bounds.
      double u0 = HUGE_VAL, u1 = -HUGE_VAL, v0 = HUGE_VAL, v1 = -HUGE_VAL;
      for (int corner = 0; corner < 4; ++corner) {
        const double dx = x + (corner & 1) - x0, dy = y + (corner >> 1) - y0;
        const double u = dx * c + dy * s, v = -dx * s + dy * c;
        u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
      }
      bool uniform = decided(u0, u1, v0, v1, 0, 0, sheetWidth, sheetHeight);
      for (size_t i = 0; uniform && i < markCount; ++i)
        uniform = decided(u0, u1, v0, v1, marks[i].left, marks[i].top, marks[i].right, marks[i].bottom);
      double sum = 0;
      if (uniform) {
        sum = 16 * level((u0 + u1) / 2, (v0 + v1) / 2);
      } else {
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) {
            const double dx = x + (sx + 0.5) / 4 - x0, dy = y + (sy + 0.5) / 4 - y0;
            sum += level(dx * c + dy * s, -dx * s + dy * c);
          }
      }
      put(x, y, static_cast<uint8_t>(sum / 16 + 0.5));
    }
}
