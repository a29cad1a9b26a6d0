// Tables and table cells of the writer's model.
#include <algorithm>
#include <new>

#include "word_error.h"
#include "zqooxmlword/word_model.h"

// Models a table as a flat, row by row list of cells, with column widths and row heights kept in
// lists beside it. Callers reach a cell through GetCell, which does the index arithmetic and range
// check that SetColumnWidth and MergeCell also rely on. A merge removes no cells: it marks the
// ones it covers with a grid span and vertical merge flags. Cell setters that refuse a value
// report an error and keep the old state. Text goes to the cell's own string, which splits it into
// lines.
int CZqOOXMLWordTableCell::AddText(const char* text, int style) {
  if (text == nullptr) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return 0;
  }
  return m_string.AddText(text, style);
}

void CZqOOXMLWordTableCell::SetWidth(int width) {
  if (width < 0) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return;
  }
  m_width = width;
}

// A negative size is reported as an error, but a side outside 0 to 3 is ignored silently. The size
// is tested first, so a call with both wrong still reports.
void CZqOOXMLWordTableCell::SetBorder(int side, int style, int size, COLORREF color) {
  if (size < 0) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return;
  }
  if (side < 0 || side > 3) return;
  m_borders[side] = {style, size, color};
}

// The pointer leads into the cell itself, so writing through it changes the border without the
// size check of SetBorder.
ZqWordBorder* CZqOOXMLWordTableCell::GetBorder(int side) {
  return side < 0 || side > 3 ? nullptr : &m_borders[side];
}

// A span counts the cell itself, so 1 is the smallest value and means no horizontal merge.
void CZqOOXMLWordTableCell::SetGridSpan(int span) {
  if (span < 1) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return;
  }
  m_gridSpan = span;
}

// A cell either starts a vertical merge or continues one, so each of the two setters clears the
// other's flag. Passing 0 to either leaves both off.
void CZqOOXMLWordTableCell::SetVMergeRestart(int on) {
  m_vMergeRestart = on;
  m_vMergeContinue = 0;
}

void CZqOOXMLWordTableCell::SetVMergeContinue(int on) {
  m_vMergeContinue = on;
  m_vMergeRestart = 0;
}

// Both values are checked before either is stored, so a bad one changes neither margin.
void CZqOOXMLWordTableCell::SetMargins(int left, int right) {
  if (left < 0 || right < 0) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return;
  }
  m_marginLeft = left;
  m_marginRight = right;
}

void CZqOOXMLWordTableCell::SetFillColor(COLORREF color) {
  m_fill = color;
  // A separate flag is needed because 0 is a real colour, black, and cannot stand for no fill.
  m_hasFill = 1;
}

CZqOOXMLWordTable::CZqOOXMLWordTable(int columns, int rows)
    : CZqOOXMLWordObject(1), m_columns(std::max(columns, 0)), m_rows(std::max(rows, 0)) {
  m_columnWidths.assign(static_cast<size_t>(m_columns), 0);
  // Multiplied as long long, since 100000 columns by 100000 rows would overflow an int.
  const long long count = static_cast<long long>(m_columns) * m_rows;
  for (long long i = 0; i < count; ++i) {
    auto* cell = new (std::nothrow) CZqOOXMLWordTableCell;
    if (cell == nullptr) {
      ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
      // Drops the partial list, so GetCell fails for every position instead of for some; the row
      // and column counts stay as they were.
      m_cells.clear();
      return;
    }
    m_cells.emplace_back(cell);
  }
}

void CZqOOXMLWordTable::GetPosition(int* x, int* y) {
  if (x != nullptr) *x = m_x;
  if (y != nullptr) *y = m_y;
}

// Adds the column widths and row heights to the table's position. With m_x at 100 and three
// columns of 600, the right edge is 1900; sizes never set count as 0. A null rect is returned as
// null.
RECT* CZqOOXMLWordTable::GetRect(RECT* rect) {
  if (rect == nullptr) return rect;
  long width = 0, height = 0;
  for (int c = 0; c < m_columns; ++c) width += GetColumnWidth(c);
  for (int r = 0; r < m_rows; ++r) height += GetRowHeight(r);
  *rect = {m_x, m_y, static_cast<LONG>(m_x + width), static_cast<LONG>(m_y + height)};
  return rect;
}

void CZqOOXMLWordTable::SetColumnWidth(int column, int width) {
  if (column < 0) AfxThrowInvalidArgException();
  if (static_cast<size_t>(column) >= m_columnWidths.size()) m_columnWidths.resize(static_cast<size_t>(column) + 1);
  m_columnWidths[static_cast<size_t>(column)] = width;
  // The width is held twice, in the table's list and in the cells of the column, and this loop
  // keeps them in step.
  for (int r = 0; r < m_rows; ++r)
    if (CZqOOXMLWordTableCell* cell = GetCell(column, r)) cell->SetWidth(width);
}

int CZqOOXMLWordTable::GetColumnWidth(int column) {
  if (column < 0 || column >= m_columns) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return -1;
  }
  return static_cast<size_t>(column) < m_columnWidths.size() ? m_columnWidths[static_cast<size_t>(column)] : 0;
}

void CZqOOXMLWordTable::SetRowHeight(int row, int height) {
  if (row < 0) AfxThrowInvalidArgException();
  // The list starts empty and grows on demand, filling gaps with 0: setting row 2 to 300 first
  // gives 0, 0, 300.
  if (static_cast<size_t>(row) >= m_rowHeights.size()) m_rowHeights.resize(static_cast<size_t>(row) + 1);
  m_rowHeights[static_cast<size_t>(row)] = height;
}

int CZqOOXMLWordTable::GetRowHeight(int row) {
  if (row < 0 || row >= m_rows) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return -1;
  }
  // A valid row beyond the end of the list has had no height set, which reads as 0.
  return static_cast<size_t>(row) < m_rowHeights.size() ? m_rowHeights[static_cast<size_t>(row)] : 0;
}

CZqOOXMLWordTableCell* CZqOOXMLWordTable::GetCell(int column, int row) {
  const long long index = static_cast<long long>(row) * m_columns + column;
  // The column needs its own check: in a table of 3 columns, column 3 of row 0 gives index 3,
  // which is the first cell of row 1. A row that is too large is caught by the index.
  if (column < 0 || row < 0 || column >= m_columns || index >= static_cast<long long>(m_cells.size())) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return nullptr;
  }
  return m_cells[static_cast<size_t>(index)].get();
}

// The corners may come in any order. Merging (2,1) with (1,0) covers columns 1 to 2 and rows 0 to
// 1: column 1 gets span 2 in both rows, row 0 restarts the vertical merge and row 1 continues it.
// A corner past the edge is noticed when GetCell returns null, after the cells before it were
// marked.
int CZqOOXMLWordTable::MergeCell(int column1, int row1, int column2, int row2) {
  const int left = std::min(column1, column2), right = std::max(column1, column2);
  const int top = std::min(row1, row2), bottom = std::max(row1, row2);
  if (top < 0 || left < 0) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return 0;
  }
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      CZqOOXMLWordTableCell* cell = GetCell(c, r);
      if (cell == nullptr) return 0;
      if (c == left) cell->SetGridSpan(right - left + 1);
      // A merge within one row leaves the vertical flags alone.
      if (bottom > top) {
        if (r == top)
          cell->SetVMergeRestart(1);
        else
          cell->SetVMergeContinue(1);
      }
    }
  }
  return 1;
}
