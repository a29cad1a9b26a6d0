// The column-separator pass: where the text of a column starts again after
// a white gap inside a row of cells and no ruled line separates it from the
// text before it, a vertical line of kind 100 is appended from the first to
// the last horizontal line. A mark less than half the size of its cell's
// largest character (a comma or full stop) counts as large as that
// character: the blank half of a full-width comma is no gap between columns
// ("１，９８０円" is one amount).
#include <algorithm>
#include <climits>
#include <vector>

#include "jchar/table/TYRTableEngine.h"

using namespace tbl;

namespace {
constexpr int64_t kBarrier = INT32_MAX;

}  // namespace

void TYRTableEngine::ColumnSeparators(BoxSet& boxes) {
  TYR_TABLECTL* t = m_pTable;
  const int n = t->width * 11 / 10;
  if (n <= 0) return;
  std::vector<int64_t> e(n, 0);
  const _TYR_lineList* H = t->hLines;
  for (int i = 0; i < H->count; ++i)
    for (int k = 0; k < H->line[i]->count; ++k) {
      TYR_Cell* cell = H->line[i]->seg[k]->cell;
      if (cell == nullptr) continue;
      LabelOneCell(cell, boxes.Labeller());
      int largest = 0;
      for (const Box* b = reinterpret_cast<const Box*>(cell->boxes); b != nullptr; b = b->next)
        largest = std::max({largest, b->x1 - b->x0, b->y1 - b->y0});
      for (const Box* b = reinterpret_cast<const Box*>(cell->boxes); b != nullptr; b = b->next) {
        int s = std::max(b->x1 - b->x0, b->y1 - b->y0);
        if (2 * s < largest) s = largest;
        int span = 2 * s;
        int start = b->x0 - span / 4 - t->x;
        if (start < 0) {
          span += start;
          start = 0;
        }
        if (start + span >= n) span = n - start;
        for (int x = start; x < start + span; ++x) e[x] += s;
      }
      // The chains belong to this pass's labeller: the cells are labelled
      // again by whoever reads their boxes.
      cell->boxes = kTYRCellToLabel;
    }
  const int w = std::max(1, m_nResolution * 10 / 300);
  {
    std::vector<int64_t> old = e;
    for (int i = 0; i <= n - w - 1; ++i) {
      int64_t sum = 0;
      for (int k = i; k < i + w; ++k) sum += old[k];
      e[i] = sum;
    }
  }
  const int64_t upper = static_cast<int64_t>(t->height) * w / 3, lower = static_cast<int64_t>(t->height) * w / 9;
  for (int64_t& x : e)
    if (x < lower) x = 0;
  std::vector<int> ruled;
  for (int i = 0; i < t->vLines->count; ++i) {
    const int p = std::clamp<int>(t->vLines->line[i]->position, 0, n - 1);
    e[p] = kBarrier;
    ruled.push_back(p);
  }
  auto scan = [&](bool forward) {
    bool high = forward;
    int phase = 0, counter = 0;
    const int first = forward ? w : n - w - 2, last = forward ? n - w - 2 : w + 1;
    for (int i = first; forward ? i <= last : i >= last; i += forward ? 1 : -1) {
      if (e[i] == kBarrier) {
        high = true;
        phase = 0;
        counter = 0;
        continue;
      }
      bool test = false;
      if (high) {
        if (e[i] < lower) {
          high = false;
          phase = 0;
          continue;
        }
        test = phase == 1;
      } else if (e[i] > upper) {
        high = true;
        phase = 1;
        test = true;
      } else {
        test = phase == 1;
      }
      if (!test) continue;
      const int64_t d = forward ? e[i + w] - e[i - w] : e[i - w] - e[i + w];
      const int64_t d1 = forward ? e[i + w + 1] - e[i - w + 1] : e[i - w - 1] - e[i + w - 1];
      if (d1 < d) {
        if (d > upper && ++counter > 1) {
          counter = 1;
          e[i] = kBarrier;
        }
        phase = 2;
      }
    }
  };
  scan(true);
  scan(false);
  for (int p : ruled) e[p] = 0;
  if (H->count == 0) return;
  const int top = H->line[0]->position, bottom = H->line[H->count - 1]->position;
  std::vector<int> separators;
  for (int i = 0; i < n; ++i)
    if (e[i] == kBarrier) separators.push_back(i);
  for (int i : separators) AppendTableLine(t->x + i, t->y + top, t->x + i, t->y + bottom, TYR_LINE_SEPARATOR);
}
