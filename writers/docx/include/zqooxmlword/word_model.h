// The word-processing writer's own object model, which the conversion
// fills from the document model and the package writer turns into
// word/document.xml: character styles, strings of lines of characters,
// tables of cells, text boxes, pictures, sections of text columns and
// pages. Every position and size is in twips (1/1440 inch), line spacing
// in points, colours 0x00BBGGRR. Each container owns its elements; text
// is code page 932.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "zqdocument/afx.h"
#include "zqooxml/ooxml_error.h"

// Codes every class of the model reports through SetError.
inline constexpr uint32_t ZQWORD_ERR_MEMORY = 1;    // an object cannot be allocated
inline constexpr uint32_t ZQWORD_ERR_ARGUMENT = 2;  // null, index or value out of range

class CZqOOXMLWordCharStyle {
 public:
  CZqOOXMLWordCharStyle();
  // A null NameE leaves it empty; spacing starts at 0.
  CZqOOXMLWordCharStyle(const char* name, const char* nameE, float size, COLORREF color, int bold, int italic,
                        int underline, int strikeOut);
  CZqOOXMLWordCharStyle(const CZqOOXMLWordCharStyle&) = default;
  virtual ~CZqOOXMLWordCharStyle() = default;
  virtual CZqOOXMLWordCharStyle& operator=(const CZqOOXMLWordCharStyle& other);

  virtual void SetFontName(const char* name) { m_name = name; }
  virtual CString GetFontName() { return m_name; }
  virtual void SetFontNameE(const char* name) { m_nameE = name; }
  // NameE, or the font name when NameE is empty.
  virtual CString GetFontNameE() { return m_nameE.IsEmpty() ? m_name : m_nameE; }
  virtual void SetFontSize(float size) { m_size = size; }
  virtual float GetFontSize() { return m_size; }
  virtual void SetFontColor(COLORREF color) { m_color = color; }
  virtual COLORREF GetFontColor() { return m_color; }
  virtual void SetBold(int on) { m_bold = on; }
  virtual int IsBold() { return m_bold; }
  virtual void SetItalic(int on) { m_italic = on; }
  virtual int IsItalic() { return m_italic; }
  virtual void SetUnderLine(int on) { m_underline = on; }
  virtual int IsUnderLine() { return m_underline; }
  virtual void SetStrikeOut(int on) { m_strikeOut = on; }
  virtual int IsStrikeOut() { return m_strikeOut; }
  virtual void SetSpacing(float spacing) { m_spacing = spacing; }
  virtual float GetSpacing() { return m_spacing; }
  // 1 when both names (case included) and every other property are equal.
  virtual int Equals(CZqOOXMLWordCharStyle* other);

 private:
  CString m_name = "MS UI Gothic";
  CString m_nameE;
  float m_size = 10.5f;
  COLORREF m_color = 0;
  int m_bold = 0, m_italic = 0, m_underline = 0, m_strikeOut = 0;
  float m_spacing = 0;
};

// One UTF-16 code unit and its style number.
class CZqOOXMLWordChar {
 public:
  CZqOOXMLWordChar(char16_t code, int style) : m_code(code), m_style(style) {}
  virtual ~CZqOOXMLWordChar() = default;
  // The code in code page 932.
  virtual CString GetText();
  virtual int GetStyle() { return m_style; }
  char16_t GetCode() const { return m_code; }

 private:
  char16_t m_code;
  int m_style;
};

// One paragraph line of a string.
class CZqOOXMLWordLine : public CZqOOXMLWordError {
 public:
  virtual void SetLineSpace(double points) { m_lineSpace = points; }
  virtual double GetLineSpace() { return m_lineSpace; }
  // One character of the first UTF-16 unit of the text (0 for null);
  // returns its index, or -1.
  virtual int AddChar(const char* text, int style);
  // Null outside 0 .. count - 1 (error 2).
  virtual CZqOOXMLWordChar* GetChar(int index);
  virtual int GetCharCount() { return static_cast<int>(m_chars.size()); }
  // One character per UTF-16 unit of the text.
  virtual void AddText(const char* text, int style);
  virtual void SetAlign(int align) { m_align = align; }  // 0 left, 1 centre, 2 right
  virtual int GetAlign() { return m_align; }
  virtual void SetIndent(int twips) { m_indent = twips; }
  virtual int GetIndent() { return m_indent; }

