// The formatting tables of the spreadsheet writer: the borders and style of
// one cell, one formatted text run, the shared-string part
// (xl/sharedStrings.xml) and the style part (xl/styles.xml), which numbers
// each distinct style, font, fill and border. Text is code page 932.
#pragma once
#include <vector>

#include "zqooxml/ooxml_error.h"
#include "zqooxml/ooxml_object.h"

class CZqOOXMLExcelCell;

inline constexpr const char* kExcelNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kExcelNsRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The four borders of one cell. Kinds: 0 thin, 1 double, 2 medium, 3 none.
class CZqOOXMLExcelRuledLine : public CZqOOXMLExcelError {
 public:
  CZqOOXMLExcelRuledLine() = default;
  CZqOOXMLExcelRuledLine(const CZqOOXMLExcelRuledLine&) = default;
  CZqOOXMLExcelRuledLine& operator=(const CZqOOXMLExcelRuledLine&) = default;

  virtual int SetRightLine(int kind, COLORREF color);
  virtual int SetLeftLine(int kind, COLORREF color);
  virtual int SetTopLine(int kind, COLORREF color);
  virtual int SetBottomLine(int kind, COLORREF color);
  virtual CString GetRightLineKindString() { return LineKindToString(m_kind[kRight]); }
  virtual CString GetLeftLineKindString() { return LineKindToString(m_kind[kLeft]); }
  virtual CString GetTopLineKindString() { return LineKindToString(m_kind[kTop]); }
  virtual CString GetBottomLineKindString() { return LineKindToString(m_kind[kBottom]); }
  virtual COLORREF GetRightLineColor() { return m_color[kRight]; }
  virtual COLORREF GetLeftLineColor() { return m_color[kLeft]; }
  virtual COLORREF GetTopLineColor() { return m_color[kTop]; }
  virtual COLORREF GetBottomLineColor() { return m_color[kBottom]; }
  // 1 when all four kinds and colours are equal.
  virtual int Equals(CZqOOXMLExcelRuledLine* other);
  // 0 "thin", 1 "double", 2 "medium", 3 ""; another kind gives "" and error 2.
  virtual CString LineKindToString(int kind);

 private:
  enum { kRight, kLeft, kTop, kBottom };
  int m_kind[4] = {3, 3, 3, 3};
  COLORREF m_color[4] = {0, 0, 0, 0};
};

// The style of one cell. Horizontal: 0 centre, 1 right, 2 left; vertical:
// 0 centre, 1 top, 2 bottom. Number kinds 1 to 10 pick the number format.
class CZqOOXMLExcelCellStyle : public CZqOOXMLObject {
 public:
  virtual void SetHorizontal(int h) { m_horizontal = h; }
  virtual void SetVertical(int v) { m_vertical = v; }
  virtual void SetCellColor(COLORREF c) { m_cellColor = c; }
  virtual void SetTextRotation() { m_textRotation = 1; }
  // Sets the number mark, unless a failed recognition asked to remove it:
  // then both the mark and that request are cleared.
  virtual void SetCellNumFmt();
  virtual void RemoveCellNumFmt() { m_removeNumFmt = 1; }
  virtual void SetChangeLine() { m_changeLine = 1; }
  virtual CString GetHorizontalString();
  virtual CString GetVerticalString();
  virtual COLORREF GetCellColor() { return m_cellColor; }
  virtual int GetTextRotation() { return m_textRotation; }
  virtual int IsCellNumFmt() { return m_numFmt; }
  virtual int GetChangeLine() { return m_changeLine; }
  virtual void SetCellNumKind(int kind) { m_numKind = kind; }
  virtual int GetCellNumKind() { return m_numKind; }
  virtual void SetFontID(int id) { m_fontId = id; }
  virtual int GetFontID() { return m_fontId; }
  virtual void SetCellColorID(int id) { m_cellColorId = id; }
  virtual int GetCellColorID() { return m_cellColorId; }
  virtual CZqOOXMLExcelRuledLine* GetRuledLinePtr() { return &m_ruledLine; }
  virtual void SetCellStyleID(int id) { m_cellStyleId = id; }
  virtual int GetCellStyleID() { return m_cellStyleId; }
  virtual void SetBorderID(int id) { m_borderId = id; }
  virtual int GetBorderID() { return m_borderId; }
  // Every field but the cell style id.
  virtual int Equals(CZqOOXMLExcelCellStyle* other);

 private:
  int m_horizontal = 2;
  int m_vertical = 0;
  COLORREF m_cellColor = 0;
  int m_textRotation = 0;
  int m_numFmt = 0;
  int m_changeLine = 0;
  CZqOOXMLExcelRuledLine m_ruledLine;
  int m_removeNumFmt = 0;
  int m_numKind = 7;
  int m_fontId = 0, m_cellColorId = 0, m_cellStyleId = 0, m_borderId = 0;
};

