// The merged areas of a model table.
#include "zqooxml/ooxml_table_walk.h"

#include <algorithm>

#include "zqdocument/table.h"

// Divides a table into rectangular areas of merged cells and answers questions about them. The
// constructor does all the reading: it sums column widths and row heights into edge positions,
// then gives each cell the index of its area. The lookups use just these stored results and not
// the table. A null or empty table leaves the lists empty, and the edge positions are then 0.
CZqOOXMLTableWalk::CZqOOXMLTableWalk(CZqDocRegionTable* table) {
  if (table == nullptr) return;
  const int columns = table->GetColumns(), rows = table->GetRows();
  if (columns <= 0 || rows <= 0) return;
  m_columns = columns;
  m_rows = rows;
  m_columnStart.assign(static_cast<size_t>(columns) + 1, 0);
  m_rowStart.assign(static_cast<size_t>(rows) + 1, 0);
  // There is one edge more than there are columns: widths 10, 20 and 30 give 0, 10, 30 and 60.
  for (int c = 0; c < columns; ++c) m_columnStart[c + 1] = m_columnStart[c] + table->GetColumnWidth(c);
  for (int r = 0; r < rows; ++r) m_rowStart[r + 1] = m_rowStart[r] + table->GetRowHeight(r);
  m_areaOf.assign(static_cast<size_t>(columns) * rows, -1);
  auto at = [&](int c, int r) -> int& { return m_areaOf[static_cast<size_t>(r) * columns + c]; };
  auto united = [&](int c, int r, bool right) {
    CZqDocRegionTableCell* cell = table->GetCell(c, r);
    return cell != nullptr && (right ? cell->IsUnionRight() : cell->IsUnionBottom()) != 0;
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // Cells are visited row by row, so a cell without an area is the top left corner of a new
      // one.
      if (at(c, r) >= 0) continue;
      ZqOOXMLTableArea area{c, r, 1, 1};
      // The first row alone decides the width, and the first column below decides the height. If
      // (0,0) and (1,0) are united to the right and (0,0) also to the bottom, the area is 3
      // columns by 2 rows.
      for (int k = c; k + 1 < columns && united(k, r, true) && at(k + 1, r) < 0; ++k) ++area.columns;
      for (int k = r; k + 1 < rows && united(c, k, false); ++k) {
        bool free = true;
        for (int j = c; j < c + area.columns && free; ++j) free = at(j, k + 1) < 0;
        if (!free) break;
        ++area.rows;
      }
      const int index = static_cast<int>(m_areas.size());
      m_areas.push_back(area);
      for (int k = r; k < r + area.rows; ++k)
        for (int j = c; j < c + area.columns; ++j) at(j, k) = index;
    }
  }
}

const ZqOOXMLTableArea* CZqOOXMLTableWalk::AreaAt(int column, int row) const {
  if (column < 0 || row < 0 || column >= m_columns || row >= m_rows) return nullptr;
  // The constructor left no cell at -1, so the index is valid for a position inside the table.
  return &m_areas[static_cast<size_t>(m_areaOf[static_cast<size_t>(row) * m_columns + column])];
}

bool CZqOOXMLTableWalk::IsStart(int column, int row) const {
  const ZqOOXMLTableArea* area = AreaAt(column, row);
  return area != nullptr && area->column == column && area->row == row;
}

long CZqOOXMLTableWalk::ColumnStart(int column) const {
  // The clamp lets through m_columns itself, the right edge of the table, which Width needs for an
  // area in the last column.
  return m_columnStart.empty() ? 0 : m_columnStart[static_cast<size_t>(std::clamp(column, 0, m_columns))];
}

long CZqOOXMLTableWalk::RowStart(int row) const {
  return m_rowStart.empty() ? 0 : m_rowStart[static_cast<size_t>(std::clamp(row, 0, m_rows))];
}

long CZqOOXMLTableWalk::Width(const ZqOOXMLTableArea& area) const {
  return ColumnStart(area.column + area.columns) - ColumnStart(area.column);
}

long CZqOOXMLTableWalk::Height(const ZqOOXMLTableArea& area) const {
  return RowStart(area.row + area.rows) - RowStart(area.row);
}
