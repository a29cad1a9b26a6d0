// The table check of TYRLayoutTbl: the table engine recognises the grid of a
// diagram, and the cells it finds decide whether the diagram is a table.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "jchar/layout/TYRLayout.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/ITYRRect.h"

using namespace layout;

namespace {

// Looks at the top edge alone, so boxes with equal tops get no order from it.
bool ByTop(const _BOXLIS* a, const _BOXLIS* b) { return a->top < b->top; }
bool ByLeft(const _BOXLIS* a, const _BOXLIS* b) { return a->left < b->left; }

// Reads a TYR_TABLECTL (coordinates relative to the table's origin).
class TableScore {
 public:
  TableScore(const TYR_TABLECTL& t, int dpi) : m_t(t), m_dpi(dpi) {}

  // Walks the cells below the segments of each horizontal line and adds up their areas. A table
  // whose cells are all clean passes at once when it has three or more; otherwise six tests are
  // scored, and the confirmed cells must cover 70% of the cell area.
  bool IsTable() {
    const int tw = m_t.width, th = m_t.height;
    if (tw <= 0 || th <= 0) return false;
    // 64 bits wide, since whole areas are summed here and later multiplied by 100.
    int64_t total = 0, confirmed = 0, clean = 0;
    int nClean = 0;
    bool anyBig = false, anySmall = false;
    const _TYR_lineList* hl = m_t.hLines;
    for (int i = 0; hl && i < std::min<int>(hl->count, kTYRMaxLines); ++i) {
      const _TYR_lineTable* line = hl->line[i];
      for (int s = 0; line && s < std::min<int>(line->count, kTYRMaxSegments); ++s) {
        const TYR_line* seg = line->seg[s];
        if (!seg || !seg->cell) continue;
        const TYR_Cell& c = *seg->cell;
        const int w = c.width, h = c.height;
        total += static_cast<int64_t>(w) * h;
        // a counts the cell's FRAME segments, starting with the top one; u counts the sides found,
        // the top not included.
        int a = seg->kind == TYR_LINE_FRAME ? 1 : 0;
        int u = 0;
        bool toBottom = false;
        // A flat cell across much of the table is credited with sides it may lack. With tw = 1000
        // and h = 100, w = 700 gives u = 2 and leaves only the bottom to find; w = 500 gives u =
        // 1, so two of the three remaining sides are enough.
        if (w >= 5 * h && w * 100 >= tw * 70) {
          u = 2;
          toBottom = true;
        } else if (w >= 5 * h && w * 100 >= tw * 40) {
          u = 1;
        }
        if (!toBottom) {
          if (Side(m_t.vLines, true, c.x, c.y, c.y + h, &a)) ++u;
          // Without credit, a missing left side already rules the cell out, so the other two
          // lookups are skipped.
          if (u > 0 && Side(m_t.vLines, true, c.x + w, c.y, c.y + h, &a)) ++u;
        }
        if (u > 1 && Side(m_t.hLines, false, c.y + h, c.x, c.x + w, &a)) ++u;
        if (u > 2) {
          confirmed += static_cast<int64_t>(w) * h;
          // The limit is 20 pixels at 400 dpi and 15 at 300.
          if (w <= m_dpi * 20 / 400 || h <= m_dpi * 20 / 400) anySmall = true;
          if (static_cast<int64_t>(w) * h * 100 >= static_cast<int64_t>(tw) * th * 50) anyBig = true;
          if (a == 0) {
            clean += static_cast<int64_t>(w) * h;
            ++nClean;
          }
        }
      }
    }
    // Integer division: a height of 599 over a width of 100 gives 5 and passes, 600 gives 6 and is
    // refused.
    if (th / tw > 5) return false;
    if (clean == total && nClean > 2) return true;
    int score = nClean > 1 ? 1 : 0;
    score += LongInnerLines() ? 1 : 0;
    // The other five tests give 5 points at most, so without repeats the score cannot pass 4 and
    // the diagram is no table. With repeats, one other test may fail.
    score += Repeats() ? 1 : -1;
    score += anyBig ? 0 : 1;
    score += anySmall ? 0 : 1;
    score += EvenThickness() ? 1 : 0;
    return score >= 5 && confirmed * 100 >= total * 70;
  }

