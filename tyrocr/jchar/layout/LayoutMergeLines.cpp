// Merging character boxes along text lines: the pixel-box merge with its pair
// rule, and the column and no-column merges used when the caller gives the
// writing direction. Each operation has a horizontal and a vertical form;
// both run the same code through the direction view Ax.
#include <algorithm>

#include "jchar/layout/LayoutAxis.h"
#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

bool ByLeft(const _BOXLIS* a, const _BOXLIS* b) { return a->left < b->left; }
bool ByTop(const _BOXLIS* a, const _BOXLIS* b) { return a->top < b->top; }
bool ByRightDesc(const _BOXLIS* a, const _BOXLIS* b) { return a->right > b->right; }
bool ByBottomDesc(const _BOXLIS* a, const _BOXLIS* b) { return a->bottom > b->bottom; }

// The rectangle between two boxes of one line (empty when they overlap).
LayRect GapRect(const Ax& ax, const LayRect& a, const LayRect& b) {
  int g0, g1;
  if (ax.A0(a) - ax.A1(b) >= ax.A0(b) - ax.A1(a)) {
    g0 = ax.A1(b);
    g1 = ax.A0(a);
  } else {
    g0 = ax.A1(a);
    g1 = ax.A0(b);
  }
  return ax.Make(g0, g1, std::max(ax.C0(a), ax.C0(b)), std::min(ax.C1(a), ax.C1(b)));
}

// S lies within T's across extent widened by a quarter and mostly overlaps it.
bool Aligned(const Ax& ax, const LayRect& t, const LayRect& s) {
  return ax.C1(s) - ax.C0(t) >= ax.C0(t) - ax.C0(s) && ax.C1(t) - ax.C0(s) >= ax.C1(s) - ax.C1(t) &&
         ax.C0(s) >= ax.C0(t) - ax.CL(t) / 4 && ax.C1(s) <= ax.C1(t) + ax.CL(t) / 4;
}

bool LineRule(const Ax& ax, const LayRect& p, const LayRect& q) {
  const bool pt = ax.CL(q) < ax.CL(p);
  return Aligned(ax, pt ? p : q, pt ? q : p);
}

bool InsideRule(const Ax& ax, const LayRect& p, const LayRect& q) {
  return Aligned(ax, p, q) && ax.CL(q) < ax.CL(p) * 3 / 2;
}

}  // namespace

// The clear-gap test of two boxes.
static bool GapClear(const tagTYR_IMAGE& im, const LayRect& g) {
  return g.width <= 0 || g.height <= 0 || !CheckBlackPixInRect(g.left, im, g.top, g.right, g.bottom);
}

