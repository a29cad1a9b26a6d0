/*
 * Clips rectangles to bounds and measures how much of one rectangle another covers. The Meet forms
 * all end in the one taking four bounds, which writes through Set2 so that the size follows the
 * clipped edges.
 */
#include "velko/geometry/ITYRRectBase.h"

#include <algorithm>
#include <cstdint>

#include "velko/image/TYRImageDesc.h"

ITYRRectBase::ITYRRectBase(const TYR::tagTYR_IMAGE* image) {
  if (image != nullptr) Set2(0, 0, image->width, image->height);
}

ITYRRectBase& ITYRRectBase::Meet(const TYR::ITYRRect& bounds) {
  Meet(*this, bounds);
  return *this;
}

TYR::ITYRRect& ITYRRectBase::Meet(TYR::ITYRRect& r, int l, int t, int rgt, int btm) {
  auto clip = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
  r.Set2(clip(r.Left(), l, rgt), clip(r.Top(), t, btm), clip(r.Right(), l, rgt), clip(r.Bottom(), t, btm));
  return r;
}

TYR::ITYRRect& ITYRRectBase::Meet(TYR::ITYRRect& r, const TYR::ITYRRect& bounds) {
  return Meet(r, bounds.Left(), bounds.Top(), bounds.Right(), bounds.Bottom());
}

bool ITYRRectBase::IsIncludeEx(const TYR::ITYRRect& r, int n) const {
  const int64_t w = static_cast<int64_t>(std::min(Right(), r.Right())) - std::max(Left(), r.Left());
  const int64_t h = static_cast<int64_t>(std::min(Bottom(), r.Bottom())) - std::max(Top(), r.Top());
  // Needed before multiplying, since two negative extents would give a positive area.
  if (w <= 0 || h <= 0) return false;
  // The comparison is strict: covering 50 of 100 with n = 500 compares 50000 with 50000 and is
  // false.
  return w * h * 1000 > static_cast<int64_t>(r.Width()) * r.Height() * n;
}
