// Grid merging: cells that no ruled line and no mark separate become one
// cell, first along each row (a text line's cell reaches to the right up
// to the next content or rule), then down the columns; the text of a
// merged cell is joined, trimmed and padded, and a single piece is
// aligned by where it sits in its block.
#include <algorithm>
#include <vector>

#include "grid/grid_table.h"

namespace zqcnv::grid {
namespace {

// `front`'s chain in front of `chain`; the first line of the result.
TYREStrLine* PutInFront(TYREStrLine* front, TYREStrLine* chain) {
  if (front == nullptr) return chain;
  if (chain == nullptr) return front;
  chain->PrependChain(front);
  return static_cast<TYREStrLine*>(front->GetFirst());
}

bool AllowsMerge(const TmpEBorder* border) { return border->IsKindZero(); }

int Distance(int a, int b) { return a > b ? a - b : b - a; }

// Alignment 0, 1 or 2 of a text by its distance to the start, centre and
// end of its block along the text's direction.
int AlignInBlock(const ITYRERect2& block, const ITYRERect2& text) {
  const int d0 = Distance(block.GetLineStart(), text.GetLineStart());
  const int d1 = Distance(block.GetLineCenter(), text.GetLineCenter());
  const int d2 = Distance(block.GetLineEnd(), text.GetLineEnd());
  if (d0 < d1 && d0 < d2) return TYREStrLine::kStart;
  if (d2 < d0 && d2 < d1) return TYREStrLine::kEnd;
  return TYREStrLine::kCentre;
}

}  // namespace

void TYRETable::MergeCells() {
  // 1. Along each row, from its last cell.
  for (int r = 0; r < m_rows; ++r) {
    int run = 0;
    TYREStrLine* chain = nullptr;
    for (int c = m_cols - 1; c >= 0; --c) {
      TYRETd* cell = Cell(r, c);
      ++run;
      chain = PutInFront(cell->content, chain);
      cell->content = nullptr;
      if (c > 0 && AllowsMerge(cell->borders[TYRETd::kLeft])) {
        cell->colSpan = 0;
      } else {
        cell->colSpan = run;
        cell->content = chain;
        run = 0;
        chain = nullptr;
      }
    }
  }

  // Per column: the cells gathered from below, their content and area.
  const size_t columns = static_cast<size_t>(m_cols) + 1;
  std::vector<int> runs(columns, 0);
  std::vector<TYREStrLine*> chains(columns, nullptr);
  std::vector<TYRERect2> areas(columns);
  auto gather = [&](TYRETd* cell, int c) {
    ++runs[c];
    areas[c].Unite(*cell);
    chains[c] = PutInFront(cell->content, chains[c]);
    cell->content = nullptr;
    cell->rowSpan = 0;
  };

  // 2. Down the columns, pairs of rows from the bottom.
  for (int lower = m_rows - 1; lower >= 1; --lower) {
    const int upper = lower - 1;
    for (int c = 0; c < m_cols;) {
      TYRETd* l = Cell(lower, c);
      TYRETd* u = Cell(upper, c);
      const int span = std::min(std::max({l->colSpan, u->colSpan, 1}), m_cols - c);
      bool separated = l->colSpan != u->colSpan;
      for (int k = c; k < c + span; ++k) {
        TYRETd* cell = Cell(lower, k);
        if (!AllowsMerge(cell->borders[TYRETd::kTop])) separated = true;
        gather(cell, k);
      }
      if (!separated) {
        for (int k = c; k < c + span; ++k) Cell(lower, k)->rowSpan = Cell(lower, k)->colSpan = 0;
        c += span;
        continue;
      }
      for (int k = c; k < c + span; ++k) {
        TYRETd* cell = Cell(lower, k);
        cell->rowSpan = runs[k];
        cell->content = chains[k];
        if (TYREStrLine* text = cell->content) {
          text->JoinAndTrim();
          text->PadWithSpaces();
          if (text->GetAlign() == TYREStrLine::kStart && text->GetSegmentCount() <= 1) {
            TYRERect2 block;
            block.SetHorizontal(text->Rect().IsHorizontal());
            block.SetRect(l->GetLeft(), areas[k].GetTop(), areas[c + span - 1].GetRight(), areas[k].GetBottom());
            text->SetAlign(AlignInBlock(block, text->Rect()));
          }
        }
      }
      for (int k = c; k < c + span; ++k) {
        runs[k] = 0;
        chains[k] = nullptr;
        areas[k].SetAll(0);
      }
      c += span;
    }
  }

  // 3. The first row takes what its columns gathered.
  for (int c = 0; c < m_cols; ++c) {
    TYRETd* cell = Cell(0, c);
    gather(cell, c);
    cell->rowSpan = runs[c];
    cell->content = chains[c];
    chains[c] = nullptr;
  }
}

}  // namespace zqcnv::grid
