// The worksheet's lists: cells, widths, heights, merges, pictures, print size.
#include <algorithm>
#include <new>

#include "zqooxmlexcel/excel_sheet.h"

CZqOOXMLExcelWorkSheet::CZqOOXMLExcelWorkSheet(const char* name) : m_name(name) {
  m_root = AddElement("worksheet");
  if (m_root != nullptr) {
    m_root->SetAttribute("xmlns", kExcelNsMain);
    m_root->SetAttribute("xmlns:r", kExcelNsRelationships);
    if (CZqOOXMLElement* format = m_root->AddChild("sheetFormatPr")) format->SetAttribute("defaultRowHeight", "13.5");
  }
  // The spans come first because the width and height setters below check their arguments against
  // them.
  SetSpans(20, 100);
  SetMargin(0.7, 0.7, 0.75, 0.75, 0.3, 0.3);
  // These two entries are for column 0 and row 0, which the sheet writer skips, so they fill index
  // 0 of their lists without sizing a real column or row. At 96 pixels an inch, 18 pixels are 13.5
  // points, the default row height given above.
  SetColWidth(0, 0, 72, 96);
  SetRowHeight(0, 18, 96);
}

CZqOOXMLExcelWorkSheet::~CZqOOXMLExcelWorkSheet() = default;

// Sets the limits for later AddNewCell, SetColWidth and SetRowHeight calls; entries already in the
// lists are not checked again. Zero is accepted, but AddNewCell then refuses any position. The
// writer also uses these values for the spans attribute and to leave out merges that reach beyond
// them.
int CZqOOXMLExcelWorkSheet::SetSpans(int lastCol, int lastRow) {
  if (lastCol < 0 || lastRow < 0 || lastCol > kExcelMaxColumn || lastRow > kExcelMaxRow) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  m_spans.spanCol = lastCol;
  m_spans.spanRow = lastRow;
  return 1;
}

// Inserts by row alone, so cells of one row stay in the order they were added until PrepareCells
// sorts them. With rows 1, 3, 3 in the list, a new cell in row 2 goes to index 1 and one in row 3
// to the end. A second cell at the same place is accepted. The search runs from the back, so
// filling a sheet from top to bottom needs no shifting.
CZqOOXMLExcelCell* CZqOOXMLExcelWorkSheet::AddNewCell(int column, int row) {
  if (column < 1 || column > std::min(kExcelMaxColumn, m_spans.spanCol) || row < 1 ||
      row > std::min(kExcelMaxRow, m_spans.spanRow)) {
    ZQOOXML_ERROR(this, 2, "");
    return nullptr;
  }
  std::unique_ptr<CZqOOXMLExcelCell> cell(new (std::nothrow) CZqOOXMLExcelCell(column, row));
  if (cell == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return nullptr;
  }
  // Right after the last cell whose row is not below the new one's.
  auto at = m_cells.end();
  while (at != m_cells.begin() && (*(at - 1))->GetCellRow() > row) --at;
  // The list owns the cell. The returned pointer survives later insertions, because the list moves
  // its owning pointers and not the cells.
  return m_cells.insert(at, std::move(cell))->get();
}

// Searching from the back finds the later of two cells at one place, the same one that
// PrepareCells keeps. An empty place is a normal result and reports no error, unlike a bad index
// in the other GetCell.
CZqOOXMLExcelCell* CZqOOXMLExcelWorkSheet::GetCell(int column, int row) {
  for (auto it = m_cells.rbegin(); it != m_cells.rend(); ++it)
    if ((*it)->GetCellCol() == column && (*it)->GetCellRow() == row) return it->get();
  return nullptr;
}

CZqOOXMLExcelCell* CZqOOXMLExcelWorkSheet::GetCell(int index) {
  if (index < 0 || index >= GetCellCount()) {
    ZQOOXML_ERROR(this, 2, "");
    return nullptr;
  }
  return m_cells[static_cast<size_t>(index)].get();
}

int CZqOOXMLExcelWorkSheet::RemoveCell(int index) {
  if (index < 0 || index >= GetCellCount()) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  // This destroys the cell and moves later indexes down by one. Pointers to it must not be used
  // afterwards, including any that a styles table took in AddStyle.
  m_cells.erase(m_cells.begin() + index);
  return 1;
}

void CZqOOXMLExcelWorkSheet::SetMargin(double l, double r, double t, double b, double h, double f) {
  m_margins.SetMargins(l, r, t, b, h, f);
}

