// Table regions: the cell list, column widths and row heights, and the
// table sub-record of the model file.
#include "zqdocument/table.h"

#include <climits>

#include "model_stream.h"
#include "region_factory.h"

IMPLEMENT_DYNAMIC(CZqDocRegionTable, CZqDocRegion)

CZqDocRegionTable::CZqDocRegionTable() : CZqDocRegion(Table) {}
CZqDocRegionTable::CZqDocRegionTable(double x1, double y1, double x2, double y2)
    : CZqDocRegion(Table, x1, y1, x2, y2) {}

// Every cell the list holds goes, whatever the column and row counts say.
CZqDocRegionTable::~CZqDocRegionTable() = default;

void CZqDocRegionTable::SetColumns(int columns) { m_columns = columns; }
int CZqDocRegionTable::GetColumns() { return m_columns; }
void CZqDocRegionTable::SetRows(int rows) { m_rows = rows; }
int CZqDocRegionTable::GetRows() { return m_rows; }

namespace {
void SetGrowing(std::vector<int>& values, int index, int value) {
  if (index < 0) AfxThrowInvalidArgException();
  if (static_cast<size_t>(index) >= values.size()) values.resize(static_cast<size_t>(index) + 1, 0);
  values[index] = value;
}

int GetOrZero(const std::vector<int>& values, int index) {
  if (index < 0) AfxThrowInvalidArgException();
  return static_cast<size_t>(index) < values.size() ? values[index] : 0;
}
}  // namespace

void CZqDocRegionTable::SetColumnWidth(int column, int width) { SetGrowing(m_columnWidths, column, width); }
int CZqDocRegionTable::GetColumnWidth(int column) { return GetOrZero(m_columnWidths, column); }
void CZqDocRegionTable::SetRowHeight(int row, int height) { SetGrowing(m_rowHeights, row, height); }
int CZqDocRegionTable::GetRowHeight(int row) { return GetOrZero(m_rowHeights, row); }

long long CZqDocRegionTable::CellIndex(int column, int row) const {
  return static_cast<long long>(column) + static_cast<long long>(row) * m_columns;
}

CZqDocRegionTableCell* CZqDocRegionTable::GetCell(int column, int row) {
  long long index = CellIndex(column, row);
  // An index the list cannot hold is refused like a negative one.
  if (index < 0 || index >= INT_MAX) AfxThrowInvalidArgException();
  while (m_cells.GetSize() <= index) m_cells.Add(new CZqDocRegionTableCell);
  return m_cells.GetAt(static_cast<int>(index));
}

void CZqDocRegionTable::RemoveCell(int column, int row) {
  long long index = CellIndex(column, row);
  if (index >= 0 && index < m_cells.GetSize()) m_cells.DeleteAt(static_cast<int>(index));
}

void CZqDocRegionTable::RemoveAllCell() {
  // The positions of every column below the count and row below the count
  // are the indexes below columns * rows.
  if (m_columns <= 0 || m_rows <= 0) return;
  long long end = static_cast<long long>(m_columns) * m_rows;
  for (int i = 0; i < m_cells.GetSize() && i < end; ++i) m_cells.DeleteAt(i);
}

void CZqDocRegionTable::WriteSubInfo(FILE* fp) {
  zqdoc::WriteI32(fp, m_columns);
  zqdoc::WriteI32(fp, m_rows);
  for (int c = 0; c < m_columns; ++c) zqdoc::WriteI32(fp, GetColumnWidth(c));
  for (int r = 0; r < m_rows; ++r) zqdoc::WriteI32(fp, GetRowHeight(r));
  zqdoc::WriteI32(fp, m_cells.GetSize());
  for (CZqDocRegionTableCell* cell : m_cells) {
    // A removed cell is written as a default one so that the list keeps
    // its positions in the file.
    if (cell) {
      cell->Write(fp);
    } else {
      CZqDocRegionTableCell().Write(fp);
    }
  }
}

void CZqDocRegionTable::Read(FILE* fp) {
  int32_t columns = 0, rows = 0, count = 0;
  if (!zqdoc::ReadCount(fp, &columns, 4)) return;
  m_columns = columns;
  if (!zqdoc::ReadCount(fp, &rows, 4)) return;
  m_rows = rows;
  for (int c = 0; c < columns; ++c) {
    int32_t width = 0;
    if (!zqdoc::ReadI32(fp, &width)) return;
    SetColumnWidth(c, width);
  }
  for (int r = 0; r < rows; ++r) {
    int32_t height = 0;
    if (!zqdoc::ReadI32(fp, &height)) return;
    SetRowHeight(r, height);
  }
  if (!zqdoc::ReadCount(fp, &count, zqdoc::kCellRecordBytes)) return;
  for (int32_t i = 0; i < count && !zqdoc::StreamEnded(fp); ++i) {
    CZqDocRegionTableCell* cell = zqdoc::ReadCell(fp);
    if (!cell) return;
    m_cells.Add(cell);
  }
}
