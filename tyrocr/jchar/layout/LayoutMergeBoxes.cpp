// Box-level merges before lines are built: overlapping characters, diagram
// absorption, overlapping diagrams, ruled-line pieces, and the reclassification
// of ruled lines and character boxes between the two character merges.
#include <algorithm>

#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

bool ByTop(const _BOXLIS* a, const _BOXLIS* b) { return a->top < b->top; }
bool ByLeft(const _BOXLIS* a, const _BOXLIS* b) { return a->left < b->left; }

void MoveTo(_BOXLIS*& from, _BOXLIS*& to, _BOXLIS* b) {
  ListUnlink(from, b);
  ListPushHead(to, b);
}

// A line of large glyphs: along the line its ink falls into two or more
// pieces parted by white, none longer than a quarter more than the line is
// high, and three in four of them or more reach over two thirds of its
// height. Large kanji (a heading at 60 points) cross the line so often
// that they would pass for a diagram; a photograph or a drawing is one
// piece, a chart's bars are of uneven height.
bool LineOfLargeGlyphs(const tagTYR_IMAGE& im, const _BOXLIS& b, bool wide) {
  const int along = wide ? b.width : b.height, across = wide ? b.height : b.width;
  if (across <= 0) return false;
  auto ink = [&](int a0, int a1, int c0, int c1) {  // [a0, a1) along, [c0, c1) across
    return wide ? CheckBlackPixInRect(b.left + a0, im, b.top + c0, b.left + a1, b.top + c1)
                : CheckBlackPixInRect(b.left + c0, im, b.top + a0, b.left + c1, b.top + a1);
  };
  int pieces = 0, high = 0;
  for (int a = 0; a < along;) {
    if (!ink(a, a + 1, 0, across)) {
      ++a;
      continue;
    }
    int e = a + 1;
    while (e < along && ink(e, e + 1, 0, across)) ++e;
    if (4 * (e - a) > 5 * across) return false;
    int c0 = 0, c1 = across;
    while (c0 < c1 && !ink(a, e, c0, c0 + 1)) ++c0;
    while (c1 > c0 && !ink(a, e, c1 - 1, c1)) --c1;
    ++pieces;
    if (3 * (c1 - c0) > 2 * across) ++high;
    a = e;
  }
  return pieces >= 2 && 4 * high >= 3 * pieces;
}

// Whether `frame` is a rectangle drawn around `inner` (a box in a flow
// chart around its label, a frame around a notice): `inner` lies wholly
// within it, clear of its sides and at most half as wide and half as tall,
// the frame is longer one way than the other by two fifths or more (the
// enclosure of a kanji such as 回 or 国 is square, its inside larger), and
// each of its four sides is a line inked along nine tenths of its length
// or more within its outer three pixels. Such a frame is a drawing, not a
// glyph the label belongs to.
bool FrameAround(const tagTYR_IMAGE& im, const _BOXLIS& frame, const _BOXLIS& inner) {
  constexpr int kSide = 3;
  if (frame.width < 4 * kSide || frame.height < 4 * kSide) return false;
  const int shorter = std::min(frame.width, frame.height), longer = std::max(frame.width, frame.height);
  if (longer * 5 < shorter * 7 || inner.width * 2 > frame.width || inner.height * 2 > frame.height) return false;
  if (inner.left < frame.left + kSide || inner.right > frame.right - kSide || inner.top < frame.top + kSide ||
      inner.bottom > frame.bottom - kSide)
    return false;
  auto inked = [&im](int l, int t, int r, int b, int length) {
    LayRect strip;
    strip.Set2(l, t, r, b);
    return static_cast<int64_t>(CountBlackPixInRect(im, strip)) * 10 >= static_cast<int64_t>(length) * 9;
  };
  auto side = [&](bool across, bool far) {
    for (int i = 0; i < kSide; ++i) {
      const bool found =
          across ? inked(frame.left, far ? frame.bottom - 1 - i : frame.top + i, frame.right,
                         (far ? frame.bottom - 1 - i : frame.top + i) + 1, frame.width)
                 : inked(far ? frame.right - 1 - i : frame.left + i, frame.top,
                         (far ? frame.right - 1 - i : frame.left + i) + 1, frame.bottom, frame.height);
      if (found) return true;
    }
    return false;
  };
  return side(true, false) && side(true, true) && side(false, false) && side(false, true);
}

}  // namespace

