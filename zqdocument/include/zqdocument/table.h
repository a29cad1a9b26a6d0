// CZqDocRegionTable: a table region owning its cells (the cell of column c
// and row r at index c + r * columns; a position may hold no cell), with
// column widths and row heights in page pixels. CZqDocRegionTableCell: a
// text region with cell attributes and six ruled lines it owns.
// CZqDocRuledLine: the type, width and colour of one ruled line.
#pragma once
#include <cstdio>
#include <vector>
#include "zqdocument/region.h"

class ZQDOC_API CZqDocRuledLine : public CObject {
  DECLARE_DYNAMIC(CZqDocRuledLine)

 public:
  // 0 is no line; other codes belong to the writers.
  enum RuledLineType : int32_t { None = 0, Solid = 1 };

  CZqDocRuledLine();
  ~CZqDocRuledLine() override;

  virtual void SetType(RuledLineType type);
  virtual RuledLineType GetType();
  virtual void SetWidth(int width);
  virtual int GetWidth();
  virtual void SetColor(COLORREF color);
  virtual COLORREF GetColor();
  virtual void Read(FILE* fp);
  virtual void Write(FILE* fp);

 private:
  RuledLineType m_type = Solid;
  int m_width = 1;
  COLORREF m_color = 0;
};

class ZQDOC_API CZqDocRegionTableCell : public CZqDocRegionCharacter {
  DECLARE_DYNAMIC(CZqDocRegionTableCell)

 public:
  enum HAlign : int32_t {};
  enum VAlign : int32_t {};
  enum RuledLinePosition : int32_t { Left = 0, Top = 1, Right = 2, Bottom = 3, Extra1 = 4, Extra2 = 5 };
  static constexpr int kRuledLines = 6;

  CZqDocRegionTableCell();
  ~CZqDocRegionTableCell() override;

  void WriteSubInfo(FILE* fp) override;
  void Read(FILE* fp) override;
  virtual void SetUnionRight(int on);
  virtual int IsUnionRight();
  virtual void SetUnionBottom(int on);
  virtual int IsUnionBottom();
  virtual void SetColor(COLORREF color);
  virtual COLORREF GetColor();
  virtual void SetMarginLeft(LONG v);
  virtual LONG GetMarginLeft();
  virtual void SetMarginTop(LONG v);
  virtual LONG GetMarginTop();
  virtual void SetMarginRight(LONG v);
  virtual LONG GetMarginRight();
  virtual void SetMarginBottom(LONG v);
  virtual LONG GetMarginBottom();
  virtual void SetHAlign(HAlign align);
  virtual HAlign GetHAlign();
  virtual void SetVAlign(VAlign align);
  virtual VAlign GetVAlign();
  // The cell's own ruled line; null for a position outside 0 to 5.
  virtual CZqDocRuledLine* GetRuledLine(RuledLinePosition position);

 private:
  int m_unionRight = 0;
  int m_unionBottom = 0;
  COLORREF m_color = 0xFFFFFF;
  CZqDocRuledLine m_ruledLines[kRuledLines];
  LONG m_marginLeft = 0, m_marginTop = 0, m_marginRight = 0, m_marginBottom = 0;
  HAlign m_hAlign{};
  VAlign m_vAlign{};
};

class ZQDOC_API CZqDocRegionTable : public CZqDocRegion {
  DECLARE_DYNAMIC(CZqDocRegionTable)

 public:
  CZqDocRegionTable();
  CZqDocRegionTable(double x1, double y1, double x2, double y2);
  ~CZqDocRegionTable() override;

  void WriteSubInfo(FILE* fp) override;
  // The counts are only stored; no cell or width is made.
  virtual void SetColumns(int columns);
  virtual int GetColumns();
  virtual void SetRows(int rows);
  virtual int GetRows();
  virtual void SetColumnWidth(int column, int width);
  virtual int GetColumnWidth(int column);
  virtual void SetRowHeight(int row, int height);
  virtual int GetRowHeight(int row);
  // Grows the cell list with default cells up to the position; null for a
  // position whose cell was removed.
  virtual CZqDocRegionTableCell* GetCell(int column, int row);
  virtual void RemoveCell(int column, int row);
  virtual void RemoveAllCell();
  virtual void Read(FILE* fp);

 private:
  long long CellIndex(int column, int row) const;

  int m_columns = 0;
  int m_rows = 0;
  CZqDocObArray<CZqDocRegionTableCell> m_cells;  // a position may hold no cell
  std::vector<int> m_columnWidths;
  std::vector<int> m_rowHeights;
};