 private:
  static const _TYR_lineTable* Find(const _TYR_lineList* list, int pos) {
    for (int i = 0; list && i < std::min<int>(list->count, kTYRMaxLines); ++i)
      if (list->line[i] && std::abs(list->line[i]->position - pos) <= 2) return list->line[i];
    return nullptr;
  }
  // The side at `pos` from `from` to `to` is present: one segment at least,
  // and at most one added segment counted in *a over the whole cell.
  static bool Side(const _TYR_lineList* list, bool vertical, int pos, int from, int to, int* a) {
    const _TYR_lineTable* line = Find(list, pos);
    if (!line) return false;
    int n = 0;
    for (int s = 0; s < std::min<int>(line->count, kTYRMaxSegments); ++s) {
      const TYR_line* seg = line->seg[s];
      if (!seg) continue;
      // A vertical line's segments run in y, a horizontal line's in x.
      const int start = vertical ? seg->y1 : seg->x1;
      // Only the start decides: for a side from 100 to 150, segments starting at 98 to 147 count,
      // and one at 148 is left to the next cell.
      if (start < from - 2 || start >= to - 2) continue;
      ++n;
      // The count carries over between the calls for one cell, so a FRAME top and one FRAME
      // segment at the left already fail the left side.
      if (seg->kind == TYR_LINE_FRAME && ++*a > 1) return false;
    }
    return n > 0;
  }
  // Looks for inner lines covering at least 87% of the table's extent: one each way, or two the
  // same way. The outermost lines are skipped, as they do not divide the table.
  bool LongInnerLines() const {
    auto count = [](const _TYR_lineList* list, int extent) {
      int n = 0;
      for (int i = 1; list && i + 1 < std::min<int>(list->count, kTYRMaxLines); ++i) {
        const _TYR_lineTable* line = list->line[i];
        int64_t len = 0;
        for (int s = 0; line && s < std::min<int>(line->count, kTYRMaxSegments); ++s) {
          const TYR_line* seg = line->seg[s];
          // Length is summed only up to the first FRAME segment, so a line broken early falls
          // short even if it goes on later.
          if (!seg || seg->kind == TYR_LINE_FRAME) break;
          len += std::abs(seg->x2 - seg->x1) + std::abs(seg->y2 - seg->y1) + 1;
        }
        if (len * 100 >= static_cast<int64_t>(extent) * 87) ++n;
      }
      return n;
    };
    const int h = count(m_t.hLines, m_t.width), v = count(m_t.vLines, m_t.height);
    return (h > 0 && v > 0) || h > 1 || v > 1;
  }
  // Finds a row whose cells all come back, with the same x and width, in a later row. One such row
  // is enough when there are several cells; a single cell needs four, with heights within a
  // quarter of the table's width.
  bool Repeats() const {
    const _TYR_lineList* hl = m_t.hLines;
    if (!hl) return false;
    const int n = std::min<int>(hl->count, kTYRMaxLines);
    auto cells = [](const _TYR_lineTable* line) {
      std::vector<const TYR_Cell*> v;
      for (int s = 0; line && s < std::min<int>(line->count, kTYRMaxSegments); ++s)
        if (line->seg[s] && line->seg[s]->cell) v.push_back(line->seg[s]->cell);
      return v;
    };
    for (int i = 0; i + 1 < n; ++i) {
      const auto ci = cells(hl->line[i]);
      const int k = static_cast<int>(ci.size());
      if (k == 0) continue;
      const int limit = k == 1 ? m_t.width / 4 : 0x7FFFFFFF;
      if (hl->line[i + 1]->position - hl->line[i]->position > limit) continue;
      std::vector<bool> marked(n, false);
      for (int j = 0; j < k; ++j) {
        for (int m = i + 1; m + 1 < n; ++m) {
          bool hit = false;
          for (const TYR_Cell* c : cells(hl->line[m]))
            if (c->x == ci[j]->x && c->width == ci[j]->width && c->height <= limit) hit = true;
          // The first cell sets the mark and further cells can only clear it, so a marked line has
          // a match for all k cells.
          marked[m] = j == 0 ? hit : (marked[m] && hit);
        }
      }
      const int count = static_cast<int>(std::count(marked.begin(), marked.end(), true));
      if ((k == 1 && count >= 4) || (k > 1 && count >= 1)) return true;
    }
    return false;
  }
  // Compares thickness within each line, not between lines. 6 and 12 on one line are uneven; 5 and
  // 20 pass, because the ratio is tested only when the thinnest segment exceeds 5.
  bool EvenThickness() const {
    for (const _TYR_lineList* list : {m_t.hLines, m_t.vLines})
      for (int i = 0; list && i < std::min<int>(list->count, kTYRMaxLines); ++i) {
        const _TYR_lineTable* line = list->line[i];
        if (!line || line->count <= 1) continue;
        int lo = 0x7FFF, hi = 0;
        for (int s = 0; s < std::min<int>(line->count, kTYRMaxSegments); ++s) {
          const TYR_line* seg = line->seg[s];
          if (!seg || seg->kind == TYR_LINE_FRAME) continue;
          lo = std::min<int>(lo, seg->thickness);
          hi = std::max<int>(hi, seg->thickness);
        }
        if (hi > 0 && lo > 5 && hi >= 2 * lo) return false;
      }
    return true;
  }

