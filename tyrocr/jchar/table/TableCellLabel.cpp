// Cell labelling: the character boxes of one cell, labelled between its
// ruled lines in one piece or, for cells longer than twice the strip
// length, in pieces that follow skewed lines; components cut by piece
// borders are joined again, corner fragments of the frame, specks,
// oversized boxes and boxes on long lone lines are dropped.
#include <algorithm>
#include <vector>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableProfiles.h"
#include "velko/core/ITYRConst.h"

using namespace tbl;

namespace {

using List = std::vector<Box*>;

// Box coordinates include both ends, hence the + 1: 5 to 7 is 3 wide.
int BW(const Box* b) { return b->x1 - b->x0 + 1; }
int BH(const Box* b) { return b->y1 - b->y0 + 1; }

// Along/across views of a box for pieces side by side (v false: along x)
// or stacked (v true: along y).
int Lo(const Box* b, bool v) { return v ? b->y0 : b->x0; }
int Hi(const Box* b, bool v) { return v ? b->y1 : b->x1; }
int XLo(const Box* b, bool v) { return v ? b->x0 : b->y0; }
int XHi(const Box* b, bool v) { return v ? b->x1 : b->y1; }

// Rewrites every next pointer in list order and ends the chain with null, so boxes left out of the
// list drop out of the chain. An empty list gives null.
Box* Chain(const List& l) {
  for (size_t i = 0; i < l.size(); ++i) l[i]->next = i + 1 < l.size() ? l[i + 1] : nullptr;
  return l.empty() ? nullptr : l[0];
}

List Unchain(Box* b) {
  List l;
  for (; b != nullptr; b = b->next) l.push_back(b);
  return l;
}

// Clips (x, y, w, h) to the image; false when nothing is left.
bool ClipToImage(const TYR::tagTYR_IMAGE& im, int& x, int& y, int& w, int& h) {
  if (w <= 0 || h <= 0) return false;
  // Cutting off the part before 0 shortens the size as well: x = -3, w = 10 becomes x = 0, w = 7.
  // A size that falls to 0 or below is caught by the final test.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  w = std::min(w, im.width - x);
  h = std::min(h, im.height - y);
  return w >= 1 && h >= 1;
}

}  // namespace

// Sums the row values and returns them as a percentage of the area: 30 over 10 by 20 gives 15. An
// empty area, a missing image or a failed call gives 0, which callers cannot tell from blank
// paper.
int TYRTableEngine::GetDensity(int x, int y, int w, int h) const {
  if (w <= 0 || h <= 0 || m_pImage == nullptr) return 0;
  TYR::ITYRRect r;
  r.Set(x, y, w, h);
  std::vector<int> rows(static_cast<size_t>(h));
  int mean = 0;
  if (!TYRTBF_GetPPhMean(&r, m_pImage, rows.data(), &mean)) return 0;
  long long sum = 0;
  for (int v : rows) sum += v;
  return static_cast<int>(sum * 100 / (static_cast<long long>(w) * h));
}

// Corner fragments: small boxes whose quarter away from the corner is empty.
int TYRTableEngine::CheckKado(int corner, const Box* b, int w, int h) const {
  // The limit is half the shorter side but at most 50, so a box in an 80 by 200 area must be under
  // 40 both ways to count as a fragment.
  const int lim = std::min({w / 2, h / 2, 50});
  const int bw = BW(b), bh = BH(b);
  if (bw >= lim || bh >= lim) return 0;
  // Picks the quarter diagonally opposite the corner, such as the lower right one for kLU. A box
  // one pixel wide or high has an empty quarter, gets density 0 and so counts as a fragment.
  const int qx = (corner == kLU || corner == kLL) ? b->x0 + bw / 2 : b->x0;
  const int qy = (corner == kLU || corner == kRU) ? b->y0 + bh / 2 : b->y0;
  return GetDensity(qx, qy, bw / 2, bh / 2) < 5 ? 1 : 0;
}

