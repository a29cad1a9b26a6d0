// Grid construction, second half: the row boundaries of table cell text,
// and the placement of every region's content, marks, ruled lines and
// cell colours on the built grid.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "cnv_engine.h"
#include "grid/grid_table.h"
#include "grid/table_records.h"
#include "job_table.h"
#include "region_list.h"

namespace zqcnv::grid {

CellChain::CellChain(const TYR_Cell& cell) {
  if (cell.candidates == nullptr) return;
  if (ThreadEngine() != nullptr) {
    m_chain = ConvertCandidates(cell.candidates);
    m_owned = true;
  } else {
    m_chain = cell.candidates;
  }
}

CellChain::~CellChain() {
  if (m_owned && m_chain != nullptr) CnvEngine().FreeCand(ThreadEngine(), m_chain);
}

namespace {

// The chain as text lines of the direction (1 horizontal, 0 vertical), one
// line for each piece between its newlines.
TYREStrLine* SplitLines(const _TYR_CandInf* chain, uint8_t direction) {
  auto* lines = new TYREStrLine;
  if (lines == nullptr) throw int{0};
  try {
    if (!lines->BuildFromCandidates(chain, direction)) throw int{0};
    lines->SplitAtNewlines();
  } catch (...) {
    TYREList2::DeleteChain(lines);
    throw;
  }
  return lines;
}

}  // namespace

int CellFontSize(const _APL_TABLE& block, int row, int x, int fallback) {
  if (block.cellPr == nullptr || row < 0 || row >= block.rows || block.columns <= 0) return fallback;
  const _APL_CELL* cells = block.cellPr + static_cast<size_t>(row) * block.columns;
  for (int k = 0; k < block.columns; ++k)
    if (cells[k].rect.x >= x) return cells[k].dispAttr.fontSize;
  return cells[block.columns - 1].dispAttr.fontSize;
}

void TYRETable::CollectTableCells(const _APL_REGN& region, const TYR_TABLECTL& table) {
  const _APL_TABLE& block = *region.extInf.tablePr;
  ForEachLine(table.hLines, [&](int row, const _TYR_lineTable& line) {
    ForEachSegment(line, [&](const TYR_line& seg) {
      if (seg.cell == nullptr || seg.cell->candidates == nullptr) return;
      CellChain chain(*seg.cell);
      CollectRows(chain.Get(), 0, false, CellFontSize(block, row, seg.cell->x, region.dispAttr.fontSize));
    });
  });
}

void TYRETable::PlaceRegion(const _APL_REGN& region) {
  auto* chain = static_cast<_TYR_CandInf*>(region.recogPr);
  const bool text = region.attr.kind == APL_KIND_TEXT || region.attr.kind == 5;
  if (region.attr.kind == APL_KIND_TABLE) {
    const auto& table = *static_cast<const TYR_TABLECTL*>(region.recogPr);
    ImportTableResult(table);
    if (region.extInf.tablePr != nullptr) {
      CopyCellColours(*region.extInf.tablePr, table);
      PlaceTableText(*region.extInf.tablePr, table, region.dispAttr.fontSize);
    }
  } else if (text && region.attr.direction != 2) {
    PlaceLines(chain, region.rect.x);
  } else {
    PlaceBlock(region, text ? chain : nullptr);
  }
}

// The text of each table cell goes, line by line, into the grid cells of
// the cell's left column, as a text region's lines do.
void TYRETable::PlaceTableText(const _APL_TABLE& block, const TYR_TABLECTL& table, int fontSize) {
  ForEachLine(table.hLines, [&](int row, const _TYR_lineTable& line) {
    ForEachSegment(line, [&](const TYR_line& seg) {
      if (seg.cell == nullptr || seg.cell->candidates == nullptr) return;
      CellChain chain(*seg.cell);
      const int size = CellFontSize(block, row, seg.cell->x, fontSize);
      for (_TYR_CandInf* r = chain.Get(); r != nullptr; r = r->next) r->fontSize = size;
      PlaceLines(chain.Get(), seg.cell->x + table.x);
    });
  });
}

void TYRETable::PlaceLines(const _TYR_CandInf* chain, int x) {
  if (chain == nullptr || m_cols == 0 || m_rows == 0) return;
  TYREStrLine* lines = SplitLines(chain, 1);
  const int c = std::min(m_x.FindNearest(x), m_x.Size() - 2);
  for (TYREStrLine* line = lines; line != nullptr;) {
    auto* next = static_cast<TYREStrLine*>(line->Unlink());
    Spend(1);
    if (line->Rect().IsEmpty()) {  // a blank line has no place on the page
      delete line;
      line = next;
      continue;
    }
    int r = std::max(m_y.FindInterval(line->Rect().GetCenterY()), 0);
    if (r >= m_y.Size() - 1) r = m_y.Size() - 2;
    TYRETd* cell = Cell(r, c);
    if (cell->content == nullptr) {
      cell->content = line;
      if (chain->faceName[0] != '\0') {  // a record without a face keeps the cell's
        std::memset(cell->faceName, 0, sizeof cell->faceName);
        std::memcpy(cell->faceName, chain->faceName, sizeof chain->faceName);
      }
      Mark(*cell->borders[TYRETd::kBottom]);
      Mark(*cell->borders[TYRETd::kLeft]);
    } else {
      cell->content->AppendChain(line);
    }
    line = next;
  }
}

void TYRETable::PlaceBlock(const _APL_REGN& region, const _TYR_CandInf* chain) {
  if (m_cols == 0 || m_rows == 0) return;
  const int x = region.rect.x, y = region.rect.y;
  const int lastX = m_x.Size() - 1, lastY = m_y.Size() - 1;
  int c0 = m_x.FindNearest(x), r0 = m_y.FindNearest(y);
  if (c0 == lastX) --c0;
  if (r0 == lastY) --r0;
  const int c1 = std::max(m_x.FindNearest(x + region.rect.width) - 1, c0);
  const int r1 = std::max(m_y.FindNearest(y + region.rect.height) - 1, r0);
  Spend(int64_t{c1 - c0 + 1} + (r1 - r0 + 1));
  for (int c = c0; c <= c1; ++c) {
    Mark(*Cell(r0, c)->borders[TYRETd::kTop]);
    Mark(*Cell(r1, c)->borders[TYRETd::kBottom]);
  }
  for (int r = r0; r <= r1; ++r) {
    Mark(*Cell(r, c0)->borders[TYRETd::kLeft]);
    Mark(*Cell(r, c1)->borders[TYRETd::kRight]);
  }
  if (chain != nullptr) PlaceColumns(chain, r0, r1, c0, c1);
  if (chain == nullptr || region.attr.kind != APL_KIND_TEXT) return;
  // A vertical text block of kind 1 reads as one cell from top to bottom.
  Spend(int64_t{r1 - r0} * (c1 - c0 + 1));
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c <= c1; ++c) Unmark(*Cell(r, c)->borders[TYRETd::kBottom]);
}