  // The same as AddText for text already in UTF-16.
  void AddUnits(std::u16string_view units, int style);

 private:
  double m_lineSpace = 0;
  std::vector<std::unique_ptr<CZqOOXMLWordChar>> m_chars;
  int m_align = 0;
  int m_indent = 0;
};

// The common base of what a text box can hold: a string or a table.
class CZqOOXMLWordObject : public CZqOOXMLWordError {
 public:
  explicit CZqOOXMLWordObject(int kind) : m_kind(kind) {}
  virtual int IsString() { return m_kind == 0; }
  virtual int IsTable() { return m_kind == 1; }

 private:
  int m_kind;
};

class CZqOOXMLWordString : public CZqOOXMLWordObject {
 public:
  CZqOOXMLWordString() : CZqOOXMLWordObject(0) {}
  virtual int AddLine();
  virtual CZqOOXMLWordLine* GetLine(int index);
  virtual int GetLineCount() { return static_cast<int>(m_lines.size()); }
  // Continues the last line; CR LF, LF and a lone CR start a new line.
  // 1, or 0 when a line cannot be made.
  virtual int AddText(const char* text, int style);

 private:
  std::vector<std::unique_ptr<CZqOOXMLWordLine>> m_lines;
};

struct ZqWordBorder {
  int style = 0;  // 0 none, 1 single
  int size = 4;   // eighths of a point
  COLORREF color = 0;
};

class CZqOOXMLWordTableCell : public CZqOOXMLWordError {
 public:
  // Error 2 for null text.
  virtual int AddText(const char* text, int style);
  virtual CZqOOXMLWordString* GetString() { return &m_string; }
  virtual void SetHAlign(int align) { m_hAlign = align; }
  virtual int GetHAlign() { return m_hAlign; }
  virtual void SetVAlign(int align) { m_vAlign = align; }
  virtual int GetVAlign() { return m_vAlign; }
  virtual void SetWidth(int width);
  virtual int GetWidth() { return m_width; }
  // Side 0 left, 1 top, 2 right, 3 bottom.
  virtual void SetBorder(int side, int style, int size, COLORREF color);
  virtual ZqWordBorder* GetBorder(int side);
  virtual void SetGridSpan(int span);
  virtual int GetGridSpan() { return m_gridSpan; }
  virtual void SetVMergeRestart(int on);
  virtual int IsVMergeRestart() { return m_vMergeRestart; }
  virtual void SetVMergeContinue(int on);
  virtual int IsVMergeContinue() { return m_vMergeContinue; }
  virtual int HasFillColor() { return m_hasFill; }
  virtual void SetFillColor(COLORREF color);
  virtual COLORREF GetFillColor() { return m_fill; }
  // Left and right margins between the cell's rules and its text, in
  // twips; -1 (the default) leaves the table's. A negative margin is
  // refused with error 2.
  virtual void SetMargins(int left, int right);
  virtual int GetMarginLeft() { return m_marginLeft; }
  virtual int GetMarginRight() { return m_marginRight; }

 private:
  int m_width = 0;
  ZqWordBorder m_borders[4];
  int m_gridSpan = 1;
  int m_vMergeRestart = 0;
  int m_vMergeContinue = 0;
  COLORREF m_fill = 0;
  int m_hasFill = 0;
  CZqOOXMLWordString m_string;
  int m_hAlign = 0;
  int m_vAlign = 0;
  int m_marginLeft = -1;
  int m_marginRight = -1;
};

class CZqOOXMLWordTable : public CZqOOXMLWordObject {
 public:
  // columns x rows cells, row by row; none when one cannot be made.
  CZqOOXMLWordTable(int columns, int rows);
  virtual void SetPosition(int x, int y) { m_x = x, m_y = y; }
  virtual void GetPosition(int* x, int* y);
  // The position and the sums of the column widths and row heights.
  virtual RECT* GetRect(RECT* rect);
  virtual int GetColumnCount() { return m_columns; }
  virtual int GetRowCount() { return m_rows; }
  // Also sets the width of every cell of the column.
  virtual void SetColumnWidth(int column, int width);
  virtual int GetColumnWidth(int column);
  virtual void SetRowHeight(int row, int height);
  virtual int GetRowHeight(int row);
  virtual CZqOOXMLWordTableCell* GetCell(int column, int row);
  // Spans the rectangle of cells given by two corners; 1, or 0.
  virtual int MergeCell(int column1, int row1, int column2, int row2);