Box* TYRTableEngine::NormalCellLabel(ITYRLabel* label, const TYR_Cell* c, int tx, int ty) {
  // Uses the largest upright rectangle that stays inside all four skewed corners, one pixel in,
  // shifted by tx and ty to image coordinates. With ulx 10, llx 12, both right corners at 60 and
  // tx 100, x is 113 and w is 46.
  int x = std::max(c->ulx, c->llx) + tx + 1;
  int w = std::min(c->urx, c->lrx) - std::max(c->ulx, c->llx) - 2;
  int y = std::max(c->uly, c->ury) + ty + 1;
  int h = std::min(c->lly, c->lry) - std::max(c->uly, c->ury) - 2;
  if (!ClipToImage(*m_pImage, x, y, w, h)) return nullptr;
  TYR::ITYRRect area;
  area.Set(x, y, w, h);
  Box* chain = nullptr;
  if (label == nullptr || !label->GetRect(area, &chain)) return nullptr;
  const int right = x + w - 1, bottom = y + h - 1;
  List keep;
  for (Box* b = chain; b != nullptr; b = b->next) {
    const bool top = b->y0 <= y, bot = b->y1 >= bottom;
    // Boxes on a side border are dropped when at most 5 pixels wide, as remains of the ruled line,
    // or when they are corner fragments. A box touching both sides is tested as a left one only.
    if (b->x0 <= x) {
      if (b->x1 - b->x0 < 5 || (top && CheckKado(kLU, b, w, h)) || (bot && CheckKado(kLL, b, w, h))) continue;
    } else if (b->x1 >= right) {
      if (b->x1 - b->x0 < 5 || (top && CheckKado(kRU, b, w, h)) || (bot && CheckKado(kRL, b, w, h))) continue;
    }
    // Boxes on the upper or lower border must be at least 6 pixels high to stay.
    if ((!top && !bot) || b->y1 - b->y0 > 4) keep.push_back(b);
  }
  return Chain(keep);
}

// Rejoins the components cut by a piece border: a holds the boxes ending
// at the border, b those starting at it.
Box* TYRTableEngine::MergeBorderBox(bool v, ITYRLabel* label, Box* a, Box* b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  // Relies on the caller: all boxes in a end at the same border, so the first one gives its
  // position.
  const int border = Hi(a, v);
  List all = Unchain(a), more = Unchain(b);
  all.insert(all.end(), more.begin(), more.end());
  // Sorting by the start across the pieces puts overlapping boxes next to each other, so one pass
  // against the last joined rectangle is enough.
  std::stable_sort(all.begin(), all.end(), [v](const Box* p, const Box* q) { return XLo(p, v) < XLo(q, v); });
  struct R {
    int x0, y0, x1, y1;
  };
  std::vector<R> joined;
  for (const Box* p : all) {
    // The test is strict: after a rectangle that ends at 20, a box starting at 19 is joined and
    // one starting at 20 is not.
    if (!joined.empty() && XLo(p, v) < (v ? joined.back().x1 : joined.back().y1)) {
      R& r = joined.back();
      r.x0 = std::min<int>(r.x0, p->x0);
      r.y0 = std::min<int>(r.y0, p->y0);
      r.x1 = std::max<int>(r.x1, p->x1);
      r.y1 = std::max<int>(r.y1, p->y1);
    } else {
      joined.push_back({p->x0, p->y0, p->x1, p->y1});
    }
  }
  List out;
  for (const R& r : joined) {
    TYR::ITYRRect area;
    // The + 1 turns the inclusive box ends into the exclusive ones passed here. Labelling the
    // joined area again lets parts that connect across the border come out as one component.
    area.Set2(r.x0, r.y0, r.x1 + 1, r.y1 + 1);
    Box* chain = nullptr;
    if (!label->GetRect(area, &chain)) continue;
    // The area can also contain boxes away from the border, which the pieces already deliver;
    // keeping them would list them twice. With border 99, boxes 60 to 99 and 100 to 130 stay and
    // 20 to 80 goes.
    for (Box* p = chain; p != nullptr; p = p->next)
      if (Lo(p, v) <= border + 1 && Hi(p, v) >= border) out.push_back(p);
  }
  return Chain(out);
}

