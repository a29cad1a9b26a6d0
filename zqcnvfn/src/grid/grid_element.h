// The base classes of the grid rebuild's element model: the root object
// (zero-filled C-heap storage, virtual deleting destructor), rectangles
// with a writing direction, intrusive list nodes and line styles. The
// model lives for one page's grid rebuild and never leaves the driver.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

struct TYR_line;

namespace zqcnv::grid {

// Root of every element. Elements come from calloc and go back with free;
// a failed allocation gives null instead of throwing.
class TYREObject {
 public:
  virtual ~TYREObject() = default;
  static void* operator new(size_t bytes) noexcept { return std::calloc(1, bytes); }
  static void operator delete(void* p) noexcept { std::free(p); }
};

// A rectangle (right and bottom exclusive) with its writing direction
// (1 horizontal, 0 vertical). "Along" is x for horizontal, y for vertical.
class ITYRERect2 {
 public:
  virtual ~ITYRERect2() = default;
  virtual uint8_t IsHorizontal() const { return m_horizontal; }
  virtual int GetLeft() const { return m_left; }
  virtual int GetTop() const { return m_top; }
  virtual int GetRight() const { return m_right; }
  virtual int GetBottom() const { return m_bottom; }
  virtual int GetWidth() const { return m_right - m_left; }
  virtual int GetHeight() const { return m_bottom - m_top; }
  virtual int GetCenterX() const { return (m_left + m_right) / 2; }
  virtual int GetCenterY() const { return (m_top + m_bottom) / 2; }
  virtual int GetLineStart() const { return m_horizontal ? m_left : m_top; }
  virtual int GetCrossStart() const { return m_horizontal ? m_top : m_left; }
  virtual int GetLineEnd() const { return m_horizontal ? m_right : m_bottom; }
  virtual int GetCrossEnd() const { return m_horizontal ? m_bottom : m_right; }
  virtual int GetLineExtent() const { return m_horizontal ? GetWidth() : GetHeight(); }
  virtual int GetCrossExtent() const { return m_horizontal ? GetHeight() : GetWidth(); }
  virtual int GetLineCenter() const { return m_horizontal ? GetCenterX() : GetCenterY(); }
  virtual int GetCrossCenter() const { return m_horizontal ? GetCenterY() : GetCenterX(); }
  virtual int64_t GetArea() const { return int64_t{GetHeight()} * GetWidth(); }
  virtual void SetRect(int left, int top, int right, int bottom);
  virtual void SetHorizontal(uint8_t horizontal) { m_horizontal = horizontal; }
  virtual void SetFromXYWH(int16_t x, int16_t y, int16_t w, int16_t h) { SetRect(x, y, x + w, y + h); }
  virtual void SetAll(int v) { SetRect(v, v, v, v); }
  // An empty rectangle (left = right and top = bottom) becomes the given
  // one; any other grows to contain it.
  virtual void UniteXYWH(int16_t x, int16_t y, int16_t w, int16_t h);
  virtual void Unite(const ITYRERect2& other);
  virtual bool NoSideEquals(int v) const { return GetWidth() != v && GetHeight() != v; }
  virtual bool Differs(const ITYRERect2& other) const;

  bool IsEmpty() const { return m_left == m_right && m_top == m_bottom; }

 protected:
  uint8_t m_horizontal = 1;
  int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};

class TYRERect2 : public ITYRERect2, public TYREObject {};

class TYREList2;

class ITYREList2 {
 public:
  virtual ~ITYREList2() = default;
  virtual TYREList2* GetNext() const = 0;
  virtual TYREList2* GetPrev() const = 0;
  virtual void SetNext(TYREList2* next) = 0;
  virtual void SetPrev(TYREList2* prev) = 0;
  virtual TYREList2* GetFirst() = 0;
  virtual TYREList2* GetLast() = 0;
  virtual int CountChain() = 0;
  virtual TYREList2* CutAfter() = 0;
  virtual TYREList2* InsertChainAfter(TYREList2* chain) = 0;
  virtual TYREList2* AppendChain(TYREList2* chain) = 0;
  virtual TYREList2* PrependChain(TYREList2* chain) = 0;
  virtual TYREList2* Unlink() = 0;
};

// A node of a doubly linked chain without a head object: any node stands
// for its chain. The owning element is reached by a static cast.
class TYREList2 : public ITYREList2, public TYREObject {
 public:
  TYREList2* GetNext() const override { return m_next; }
  TYREList2* GetPrev() const override { return m_prev; }
  void SetNext(TYREList2* next) override { m_next = next; }
  void SetPrev(TYREList2* prev) override { m_prev = prev; }
  TYREList2* GetFirst() override;
  TYREList2* GetLast() override;
  int CountChain() override;
  TYREList2* CutAfter() override;
  TYREList2* InsertChainAfter(TYREList2* chain) override;
  TYREList2* AppendChain(TYREList2* chain) override;
  TYREList2* PrependChain(TYREList2* chain) override;
  TYREList2* Unlink() override;