 private:
  int m_columns;
  int m_rows;
  int m_x = 0, m_y = 0;
  std::vector<int> m_columnWidths;
  std::vector<int> m_rowHeights;
  std::vector<std::unique_ptr<CZqOOXMLWordTableCell>> m_cells;
};

class CZqOOXMLWordTextBox : public CZqOOXMLWordError {
 public:
  explicit CZqOOXMLWordTextBox(const RECT& rect) : m_rect(rect) {}
  virtual void SetRect(const RECT& rect) { m_rect = rect; }
  virtual RECT GetRect() { return m_rect; }
  virtual void SetTextDirection(int direction) { m_direction = direction; }  // 1 vertical
  virtual int GetTextDirection() { return m_direction; }
  virtual int AddText(const char* text, int style) { return m_string.AddText(text, style); }
  virtual CZqOOXMLWordString* GetString() { return &m_string; }

 private:
  RECT m_rect;
  int m_direction = 0;
  CZqOOXMLWordString m_string;
};

class CZqOOXMLWordImage : public CZqOOXMLWordError {
 public:
  CZqOOXMLWordImage(const char* path, const RECT& rect) : m_path(path), m_rect(rect) {}
  virtual CString GetFilePath() { return m_path; }  // UTF-8
  virtual RECT GetRect() { return m_rect; }

 private:
  CString m_path;
  RECT m_rect;
};

// One text column of a section.
class CZqOOXMLWordSectionCol : public CZqOOXMLWordError {
 public:
  virtual int AddText(const char* text, int style) { return m_string.AddText(text, style); }
  virtual CZqOOXMLWordString* GetString() { return &m_string; }
  // A negative value is refused (error 2, 0).
  virtual int SetWidth(int width);
  virtual int GetWidth() { return m_width; }  // -1: not set
  virtual int SetSpace(int space);
  virtual int GetSpace() { return m_space; }

 private:
  CZqOOXMLWordString m_string;
  int m_width = -1;
  int m_space = 425;
};

// The page size and margins a page and each of its sections carry.
struct ZqWordPageSize {
  long width, height, left, top, right, bottom, header, footer, gutter;
};

class CZqOOXMLWordSection : public CZqOOXMLWordError {
 public:
  explicit CZqOOXMLWordSection(const ZqWordPageSize& size);
  virtual void SetPageWidth(long v) { m_size.width = v; }
  virtual long GetPageWidth() { return m_size.width; }
  virtual void SetPageHeight(long v) { m_size.height = v; }
  virtual long GetPageHeight() { return m_size.height; }
  virtual void SetMarginLeft(long v) { m_size.left = v; }
  virtual long GetMarginLeft() { return m_size.left; }
  virtual void SetMarginTop(long v) { m_size.top = v; }
  virtual long GetMarginTop() { return m_size.top; }
  virtual void SetMarginRight(long v) { m_size.right = v; }
  virtual long GetMarginRight() { return m_size.right; }
  virtual void SetMarginBottom(long v) { m_size.bottom = v; }
  virtual long GetMarginBottom() { return m_size.bottom; }
  virtual void SetMarginHeader(long v) { m_size.header = v; }
  virtual long GetMarginHeader() { return m_size.header; }
  virtual void SetMarginFooter(long v) { m_size.footer = v; }
  virtual long GetMarginFooter() { return m_size.footer; }
  virtual void SetMarginGutter(long v) { m_size.gutter = v; }
  virtual long GetMarginGutter() { return m_size.gutter; }
  virtual void SetTextDirection(int direction) { m_direction = direction; }  // 1 vertical
  virtual int GetTextDirection() { return m_direction; }
  virtual void SetContinuous(int on) { m_continuous = on; }
  virtual int IsContinuous() { return m_continuous; }
  // A new column (width unset, space 425), or null.
  virtual CZqOOXMLWordSectionCol* AddColumn();
  virtual int GetColumnCount() { return static_cast<int>(m_columns.size()); }
  // The caller guarantees the index.
  virtual CZqOOXMLWordSectionCol* GetColumn(int index);