// Appends a width for an inclusive range of columns; earlier ranges are neither merged nor
// replaced. Negative numbers become 0, and the writer replaces a first column of 0 with the last
// one, so 0 to 5 comes out as column 5 alone.
int CZqOOXMLExcelWorkSheet::SetColWidth(int first, int last, double px, int xres) {
  if (first > m_spans.spanCol || last > m_spans.spanCol) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  if (last < first) return 0;
  auto* s = new (std::nothrow) CZqOOXMLExcelSection;
  if (s == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  s->firstCol = std::max(first, 0);
  s->lastCol = std::max(last, 0);
  s->widthPx = px;
  s->xres = xres > 0 ? xres : 96;
  m_colWidths.emplace_back(s);
  return 1;
}

CZqOOXMLExcelSection* CZqOOXMLExcelWorkSheet::GetColWidths(int index) {
  if (index < 0 || index >= GetColWidthCount()) {
    ZQOOXML_ERROR(this, 2, "");
    return nullptr;
  }
  return m_colWidths[static_cast<size_t>(index)].get();
}

// Keeps the heights sorted by row. A second height for a row does not replace the first but goes
// after it, and WriteRows lets the last one count.
int CZqOOXMLExcelWorkSheet::SetRowHeight(int row, double px, int yres) {
  if (row > m_spans.spanRow || row > kExcelMaxRow) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  auto* s = new (std::nothrow) CZqOOXMLExcelSection;
  if (s == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  s->row = std::max(row, 0);
  s->heightPx = px;
  s->yres = yres > 0 ? yres : 96;
  // With rows 0, 2 and 5 in the list, another entry for row 2 goes in before row 5. The search is
  // skipped when the new row is not below the last one.
  auto at = m_rowHeights.end();
  if (!m_rowHeights.empty() && m_rowHeights.back()->row > s->row)
    at = std::find_if(m_rowHeights.begin(), m_rowHeights.end(), [&](const auto& e) { return e->row > s->row; });
  m_rowHeights.emplace(at, s);
  return 1;
}

CZqOOXMLExcelSection* CZqOOXMLExcelWorkSheet::GetRowHeight(int index) {
  if (index < 0 || index >= GetRowHeightCount()) {
    ZQOOXML_ERROR(this, 2, "");
    return nullptr;
  }
  return m_rowHeights[static_cast<size_t>(index)].get();
}

void CZqOOXMLExcelWorkSheet::RemoveRowHeight(int index) {
  if (index >= 0 && index < GetRowHeightCount()) m_rowHeights.erase(m_rowHeights.begin() + index);
}

// Takes an inclusive range counted from 1. It is checked here against the limits of the format,
// not the spans; those are applied when the sheet is written, so they may still change in between.
int CZqOOXMLExcelWorkSheet::SetMergeCell(int firstCol, int firstRow, int lastCol, int lastRow) {
  if (firstCol == 0 || firstRow == 0 || lastCol == 0 || lastRow == 0 || firstCol > lastCol || firstRow > lastRow ||
      firstCol < 0 || firstRow < 0 || lastCol > kExcelMaxColumn || lastRow > kExcelMaxRow) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  for (const auto& m : m_merges) {
    // Two ranges overlap when, in both directions, each starts no later than the other ends. With
    // B2:C3 present, C3:D4 shares C3 and is refused, while D2:E3 passes because column 4 lies
    // beyond column 3.
    if (firstCol <= m->GetMergeEndCol() && m->GetMergeStartCol() <= lastCol && firstRow <= m->GetMergeEndRow() &&
        m->GetMergeStartRow() <= lastRow) {
      ZQOOXML_ERROR(this, 2, "");
      return 0;
    }
  }
  auto* range = new (std::nothrow) CZqOOXMLColNumToColAlpha(firstCol, firstRow, lastCol, lastRow);
  if (range == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  m_merges.emplace_back(range);
  return 1;
}

CZqOOXMLColNumToColAlpha* CZqOOXMLExcelWorkSheet::GetMergeCell(int index) {
  if (index < 0 || index >= GetMergeCellCount()) {
    ZQOOXML_ERROR(this, 2, "");
    return nullptr;
  }
  return m_merges[static_cast<size_t>(index)].get();
}

// SetMergeCell refuses overlaps, so at most one range can hold the position and the first hit is
// the answer. The result is -1 when there is none.
int CZqOOXMLExcelWorkSheet::FindMergeCell(int column, int row) {
  for (size_t i = 0; i < m_merges.size(); ++i) {
    const auto& m = m_merges[i];
    if (column >= m->GetMergeStartCol() && column <= m->GetMergeEndCol() && row >= m->GetMergeStartRow() &&
        row <= m->GetMergeEndRow())
      return static_cast<int>(i);
  }
  return -1;
}

int CZqOOXMLExcelWorkSheet::AddImage(const char* path, int left, int top, int width, int height, int xres,
                                     int yres) {
  if (path == nullptr || *path == 0 || width == 0 || height == 0) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  auto* image = new (std::nothrow) CZqOOXMLExcelImage(path, left, top, width, height, xres, yres);
  if (image == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  m_images.emplace_back(image);
  // This flag makes CreateXmlDataSheet write the drawing element, which refers to relationship
  // rId1.
  m_hasPictures = 1;
  return 1;
}

CZqOOXMLExcelImage* CZqOOXMLExcelWorkSheet::GetImage(int index) {
  if (index < 0 || index >= GetImageCount()) {
    ZQOOXML_ERROR(this, 2, "");
    return nullptr;
  }
  return m_images[static_cast<size_t>(index)].get();
}

// Picks orientation and paper from a page size in pixels. Orientation compares the pixel counts, a
// square counting as landscape, while the paper choice uses points. A resolution of 0 or less
// leaves both settings as they were.
int CZqOOXMLExcelWorkSheet::SetPrintSize(int width, int height, int xres, int yres) {
  if (xres <= 0 || yres <= 0) return 0;
  m_orientation = width >= height ? 2 : 1;
  const double w = width * 72.0 / xres, h = height * 72.0 / yres;
  const double longer = w >= h ? w : h, shorter = w >= h ? h : w;
  // The limits rise, so the first that fits wins, and the narrow window for 1 must be tested
  // before the wider case for 9. A page of 850 by 1100 at 100 dots an inch is 612 by 792 points
  // and gives 1; 2100 by 2970 at 254 is about 595 by 842 and gives 9.
  if (longer <= 628) m_paperSize = 11;
  else if (longer <= 762) m_paperSize = 13;
  else if (longer <= 876 && longer >= 787 && longer <= 807 && shorter >= 606 && shorter <= 626) m_paperSize = 1;
  else if (longer <= 876) m_paperSize = 9;
  else if (longer <= 1067) m_paperSize = 12;
  else m_paperSize = 8;
  return 0;
}