// Each column of vertical text goes to the top cell of the grid column
// that holds its middle, within the block, and is kept apart
// from its neighbours down the block: a spreadsheet cell stacks its text
// in one column, so a block of several columns in one cell showed only
// its first.
void TYRETable::PlaceColumns(const _TYR_CandInf* chain, int r0, int r1, int c0, int c1) {
  TYREStrLine* lines = SplitLines(chain, 0);
  for (TYREStrLine* line = lines; line != nullptr;) {
    auto* next = static_cast<TYREStrLine*>(line->Unlink());
    Spend(r1 - r0 + 1);
    // A column without boxes has no place of its own: the block's first.
    const int c = line->Rect().IsEmpty() ? c0 : std::clamp(m_x.FindInterval(line->Rect().GetCenterX()), c0, c1);
    TYRETd* cell = Cell(r0, c);
    if (cell->content == nullptr) cell->content = line;
    else cell->content->AppendChain(line);
    cell->SetHorizontal(line->Rect().IsHorizontal());
    for (int r = r0; r <= r1; ++r) Mark(*Cell(r, c)->borders[TYRETd::kLeft]);
    line = next;
  }
}

void TYRETable::CollectColumnEdges(const _TYR_CandInf* chain) {
  // The extent of each column across, then a boundary in the middle of
  // every gap between neighbouring columns (edges of their own would lie
  // as near the block's edges as a character is wide, and merge with them).
  std::vector<std::pair<int, int>> spans;  // left, right
  bool any = false;
  int left = 0, right = 0;
  for (const _TYR_CandInf* r = chain;; r = r->next) {
    if (r == nullptr || r->cand[0].code == 10) {
      if (any) spans.emplace_back(left, right);
      any = false;
      if (r == nullptr) break;
      continue;
    }
    Spend(1);
    if (r->width <= 0 || r->height <= 0) continue;
    left = any ? std::min<int>(left, r->x) : r->x;
    right = any ? std::max<int>(right, r->x + r->width) : r->x + r->width;
    any = true;
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) m_x.Append((spans[i - 1].second + spans[i].first) / 2);
}