  // Deletes every node of the chain that `node` is in; null is ignored.
  static void DeleteChain(TYREList2* node);

 private:
  TYREList2* m_next = nullptr;
  TYREList2* m_prev = nullptr;
};

// A line style: three colour bytes (0xFF each by default), the kind (low
// 4 bits the line type, 0x80 the grid builder's separation mark, 100 a
// placeholder that separates but is not drawn) and the width.
class ITYREStyle {
 public:
  static constexpr int kMark = 0x80;
  static constexpr int kPlaceholder = 100;

  virtual ~ITYREStyle() = default;
  virtual const uint8_t* GetColor() const { return m_color; }
  virtual int GetWidth() const { return m_width; }
  virtual int GetKind() const { return m_kind; }
  virtual bool IsKindZero() const { return m_kind == 0; }
  virtual void SetKind(int kind) { m_kind = kind; }
  virtual void SetFromLineRecord(const TYR_line& record);
  virtual ITYREStyle* SetWidth(int width) {
    m_width = width;
    return this;
  }
  virtual ITYREStyle* InvertColor();
  virtual bool IsNarrowerThan(int width) const { return IsNone() ? width > 0 : m_width < width; }
  virtual bool IsWiderThan(const ITYREStyle& other) const { return DrawnWidth() > other.DrawnWidth(); }
  virtual bool IsNone() const { return (m_kind & 0xF) == 0; }

  void SetColor(const uint8_t color[3]) {
    m_color[0] = color[0], m_color[1] = color[1], m_color[2] = color[2];
  }
  // The colour bytes packed as b0 * 65536 + b1 * 256 + b2.
  uint32_t PackedColor() const { return uint32_t{m_color[0]} << 16 | uint32_t{m_color[1]} << 8 | m_color[2]; }

 protected:
  int DrawnWidth() const { return IsNone() ? 0 : m_width; }

  uint8_t m_color[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  int32_t m_kind = 0;
  int32_t m_width = 0;
};

class TYREStyle : public ITYREStyle, public TYREObject {};

// The grid builder's separation mark on a style, and its removal.
inline void Mark(ITYREStyle& s) { s.SetKind(s.GetKind() | ITYREStyle::kMark); }
inline void Unmark(ITYREStyle& s) { s.SetKind(s.GetKind() & ~ITYREStyle::kMark); }

// One border segment of a grid line; cells point at it.
class TmpEBorder : public TYREStyle {
 public:
  virtual void CopyStyle(const ITYREStyle& style);
};

// A ruled line of a table result (end points inclusive start, exclusive
// end) with its style.
class ITYRELine {
 public:
  virtual ~ITYRELine() = default;
  virtual int GetX1() const { return m_x1; }
  virtual int GetY1() const { return m_y1; }
  virtual int GetX2() const { return m_x2; }
  virtual int GetY2() const { return m_y2; }
  virtual void SetLine(int x1, int y1, int x2, int y2) { m_x1 = x1, m_y1 = y1, m_x2 = x2, m_y2 = y2; }
  // Colour, width and kind together.
  virtual void SetStyle(const uint8_t color[3], int width, int kind) = 0;

 protected:
  int32_t m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
};

class TYRELine2 : public ITYRELine, public ITYREStyle, public TYREList2 {
 public:
  void SetStyle(const uint8_t color[3], int width, int kind) override {
    SetColor(color);
    m_width = width;
    m_kind = kind;
  }
};

}  // namespace zqcnv::grid
