// Table records to a model table: rows and columns from the engine's ruled
// lines, cell rectangles, merges from the cell boxes, the ruled lines,
// colours and text of each cell from the table block's cell records. The
// table structure and block are the caller's: every count is checked
// against the fixed arrays that hold it, and a structure that does not
// hold together is read as no structure (a 1 x 1 table).
#include <vector>

#include "aplrgn_internal.h"
#include "jchar/table/TYRTableRecords.h"
#include "zqdocument/document.h"
#include "zqdocument/table.h"

namespace zqaplrgn {
namespace {

constexpr int kMergeTolerance = 10;

// The rules of a list, or false when the list is missing or broken.
bool Rules(const _TYR_lineList* list, std::vector<const _TYR_lineTable*>* out) {
  if (!list || list->count < 0 || list->count > kTYRMaxLines) return false;
  for (int i = 0; i < list->count; ++i) {
    const _TYR_lineTable* rule = list->line[i];
    if (!rule || rule->count < 0 || rule->count > kTYRMaxSegments) return false;
    out->push_back(rule);
  }
  return true;
}

struct Grid {
  std::vector<int> left, right;   // by column
  std::vector<int> top, bottom;   // by row
};

void SetLine(CZqDocRuledLine* line, int16_t type, int16_t width, uint32_t color) {
  line->SetColor(SwapRedBlue(color));
  line->SetWidth(width);
  line->SetType(type == 0 || type == 100 ? CZqDocRuledLine::None : CZqDocRuledLine::Solid);
}

// Clears the line types of the cells beside invisible segments, as far as
// the segment indexes lie inside the cell array.
void ClearInvisibleSides(const std::vector<const _TYR_lineTable*>& v, const std::vector<const _TYR_lineTable*>& h,
                         _APL_CELL* cells, int columns, int rows) {
  auto invisible = [](const TYR_line* seg) { return seg && (seg->kind == 0 || seg->kind == 100); };
  for (int i = 1; i <= columns; ++i) {
    for (int k = 0; k < v[i]->count && k < rows; ++k) {
      if (!invisible(v[i]->seg[k])) continue;
      _APL_CELL& cell = cells[k * columns + (i - 1)];
      cell.dispAttr.lineType[2] = 0;  // left
      cell.dispAttr.lineType[3] = 0;  // right
    }
  }
  for (int j = 0; j < rows; ++j) {
    for (int k = 0; k < h[j]->count && k <= columns; ++k) {
      if (!invisible(h[j]->seg[k])) continue;
      _APL_CELL& cell = cells[j * columns + (k == 0 ? 0 : k - 1)];
      cell.dispAttr.lineType[1] = 0;     // bottom
      if (j > 0) cell.dispAttr.lineType[0] = 0;  // top
    }
  }
}

}  // namespace

int TableToDoc(CZqAplrgn& conv, CZqDocDocument* doc, CZqDocRegionTable* table, const _APL_REGN* record) {
  const auto* ctl = static_cast<const TYR_TABLECTL*>(record->recogPr);
  std::vector<const _TYR_lineTable*> v, h;
  if (!ctl || !Rules(ctl->vLines, &v) || !Rules(ctl->hLines, &h) || v.empty() || h.empty()) {
    table->SetRows(1);
    table->SetColumns(1);
    return 0;
  }
  const int rows = static_cast<int>(h.size()) - 1;
  const int columns = static_cast<int>(v.size()) - 1;
  table->SetRows(rows);
  table->SetColumns(columns);

  Grid grid;
  for (int i = 1; i <= columns; ++i) {
    table->SetColumnWidth(i - 1, v[i]->position - v[i - 1]->position);
    grid.left.push_back(v[i - 1]->position);
    grid.right.push_back(v[i]->position);
  }
  for (int j = 1; j <= rows; ++j) {
    table->SetRowHeight(j - 1, h[j]->position - h[j - 1]->position);
    grid.top.push_back(h[j - 1]->position);
    grid.bottom.push_back(h[j]->position);
  }
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) table->GetCell(c, r)->SetRect(grid.left[c], grid.top[r], grid.right[c], grid.bottom[r]);
  }

  // Merges: a cell box reaching 10 pixels past a cell's right (bottom)
  // edge joins the cell with its right (lower) neighbour. The tests on x
  // and on y are separate, so each is made once per column and row.
  const int t = kMergeTolerance;
  for (const _TYR_lineTable* rule : h) {
    for (int k = 0; k < rule->count; ++k) {
      const TYR_line* seg = rule->seg[k];
      if (!seg || !seg->cell) continue;
      const TYR_Cell& box = *seg->cell;
      int x1 = box.ulx, y1 = box.uly, x2 = box.urx, y2 = box.lry;
      std::vector<int> rightCols, rightRows, bottomCols, bottomRows;
      for (int c = 0; c < columns; ++c) {
        if (x1 <= grid.left[c] + t && x2 >= grid.right[c] + t) rightCols.push_back(c);
        if (x1 < grid.left[c] + t && x2 + t > grid.right[c]) bottomCols.push_back(c);
      }
      for (int r = 0; r < rows; ++r) {
        if (y1 < grid.top[r] + t && y2 + t > grid.bottom[r]) rightRows.push_back(r);
        if (y1 <= grid.top[r] + t && y2 >= grid.bottom[r] + t) bottomRows.push_back(r);
      }
      for (int c : rightCols)
        for (int r : rightRows) table->GetCell(c, r)->SetUnionRight(1);
      for (int c : bottomCols)
        for (int r : bottomRows) table->GetCell(c, r)->SetUnionBottom(1);
    }
  }

  // The cell records count only when the block's grid is the structure's.
  const _APL_TABLE* block = record->extInf.tablePr;
  if (!block || !block->cellPr || block->rows != rows || block->columns != columns) return 0;
  ClearInvisibleSides(v, h, block->cellPr, columns, rows);

  const _TYR_ConvInf* info = conv.ConvInf();
  const bool cellColors = info && (info->option2 & ZQAPLRGN_OPTION2_CELL_COLOR);
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      CZqDocRegionTableCell* cell = table->GetCell(c, r);
      const _APL_CELL& rec = block->cellPr[r * columns + c];
      const _APL_DISPATTR& d = rec.dispAttr;
      // Record sides are top, bottom, left, right.
      SetLine(cell->GetRuledLine(CZqDocRegionTableCell::Left), d.lineType[2], d.lineWidth[2], d.lineColor[2]);
      SetLine(cell->GetRuledLine(CZqDocRegionTableCell::Top), d.lineType[0], d.lineWidth[0], d.lineColor[0]);
      SetLine(cell->GetRuledLine(CZqDocRegionTableCell::Right), d.lineType[3], d.lineWidth[3], d.lineColor[3]);
      SetLine(cell->GetRuledLine(CZqDocRegionTableCell::Bottom), d.lineType[1], d.lineWidth[1], d.lineColor[1]);
      if (cellColors) cell->SetColor(SwapRedBlue(d.bgColor));
      if (rec.attr.direction == 2) cell->SetDirection(0);
      FontSource fonts;
      fonts.firstFace = d.faceName;
      fonts.firstSize = d.fontSize;
      fonts.lastFace = record->dispAttr.faceName;
      fonts.lastSize = record->dispAttr.fontSize;
      CandidatesToLines(doc, cell, rec.recogPr, fonts, true);
    }
  }
  return 0;
}

}  // namespace zqaplrgn
