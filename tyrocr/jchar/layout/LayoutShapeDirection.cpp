// The writing direction of an area that holds only a few boxes of large
// type, from the shape of its lines, and the lines it finds. The gap
// statistics need many characters; on a page of large type alone (a
// title, a few headings) they count the gaps between the pieces of each
// glyph (the two halves of 会, the strokes of 言), which stand as often
// above one another as beside, and the pixel-box merges then join the top
// pieces of a row of glyphs into one line and their bottom pieces into
// another. Here the boxes are cut into bands along each direction by the
// white that runs right across the area, each band into stretches where a
// gap along it is wider than a part of its thickness (the white between
// lines set in a grid), and a direction scores the stretches that run long
// along it. Text of either direction makes long stretches in its own
// direction only: its lines hold glyphs close together, while across them
// the glyphs stand apart by the line gap or, cut from a single glyph, make
// short pieces.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "jchar/layout/LayoutAxis.h"
#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

// Up to this many boxes the shape decides; more boxes make text enough for
// the gap statistics.
constexpr int kFewBoxes = 120;

// A gap along a band wider than this share (in tenths) of the band's
// thickness ends a stretch: the gaps between the characters of a line stay
// under a third of the line's thickness, the white between lines set in a
// square grid is half of it or more.
constexpr int kGapTenths = 4;

// The least thickness of a line of large type, in points: the ink of
// 24-point kanji or of 36-point capitals. Body text is left to the gap
// statistics.
constexpr int kLargePoints = 18;

struct Stretch {
  int a0, a1, c0, c1;
  std::vector<_BOXLIS*> boxes;  // in order along
  bool glyphs = false;          // made of glyphs, see Glyphs()
  int Length() const { return a1 - a0; }
  int Thick() const { return c1 - c0; }
  // Whether it runs along as a line of two glyphs or more does: half as
  // long again as it is thick, and more than one box (a single box is one
  // glyph, a narrow letter or a piece of a kanji, however long). A block of
  // lines set one under the other is as thick as it is long.
  bool Line() const { return glyphs && boxes.size() > 1 && 2 * Length() >= 3 * Thick(); }
  // Its length beyond its thickness times its thickness: a long line of
  // large type outweighs a short piece.
  int64_t Score() const { return Line() ? static_cast<int64_t>(Length() - Thick()) * Thick() : 0; }
};

// A cell of a band: boxes that overlap along, cut from the next by white
// that runs right across the band.
struct Cell {
  int a0, a1, c0, c1;
  size_t first, end;  // its boxes in the band
};

// Whether the cells [first, end) are glyphs: those that reach across half
// the thickness or more and along a quarter of it or more (a glyph, or the
// left or right part of one) make three quarters of the cells' length.
// Specks and the flecks of a photograph make small cells that only
// together reach across; lines of small type seen across make flat ones.
bool Glyphs(const std::vector<Cell>& cells, size_t first, size_t end, int thick) {
  int covered = 0, all = 0;
  for (size_t k = first; k < end; ++k) {
    if (2 * (cells[k].c1 - cells[k].c0) >= thick && 4 * (cells[k].a1 - cells[k].a0) >= thick)
      covered += cells[k].a1 - cells[k].a0;
    all += cells[k].a1 - cells[k].a0;
  }
  return 4 * covered >= 3 * all;
}

