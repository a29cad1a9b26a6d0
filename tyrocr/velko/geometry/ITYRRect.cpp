/*
 * Does the arithmetic of rectangles held as four edges plus a stored width and height. Changes
 * that work on edges pass through Set2, which derives the size from them, while Set takes a
 * position and a size and derives the far edges; Shift, Inflate and Rotate update the fields
 * themselves. Edges are not sorted, so a right edge left of the left one gives a negative width.
 */
#include "velko/geometry/ITYRRect.h"

#include <algorithm>

#include "velko/core/TYRException.h"

namespace TYR {
namespace {
// (v + n/2) / n with n/2 and the division truncated toward zero.
int RoundedDivide(int v, int n) {
  if (n == 0) TYR_THROW(2, u"ITYRRect: division by zero");
  // The sum is made in 64 bits so that adding n / 2 cannot overflow. Halves do not round alike on
  // both sides of zero: 7 / 2 gives 4, but -7 / 2 gives -3.
  return static_cast<int>((static_cast<int64_t>(v) + n / 2) / n);
}
}  // namespace

ITYRRect::ITYRRect(const ITYRRect* r) {
  if (r != nullptr) ITYRRect::Set(*r);
}

// The four numbers are edges here, whereas Set with four numbers takes x, y, width and height.
ITYRRect::ITYRRect(int left, int top, int right, int bottom)
    : m_nLeft(left), m_nTop(top), m_nRight(right), m_nBottom(bottom), m_nWidth(right - left),
      m_nHeight(bottom - top) {}

ITYRRect::ITYRRect(const _TYR_RECT* r) {
  if (r != nullptr) ITYRRect::Set(r->x, r->y, r->width, r->height);
}

ITYRRect::~ITYRRect() = default;

void ITYRRect::Set(const ITYRRect& r) {
  m_nLeft = r.m_nLeft;
  m_nTop = r.m_nTop;
  m_nRight = r.m_nRight;
  m_nBottom = r.m_nBottom;
  m_nWidth = r.m_nWidth;
  m_nHeight = r.m_nHeight;
}

// A null rectangle changes nothing.
void ITYRRect::Set(const ITYRRect* r) {
  if (r != nullptr) Set(*r);
}

void ITYRRect::Set(int x, int y, int width, int height) {
  m_nLeft = x;
  m_nTop = y;
  m_nWidth = width;
  m_nHeight = height;
  m_nRight = x + width;
  m_nBottom = y + height;
}

void ITYRRect::Set2(int left, int top, int right, int bottom) {
  m_nLeft = left;
  m_nTop = top;
  m_nRight = right;
  m_nBottom = bottom;
  Fix();
}

ITYRRect::operator _TYR_RECT() const {
  return _TYR_RECT{static_cast<int16_t>(m_nLeft), static_cast<int16_t>(m_nTop), static_cast<int16_t>(m_nWidth),
                   static_cast<int16_t>(m_nHeight)};
}

ITYRRect& ITYRRect::operator=(const ITYRRect& r) {
  Set2(r.m_nLeft, r.m_nTop, r.m_nRight, r.m_nBottom);
  return *this;
}

ITYRRect& ITYRRect::operator=(const _TYR_RECT& r) {
  Set(r.x, r.y, r.width, r.height);
  return *this;
}

ITYRRect& ITYRRect::operator=(int n) {
  Set2(n, n, n, n);
  return *this;
}

// A rectangle with left = right and top = bottom counts as empty: it becomes
// the record, even one without size. A record without size adds nothing.
ITYRRect& ITYRRect::operator+=(const _TYR_RECT& r) {
  if (m_nLeft == m_nRight && m_nTop == m_nBottom) return *this = r;
  if (r.width != 0 || r.height != 0) {
    Set2(std::min<int>(m_nLeft, r.x), std::min<int>(m_nTop, r.y), std::max<int>(m_nRight, r.x + r.width),
         std::max<int>(m_nBottom, r.y + r.height));
  }
  return *this;
}

// A rectangle without positive width and height becomes r; a point r adds
// nothing.
ITYRRect& ITYRRect::operator+=(const ITYRRect& r) {
  // Both sizes must be zero or less: a rectangle of 0 by 10 is not replaced and still takes part
  // in the union.
  if (m_nWidth <= 0 && m_nHeight <= 0) return *this = r;
  if (r.m_nLeft == r.m_nRight && r.m_nTop == r.m_nBottom) return *this;
  Set2(std::min(m_nLeft, r.m_nLeft), std::min(m_nTop, r.m_nTop), std::max(m_nRight, r.m_nRight),
       std::max(m_nBottom, r.m_nBottom));
  return *this;
}

ITYRRect& ITYRRect::operator*=(int n) { return Multiply(n, n); }

ITYRRect& ITYRRect::operator/=(int n) { return Divide(n, n); }

bool ITYRRect::operator==(int n) const { return m_nWidth == n || m_nHeight == n; }

bool ITYRRect::operator==(const _TYR_RECT& r) const {
  return r.x == m_nLeft && r.y == m_nTop && r.width == m_nWidth && r.height == m_nHeight;
}

bool ITYRRect::operator==(const ITYRRect& r) const {
  return m_nLeft == r.m_nLeft && m_nTop == r.m_nTop && m_nRight == r.m_nRight && m_nBottom == r.m_nBottom;
}

// The exact opposite of ==: a 5 by 3 rectangle equals 3, so != 3 is false although its width
// differs.
bool ITYRRect::operator!=(int n) const { return m_nWidth != n && m_nHeight != n; }
bool ITYRRect::operator!=(const _TYR_RECT& r) const { return !(*this == r); }
bool ITYRRect::operator!=(const ITYRRect& r) const { return !(*this == r); }

// On each axis the product is negative when r starts before this far edge and ends after this near
// edge. For 0..10 and 5..15 it is -5 * 15 = -75; for 10..20 it is 0 * 20 = 0, so touching is no
// overlap.
bool ITYRRect::IsOverlap(const ITYRRect& r) const {
  return static_cast<int64_t>(r.m_nLeft - m_nRight) * (r.m_nRight - m_nLeft) < 0 &&
         static_cast<int64_t>(r.m_nTop - m_nBottom) * (r.m_nBottom - m_nTop) < 0;
}

ITYRRect& ITYRRect::Shift(int dx, int dy) {
  m_nLeft += dx;
  m_nRight += dx;
  m_nTop += dy;
  m_nBottom += dy;
  return *this;
}

ITYRRect& ITYRRect::Inflate(int dx, int dy) {
  m_nLeft -= dx;
  m_nRight += dx;
  m_nWidth += 2 * dx;
  m_nTop -= dy;
  m_nBottom += dy;
  m_nHeight += 2 * dy;
  return *this;
}

ITYRRect& ITYRRect::Multiply(int mx, int my) {
  Set2(m_nLeft * mx, m_nTop * my, m_nRight * mx, m_nBottom * my);
  return *this;
}

// Edges are rounded one by one and the size follows from them: 1..4 divided by 2 becomes 1..2,
// width 1, though 3 / 2 alone would round to 2. A zero divisor throws before Set2 runs, leaving
// the rectangle unchanged.
ITYRRect& ITYRRect::Divide(int dx, int dy) {
  Set2(RoundedDivide(m_nLeft, dx), RoundedDivide(m_nTop, dy), RoundedDivide(m_nRight, dx),
       RoundedDivide(m_nBottom, dy));
  return *this;
}

// For a 100 by 50 page, the rectangle 10, 5, 30, 15 turned by 90 gets left 50 - 15 = 35 and top
// 10; with the sizes swapped, right is 45 and bottom 30.
ITYRRect& ITYRRect::Rotate(int dir, int w, int h) {
  const int left = m_nLeft;
  const int top = m_nTop;
  switch (dir) {
    case TYR_ROTATE_90:
      m_nLeft = h - m_nBottom;
      m_nTop = left;
      std::swap(m_nWidth, m_nHeight);
      break;
    case TYR_ROTATE_180:
      m_nLeft = w - m_nRight;
      m_nTop = h - m_nBottom;
      break;
    case TYR_ROTATE_270:
      m_nLeft = top;
      m_nTop = w - m_nRight;
      std::swap(m_nWidth, m_nHeight);
      break;
    default:
      break;
  }
  // The cases above read the old far edges, so these are replaced only now.
  m_nRight = m_nLeft + m_nWidth;
  m_nBottom = m_nTop + m_nHeight;
  return *this;
}

}  // namespace TYR