void TYRLayout::MergeOverlapCharBox() {
  _BOXLIS*& chars = m_rec.list[kListChar];
  _BOXLIS*& diags = m_rec.list[kListDiag];
  auto diagLike = [this](const _BOXLIS* x) {
    const int c = x->width > x->height ? ColumnCrossingCount(*x) : RowCrossingCount(*x);
    const int m = std::min(x->width, x->height);
    return (c > 55 || (c > 35 && m > 50)) && CheckCharToDiag(x);
  };
  bool merged = true;
  while (merged) {
    merged = false;
    _BOXLIS* a = chars;
    while (a) {
      _BOXLIS* b = a->next;
      while (a && b && b->top < a->bottom - 1) {
        if (!PairTest(*a, *b) || a->left >= b->right - 1 || b->left >= a->right - 1) {
          b = b->next;
          continue;
        }
        if (diagLike(a) || FrameAround(m_small, *a, *b)) {
          _BOXLIS* n = a->next;
          MoveTo(chars, diags, a);
          a = n;
          b = a ? a->next : nullptr;
        } else if (diagLike(b) || FrameAround(m_small, *b, *a)) {
          _BOXLIS* n = b->next;
          MoveTo(chars, diags, b);
          b = n;
        } else {
          _BOXLIS* n = b->next;
          MergeBox(a, b);
          ListUnlink(chars, b);
          b = n;
          merged = true;
        }
      }
      a = a ? a->next : nullptr;
    }
  }
}

void TYRLayout::MergeDiagPixbox() {
  _BOXLIS** chars = &m_rec.list[kListChar];
  RectQuickSort(chars, ByTop);
  for (_BOXLIS* d = m_rec.list[kListDiag]; d; d = d->next) {
    if (d->width <= 0 || d->height <= 0) continue;
    if (static_cast<int64_t>(d->black) * 100 / d->width / d->height > 15)
      JobMergeDiagram(d, chars, static_cast<int16_t>(d->width), static_cast<int16_t>(d->height));
  }
}

void TYRLayout::JobMergeDiagram(_BOXLIS* d, _BOXLIS** chars, int16_t width, int16_t height) {
  int w = width, h = height;
  if (w <= 0 || h <= 0) return;
  int p = static_cast<int16_t>(static_cast<int64_t>(d->black) * 100 / w / h);
  for (_BOXLIS* c = *chars; c && c->top < d->bottom + 5;) {
    _BOXLIS* n = c->next;
    if (!PairTest(*c, *d) || ((c->kind == kKindTable) != (d->kind == kKindTable))) {
      c = n;
      continue;
    }
    const bool inside = p > 80 && c->left >= d->left - 5 && c->right <= d->right + 5 && c->top >= d->top - 5 &&
                        c->bottom <= d->bottom + 5;
    const bool across = w < c->width * 11 / 10 && c->left >= d->left - 5 && c->right <= d->right + 5 &&
                        c->bottom > d->top - 5 && c->top < d->bottom + 5;
    const bool down = h < c->height * 11 / 10 && c->top >= d->top - 5 && c->bottom <= d->bottom + 5 &&
                      c->right > d->left - 5 && c->left < d->right + 5;
    if (inside || across || down) {
      MergeBox(d, c);
      ListUnlink(*chars, c);
      w = d->width;
      h = d->height;
      p = static_cast<int16_t>(static_cast<int64_t>(d->black) * 100 / w / h);
    }
    c = n;
  }
}

