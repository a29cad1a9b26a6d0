// Bounded walks over the engine's table result for the grid rebuild, and
// the Shift-JIS candidate chain of a table cell while it is read.
#pragma once
#include <algorithm>

#include "jchar/table/TYRTableRecords.h"
#include "zq/apl_regn.h"

namespace zqcnv::grid {

// Every ruled line of a list with its index (null entries skipped).
template <typename Visit>
void ForEachLine(const _TYR_lineList* list, Visit&& visit) {
  if (list == nullptr) return;
  const int n = std::clamp<int>(list->count, 0, kTYRMaxLines);
  for (int i = 0; i < n; ++i)
    if (list->line[i] != nullptr) visit(i, *list->line[i]);
}

// Every segment of a ruled line (null entries skipped).
template <typename Visit>
void ForEachSegment(const _TYR_lineTable& line, Visit&& visit) {
  const int n = std::clamp<int>(line.count, 0, kTYRMaxSegments);
  for (int i = 0; i < n; ++i)
    if (line.seg[i] != nullptr) visit(*line.seg[i]);
}

// The cell's candidates as a Shift-JIS chain: converted through the
// thread's engine when a page is converting on the thread (and freed
// again by the destructor), else the cell's own chain.
class CellChain {
 public:
  explicit CellChain(const TYR_Cell& cell);
  ~CellChain();
  CellChain(const CellChain&) = delete;
  CellChain& operator=(const CellChain&) = delete;
  _TYR_CandInf* Get() const { return m_chain; }

 private:
  _TYR_CandInf* m_chain = nullptr;
  bool m_owned = false;
};

// The font size of the table block's cell in row `row` whose left is the
// first not below `x` (the row's last cell when none is); `fallback`
// when the block has no such row.
int CellFontSize(const _APL_TABLE& block, int row, int x, int fallback);

}  // namespace zqcnv::grid