// Works through the pieces in order. Boxes clear of the cuts go straight to result, while those
// touching a piece's far border wait in carried until the next piece supplies their other half.
Box* TYRTableEngine::PieceCellLabel(bool v, ITYRLabel* label, const TYR_Cell* c, int tx, int ty, int n) {
  // Along the pieces: x for side-by-side pieces, y for stacked ones.
  const int loStart = v ? std::max(c->uly, c->ury) : std::max(c->ulx, c->llx);
  const int hiEnd = v ? std::min(c->lly, c->lry) : std::min(c->urx, c->lrx);
  const int len = hiEnd - loStart - 2;
  if (len <= 0 || n <= 0) return nullptr;
  const int start = loStart + 1 + (v ? ty : tx);
  // The + 1 makes n pieces cover the whole length: 1000 in 3 pieces gives 334, 334 and a last one
  // cut to 332.
  const int p = len / n + 1;
  // The borders across the pieces and their fall over the length.
  const int e0 = v ? c->ulx : c->uly, e1 = v ? c->urx : c->lly;
  const int dLo = v ? c->ulx - c->llx : c->uly - c->ury;
  const int dHi = v ? c->urx - c->lrx : c->lly - c->lry;
  List result;
  Box* carried = nullptr;
  const int lim = std::min(len / 2, 50);
  int lastLo = 0, lastHi = 0;
  for (int at = start, k = 0; at < start + len; at += p, ++k) {
    const int o = at - start;
    // Takes each skewed border at the end of the piece where it reaches furthest into the cell, so
    // the rectangle stays clear of the ruled line. With dLo = -20, len = 1000, p = 334 and o =
    // 334, lo is e0 + 13, the value at the piece's far end.
    const int lo = dLo < 1 ? e0 - ((o + p) * dLo) / len : e0 - (o * dLo) / len;
    const int hi = dHi < 1 ? e1 - (o * dHi) / len : e1 - ((o + p) * dHi) / len;
    const int size = (at + p >= start + len) ? start + len - at : p;
    int x = v ? lo + tx + 1 : at, y = v ? at : lo + ty + 1;
    int w = v ? hi - lo - 2 : size, h = v ? size : hi - lo - 2;
    List inner, first, last;
    if (ClipToImage(*m_pImage, x, y, w, h)) {
      TYR::ITYRRect area;
      area.Set(x, y, w, h);
      Box* chain = nullptr;
      if (label->GetRect(area, &chain)) {
        const int aLo = v ? y : x, aHi = v ? y + h - 1 : x + w - 1;
        const int cLo = v ? x : y, cHi = v ? x + w - 1 : y + h - 1;
        for (Box* b = chain; b != nullptr; b = b->next) {
          // Removes remains of the ruled lines along the pieces: boxes on those borders that are
          // at most 5 pixels across.
          if ((XLo(b, v) <= cLo || XHi(b, v) >= cHi) && XHi(b, v) - XLo(b, v) <= 4) continue;
          // A box that touches both ends of the piece goes to first, so it is merged with carried
          // before it can be passed on.
          if (Lo(b, v) <= aLo)
            first.push_back(b);
          else if (Hi(b, v) >= aHi)
            last.push_back(b);
          else
            inner.push_back(b);
        }
      }
    }
    const int crossLo = v ? x : y, crossHi = v ? x + w - 1 : y + h - 1;
    lastLo = crossLo;
    lastHi = crossHi;
    // The start of the first piece is the cell's own edge and not a cut, so its boxes are filtered
    // like border boxes and there is nothing to merge them with.
    if (k == 0) {
      for (Box* b : first) {
        const bool atLo = XLo(b, v) <= crossLo, atHi = XHi(b, v) >= crossHi;
        // Flat: left border, upper-left and lower-left corners; tall: top
        // border, upper-left and upper-right corners.
        if (Hi(b, v) - Lo(b, v) < 5 || (atLo && CheckKado(kLU, b, len, len)) ||
            (atHi && CheckKado(v ? kRU : kLL, b, len, len)))
          continue;
        inner.push_back(b);
      }
      first.clear();
    }
    result.insert(result.end(), inner.begin(), inner.end());
    Box* merged = MergeBorderBox(v, label, carried, Chain(first));
    List next;
    for (Box* b = merged; b != nullptr;) {
      Box* following = b->next;
      // A merged box that reaches this piece's far border is still cut there and has to go on to
      // the next piece.
      if (Hi(b, v) == (v ? y : x) + size - 1)
        next.push_back(b);
      else
        result.push_back(b);
      b = following;
    }
    next.insert(next.end(), last.begin(), last.end());
    carried = Chain(next);
  }
  // The last piece's far border: right (flat) or bottom (tall).
  for (Box* b = carried; b != nullptr; b = b->next) {
    const bool atLo = XLo(b, v) <= lastLo, atHi = XHi(b, v) >= lastHi;
    const bool narrow = Hi(b, v) - Lo(b, v) < 5;
    const bool corner = atLo && CheckKado(v ? kLL : kRU, b, len, len);
    // The lower right corner is the far one in both directions, so this tests the upper left
    // quarter whichever way the pieces run.
    const bool inlineCorner = atHi && BW(b) < lim && BH(b) < lim &&
                              GetDensity(b->x0, b->y0, BW(b) / 2, BH(b) / 2) < 5;
    if (!narrow && !corner && !inlineCorner) result.push_back(b);
  }
  return Chain(result);
}