// One run of text with its font.
class CZqOOXMLExcelSharedString : public CZqOOXMLObject, public CZqOOXMLExcelError {
 public:
  CZqOOXMLExcelSharedString() = default;
  // An empty text empties the name and zeroes every number.
  CZqOOXMLExcelSharedString(const char* text, const char* fontName, COLORREF color, double size, int bold,
                            int italic, int underline, int cancelLine);

  // Writes the run into an "si" item ("r" with "rPr" when formatted).
  virtual int CreateXmlDataSharedString(CZqOOXMLElement* item, int rich);
  // Writes the text as "t" with "phoneticPr" naming the font.
  virtual int CreateXmlDataSharedStringWithFontID(CZqOOXMLElement* item, int fontId);
  // "0x" + red without leading zeros + green and blue as two digits each.
  virtual CString Color(COLORREF color);
  virtual CString GetCharString() { return m_text; }
  virtual CString GetFontName() { return m_fontName; }
  virtual COLORREF GetColorRef() { return m_color; }
  virtual double GetFontSize() { return m_size; }
  virtual int IsBold() { return m_bold; }
  virtual int IsItalic() { return m_italic; }
  virtual int IsUnderLine() { return m_underline; }
  virtual int IsCancelLine() { return m_cancelLine; }
  // Same face, colours within a distance of 38.25, same size and flags.
  virtual int IsSameStyle(CZqOOXMLExcelSharedString* other);
  virtual void AddCharString(const char* text);

 private:
  CString m_text;
  CString m_fontName;
  COLORREF m_color = 0;
  double m_size = 0;
  int m_bold = 0, m_italic = 0, m_underline = 0, m_cancelLine = 0;
};

// xl/sharedStrings.xml: one "si" item per text.
class CZqOOXMLExcelSharedStrings : public CZqOOXMLObject, public CZqOOXMLExcelError {
 public:
  CZqOOXMLExcelSharedStrings();
  // Sets count and uniqueCount, then writes the part.
  int Save(const char* path) override;
  virtual CZqOOXMLElement* AddStringItem();

 private:
  CZqOOXMLElement* m_root = nullptr;
};

// xl/styles.xml and the numbering of styles (xf), fonts, fills and borders.
// None of its lists owns what it points at.
class CZqOOXMLExcelStyles : public CZqOOXMLObject, public CZqOOXMLExcelError {
 public:
  CZqOOXMLExcelStyles();
  virtual int CreateXmlDataStyles();
  // Numbers the cell's fill, number font and border and lists its style.
  virtual int AddStyle(CZqOOXMLExcelCell* cell);
  virtual CZqOOXMLExcelCellStyle* GetStyles(int index);
  virtual int GetStylesCount() { return static_cast<int>(m_styles.size()); }
  virtual int GetStyleID() { return m_styleId; }
  virtual CZqOOXMLExcelCell* GetNumFmtCells(int index);
  virtual int GetNumFmtCellsCount() { return static_cast<int>(m_numFmtCells.size()); }
  virtual CZqOOXMLExcelRuledLine* GetTableCells(int index);
  virtual int GetTableCellsCount() { return static_cast<int>(m_borders.size()); }
  virtual CZqOOXMLExcelCellStyle* GetCellBackColor(int index);
  virtual int GetCellBackColorCount() { return static_cast<int>(m_backColors.size()); }
  // Font id of a run equal to a listed font, or -1.
  virtual int FindFont(CZqOOXMLExcelSharedString* run);
  virtual int AddFont(CZqOOXMLExcelSharedString* run);
  virtual void Clear();
  // Lists the style, or gives it the id of an equal listed one.
  virtual void AddCellStyle(CZqOOXMLExcelCellStyle* style);

 protected:
  virtual int CreateXmlDataFont(CZqOOXMLElement* fonts, CZqOOXMLExcelSharedString* run);

 private:
  void MakeRoot();
  CZqOOXMLElement* m_root = nullptr;
  std::vector<CZqOOXMLExcelCellStyle*> m_styles;
  std::vector<CZqOOXMLExcelCell*> m_numFmtCells;
  std::vector<CZqOOXMLExcelSharedString*> m_numFmtFonts;
  std::vector<CZqOOXMLExcelRuledLine*> m_borders;
  std::vector<CZqOOXMLExcelCellStyle*> m_backColors;
  std::vector<CZqOOXMLExcelSharedString*> m_fonts;
  int m_styleId = 0;
  int m_numFmtFlag = 0;
};