 private:
  ZqWordPageSize m_size;
  int m_direction = 0;
  int m_continuous = 0;
  std::vector<std::unique_ptr<CZqOOXMLWordSectionCol>> m_columns;
};

class CZqOOXMLWordPage : public CZqOOXMLWordError {
 public:
  // Stores the values unchanged and makes the default section.
  CZqOOXMLWordPage(long width, long height, long left, long top, long right, long bottom, long header, long footer,
                   long gutter);
  // Width and height are clamped to 147 .. 31674; every setter passes its
  // value on to every section.
  virtual void SetPageWidth(long v);
  virtual long GetPageWidth() { return m_size.width; }
  virtual void SetPageHeight(long v);
  virtual long GetPageHeight() { return m_size.height; }
  virtual void SetMarginLeft(long v);
  virtual long GetMarginLeft() { return m_size.left; }
  virtual void SetMarginTop(long v);
  virtual long GetMarginTop() { return m_size.top; }
  virtual void SetMarginRight(long v);
  virtual long GetMarginRight() { return m_size.right; }
  virtual void SetMarginBottom(long v);
  virtual long GetMarginBottom() { return m_size.bottom; }
  virtual void SetMarginHeader(long v);
  virtual long GetMarginHeader() { return m_size.header; }
  virtual void SetMarginFooter(long v);
  virtual long GetMarginFooter() { return m_size.footer; }
  virtual void SetMarginGutter(long v);
  virtual long GetMarginGutter() { return m_size.gutter; }
  virtual int AddImage(const char* path, const RECT& rect);
  virtual int GetImageCount() { return static_cast<int>(m_images.size()); }
  virtual CZqOOXMLWordImage* GetImage(int index);  // the caller guarantees the index
  virtual int AddTextBox(const RECT* rect);
  virtual CZqOOXMLWordTextBox* GetTextBox(int index);  // null (error 2) outside the list
  virtual int GetTextBoxCount() { return static_cast<int>(m_textBoxes.size()); }
  virtual int AddTable(int columns, int rows);
  virtual CZqOOXMLWordTable* GetTable(int index);  // null (error 2) outside the list
  virtual int GetTableCount() { return static_cast<int>(m_tables.size()); }
  // A section with the page's size and margins, continuous unless first.
  virtual int AddSection();
  virtual CZqOOXMLWordSection* GetSection(int index);  // the caller guarantees the index
  virtual int GetSectionCount() { return static_cast<int>(m_sections.size()); }
  virtual CZqOOXMLWordSection* GetDefaultSection() { return GetSection(0); }
  // A vertical page's pictures, tables and text boxes stand in a header
  // part of the page's own, placed from the page's corner: anchored in
  // vertical text, readers measure their places along the text's axes.
  bool ShapesInHeader() {
    return GetSection(0)->GetTextDirection() == 1 && GetImageCount() + GetTextBoxCount() + GetTableCount() > 0;
  }

 private:
  template <typename Set>
  void ForSections(Set set);

  ZqWordPageSize m_size;
  std::vector<std::unique_ptr<CZqOOXMLWordImage>> m_images;
  std::vector<std::unique_ptr<CZqOOXMLWordTextBox>> m_textBoxes;
  std::vector<std::unique_ptr<CZqOOXMLWordTable>> m_tables;
  std::vector<std::unique_ptr<CZqOOXMLWordSection>> m_sections;
};

class CZqOOXMLWordDocument;

// Holds a document that it never deletes: whoever takes it owns it.
class CZqOOXMLWord {
 public:
  virtual ~CZqOOXMLWord() = default;
  // 1 when a document was made; 0 when one is held already or none can be.
  virtual int CreateDocument();
  virtual CZqOOXMLWordDocument* GetDocument() { return m_document; }

 private:
  CZqOOXMLWordDocument* m_document = nullptr;
};