static bool CheckMG(TYRLayout& lay, const Ax& ax, _BOXLIS* a, _BOXLIS* b) {
  const int mode = lay.Mode();
  const int16_t own = ax.Own();
  // 1. shape ratio
  const int sa = std::min(a->width, a->height), la = std::max(a->width, a->height);
  const int sb = std::min(b->width, b->height), lb = std::max(b->width, b->height);
  int x, y;
  if (static_cast<int64_t>(a->width) * a->height > static_cast<int64_t>(b->width) * b->height)
    x = sa, y = lb;
  else
    x = la, y = sb;
  const int lo2 = std::min(x, y), hi2 = std::max(x, y);
  const int r = hi2 > 0 ? static_cast<int16_t>(lo2 * 100 / hi2) : 0;
  // 2. along gap
  int g = 0;
  if (ax.A0(*b) < ax.A0(*a) && ax.A1(*b) < ax.A1(*a))
    g = ax.A0(*a) - ax.A1(*b);
  else if (ax.A0(*a) < ax.A0(*b) && ax.A1(*a) < ax.A1(*b))
    g = ax.A0(*b) - ax.A1(*a);
  bool refused = false, accepted = false;
  const _DOCINFO* doc = lay.DocInfo();
  const int cs = doc ? doc->charSize : 0;
  if (a->black > cs && b->black > cs) {
    const int lo = std::min(a->size, b->size), hi = std::max(a->size, b->size);
    const int g2 = mode == ax.OwnMode() ? g / (lo < 6 ? 4 : 2) : g;
    if (g2 >= hi * 2 / 3 || (mode != ax.OwnMode() && r < 65)) refused = true;
  }
  if (!refused && ax.OverlapAcross(*a, *b)) {
    const int wa = ax.AL(*a), ha = ax.CL(*a), wb = ax.AL(*b), hb = ax.CL(*b);
    const bool compatible = (10 * ha < 16 * wa || wa < 8 || (10 * wb >= 16 * hb && hb >= 8)) &&
                            ((10 * wa >= 16 * ha && ha >= 8) || 10 * hb < 16 * wb || wb < 8);
    if (compatible) {
      const bool longA = a->kind == own || (wa >= 2 * ha && ha >= 8);
      const bool longB = b->kind == own || (wb >= 2 * hb && hb >= 8);
      if (longA && longB) {
        accepted = LineRule(ax, *b, *a);
      } else if (longA) {
        accepted = InsideRule(ax, *a, *b);
      } else if (b->kind == own) {
        accepted = InsideRule(ax, *b, *a);
      } else if (!longB && (wb < 2 * hb || hb < 8)) {
        // Near rule on (P = B, Q = A).
        const _BOXLIS* p = b;
        const _BOXLIS* q = a;
        const int d = std::max(ax.A0(*q) - ax.A1(*p), ax.A0(*p) - ax.A1(*q));
        const int e = mode == ax.OwnMode() ? (d + 1) / 2 : (mode == ax.OtherMode() ? d + d / 2 + 4 : d + 3);
        const bool pt = ax.CL(*q) < ax.CL(*p);
        const LayRect& t = pt ? *p : *q;
        const LayRect& s = pt ? *q : *p;
        if (Aligned(ax, t, s)) {
          accepted = (ax.CL(t) < ax.CL(s) * 3 / 2 && e < p->nearGap && e < q->nearGap) ||
                     (d <= 1 && ax.CL(t) < ax.CL(s) + 3 && d < p->nearGap && d < q->nearGap &&
                      (ax.AL(*q) < 6 || ax.CL(*q) < ax.AL(*q) * 8 / 5) &&
                      (ax.AL(*p) < 6 || ax.CL(*p) < ax.AL(*p) * 8 / 5)) ||
                     (q->nearKind == own && q->nearGap < 12 && ax.CL(t) < q->nearExtent + 3);
        }
      } else {
        accepted = InsideRule(ax, *b, *a);
      }
    }
  }
  if (accepted) return true;
  if (ax.OverlapAlong(*a, *b)) {
    // Record the nearest neighbours across the line.
    auto record = [&](_BOXLIS* x, const _BOXLIS* y2) {
      int e = 0x7FFF;
      if (ax.C0(*y2) < ax.C0(*x) && ax.C1(*y2) < ax.C1(*x))
        e = ax.C0(*x) - ax.C1(*y2);
      else if (ax.C0(*x) < ax.C0(*y2) && ax.C1(*x) < ax.C1(*y2))
        e = ax.C0(*y2) - ax.C1(*x);
      if (e < x->nearGap) {
        x->nearGap = (3 * ax.CL(*y2) < ax.CL(*x) && e < ax.CL(*x) && y2->kind != own) ? static_cast<int16_t>(-32768)
                                                                                       : static_cast<int16_t>(e);
        x->nearKind = y2->kind;
        x->nearExtent = static_cast<int16_t>(ax.CL(*y2));
      }
    };
    record(a, b);
    record(b, a);
  }
  return false;
}

bool TYRLayout::CheckHoriMGBox(_BOXLIS* a, _BOXLIS* b) { return CheckMG(*this, Ax{false}, a, b); }
bool TYRLayout::CheckVertMGBox(_BOXLIS* a, _BOXLIS* b) { return CheckMG(*this, Ax{true}, a, b); }

static void MergePix(TYRLayout& lay, const Ax& ax, _BOXLIS** list, int reverse, int s, int l) {
  if (s <= 0) s = 8;
  if (reverse)
    lay.RectQuickSort(list, ax.v ? ByBottomDesc : ByRightDesc);
  else
    lay.RectQuickSort(list, ax.v ? ByTop : ByLeft);
  for (_BOXLIS* b = *list; b; b = b->next) {
    b->nearGap = 0x7FFF;
    b->nearKind = -1;
  }
  const int mode = lay.Mode();
  const int base = mode == ax.OwnMode() ? 2 * std::max(s, l) : l;
  // (a glyph reaches a quarter of its size along however close the area's
  // lines stand: a large heading's characters stand that far apart)
  auto reach = [&](const _BOXLIS* a) {
    const int q = base * ((a->size + 3) / s);
    return static_cast<int16_t>(std::max(q == 0 ? base : std::min(q, base * 12 / 5), a->size / 4));
  };
  for (_BOXLIS* a = *list; a; a = a->next) {
    int rch = reach(a);
    for (_BOXLIS* b = a->next; b;) {
      if (ax.A1(*a) + rch < ax.A0(*b) || ax.A1(*b) + rch < ax.A0(*a)) break;
      const bool ok = lay.PairTest(*a, *b) && CheckMG(lay, ax, a, b) && GapClear(lay.Reduced(), GapRect(ax, *a, *b));
      if (!ok) {
        b = b->next;
        continue;
      }
      _BOXLIS* n = b->next;
      TYRLayout::MergeBox(a, b);
      ListUnlink(*list, b);
      rch = reach(a);
      const int w = ax.AL(*a), h = ax.CL(*a);
      const bool line = w >= 2 * h || (h >= 8 && 10 * w >= (mode == ax.OwnMode() ? 14 : 16) * h);
      a->kind = line ? ax.Own() : kKindNone;
      b = line ? n : a->next;
    }
  }
  for (_BOXLIS* b = *list; b; b = b->next)
    if ((mode == 1 && b->kind == kKindVert) || (mode == 2 && b->kind == kKindHori)) b->kind = kKindNone;
}