// The stretches of the boxes along ax.
std::vector<Stretch> Stretches(const std::vector<_BOXLIS*>& boxes, const Ax& ax) {
  std::vector<_BOXLIS*> byAcross(boxes);
  std::sort(byAcross.begin(), byAcross.end(), [&](const _BOXLIS* a, const _BOXLIS* b) { return ax.C0(*a) < ax.C0(*b); });
  std::vector<Stretch> out;
  std::vector<Cell> cells;
  for (size_t i = 0; i < byAcross.size();) {
    // One band: boxes whose extents across overlap, one after another.
    const int c0 = ax.C0(*byAcross[i]);
    int c1 = ax.C1(*byAcross[i]);
    size_t j = i;
    for (; j < byAcross.size() && ax.C0(*byAcross[j]) < c1; ++j) c1 = std::max(c1, ax.C1(*byAcross[j]));
    std::vector<_BOXLIS*> band(byAcross.begin() + static_cast<std::ptrdiff_t>(i),
                               byAcross.begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
    std::sort(band.begin(), band.end(), [&](const _BOXLIS* a, const _BOXLIS* b) { return ax.A0(*a) < ax.A0(*b); });
    const int thick = c1 - c0;
    cells.clear();
    for (size_t k = 0; k < band.size();) {
      Cell c{ax.A0(*band[k]), ax.A1(*band[k]), ax.C0(*band[k]), ax.C1(*band[k]), k, k + 1};
      for (++k; k < band.size() && ax.A0(*band[k]) < c.a1; ++k) {
        c.a1 = std::max(c.a1, ax.A1(*band[k]));
        c.c0 = std::min(c.c0, ax.C0(*band[k]));
        c.c1 = std::max(c.c1, ax.C1(*band[k]));
      }
      c.end = k;
      cells.push_back(c);
    }
    // A stretch ends at a gap wider than kGapTenths of the thickness, unless
    // a cell beside it is a thin stroke (one box, less than a quarter of
    // the thickness along and half of it or more across) no more than the
    // thickness away: the two strokes of 二 or 三 in a column stand that far
    // apart. (A small glyph, or a line of small type seen across, is no
    // stroke.)
    auto thin = [&](const Cell& c) {
      return c.end - c.first == 1 && 4 * (c.a1 - c.a0) < thick && 2 * (c.c1 - c.c0) >= thick;
    };
    for (size_t k = 0; k < cells.size();) {
      const size_t first = k;
      Stretch s{cells[k].a0, cells[k].a1, cells[k].c0, cells[k].c1, {}};
      for (++k; k < cells.size(); ++k) {
        const int gap = cells[k].a0 - s.a1;
        if (10 * gap > kGapTenths * thick && !(gap <= thick && (thin(cells[k - 1]) || thin(cells[k])))) break;
        s.a1 = std::max(s.a1, cells[k].a1);
        s.c0 = std::min(s.c0, cells[k].c0);
        s.c1 = std::max(s.c1, cells[k].c1);
      }
      s.boxes.assign(band.begin() + static_cast<std::ptrdiff_t>(cells[first].first),
                     band.begin() + static_cast<std::ptrdiff_t>(cells[k - 1].end));
      s.glyphs = Glyphs(cells, first, k, s.Thick());
      out.push_back(std::move(s));
    }
  }
  return out;
}

int64_t Score(const std::vector<Stretch>& s, int* thickest) {
  int64_t sum = 0;
  *thickest = 0;
  for (const Stretch& x : s)
    if (x.Score() > 0) sum += x.Score(), *thickest = std::max(*thickest, x.Thick());
  return sum;
}

}  // namespace

bool TYRLayout::HoldsAPicture() const {
  for (const _BOXLIS* d = m_rec.list[kListDiag]; d; d = d->next)
    if (std::max(d->width, d->height) > m_nMaxChar) return true;
  return false;
}

int TYRLayout::DirectionByShape(_BOXLIS* list) const {
  if (HoldsAPicture()) return -1;
  std::vector<_BOXLIS*> boxes;
  for (_BOXLIS* b = list; b; b = b->next) {
    if (static_cast<int>(boxes.size()) == kFewBoxes) return -1;
    if (b->width > 0 && b->height > 0) boxes.push_back(b);
  }
  if (boxes.size() < 2 || m_nDpi <= 0) return -1;
  int th = 0, tv = 0;
  const int64_t h = Score(Stretches(boxes, Ax{false}), &th), v = Score(Stretches(boxes, Ax{true}), &tv);
  // One direction must hold twice the other's score, with a line of large
  // type, to decide.
  const int large = kLargePoints * m_nDpi / (72 * m_nFactor);
  if (h > 2 * v && th >= large) return 0;
  if (v > 2 * h && tv >= large) return 1;
  return -1;
}

void TYRLayout::JoinShapeLines(_BOXLIS** list, bool vert) {
  std::vector<_BOXLIS*> boxes;
  for (_BOXLIS* b = *list; b; b = b->next)
    if (b->width > 0 && b->height > 0) boxes.push_back(b);
  const Ax ax{vert};
  const int large = kLargePoints * m_nDpi / (72 * m_nFactor);
  for (const Stretch& s : Stretches(boxes, ax)) {
    if (!s.Line() || s.Thick() < large) continue;
    _BOXLIS* line = s.boxes.front();
    for (size_t i = 1; i < s.boxes.size(); ++i) {
      MergeBox(line, s.boxes[i]);
      ListUnlink(*list, s.boxes[i]);
    }
    line->kind = ax.Own();
    line->size = static_cast<int16_t>(s.Thick());
  }
}
