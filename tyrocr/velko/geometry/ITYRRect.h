// The rectangles of the engine. _TYR_RECT is the 8-byte record that carries a
// rectangle across the flat interfaces; TYR::ITYRRect is the working form:
// 32-bit left, top, right, bottom, width and height, with right and bottom
// exclusive (right = left + width, bottom = top + height), kept so by every
// operation. Other libraries construct ITYRRect in their own memory, so its
// field order and widths are part of the interface. A heap ITYRRect follows
// the memory rule of the plain classes (TYRThreadHeapAlloc.h).
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

#pragma pack(push, 2)
struct _TYR_RECT {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
};
#pragma pack(pop)
static_assert(sizeof(_TYR_RECT) == 8, "_TYR_RECT is an 8-byte record");

// Quarter turns of a page (rectangles and images turn by these).
enum tagTYRRotateDirection : int {
  TYR_ROTATE_NONE = 0,
  TYR_ROTATE_90 = 1,   // a quarter turn clockwise
  TYR_ROTATE_180 = 2,  // a half turn
  TYR_ROTATE_270 = 3,  // a quarter turn counter-clockwise
};

namespace TYR {

class DLL_EXPORT ITYRRect : public TYRThreadHeapAlloc {
 public:
  ITYRRect() = default;
  ITYRRect(const ITYRRect& r) : m_nLeft(r.m_nLeft), m_nTop(r.m_nTop), m_nRight(r.m_nRight), m_nBottom(r.m_nBottom),
                                m_nWidth(r.m_nWidth), m_nHeight(r.m_nHeight) {}
  // All zero for null.
  explicit ITYRRect(const ITYRRect* r);
  ITYRRect(int left, int top, int right, int bottom);
  // As operator= from the record; all zero for null.
  explicit ITYRRect(const _TYR_RECT* r);
  virtual ~ITYRRect();

  virtual void Set(const ITYRRect& r);
  virtual void Set(const ITYRRect* r);
  virtual void Set(int x, int y, int width, int height);
  virtual void Set2(int left, int top, int right, int bottom);
  // Each value cut to its low 16 bits.
  virtual operator _TYR_RECT() const;
  // Takes left, top, right and bottom and recomputes the size.
  virtual ITYRRect& operator=(const ITYRRect& r);
  virtual ITYRRect& operator=(const _TYR_RECT& r);
  // All four edges n, size 0.
  virtual ITYRRect& operator=(int n);
  // Union (see the .cpp for the two rules of an empty rectangle).
  virtual ITYRRect& operator+=(const _TYR_RECT& r);
  virtual ITYRRect& operator+=(const ITYRRect& r);
  virtual ITYRRect& operator*=(int n);
  // Each edge becomes (value + n/2) / n, truncated toward zero. n = 0
  // raises TYRException code 2.
  virtual ITYRRect& operator/=(int n);
  // True when the width or the height is n.
  virtual bool operator==(int n) const;
  virtual bool operator==(const _TYR_RECT& r) const;
  virtual bool operator==(const ITYRRect& r) const;
  virtual bool operator!=(int n) const;
  virtual bool operator!=(const _TYR_RECT& r) const;
  virtual bool operator!=(const ITYRRect& r) const;

  int Left() const { return m_nLeft; }
  int Top() const { return m_nTop; }
  int Right() const { return m_nRight; }
  int Bottom() const { return m_nBottom; }
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  // Move the near edge, keeping the size.
  void Left(int a) { m_nLeft = a; m_nRight = a + m_nWidth; }
  void Top(int a) { m_nTop = a; m_nBottom = a + m_nHeight; }
  // Move the far edge, keeping the near one.
  void Right(int a) { m_nRight = a; m_nWidth = a - m_nLeft; }
  void Bottom(int a) { m_nBottom = a; m_nHeight = a - m_nTop; }
  void Width(int a) { m_nWidth = a; m_nRight = m_nLeft + a; }
  void Height(int a) { m_nHeight = a; m_nBottom = m_nTop + a; }
  // Move the near edge, keeping the far one.
  void MoveX1To(int a) { m_nLeft = a; m_nWidth = m_nRight - a; }
  void MoveY1To(int a) { m_nTop = a; m_nHeight = m_nBottom - a; }

  // width x height in 32 bits (wrapping beyond the page sizes handled).
  int Area() const { return static_cast<int>(static_cast<int64_t>(m_nWidth) * m_nHeight); }
  bool IsEmpty() const { return m_nWidth == 0 && m_nHeight == 0; }
  bool IsValid() const { return m_nWidth >= 0 && m_nHeight >= 0; }
  bool IsNormal() const { return m_nWidth > 0 && m_nHeight > 0; }
  bool IsInside(int x, int y) const { return m_nLeft <= x && x < m_nRight && m_nTop <= y && y < m_nBottom; }
  // Edges may coincide.
  bool IsInclude(const ITYRRect& r) const {
    return r.m_nLeft >= m_nLeft && r.m_nTop >= m_nTop && r.m_nRight <= m_nRight && r.m_nBottom <= m_nBottom;
  }
  // Rectangles that only share an edge do not overlap.
  bool IsOverlap(const ITYRRect& r) const;

  ITYRRect& Shift(int dx, int dy);
  ITYRRect& Inflate(int dx, int dy);
  ITYRRect& Inflate(int d) { return Inflate(d, d); }
  ITYRRect& Multiply(int mx, int my);
  // Each edge divided as operator/= does; a divisor 0 raises code 2.
  ITYRRect& Divide(int dx, int dy);
  // Turns within a page of width w and height h (before the turn); dir is a
  // tagTYRRotateDirection value, others turn nothing.
  ITYRRect& Rotate(int dir, int w, int h);

 protected:
  void Fix() {
    m_nWidth = m_nRight - m_nLeft;
    m_nHeight = m_nBottom - m_nTop;
  }

  int32_t m_nLeft = 0;
  int32_t m_nTop = 0;
  int32_t m_nRight = 0;
  int32_t m_nBottom = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
};

}  // namespace TYR
