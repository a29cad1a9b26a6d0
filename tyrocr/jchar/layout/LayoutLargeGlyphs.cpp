// Large glyphs left out of their line: after the line merges, a glyph of a
// heading two or more times the area's character size that no merge took
// in (the body text under it made it look like a mark beside that text, or
// its neighbour was still in pieces when the merges met it), and one of a
// heavy face that the density test sent to the diagrams, joins the line or
// glyph of its own size beside it. Left alone, such a glyph became a
// region of its own that was dropped as undecided or taken for a picture,
// and a heading lost it.
#include <algorithm>

#include "jchar/layout/LayoutAxis.h"
#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

// Whether b is a large glyph: about as wide as high, no larger than a
// character may be and at least twice the area's character size.
bool LargeGlyph(const _BOXLIS* b, int charSize, int maxChar) {
  const int s = std::min(b->width, b->height), l = std::max(b->width, b->height);
  return s > 0 && l < 2 * s && s <= maxChar && s >= 2 * std::max(charSize, 4);
}

// Whether box t and glyph g stand in one line along ax, apart along by half
// the glyph's size at most with white between them: t a line or glyph of
// g's size across (within a third), each within the other's extent across
// widened by a quarter; or, with `piece` (the least side of a piece, 0
// for none), t a piece of a glyph beside g (a heavy glyph's strokes stand
// apart in the reduced image): half as long across as g or longer but no
// more than a third longer, within g's extent widened by a quarter, and
// neither side shorter than a quarter of g nor than `piece` (a column of
// small characters beside a large mark is no piece of a glyph).
bool InLine(const Ax& ax, const tagTYR_IMAGE& small, const _BOXLIS* t, const _BOXLIS* g, int piece) {
  const int ct = ax.CL(*t), cg = ax.CL(*g);
  const int slack = std::max(ct, cg) / 4;
  const bool tInG = ax.C0(*t) >= ax.C0(*g) - slack && ax.C1(*t) <= ax.C1(*g) + slack;
  const bool gInT = ax.C0(*g) >= ax.C0(*t) - slack && ax.C1(*g) <= ax.C1(*t) + slack;
  const int side = std::min(t->width, t->height);
  const bool fits = piece > 0 ? 2 * ct >= cg && 3 * ct <= 4 * cg && tInG && 4 * side >= cg && side >= piece
                              : 3 * std::max(ct, cg) <= 4 * std::min(ct, cg) && tInG && gInT;
  if (!fits) return false;
  const int gap = std::max(ax.A0(*g) - ax.A1(*t), ax.A0(*t) - ax.A1(*g));
  if (gap < 0 || 2 * gap > cg) return false;
  const bool after = ax.A0(*g) >= ax.A1(*t);
  const LayRect between = ax.Make(after ? ax.A1(*t) : ax.A1(*g), after ? ax.A0(*g) : ax.A0(*t),
                                  std::max(ax.C0(*t), ax.C0(*g)), std::min(ax.C1(*t), ax.C1(*g)));
  return between.width <= 0 || between.height <= 0 ||
         !CheckBlackPixInRect(between.left, small, between.top, between.right, between.bottom);
}

}  // namespace

bool TYRLayout::DiagramIsGlyph(const _BOXLIS* d, const tagTYR_IMAGE& image) const {
  // (a glyph's counters leave white in the reduced box, as a thresholded
  // or dithered photograph mostly does not; its ink lies in strokes, never
  // a third of its size thick, where a photograph's lies in masses)
  const int64_t area = static_cast<int64_t>(d->width) * d->height;
  const int64_t fill = area > 0 ? static_cast<int64_t>(d->black) * 100 / area : 100;
  return d->kind != kKindTable && fill >= 15 && fill <= 92 && !InkInBroadMasses(image, *d, m_nFactor, 3);
}

void TYRLayout::JoinLargeGlyphs(_DOCINFO* doc, const tagTYR_IMAGE* image) {
  if (!doc) return;
  _BOXLIS*& chars = m_rec.list[kListChar];
  const Ax page{doc->direction == 1};
  auto large = [&](const _BOXLIS* b) { return LargeGlyph(b, doc->charSize, m_nMaxChar); };
  // The box g stands in line with: a line of g's size along its own
  // direction, or a large glyph or a piece of one along the area's
  // direction (stored in `along`); null when there is none.
  auto partner = [&](const _BOXLIS* g, Ax* along) -> _BOXLIS* {
    for (_BOXLIS* t = chars; t; t = t->next) {
      if (t == g || !PairTest(*t, *g)) continue;
      const Ax own{t->kind == kKindVert};
      if ((t->kind == kKindHori || t->kind == kKindVert) && InLine(own, m_small, t, g, 0)) {
        *along = own;
        return t;
      }
      *along = page;
      if ((large(t) && InLine(page, m_small, t, g, 0)) || InLine(page, m_small, t, g, 2 * std::max<int>(doc->charSize, 4))) return t;
    }
    return nullptr;
  };
  // Large glyphs the density test sent to the diagrams come back where they
  // stand in a line of their size.
  if (image)
    for (_BOXLIS* d = m_rec.list[kListDiag]; d;) {
      _BOXLIS* n = d->next;
      Ax along = page;
      if (large(d) && partner(d, &along) && DiagramIsGlyph(d, *image)) {
        ListUnlink(m_rec.list[kListDiag], d);
        d->kind = kKindNone;
        ListPushHead(chars, d);
      }
      d = n;
    }
  for (bool joined = true; joined;) {
    joined = false;
    for (_BOXLIS* g = chars; g && !joined; g = g->next) {
      if (g->kind != kKindNone || !large(g)) continue;
      Ax ax = page;
      _BOXLIS* t = partner(g, &ax);
      if (!t) continue;
      if (t->kind != ax.Own()) t->size = static_cast<int16_t>(ax.CL(*t));
      g->size = static_cast<int16_t>(ax.CL(*g));
      MergeBox(t, g);
      ListUnlink(chars, g);
      const bool line = 5 * ax.CL(*t) < 8 * ax.AL(*t) && Mode() != ax.OtherMode();
      t->kind = line ? ax.Own() : kKindNone;
      joined = true;
    }
  }
}
