// The worksheet part xl/worksheets/sheetN.xml.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "zqooxml/ooxml_values.h"
#include "zqooxmlexcel/excel_sheet.h"

namespace {

bool Inside(CZqOOXMLColNumToColAlpha* m, CZqOOXMLExcelCell* c) {
  return c->GetCellCol() >= m->GetMergeStartCol() && c->GetCellCol() <= m->GetMergeEndCol() &&
         c->GetCellRow() >= m->GetMergeStartRow() && c->GetCellRow() <= m->GetMergeEndRow();
}

std::string Ref(int column, int row) { return CZqOOXMLColNumToColAlpha::Allocation(column).str() + std::to_string(row); }

}  // namespace

// The text of a merged range shows only from its first cell: the first
// cell with text inside the range goes there (trading places with a cell
// already there). Then the cells are put in row and column order and of
// two cells at one place only the later one stays. Running it again
// changes nothing.
void CZqOOXMLExcelWorkSheet::PrepareCells() {
  for (const auto& m : m_merges) {
    CZqOOXMLExcelCell* text = nullptr;
    for (const auto& c : m_cells)
      if (Inside(m.get(), c.get()) && !c->GetCharString().IsEmpty()) {
        text = c.get();
        break;
      }
    const int col = m->GetMergeStartCol(), row = m->GetMergeStartRow();
    if (text == nullptr || (text->GetCellCol() == col && text->GetCellRow() == row)) continue;
    if (CZqOOXMLExcelCell* first = GetCell(col, row)) {
      first->SetCellCol(text->GetCellCol());
      first->SetCellRow(text->GetCellRow());
    }
    text->SetCellCol(col);
    text->SetCellRow(row);
  }
  // Rows in order and cells of a row by column, as readers expect; of two
  // cells at one place the later one counts, as for GetCell.
  std::stable_sort(m_cells.begin(), m_cells.end(), [](const auto& a, const auto& b) {
    return a->GetCellRow() != b->GetCellRow() ? a->GetCellRow() < b->GetCellRow() : a->GetCellCol() < b->GetCellCol();
  });
  for (size_t i = 0; i + 1 < m_cells.size();) {
    if (m_cells[i]->GetCellRow() == m_cells[i + 1]->GetCellRow() &&
        m_cells[i]->GetCellCol() == m_cells[i + 1]->GetCellCol())
      m_cells.erase(m_cells.begin() + static_cast<long>(i));
    else
      ++i;
  }
}

int CZqOOXMLExcelWorkSheet::WriteRows(CZqOOXMLElement* sheetData, int* nextString) {
  // The height of each row that has one (the last entry counts).
  std::map<int, double> heights;
  for (const auto& h : m_rowHeights)
    if (h->row != 0) heights[h->row] = h->GetHeightPoints();
  char spans[32], text[64];
  std::snprintf(spans, sizeof spans, "1:%d", m_spans.spanCol);
  auto emptyRowsBefore = [&](int limit) {
    for (auto it = heights.begin(); it != heights.end() && it->first < limit;) {
      if (it->second != 13.5) {
        CZqOOXMLElement* r = sheetData->AddChild("row");
        if (r == nullptr) return false;
        r->SetAttribute("r", it->first);
        r->SetAttribute("spans", spans);
        std::snprintf(text, sizeof text, "%.3f", it->second);
        r->SetAttribute("ht", text);
        r->SetAttribute("customHeight", 1);
      }
      it = heights.erase(it);
    }
    return true;
  };

  // Each row's cells in column order: the sheet's own cells, and the
  // covered cells of the merged ranges that start in one of its columns.
  for (size_t i = 0; i < m_cells.size();) {
    const int r = m_cells[i]->GetCellRow();
    std::map<int, CZqOOXMLExcelCell*> columns;
    for (; i < m_cells.size() && m_cells[i]->GetCellRow() == r; ++i) columns[m_cells[i]->GetCellCol()] = m_cells[i].get();
    std::vector<int> starts;
    for (const auto& [c, cell] : columns) starts.push_back(c);
    for (const int c : starts)
      for (const auto& m : m_merges) {
        if (m->GetMergeStartCol() != c || r < m->GetMergeStartRow() || r >= m->GetMergeEndRow()) continue;
        for (int k = c + 1; k <= m->GetMergeEndCol(); ++k) columns.emplace(k, nullptr);
      }
    if (!emptyRowsBefore(r)) return 0;
    CZqOOXMLElement* row = sheetData->AddChild("row");
    if (row == nullptr) return 0;
    row->SetAttribute("r", r);
    row->SetAttribute("spans", spans);
    auto h = heights.find(r);
    if (h != heights.end()) {
      std::snprintf(text, sizeof text, "%.3f", h->second);
      heights.erase(h);
    } else {
      std::snprintf(text, sizeof text, "%2.1f", 13.5);
    }
    row->SetAttribute("ht", text);
    row->SetAttribute("customHeight", 1);
    for (const auto& [c, cell] : columns) {
      CZqOOXMLElement* ce = row->AddChild("c");
      if (ce == nullptr) return 0;
      ce->SetAttribute("r", Ref(c, r).c_str());
      if (cell == nullptr) continue;  // covered by a merged range
      CZqOOXMLExcelCellStyle* style = cell->GetCellStyle();
      if (style->GetCellStyleID() != 0) ce->SetAttribute("s", style->GetCellStyleID());
      const CString chars = cell->GetCharString();
      if (cell->IsNumFmtFlag() == 1) {
        cell->SetNumFormat(chars, style);
        // The shortest text that reads back as the same number.
        if (ce->AddChildText("v", OOXMLShortestNumber(cell->GetDoubleFigure()).c_str()) == nullptr) return 0;
      } else {
        ce->SetAttribute("t", "s");
        if (!chars.IsEmpty() && ce->AddChildText("v", std::to_string((*nextString)++).c_str()) == nullptr) return 0;
      }
    }
  }
  return emptyRowsBefore(kExcelMaxRow + 1) ? 1 : 0;
}

