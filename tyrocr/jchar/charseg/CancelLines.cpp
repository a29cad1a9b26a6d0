// Cancel lines of horizontal text: a long horizontal stroke drawn through
// the characters of a line (a strike-through) is taken out of the page
// before the line is read, column by column inside a band around the
// stroke's row, so that the characters it crossed fall apart again.
#include <algorithm>
#include <vector>

#include "jchar/charseg/TYRJCharSeg.h"
#include "preproc/mono/MonoOps.h"
#include "preproc/mono/RowHelpers.h"
#include "velko/core/IMem.h"

namespace {

// Pixels are packed eight to a byte with the leftmost in the top bit, and a set bit is black: x =
// 10 reads bit 5 of byte 1, the bit that Clear masks with 0x80 >> 2 = 0x20.
bool Black(const tagTYR_IMAGE& im, int x, int y) {
  return (im.bits[static_cast<size_t>(y) * im.bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
}
void Clear(tagTYR_IMAGE& im, int x, int y) {
  im.bits[static_cast<size_t>(y) * im.bytesPerRow + x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
}

}  // namespace

bool RemoveStrikeRuns(tagTYR_IMAGE* part) {
  tagTYR_IMAGE& im = *part;
  const int W = im.width, H = im.height;
  std::vector<int> counts(W, 0);
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y) counts[x] += Black(im, x, y);
  bool any = false;
  for (int x0 = 0; x0 < W;) {
    if (counts[x0] == 0) {
      ++x0;
      continue;
    }
    int x1 = x0;
    while (x1 + 1 < W && counts[x1 + 1] > 0) ++x1;
    const int runStart = x0;
    x0 = x1 + 1;
    // Only a stretch of touching columns at least twice as wide as the image is high can hold a
    // stroke; at H = 40 that means 80 columns.
    if (x1 - runStart + 1 < 2 * H) continue;
    // The row with the longest horizontal black run inside the run's columns.
    int r = 0, longest = 0;
    for (int y = 0; y < H; ++y) {
      int cur = 0, best = 0;
      for (int x = runStart; x <= x1; ++x) {
        cur = Black(im, x, y) ? cur + 1 : 0;
        best = std::max(best, cur);
      }
      if (best > longest) longest = best, r = y;
    }
    // Touching characters also make a wide stretch, so one single row must be black without a
    // break over 2 * H pixels as well.
    if (longest < 2 * H) continue;
    any = true;
    // The band reaches a fifth of the height to both sides of the stroke's row: H = 40 and r = 18
    // give rows 10 to 26.
    const int lo = std::max(0, r - H / 5), hi = std::min(H - 1, r + H / 5);
    int bandTop = lo, bandBottom = hi;
    for (int x = runStart; x <= x1; ++x) {
      bool clearOutside = true;
      for (int y = 0; y < H && clearOutside; ++y)
        if ((y < lo || y > hi) && Black(im, x, y)) clearOutside = false;
      int first = -1, last = -1;
      for (int y = bandTop; y <= bandBottom; ++y) {
        if (!Black(im, x, y)) continue;
        if (first < 0) first = y;
        last = y;
        // A column with black only inside lo..hi holds nothing but the stroke, so all its black in
        // the band goes.
        if (clearOutside) Clear(im, x, y);
        else if (y == 0 || !Black(im, x, y - 1)) Clear(im, x, y);
      }
      if (clearOutside && first >= 0) {
        // The band follows a slanting stroke: the next column is searched from one row above this
        // column's black, and to one row below it when more than one row was found.
        bandTop = std::max(0, first - 1);
        if (last != first) bandBottom = std::min(H - 1, last + 1);
      }
    }
  }
  return any;
}

bool TYRJCharSeg2::RemoveCancelLines(tagTYR_IMAGE* image, const TYR::ITYRRect& span) {
  if (span.Width() <= 15 || span.Height() <= 15) return false;
  TYR::ITYRRect rect(span);
  if (!TyrGetCircumRect(image, &rect) || rect.Left() < 0 || rect.Top() < 0 || rect.Width() < 1 || rect.Height() < 1)
    return false;
  tagTYR_IMAGE part{};
  if (TYRGetPartImage(m_pMem, &part, image, &rect, 4) != 0 || part.bits == nullptr) return false;
  bool removed = false;
  if (RemoveStrikeRuns(&part)) {
    removed = true;
    // The page only loses black: a pixel is cleared where the worked copy is white and the page is
    // not.
    for (int y = 0; y < rect.Height(); ++y)
      for (int x = 0; x < rect.Width(); ++x)
        if (!Black(part, x, y) && Black(*image, rect.Left() + x, rect.Top() + y))
          Clear(*image, rect.Left() + x, rect.Top() + y);
  }
  TYR2MemFree(part.bits);
  return removed;
}

void TYRJCharSeg2::InitPartCharRecog(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool horizontal,
                                     _OUTBOX* boxes) {
  TYRJCharSeg::InitPartCharRecog(image, area, horizontal, boxes);
  if (!horizontal || !m_bCancelLine) return;
  bool any = false;
  auto* page = const_cast<tagTYR_IMAGE*>(image);
  for (const TYRSegLine* l = m_LineSet.first; l != nullptr; l = l->nextLine) {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    for (const TYRSegLine* g = l; g != nullptr; g = g->nextSeg)
      for (const _BSBOX* b = g->baseBoxes; b != nullptr; b = b->next) {
        left = std::min<int>(left, b->left), top = std::min<int>(top, b->top);
        right = std::max<int>(right, b->right), bottom = std::max<int>(bottom, b->bottom);
      }
    if (right < left) continue;
    // Box edges are inclusive: the span takes in the last row and column.
    TYR::ITYRRect span;
    span.Set(left, top, right - left + 1, bottom - top + 1);
    // The call stands before the || so that every line is treated even after one has lost a
    // stroke.
    any = RemoveCancelLines(page, span) || any;
  }
  if (!any) return;
  // The boxes were built from the page with its strokes, so the segmentation is run again and the
  // reading position below goes back to the start.
  CharRecog_lineSeg(image, area, horizontal, boxes, false);
  m_nLastRecord = m_nLineStart = 0;
  m_bInProgress = true;
}
