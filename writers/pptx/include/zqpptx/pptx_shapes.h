// The shapes of a slide: text boxes, pictures, lines, filled rectangles,
// tables (with their cells) and groups, all positioned in EMU. A slide or
// group owns the shapes its Add operations make, a table its cells;
// destroying the container deletes them. Colours are 0x00BBGGRR.
#pragma once
#include <memory>
#include <new>
#include <vector>

#include "wjimage/wj_types.h"
#include "zqooxml/ooxml_error.h"
#include "zqpptx/pptx_text.h"

enum PowerPointObjectType : int { PPT_TEXTBOX = 0, PPT_IMAGE = 1, PPT_LINE = 2, PPT_FILLRECT = 3, PPT_TABLE = 4, PPT_GROUP = 5 };
enum TextBoxDirection : int { TEXTBOX_HORIZONTAL = 0, TEXTBOX_VERTICAL = 1 };
enum HAlign : int { HALIGN_LEFT = 0, HALIGN_CENTER = 1, HALIGN_RIGHT = 2 };
enum VAlign : int { VALIGN_TOP = 0, VALIGN_MIDDLE = 1, VALIGN_BOTTOM = 2 };
enum PowerPointLineType : int { PPT_LINE_SINGLE = 0, PPT_LINE_DOUBLE = 1 };
enum CellDirection : int { CELL_HORIZONTAL = 0 };

inline constexpr long kPptDefaultMargin = 91440;
inline constexpr long kPptMinLineWidth = 9525;

class CZqOOXMLPowerPointObject : public CZqOOXMLPowerPointError {
 public:
  explicit CZqOOXMLPowerPointObject(PowerPointObjectType type) : m_type(type) {}
  CZqOOXMLPowerPointObject(PowerPointObjectType type, const CRect& rect) : m_type(type), m_rect(rect) {}
  ~CZqOOXMLPowerPointObject() override;

  virtual int IsTextBox() { return m_type == PPT_TEXTBOX; }
  virtual int IsImage() { return m_type == PPT_IMAGE; }
  virtual int IsLine() { return m_type == PPT_LINE; }
  virtual int IsFillRect() { return m_type == PPT_FILLRECT; }
  virtual int IsTable() { return m_type == PPT_TABLE; }
  virtual int IsGroup() { return m_type == PPT_GROUP; }
  virtual CRect GetRect() { return m_rect; }
  // Moves the rectangle (the writers place group children relative to it).
  void SetRect(const CRect& rect) { m_rect = rect; }

 protected:
  PowerPointObjectType m_type;
  CRect m_rect;
};

// The four inner margins (EMU) that text boxes and table cells share.
template <class Base>
class CZqOOXMLPowerPointMargined : public Base {
 public:
  using Base::Base;
  virtual void SetMarginLeft(long v) { m_margins[0] = v; }
  virtual long GetMarginLeft() { return m_margins[0]; }
  virtual void SetMarginTop(long v) { m_margins[1] = v; }
  virtual long GetMarginTop() { return m_margins[1]; }
  virtual void SetMarginRight(long v) { m_margins[2] = v; }
  virtual long GetMarginRight() { return m_margins[2]; }
  virtual void SetMarginBottom(long v) { m_margins[3] = v; }
  virtual long GetMarginBottom() { return m_margins[3]; }
  virtual void SetMargins(long l, long t, long r, long b) { m_margins[0] = l, m_margins[1] = t, m_margins[2] = r, m_margins[3] = b; }
  virtual void GetMargins(long& l, long& t, long& r, long& b) { l = m_margins[0], t = m_margins[1], r = m_margins[2], b = m_margins[3]; }

 private:
  long m_margins[4] = {kPptDefaultMargin, kPptDefaultMargin, kPptDefaultMargin, kPptDefaultMargin};
};

class CZqOOXMLPowerPointTextBox : public CZqOOXMLPowerPointMargined<CZqOOXMLPowerPointObject> {
 public:
  CZqOOXMLPowerPointTextBox() : CZqOOXMLPowerPointMargined(PPT_TEXTBOX) {}
  explicit CZqOOXMLPowerPointTextBox(const CRect& rect) : CZqOOXMLPowerPointMargined(PPT_TEXTBOX, rect) {}