Box* TYRTableEngine::FlatCellLabel(ITYRLabel* label, const TYR_Cell* c, int tx, int ty, int n) {
  return PieceCellLabel(false, label, c, tx, ty, n);
}

Box* TYRTableEngine::TallCellLabel(ITYRLabel* label, const TYR_Cell* c, int tx, int ty, int n) {
  return PieceCellLabel(true, label, c, tx, ty, n);
}

Box* TYRTableEngine::RemoveLargeAndSmallBox(Box* chain) {
  const int M = ITYRConst::m_nMaxCharSize;
  List keep;
  for (Box* b = chain; b != nullptr; b = b->next) {
    const int w = BW(b), h = BH(b);
    // Specks of one pixel, or of two pixels side by side or stacked, are dropped.
    if ((w <= 2 && h <= 1) || (w <= 1 && h <= 2)) continue;
    // Height is always limited to M, but a wide box may exceed it if it is at least 10 high and 2
    // to 50 times as wide as high, so at height 20 widths from 40 to 1000 pass.
    if (h <= M && (w <= M || (h >= 10 && 2 * h <= w && w <= 50 * h))) keep.push_back(b);
  }
  return Chain(keep);
}

Box* TYRTableEngine::RemoveKorituLineBox(const TYR_Cell* c, Box* chain, const TYR_AloneLine* alone, int count, int tx,
                                         int ty) {
  for (int i = 0; i < count && chain != nullptr; ++i) {
    const TYR_AloneLine& l = alone[i];
    // Overlap is tested with the line's x1 to y2 against the cell's position, while the area below
    // uses the mx and my ends shifted to the image.
    if (c->x + c->width < l.x1 || c->y + c->height < l.y1 || l.x2 < c->x || l.y2 < c->y) continue;
    if (l.x2 - l.x1 < 100 && l.y2 - l.y1 < 100) continue;
    // Half the thickness plus a margin of 2: thickness 3 gives 4 on each side.
    const int a = (l.thickness + 1) / 2 + 2;
    const int x0 = std::min(l.mx1, l.mx2) + tx - a, x1 = std::max(l.mx1, l.mx2) + tx + a;
    const int y0 = std::min(l.my1, l.my2) + ty - a, y1 = std::max(l.my1, l.my2) + ty + a;
    List keep;
    // Only boxes that lie wholly inside the line's area go; a character that merely crosses the
    // line stays.
    for (Box* b = chain; b != nullptr; b = b->next)
      if (!(b->x0 >= x0 && b->x1 <= x1 && b->y0 >= y0 && b->y1 <= y1)) keep.push_back(b);
    chain = Chain(keep);
  }
  return chain;
}

void TYRTableEngine::LabelOneCell(TYR_Cell* cell, ITYRLabel* label) {
  if (cell == nullptr || m_pTable == nullptr || label == nullptr) return;
  // The max keeps u at 2 or more, so the divisions below cannot be by zero.
  const int u = 2 * std::max(1, m_nStripLen);
  const int tx = m_pTable->x, ty = m_pTable->y;
  Box* chain;
  // Cells shorter than u both ways are labelled in one piece. Otherwise the pieces run along the
  // long side, and a cell long both ways is cut along x only if it is wider than high. With strip
  // length 300, u is 600 and a 1300 by 400 cell gets 1300 / 600 + 1 = 3 flat pieces.
  if (cell->width < u && cell->height < u)
    chain = NormalCellLabel(label, cell, tx, ty);
  else if (cell->width < u)
    chain = TallCellLabel(label, cell, tx, ty, cell->height / u + 1);
  else if (cell->height < u || cell->height < cell->width)
    chain = FlatCellLabel(label, cell, tx, ty, cell->width / u + 1);
  else
    chain = TallCellLabel(label, cell, tx, ty, cell->height / u + 1);
  chain = RemoveLargeAndSmallBox(chain);
  chain = RemoveKorituLineBox(cell, chain, m_pTable->alone, m_pTable->aloneCount, tx, ty);
  // The chain head is kept as an integer, 0 when no box is left, so readers have to cast it back
  // to a box pointer.
  cell->boxes = reinterpret_cast<intptr_t>(chain);
}
