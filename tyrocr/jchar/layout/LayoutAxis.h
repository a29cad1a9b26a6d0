// Ax: the two writing directions of the merges as one view. "Along" is the
// direction of a text line (x for horizontal text, y for vertical), "across"
// the other one; own is the line kind of the direction and ownMode the
// layout mode that fixes it.
#pragma once
#include "jchar/layout/LayoutTypes.h"

namespace layout {

struct Ax {
  bool v;
  int A0(const LayRect& r) const { return v ? r.top : r.left; }
  int A1(const LayRect& r) const { return v ? r.bottom : r.right; }
  int C0(const LayRect& r) const { return v ? r.left : r.top; }
  int C1(const LayRect& r) const { return v ? r.right : r.bottom; }
  int AL(const LayRect& r) const { return v ? r.height : r.width; }
  int CL(const LayRect& r) const { return v ? r.width : r.height; }
  int16_t Own() const { return v ? kKindVert : kKindHori; }
  int OwnMode() const { return v ? 2 : 1; }
  int OtherMode() const { return v ? 1 : 2; }
  // A rectangle from along and across edges.
  LayRect Make(int a0, int a1, int c0, int c1) const {
    LayRect r;
    if (v)
      r.Set2(c0, a0, c1, a1);
    else
      r.Set2(a0, c0, a1, c1);
    return r;
  }
  bool OverlapAcross(const LayRect& a, const LayRect& b) const { return C0(b) < C1(a) && C0(a) < C1(b); }
  bool OverlapAlong(const LayRect& a, const LayRect& b) const { return A0(a) < A1(b) && A0(b) < A1(a); }
};

}  // namespace layout