void TYRLayout::MergeOverlapDiagBox(_BOXLIS** list) {
  for (_BOXLIS* q = *list; q; q = q->next) {
    for (_BOXLIS* b = *list; b;) {
      if (b != q && q->kind != kKindTable && b->kind != kKindTable && PairTest(*q, *b) && q->Overlaps(*b)) {
        MergeBox(q, b);
        ListUnlink(*list, b);
        b = *list;
      } else {
        b = b->next;
      }
    }
  }
}

// Ruled-line pieces: vert works on the vertical-line list.
static void MergeRules(TYRLayout& lay, _BOXLIS** list, bool vert) {
  lay.RectQuickSort(list, vert ? ByLeft : ByTop);
  for (_BOXLIS* l = *list; l; l = l->next) {
    for (_BOXLIS* m = *list; m && (vert ? m->left < l->right + 3 : m->top < l->bottom + 3);) {
      _BOXLIS* n = m->next;
      const bool near = vert ? (l->left < m->right + 3 && l->top < m->bottom + 25 && m->top < l->bottom + 25)
                             : (l->top < m->bottom + 3 && l->left < m->right + 25 && m->left < l->right + 25);
      if (m != l && near && lay.PairTest(*l, *m)) {
        TYRLayout::MergeBox(l, m);
        ListUnlink(*list, m);
      }
      m = n;
    }
  }
}

void TYRLayout::MergeHoriRuledline(_BOXLIS** list) { MergeRules(*this, list, false); }
void TYRLayout::MergeVertRuledline(_BOXLIS** list) { MergeRules(*this, list, true); }

void TYRLayout::ClassifyOtherAttrBox() {
  _BOXLIS*& chars = m_rec.list[kListChar];
  const int s = m_pDoc ? m_pDoc->charSize : 8;
  auto density = [](const _BOXLIS* b) {
    const int w = static_cast<int16_t>(b->width), h = static_cast<int16_t>(b->height);
    return (w > 0 && h > 0) ? static_cast<int>(static_cast<int64_t>(b->black) * 100 / w / h) : 0;
  };
  for (int pass = 0; pass < 2; ++pass) {
    const bool vert = pass == 1;
    _BOXLIS*& rules = m_rec.list[vert ? kListRuleV : kListRuleH];
    for (_BOXLIS* b = rules; b;) {
      _BOXLIS* n = b->next;
      const int w = static_cast<int16_t>(b->width), h = static_cast<int16_t>(b->height);
      const int across = vert ? w : h, along = vert ? h : w;
      const int c = vert ? RowCrossingCount(*b) : ColumnCrossingCount(*b);
      if (across > 7 && density(b) > 25 && c > 11 && along / across < c) {
        b->kind = vert ? kKindVert : kKindHori;
        b->size = static_cast<int16_t>(across);
        MoveTo(rules, chars, b);
      }
      b = n;
    }
  }
  for (_BOXLIS* b = chars; b;) {
    _BOXLIS* n = b->next;
    const int w = static_cast<int16_t>(b->width), h = static_cast<int16_t>(b->height);
    if (b->black <= s) {
      ClearRectPix(m_small, *b);
      MoveTo(chars, m_rec.list[kListTiny], b);
      b = n;
      continue;
    }
    const bool wide = h < w;
    const int along = wide ? w : h, across = wide ? h : w;
    const int c = wide ? ColumnCrossingCount(*b) : RowCrossingCount(*b);
    const int cnt = b->count > 0 ? b->count : 1;
    const int d = density(b);
    const bool rule = (along / across > 24 && c <= 10 && across <= 200) ||
                      (along / across > 14 && (along / cnt < 4 || (d <= 25 && c <= 11)) && across <= 200);
    if (rule) {
      MoveTo(chars, m_rec.list[wide ? kListRuleH : kListRuleV], b);
    } else if (!((c <= 55 && (c <= 35 || across <= 50) && (d <= 80 || 3 * s >= across)) || !CheckCharToDiag(b)) &&
               !(d <= 80 && LineOfLargeGlyphs(m_small, *b, wide))) {
      MoveTo(chars, m_rec.list[kListDiag], b);
    }
    b = n;
  }
}
