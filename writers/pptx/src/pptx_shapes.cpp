// Shape objects, tables and the shape lists of slides and groups.
#include <algorithm>
#include <new>

#include "zqpptx/pptx_shapes.h"

// Gives shapes their geometry and keeps the size of tables and groups in step with their contents.
// A table holds its cells in one list, row after row, so a cell sits at column + row * m_columns,
// and the setters for columns and rows resize that list along with the widths and heights. These
// setters answer 1 or 0 and record an error on a bad count. A slide builds a table completely
// before adding it to its list.
CZqOOXMLPowerPointObject::~CZqOOXMLPowerPointObject() = default;

// The end points are put in order, so (50,10) to (20,40) gives the rectangle (20,10,50,40) and
// width and height do not turn negative.
CZqOOXMLPowerPointLine::CZqOOXMLPowerPointLine(const CPoint& from, const CPoint& to)
    : CZqOOXMLPowerPointObject(PPT_LINE, CRect(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                                               std::max(from.y, to.y))) {}

void CZqOOXMLPowerPointTable::SetPos(const CPoint& pos) {
  m_rect.left = pos.x;
  m_rect.top = pos.y;
}

int CZqOOXMLPowerPointTable::SetColumns(int n) {
  if (n <= 0) {
    SetError(2, "column count", __FILE__, __LINE__);
    return 0;
  }
  if (n == m_columns) return 1;
  std::vector<std::unique_ptr<CZqOOXMLPowerPointCell>> cells;
  for (int row = 0; row < m_rows; ++row) {
    for (int col = 0; col < n; ++col) {
      if (col < m_columns) {
        // The old index needs the old m_columns, as the row length changes: going from 2 to 3
        // columns, the first cell of row 1 moves from index 2 to 3.
        cells.push_back(std::move(m_cells[static_cast<size_t>(col + row * m_columns)]));
      } else {
        cells.emplace_back(new (std::nothrow) CZqOOXMLPowerPointCell);
        if (cells.back() == nullptr) {
          SetError(1, "memory", __FILE__, __LINE__);
          return 0;
        }
      }
    }
  }
  m_cells = std::move(cells);
  m_columns = n;
  m_widths.resize(static_cast<size_t>(n), 0);
  return 1;
}

int CZqOOXMLPowerPointTable::SetRows(int n) {
  if (n < 1) {
    SetError(2, "row count", __FILE__, __LINE__);
    return 0;
  }
  const size_t count = static_cast<size_t>(n) * static_cast<size_t>(m_columns);
  // Rows lie one after another, so the list is cut or grown at its end and the cells of the
  // remaining rows keep their index.
  if (count < m_cells.size()) m_cells.resize(count);
  while (m_cells.size() < count) {
    m_cells.emplace_back(new (std::nothrow) CZqOOXMLPowerPointCell);
    if (m_cells.back() == nullptr) {
      m_cells.pop_back();
      SetError(1, "memory", __FILE__, __LINE__);
      return 0;
    }
  }
  m_rows = n;
  m_heights.resize(static_cast<size_t>(n), 0);
  return 1;
}

int CZqOOXMLPowerPointTable::SetColumnWidth(int column, unsigned width) {
  if (column < 0 || column >= m_columns) {
    SetError(2, "column index", __FILE__, __LINE__);
    return 0;
  }
  m_widths[static_cast<size_t>(column)] = width;
  return 1;
}

// -1 marks a bad index, as 0 is a valid width.
long CZqOOXMLPowerPointTable::GetColumnWidth(int column) {
  if (column < 0 || column >= m_columns) {
    SetError(2, "column index", __FILE__, __LINE__);
    return -1;
  }
  return m_widths[static_cast<size_t>(column)];
}

int CZqOOXMLPowerPointTable::SetRowHeight(int row, unsigned height) {
  if (row < 0 || row >= m_rows) {
    SetError(2, "row index", __FILE__, __LINE__);
    return 0;
  }
  m_heights[static_cast<size_t>(row)] = height;
  return 1;
}

long CZqOOXMLPowerPointTable::GetRowHeight(int row) {
  if (row < 0 || row >= m_rows) {
    SetError(2, "row index", __FILE__, __LINE__);
    return -1;
  }
  return m_heights[static_cast<size_t>(row)];
}

CZqOOXMLPowerPointCell* CZqOOXMLPowerPointTable::GetCell(int column, int row) {
  if (column < 0 || column >= m_columns || row < 0 || row >= m_rows) {
    SetError(2, "cell index", __FILE__, __LINE__);
    return nullptr;
  }
  return m_cells[static_cast<size_t>(column + row * m_columns)].get();
}

CRect CZqOOXMLPowerPointGroup::GetRect() {
  CRect u;
  for (int i = 0; i < GetObjectCount(); ++i) {
    const CRect r = GetObject(i)->GetRect();
    // The first child sets the rectangle, so the default one does not widen the union.
    if (i == 0) {
      u = r;
      continue;
    }
    u.left = std::min(u.left, r.left), u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right), u.bottom = std::max(u.bottom, r.bottom);
  }
  return u;
}

int CZqOOXMLPowerPointSlide::AddTable(const CPoint& pos, int columns, int rows) {
  std::unique_ptr<CZqOOXMLPowerPointTable> table(new (std::nothrow) CZqOOXMLPowerPointTable);
  if (table == nullptr) return Append(nullptr);
  table->SetPos(pos);
  // Columns come first because SetRows works out the number of cells from m_columns.
  if (!table->SetColumns(columns) || !table->SetRows(rows)) {
    // The table is destroyed on this return, so its error is copied to the slide first.
    SetError(table->GetLastError(), table->GetMessage(), table->GetSourceFile(), table->GetSourceLine());
    return -1;
  }
  return Append(table.release());
}