int CZqOOXMLExcelWorkSheet::CreateXmlDataSheet(int firstString) {
  auto fail = [this]() {
    ZQOOXML_ERROR(this, 1, "");
    return -1;
  };
  if (m_root == nullptr) return fail();
  char text[64];
  if (m_fitToWidth) {  // the first of the sheet's elements
    CZqOOXMLElement* properties = m_root->InsertChild(0, "sheetPr");
    CZqOOXMLElement* fit = properties != nullptr ? properties->AddChild("pageSetUpPr") : nullptr;
    if (fit == nullptr) return fail();
    fit->SetAttribute("fitToPage", 1);
  }
  std::vector<CZqOOXMLExcelSection*> cols;
  for (const auto& s : m_colWidths)
    if (s->GetWidthChars() != 8.38 && (s->firstCol != 0 || s->lastCol != 0)) cols.push_back(s.get());
  if (!cols.empty()) {
    CZqOOXMLElement* colsElement = m_root->AddChild("cols");
    if (colsElement == nullptr) return fail();
    for (CZqOOXMLExcelSection* s : cols) {
      CZqOOXMLElement* col = colsElement->AddChild("col");
      if (col == nullptr) return fail();
      col->SetAttribute("min", s->firstCol != 0 ? s->firstCol : s->lastCol);
      col->SetAttribute("max", s->lastCol != 0 ? s->lastCol : s->firstCol);
      std::snprintf(text, sizeof text, "%.3f", s->GetWidthChars());
      col->SetAttribute("width", text);
      col->SetAttribute("customWidth", 1);
    }
  }
  CZqOOXMLElement* sheetData = m_root->AddChild("sheetData");
  if (sheetData == nullptr) return fail();
  PrepareCells();
  int next = firstString;
  if (!WriteRows(sheetData, &next)) return fail();

  if (!m_merges.empty()) {
    CZqOOXMLElement* merges = m_root->AddChild("mergeCells");
    if (merges == nullptr) return fail();
    int written = 0;
    for (const auto& m : m_merges) {
      if (m->GetMergeEndCol() > m_spans.spanCol || m->GetMergeEndRow() > m_spans.spanRow ||
          m->GetMergeCellStart().IsEmpty() || m->GetMergeCellEnd().IsEmpty()) {
        ZQOOXML_ERROR(this, 2, "");
        continue;
      }
      CZqOOXMLElement* mc = merges->AddChild("mergeCell");
      if (mc == nullptr) return fail();
      const std::string ref = m->GetMergeCellStart().str() + ":" + m->GetMergeCellEnd().str();
      mc->SetAttribute("ref", ref.c_str());
      ++written;
    }
    merges->SetAttribute("count", written);
  }

  CZqOOXMLElement* margins = m_root->AddChild("pageMargins");
  if (margins == nullptr) return fail();
  static const char* const kNames[6] = {"left", "right", "top", "bottom", "header", "footer"};
  for (int i = 0; i < 6; ++i) {
    std::snprintf(text, sizeof text, "%.4f", m_margins.margin[i]);
    margins->SetAttribute(kNames[i], text);
  }
  CZqOOXMLElement* setup = m_root->AddChild("pageSetup");
  if (setup == nullptr) return fail();
  setup->SetAttribute("paperSize", m_paperSize);
  // One page wide; as many pages high as the rows (in points) take.
  if (m_fitToWidth) {
    setup->SetAttribute("fitToWidth", 1);
    setup->SetAttribute("fitToHeight", 0);
  }
  setup->SetAttribute("orientation", m_orientation == 2 ? "landscape" : "portrait");
  if (m_hasPictures) {
    CZqOOXMLElement* drawing = m_root->AddChild("drawing");
    if (drawing == nullptr) return fail();
    drawing->SetAttribute("r:id", "rId1");
  }
  return next;
}
