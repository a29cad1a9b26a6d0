// LineSegment: one straight segment of the document-edge search (two end
// points in pixels, x and memory row), made in arrays by the Hough
// transform and the line grouping and freed by whoever made the array.
// TyrVector: the four corners (x, y) a corner search reports.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/core/TYRObject.h"

class DLL_EXPORT LineSegment : public TYRObject {
 public:
  LineSegment() = default;
  LineSegment(int ax1, int ay1, int ax2, int ay2) : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {}
  LineSegment(const LineSegment&) = default;
  LineSegment& operator=(const LineSegment&) = default;

  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
};

// Four points, x then y each.
struct TyrVector {
  int32_t v[8] = {};
  int32_t& operator[](int i) { return v[i]; }
  const int32_t& operator[](int i) const { return v[i]; }
};