  const TYR_TABLECTL& m_t;
  int m_dpi;
};

}  // namespace

// Lets the base class split the rules but ignores its verdict; the score of the table engine's
// grid decides. On each return h and v are already split and sorted.
bool TYRLayoutTbl::CheckTableBoxInDiag(_BOXLIS* d, _BOXLIS** h, _BOXLIS** v, tagTYR_IMAGE* image) {
  TYRLayout::CheckTableBoxInDiag(d, h, v, image);
  RectQuickSort(h, ByTop);
  RectQuickSort(v, ByLeft);
  // From here on kind only tells whether a rule is longer than a third of the diagram.
  for (_BOXLIS* r = *h; r; r = r->next) r->kind = r->width > d->width / 3 ? 1 : 0;
  for (_BOXLIS* r = *v; r; r = r->next) r->kind = r->height > d->height / 3 ? 1 : 0;
  if (!m_pTables || !image || !image->bits) return false;
  const int f = Factor();
  // Scales to page pixels with a small margin. With f = 4, left = 10 and width = 20, x is 35 and r
  // is 35 + 76 + 11 = 122. r starts from the unclamped left, so cutting x off at 0 does not move
  // the right edge.
  const int x = std::max(f * d->left - 5, 0), y = std::max(f * d->top - 5, 0);
  const int r = std::min(f * d->left - 5 + f * (d->width - 1) + 11, image->width);
  const int b = std::min(f * d->top - 5 + f * (d->height - 1) + 11, image->height);
  if (r <= x || b <= y) return false;
  TYR_TABLECTL* t = nullptr;
  try {
    t = m_pTables->RecogTblStructure(*image, TYR::ITYRRect(x, y, r, b), Dpi());
  } catch (const TYRException&) {
    TYRRethrowMemoryFailure();
    return false;  // no table found in this diagram
  }
  const bool table = t && TableScore(*t, Dpi()).IsTable();
  // The score reads the table by reference, so it is released only afterwards.
  if (t) m_pTables->FreeTblInf(t);
  if (table) d->kind = kKindTable;
  return table;
}