  virtual void SetTextBoxDirection(TextBoxDirection d) { m_direction = d; }
  virtual TextBoxDirection GetTextBoxDirection() { return m_direction; }
  virtual void SetHAlign(HAlign a) { m_hAlign = a; }
  virtual HAlign GetHAlign() { return m_hAlign; }
  virtual void SetVAlign(VAlign a) { m_vAlign = a; }
  virtual VAlign GetVAlign() { return m_vAlign; }
  virtual void SetWrap(int on) { m_wrap = on; }
  virtual int IsWrap() { return m_wrap; }
  virtual void SetText(const CZqOOXMLPowerPointString& text) { m_text = text; }
  virtual CZqOOXMLPowerPointString GetText() { return m_text; }

 private:
  CZqOOXMLPowerPointString m_text;
  TextBoxDirection m_direction = TEXTBOX_HORIZONTAL;
  HAlign m_hAlign = HALIGN_LEFT;
  VAlign m_vAlign = VALIGN_TOP;
  int m_wrap = 1;
};

class CZqOOXMLPowerPointImage : public CZqOOXMLPowerPointObject {
 public:
  CZqOOXMLPowerPointImage() : CZqOOXMLPowerPointObject(PPT_IMAGE) {}
  explicit CZqOOXMLPowerPointImage(const CRect& rect) : CZqOOXMLPowerPointObject(PPT_IMAGE, rect) {}
  virtual void SetImageFilePath(const char* path) {
    if (path != nullptr) m_path = path;
  }
  virtual CString GetImageFilePath() { return m_path; }

 private:
  CString m_path;
};

class CZqOOXMLPowerPointLine : public CZqOOXMLPowerPointObject {
 public:
  CZqOOXMLPowerPointLine() : CZqOOXMLPowerPointObject(PPT_LINE) {}
  // The rectangle of the two points, normalised: the line runs from its
  // top-left to its bottom-right corner.
  CZqOOXMLPowerPointLine(const CPoint& from, const CPoint& to);
  // Widths below 9,525 EMU are stored as 9,525.
  virtual void SetWidth(long w) { m_width = w < kPptMinLineWidth ? kPptMinLineWidth : w; }
  virtual long GetWidth() { return m_width; }
  virtual void SetColor(COLORREF c) { m_color = c; }
  virtual COLORREF GetColor() { return m_color; }
  virtual void SetType(PowerPointLineType t) { m_lineType = t; }
  virtual PowerPointLineType GetType() { return m_lineType; }

 private:
  long m_width = kPptMinLineWidth;
  COLORREF m_color = 0;
  PowerPointLineType m_lineType = PPT_LINE_SINGLE;
};

class CZqOOXMLPowerPointFillRect : public CZqOOXMLPowerPointObject {
 public:
  CZqOOXMLPowerPointFillRect() : CZqOOXMLPowerPointObject(PPT_FILLRECT) {}
  CZqOOXMLPowerPointFillRect(const CRect& rect, COLORREF color) : CZqOOXMLPowerPointObject(PPT_FILLRECT, rect), m_color(color) {}
  virtual void SetColor(COLORREF c) { m_color = c; }
  virtual COLORREF GetColor() { return m_color; }

 private:
  COLORREF m_color = 0;
};

class CZqOOXMLPowerPointCell : public CZqOOXMLPowerPointMargined<CZqOOXMLPowerPointError> {
 public:
  virtual void SetCellDirection(CellDirection d) { m_direction = d; }
  virtual CellDirection GetCellDirection() { return m_direction; }
  virtual void SetText(const CZqOOXMLPowerPointString& text) { m_text = text; }
  virtual CZqOOXMLPowerPointString GetText() { return m_text; }

 private:
  CZqOOXMLPowerPointString m_text;
  CellDirection m_direction = CELL_HORIZONTAL;
};

class CZqOOXMLPowerPointTable : public CZqOOXMLPowerPointObject {
 public:
  CZqOOXMLPowerPointTable() : CZqOOXMLPowerPointObject(PPT_TABLE) {}
  explicit CZqOOXMLPowerPointTable(const CRect& rect) : CZqOOXMLPowerPointObject(PPT_TABLE, rect) {}

  virtual void SetPos(const CPoint& pos);
  // Keeps the cells of the columns that stay, adds empty ones, deletes
  // those of dropped columns. 0 with error 2 for n <= 0.
  virtual int SetColumns(int n);
  virtual int GetColumns() { return m_columns; }
  // Appends or deletes whole rows of cells. 0 with error 2 for n < 1.
  virtual int SetRows(int n);
  virtual int GetRows() { return m_rows; }
  // 0 with error 2 for an index outside the columns (rows).
  virtual int SetColumnWidth(int column, unsigned width);
  virtual long GetColumnWidth(int column);  // -1 with error 2 for a bad index
  virtual int SetRowHeight(int row, unsigned height);
  virtual long GetRowHeight(int row);
  virtual CZqOOXMLPowerPointCell* GetCell(int column, int row);  // null with error 2

