// A rectangle of the model in page pixels, kept normalised (left <= right,
// top <= bottom), with its four doubles in the model file.
#pragma once
#include <algorithm>
#include <cstdio>

namespace zqdoc {

struct DocRect {
  double left = 0, top = 0, right = 0, bottom = 0;

  void Set(double x1, double y1, double x2, double y2) {
    left = std::min(x1, x2);
    top = std::min(y1, y2);
    right = std::max(x1, x2);
    bottom = std::max(y1, y2);
  }
  void Get(double& l, double& t, double& r, double& b) const {
    l = left;
    t = top;
    r = right;
    b = bottom;
  }
  bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Left, top, right, bottom as doubles; Read fills what the file holds
  // (unnormalised) and tells whether all four were there.
  void Write(FILE* fp) const;
  bool Read(FILE* fp);
};

}  // namespace zqdoc