void TYRETable::ImportTableResult(const TYR_TABLECTL& table) {
  // 1. The lines outside the grid, kept with the table.
  const int alone = table.alone != nullptr ? std::clamp<int>(table.aloneCount, 0, kTYRMaxAloneLines) : 0;
  for (int i = 0; i < alone; ++i) {
    const TYR_AloneLine& a = table.alone[i];
    auto* line = new TYRELine2;
    if (line == nullptr) throw int{0};
    line->SetLine(a.x1, a.y1, a.x2 + 1, a.y2 + 1);
    const uint8_t colour[3] = {a.colour[2], a.colour[1], a.colour[0]};
    line->SetStyle(colour, a.thickness, a.kind);
    if (m_ruled != nullptr) m_ruled->AppendChain(line);
    else m_ruled = line;
  }
  m_ruledCount = m_ruled != nullptr ? m_ruled->CountChain() : 0;

  // 2. and 3. Every ruled segment styles the borders of the grid intervals
  // it covers by more than half, where it is wider.
  auto import = [&](const _TYR_lineList* list, TmpEMatrix* gridLines, const IEVector2<int>& at,
                    const IEVector2<int>& across, int origin, int acrossOrigin, bool horizontal) {
    TmpEMatrix* line = gridLines;
    int index = 0;
    const int intervals = across.Size() - 1;
    ForEachLine(list, [&](int, const _TYR_lineTable& entry) {
      const int near = at.FindNearest(entry.position + origin);
      while (index < near && line != nullptr && line->NextLine() != nullptr) {
        line = line->NextLine();
        ++index;
      }
      if (line == nullptr) return;
      ForEachSegment(entry, [&](const TYR_line& seg) {
        const int64_t from = (horizontal ? seg.x1 : seg.y1) + acrossOrigin;
        const int64_t to = (horizontal ? seg.x2 : seg.y2) + acrossOrigin;
        TYREStyle style;
        style.SetFromLineRecord(seg);
        Spend(intervals);
        for (int j = 0; j < intervals; ++j) {
          const int64_t width = int64_t{across[j + 1]} - across[j];
          const int64_t overlap = std::min<int64_t>(to, across[j + 1]) - std::max<int64_t>(from, across[j]);
          if (width <= 0 || overlap * 100 / width <= 50) continue;
          TmpEBorder& border = (*line)[j];
          if (style.IsWiderThan(border)) border.CopyStyle(style);
        }
      });
    });
  };
  import(table.hLines, m_hLines, m_y, m_x, table.y, table.x, true);
  import(table.vLines, m_vLines, m_x, m_y, table.x, table.y, false);
}

void TYRETable::CopyCellColours(const _APL_TABLE& block, const TYR_TABLECTL& table) {
  const int count = block.cellPr != nullptr ? block.rows * block.columns : 0;
  if (count <= 0) return;
  const int top = block.cellPr[0].rect.y + table.y;
  for (int r = 0; r < m_rows; ++r) {
    if (m_y[r + 1] <= top) continue;
    for (int c = 0; c < m_cols; ++c) {
      TYRETd* cell = Cell(r, c);
      Spend(count);
      int64_t best = 0;
      const _APL_CELL* chosen = nullptr;
      for (int k = 0; k < count; ++k) {
        const _APL_CELL& a = block.cellPr[k];
        const int64_t l = a.rect.x + table.x, t = a.rect.y + table.y;
        const int64_t w = std::min<int64_t>(l + a.rect.width, cell->GetRight()) - std::max<int64_t>(l, cell->GetLeft());
        const int64_t h = std::min<int64_t>(t + a.rect.height, cell->GetBottom()) - std::max<int64_t>(t, cell->GetTop());
        if (w <= 0 || h <= 0) continue;
        if (w * h > best) best = w * h, chosen = &a;
      }
      if (chosen != nullptr && 2 * best > cell->GetArea()) cell->bgColor = static_cast<int32_t>(chosen->dispAttr.bgColor);
    }
  }
}

}  // namespace zqcnv::grid