 private:
  int m_columns = 0;
  int m_rows = 0;
  std::vector<std::unique_ptr<CZqOOXMLPowerPointCell>> m_cells;  // column + row * columns
  std::vector<unsigned> m_widths;
  std::vector<unsigned> m_heights;
};

// The owned shape list that slides and groups share: Add returns the
// index in the one list, -1 with error 1 when memory fails; a typed Get
// answers null for a bad index (error 2) or a shape of another type.
template <class Base>
class CZqOOXMLPowerPointShapeHolder : public Base {
 public:
  using Base::Base;
  virtual int AddTextBox(const CRect& rect) { return Append(new (std::nothrow) CZqOOXMLPowerPointTextBox(rect)); }
  virtual CZqOOXMLPowerPointTextBox* GetTextBox(int index) {
    return Typed<CZqOOXMLPowerPointTextBox>(index, &CZqOOXMLPowerPointObject::IsTextBox);
  }
  virtual int AddImage(const CRect& rect) { return Append(new (std::nothrow) CZqOOXMLPowerPointImage(rect)); }
  virtual CZqOOXMLPowerPointImage* GetImage(int index) {
    return Typed<CZqOOXMLPowerPointImage>(index, &CZqOOXMLPowerPointObject::IsImage);
  }
  virtual int AddLine(const CPoint& from, const CPoint& to) {
    return Append(new (std::nothrow) CZqOOXMLPowerPointLine(from, to));
  }
  virtual CZqOOXMLPowerPointLine* GetLine(int index) {
    return Typed<CZqOOXMLPowerPointLine>(index, &CZqOOXMLPowerPointObject::IsLine);
  }
  // Slides keep filled rectangles but write them only inside groups.
  virtual int AddFillRect(const CRect& rect, COLORREF color) {
    return Append(new (std::nothrow) CZqOOXMLPowerPointFillRect(rect, color));
  }
  virtual CZqOOXMLPowerPointFillRect* GetFillRect(int index) {
    return Typed<CZqOOXMLPowerPointFillRect>(index, &CZqOOXMLPowerPointObject::IsFillRect);
  }
  virtual CZqOOXMLPowerPointObject* GetObject(int index) {
    if (index < 0 || index >= GetObjectCount()) {
      this->SetError(2, "shape index", __FILE__, __LINE__);
      return nullptr;
    }
    return m_shapes[static_cast<size_t>(index)].get();
  }
  virtual int GetObjectCount() { return static_cast<int>(m_shapes.size()); }

 protected:
  int Append(CZqOOXMLPowerPointObject* shape) {
    if (shape == nullptr) {
      this->SetError(1, "memory", __FILE__, __LINE__);
      return -1;
    }
    m_shapes.emplace_back(shape);
    return GetObjectCount() - 1;
  }
  template <class T>
  T* Typed(int index, int (CZqOOXMLPowerPointObject::*is)()) {
    CZqOOXMLPowerPointObject* shape = GetObject(index);
    return shape != nullptr && (shape->*is)() ? static_cast<T*>(shape) : nullptr;
  }

 private:
  std::vector<std::unique_ptr<CZqOOXMLPowerPointObject>> m_shapes;
};

class CZqOOXMLPowerPointGroup : public CZqOOXMLPowerPointShapeHolder<CZqOOXMLPowerPointObject> {
 public:
  CZqOOXMLPowerPointGroup() : CZqOOXMLPowerPointShapeHolder(PPT_GROUP) {}
  // The union of the children's rectangles; empty without a child.
  CRect GetRect() override;
};

class CZqOOXMLElement;

class CZqOOXMLPowerPointSlide : public CZqOOXMLPowerPointShapeHolder<CZqOOXMLPowerPointError> {
 public:
  // A table at the position with the counts; -1 with the table's error
  // copied when a count is refused.
  virtual int AddTable(const CPoint& pos, int columns, int rows);
  virtual CZqOOXMLPowerPointTable* GetTable(int index) {
    return Typed<CZqOOXMLPowerPointTable>(index, &CZqOOXMLPowerPointObject::IsTable);
  }
  virtual int AddGroup() { return Append(new (std::nothrow) CZqOOXMLPowerPointGroup); }
  virtual CZqOOXMLPowerPointGroup* GetGroup(int index) {
    return Typed<CZqOOXMLPowerPointGroup>(index, &CZqOOXMLPowerPointObject::IsGroup);
  }
  // Writes the slide part; 1, or 0 with the failing shape's code recorded.
  virtual int Save(const char* path);
};
