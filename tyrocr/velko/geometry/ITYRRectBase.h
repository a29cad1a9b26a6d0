// ITYRRectBase: a rectangle with clipping (Meet) and the per-mille overlap
// test. A plain class: heap instances follow the memory rule of the plain
// classes.
#pragma once
#include "velko/geometry/ITYRRect.h"

namespace TYR {
struct tagTYR_IMAGE;
}

class DLL_EXPORT ITYRRectBase : public TYR::ITYRRect {
 public:
  ITYRRectBase() = default;
  ITYRRectBase(const ITYRRectBase& r) = default;
  explicit ITYRRectBase(const TYR::ITYRRect& r) : ITYRRect(r) {}
  explicit ITYRRectBase(const TYR::ITYRRect* r) : ITYRRect(r) {}
  ITYRRectBase(int left, int top, int right, int bottom) : ITYRRect(left, top, right, bottom) {}
  explicit ITYRRectBase(const _TYR_RECT* r) : ITYRRect(r) {}
  // The whole image: 0, 0, its width and its height (all zero for null).
  explicit ITYRRectBase(const TYR::tagTYR_IMAGE* image);
  ITYRRectBase& operator=(const ITYRRectBase& r) = default;
  using ITYRRect::operator=;

  // Clips this rectangle to the bounds and returns it.
  virtual ITYRRectBase& Meet(const TYR::ITYRRect& bounds);

  // Clips r: left and right are raised to l and then lowered to rgt, top and
  // bottom raised to t and lowered to btm. A rectangle outside the bounds
  // collapses onto the nearest bound with width or height 0.
  static TYR::ITYRRect& Meet(TYR::ITYRRect& r, int l, int t, int rgt, int btm);
  static TYR::ITYRRect& Meet(TYR::ITYRRect& r, const TYR::ITYRRect& bounds);

  // True when the intersection with this rectangle covers more than n per
  // mille of r's area (false when it is empty).
  bool IsIncludeEx(const TYR::ITYRRect& r, int n) const;
};