void TYRLayout::MergeHoriPixbox(_BOXLIS** list, int reverse, int s, int l) { MergePix(*this, Ax{false}, list, reverse, s, l); }
void TYRLayout::MergeVertPixbox(_BOXLIS** list, int reverse, int s, int l) { MergePix(*this, Ax{true}, list, reverse, s, l); }

// Column (columns true) and no-column merges with a given direction.
static void MergeGiven(TYRLayout& lay, const Ax& ax, _BOXLIS** list, bool columns, int s, int l) {
  if (s <= 0) s = 8;
  lay.RectQuickSort(list, ax.v ? ByTop : ByLeft);
  for (_BOXLIS* a = *list; a; a = a->next) {
    for (_BOXLIS* b = a->next; b;) {
      if (!GapClear(lay.Reduced(), GapRect(ax, *a, *b))) break;
      if (columns) {
        int t = lay.Mode() == ax.OwnMode() ? 2 * std::max(s, l) : l;
        const int q = t * ((std::max(a->size, b->size) + 3) / s);
        if (q) t = std::min(q, t * 12 / 5);
        if (ax.A0(*b) - ax.A1(*a) > t) break;
      }
      _BOXLIS* n = b->next;
      if (lay.PairTest(*a, *b) && ax.OverlapAcross(*a, *b)) {
        TYRLayout::MergeBox(a, b);
        ListUnlink(*list, b);
        a->kind = ax.Own();
      }
      b = n;
    }
  }
}

void TYRLayout::MergeHoriCharColumn(_BOXLIS** list, int16_t s, int16_t l) { MergeGiven(*this, Ax{false}, list, true, s, l); }
void TYRLayout::MergeVertCharColumn(_BOXLIS** list, int16_t s, int16_t l) { MergeGiven(*this, Ax{true}, list, true, s, l); }
void TYRLayout::MergeHoriCharNoColumn(_BOXLIS** list) { MergeGiven(*this, Ax{false}, list, false, 8, 0); }
void TYRLayout::MergeVertCharNoColumn(_BOXLIS** list) { MergeGiven(*this, Ax{true}, list, false, 8, 0); }

void TYRLayout::MergeCharacter(_BOXLIS** list, _DOCINFO* doc) {
  if (!(m_nMode2 & kMode2Given)) return MergeCharAuto(list, doc);
  const bool vert = m_nMode2 & kMode2Vertical;
  if (m_nMode2 & kMode2Columns) {
    if (vert)
      MergeVertCharColumn(list, doc->charSize, doc->lineGap);
    else
      MergeHoriCharColumn(list, doc->charSize, doc->lineGap);
  } else if (vert) {
    MergeVertCharNoColumn(list);
  } else {
    MergeHoriCharNoColumn(list);
  }
}

void TYRLayout::MergeCharacter2(_BOXLIS** list, _DOCINFO* doc) {
  if (!(m_nMode2 & kMode2Given)) MergeCharAuto2(list, doc);
  else MergeCharacter(list, doc);  // with a given direction both rounds are the same
  JoinColumnPieces(list);
}

// A column broken where a character leaves much white along it (the kanji
// one and the long-vowel mark set flat, a mark low in its cell, a thin
// stroke erased with the specks), its pieces being no nearer to each other
// than to the next column, is joined again: a column line and the line or
// single box below or above it, less than one and a half times the
// column's width apart, that stands within the column (across it inside
// the column's extent widened by a quarter, not half as wide again), with
// white between them. Left apart, the top of a column would become a
// region of its own and leave its column in the reading order.
void TYRLayout::JoinColumnPieces(_BOXLIS** list) {
  const Ax ax{true};
  for (bool joined = true; joined;) {
    joined = false;
    RectQuickSort(list, ByTop);
    // No pair lies further apart than one and a half times the widest column.
    int widest = 0;
    for (const _BOXLIS* c = *list; c; c = c->next)
      if (c->kind == kKindVert) widest = std::max<int>(widest, c->width);
    for (_BOXLIS* a = *list; a && !joined; a = a->next) {
      if (a->kind != kKindVert && a->kind != kKindNone) continue;
      for (_BOXLIS* b = a->next; b; b = b->next) {
        // The boxes run down the page: those from b on lie further below.
        if (2 * (b->top - a->bottom) > 3 * widest) break;
        if (b->kind != kKindVert && b->kind != kKindNone) continue;
        if (a->kind != kKindVert && b->kind != kKindVert) continue;
        const _BOXLIS* column = a->kind == kKindVert ? a : b;
        const _BOXLIS* piece = column == a ? b : a;
        const int gap = b->top - a->bottom;
        if (gap < 0 || 2 * gap > 3 * column->width || !Aligned(ax, *column, *piece) || 2 * piece->width > 3 * column->width ||
            !PairTest(*a, *b) || !GapClear(m_small, GapRect(ax, *a, *b)))
          continue;
        MergeBox(a, b);
        a->kind = kKindVert;
        ListUnlink(*list, b);
        joined = true;
        break;
      }
    }
  }
}
