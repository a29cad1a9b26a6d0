// The merged areas of a model table as every Office writer lays them out.
// Walking the cells row by row, a cell that no earlier area covers starts
// an area: it reaches right over the cells it is united with (a cell
// united to the right joins the next one, up to and including the first
// that is not) and down likewise, stopping short of cells an earlier area
// holds. Every other cell is covered by the area that holds it. Positions
// are model pixels from the table's own edges: a column starts at the sum
// of the widths of the columns before it, whatever areas it lies in, so
// that merged cells never shift the cells after them.
#pragma once
#include <vector>

class CZqDocRegionTable;

struct ZqOOXMLTableArea {
  int column = 0, row = 0;    // the cell that starts the area
  int columns = 1, rows = 1;  // its extent in cells
};

class CZqOOXMLTableWalk {
 public:
  // A table without cells, or with a negative count, has no areas.
  explicit CZqOOXMLTableWalk(CZqDocRegionTable* table);

  int Columns() const { return m_columns; }
  int Rows() const { return m_rows; }
  // The area holding the cell; null outside the table.
  const ZqOOXMLTableArea* AreaAt(int column, int row) const;
  // True when the cell starts its area.
  bool IsStart(int column, int row) const;
  // Offsets of a column's left and a row's top edge (0 .. count).
  long ColumnStart(int column) const;
  long RowStart(int row) const;
  // The area's extent in model pixels.
  long Width(const ZqOOXMLTableArea& area) const;
  long Height(const ZqOOXMLTableArea& area) const;

 private:
  int m_columns = 0, m_rows = 0;
  std::vector<long> m_columnStart, m_rowStart;  // count + 1 each
  std::vector<ZqOOXMLTableArea> m_areas;
  std::vector<int> m_areaOf;  // per cell, row by row: index into m_areas
};
