// Region discrimination: text regions grown line by line from the text-line
// boxes, regions for the other boxes, removal of small undecided regions and
// the choice between picture and figure.
#include <algorithm>
#include <cstdlib>

#include "jchar/layout/LayoutAxis.h"
#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

bool ByTop(const _BOXLIS* a, const _BOXLIS* b) { return a->top < b->top; }
bool ByRightDesc(const _BOXLIS* a, const _BOXLIS* b) { return a->right > b->right; }

bool Clear(const tagTYR_IMAGE& im, const LayRect& r) {
  return r.width <= 0 || r.height <= 0 || !CheckBlackPixInRect(r.left, im, r.top, r.right, r.bottom);
}

// The gap between two consecutive lines (lo before hi across the lines) and
// the overhang of either one beyond the other hold no black pixel.
bool LinesGapClear(const tagTYR_IMAGE& im, const Ax& ax, const LayRect& lo, const LayRect& hi) {
  const int a0 = std::max(ax.A0(lo), ax.A0(hi)), a1 = std::min(ax.A1(lo), ax.A1(hi));
  if (!Clear(im, ax.Make(a0, a1, ax.C1(lo), ax.C0(hi)))) return false;
  // Rows (columns) covered by one box and not the other.
  auto onlyOf = [&](const LayRect& x, int* c0, int* c1) {
    if (&x == &hi) {
      *c0 = std::max(ax.C0(hi), ax.C1(lo));
      *c1 = ax.C1(hi);
    } else {
      *c0 = ax.C0(lo);
      *c1 = std::min(ax.C1(lo), ax.C0(hi));
    }
  };
  for (int side = 0; side < 2; ++side) {
    const LayRect* further;  // the box that reaches further out on this side
    const LayRect* other;
    int o0, o1;
    if (side == 0) {
      if (ax.A0(lo) == ax.A0(hi)) continue;
      further = ax.A0(lo) < ax.A0(hi) ? &lo : &hi;
      other = further == &lo ? &hi : &lo;
      o0 = ax.A0(*further);
      o1 = ax.A0(*other);
    } else {
      if (ax.A1(lo) == ax.A1(hi)) continue;
      further = ax.A1(lo) > ax.A1(hi) ? &lo : &hi;
      other = further == &lo ? &hi : &lo;
      o0 = ax.A1(*other);
      o1 = ax.A1(*further);
    }
    int c0, c1;
    onlyOf(*other, &c0, &c1);
    if (!Clear(im, ax.Make(o0, o1, c0, c1))) return false;
  }
  return true;
}

}  // namespace

// Grows line box p across the following lines of the sorted list.
static void CharArea(TYRLayout& lay, const Ax& ax, _BOXLIS** list, _BOXLIS* p, _CHARINF* c, int gap) {
  const int reach = std::min(c->charSize / 2 + gap, 30);
  // Distance across from p to q; for vertical text the lines run right to left.
  auto dist = [&](const _BOXLIS* q) { return ax.v ? p->left - q->right : q->top - p->bottom; };
  for (_BOXLIS* q = p->next; q && dist(q) <= reach;) {
    _BOXLIS* n = q->next;
    const int d = q->kind == ax.Own() ? q->size : ax.CL(*q);
    const int lo = std::min<int>(d, c->charSize), hi = std::max<int>(d, c->charSize);
    const bool cand = lay.PairTest(*p, *q) && ax.OverlapAlong(*p, *q) &&
                      LinesGapClear(lay.Reduced(), ax, ax.v ? *q : *p, ax.v ? *p : *q);
    bool merge = false;
    const int g = std::max(dist(q), 0);
    if (cand && hi - lo < 7) {
      ++c->lines;
      c->charSize = static_cast<int16_t>((c->charSize + d) / 2);
      merge = true;
    } else if (cand && dist(q) <= 3 && lo > 0 && (hi + 3) / lo >= 2) {
      const int v = (hi + 3) / lo;
      if (c->charSize == lo) {
        c->lines = static_cast<int16_t>(c->lines + v);
      } else {
        c->charSize = static_cast<int16_t>(d);
        c->lines = static_cast<int16_t>(c->lines * v + 1);
      }
      merge = true;
    }
    if (merge) {
      c->lineGap = static_cast<int16_t>(g);
      TYRLayout::MergeBox(p, q);
      ListUnlink(*list, q);
    }
    q = n;
  }
}

void TYRLayout::GetHoriCharArea(_BOXLIS** list, _BOXLIS* line, _CHARINF* c, short gap) {
  CharArea(*this, Ax{false}, list, line, c, gap);
}
void TYRLayout::GetVertCharArea(_BOXLIS** list, _BOXLIS* line, _CHARINF* c, short gap) {
  CharArea(*this, Ax{true}, list, line, c, gap);
}

static _REGN* JobCharRegn(TYRLayout& lay, const Ax& ax, _BOXLIS** list, _REGN* parent, _DOCINFO* doc) {
  lay.RectQuickSort(list, ax.v ? ByRightDesc : ByTop);
  _REGN* out = nullptr;
  for (_BOXLIS* b = *list; b;) {
    if (b->kind != ax.Own()) {
      b = b->next;
      continue;
    }
    _CHARINF* c = lay.InitCharInfo(b->size, ax.v ? 1 : 0);
    if (!c) {
      b = b->next;
      continue;
    }
    if (ax.v)
      lay.GetVertCharArea(list, b, c, doc->lineGap);
    else
      lay.GetHoriCharArea(list, b, c, doc->lineGap);
    if (_REGN* g = lay.NewRegion(*b, parent)) {
      g->kind = ax.Own();
      g->charInf = c;
      ListPushHead(out, g);
    }
    _BOXLIS* n = b->next;
    ListUnlink(*list, b);
    b = n;
  }
  return out;
}

_REGN* TYRLayout::JobHoriCharRegn(_BOXLIS** list, _REGN* parent, _DOCINFO* doc) {
  return JobCharRegn(*this, Ax{false}, list, parent, doc);
}
_REGN* TYRLayout::JobVertCharRegn(_BOXLIS** list, _REGN* parent, _DOCINFO* doc) {
  return JobCharRegn(*this, Ax{true}, list, parent, doc);
}

_REGN* TYRLayout::GetCharRegion(_BOXLIS** list, _REGN* parent, _DOCINFO* doc) {
  _REGN* h;
  _REGN* v;
  if (doc->direction == 1) {
    v = JobVertCharRegn(list, parent, doc);
    h = JobHoriCharRegn(list, parent, doc);
  } else {
    h = JobHoriCharRegn(list, parent, doc);
    v = JobVertCharRegn(list, parent, doc);
  }
  return ListConcat(h, v);
}

_REGN* TYRLayout::DiscriminateRegion(_DOCINFO* doc, _REGN* parent) {
  _REGN* text = GetCharRegion(&m_rec.list[kListChar], parent, doc);
  int s = 20;
  for (_REGN* r = text; r; r = r->next)
    if (r->charInf) s = std::max<int>(s, r->charInf->charSize);
  TYRLayMoveCharBoxToDiagram(&m_rec, static_cast<short>(s));
  const int restKind = (doc->direction == 1 && m_eMode == 2) ? kKindVert : kKindHori;
  _REGN* rest = GetGeneralRegion(&m_rec.list[kListChar], parent, restKind);
  _REGN* diag = GetDiagRegion(&m_rec.list[kListDiag], parent);
  _REGN* hl = GetGeneralRegion(&m_rec.list[kListRuleH], parent, kKindRuleH);
  _REGN* vl = GetGeneralRegion(&m_rec.list[kListRuleV], parent, kKindRuleH);
  _REGN* all = ListConcat(ListConcat(ListConcat(ListConcat(text, rest), diag), hl), vl);
  DeleteUndecidedRegion(&all);
  DiscriminateArea(all);
  return all;
}

void TYRLayout::DeleteUndecidedRegion(_REGN** list) {
  const int lim = m_nDpi * 50 / 300;
  for (_REGN* r = *list; r;) {
    _REGN* n = r->next;
    if (r->kind == kKindNone && r->width <= lim && r->height <= lim) ListUnlink(*list, r);
    r = n;
  }
}

// Tiny boxes per 10,000 reduced pixels of a region under which it is clean.
constexpr int kCleanSpecks = 4;

void TYRLayout::TakeInEndMarks(_REGN* list) {
  for (_REGN* r = list; r; r = r->next) {
    TakeInEndMarks(r->child);
    if ((r->kind != kKindHori && r->kind != kKindVert) || !r->charInf) continue;
    const bool vert = r->kind == kKindVert;
    // A mark follows its character at about a spacing's distance; half a
    // character leaves the next column or region out. Marks taken in may
    // bring further ones in reach (an ellipsis), but the region grows by at
    // most a character at either end, so a row of specks cannot carry it
    // across the page.
    const int reach = r->charInf->charSize / 2, most = r->charInf->charSize;
    // A mark may already reach into the region (the edge of its box is the
    // reduced pixel its ink shares with the last character's); on a
    // specked region such specks are mostly dust, and only marks wholly
    // past the ends are taken in.
    int64_t specks = 0;
    for (const _BOXLIS* t = m_rec.list[kListTiny]; t; t = t->next) specks += r->Contains(*t) ? 1 : 0;
    const bool clean = specks * 10000 < static_cast<int64_t>(kCleanSpecks) * r->width * r->height;
    const int first = vert ? r->top - most : r->left - most;
    const int last = vert ? r->bottom + most : r->right + most;
    for (bool grown = true; grown;) {
      grown = false;
      for (const _BOXLIS* t = m_rec.list[kListTiny]; t; t = t->next) {
        const bool within = vert ? t->left >= r->left && t->right <= r->right : t->top >= r->top && t->bottom <= r->bottom;
        if (!within || (vert ? t->top < first || t->bottom > last : t->left < first || t->right > last)) continue;
        const int before = vert ? r->top - t->bottom : r->left - t->right;
        const int after = vert ? t->top - r->bottom : t->left - r->right;
        const bool outBefore = vert ? t->top < r->top : t->left < r->left;
        const bool outAfter = vert ? t->bottom > r->bottom : t->right > r->right;
        const int least = clean ? -most : 0;
        if ((outBefore && before >= least && before <= reach) || (outAfter && after >= least && after <= reach)) {
          r->Add(*t);
          grown = true;
        }
      }
    }
  }
}

void TYRLayout::DiscriminateArea(_REGN* list) {
  for (_REGN* r = list; r; r = r->next) {
    const int w = r->width, h = r->height;
    const bool thin = w + h > 0 && std::abs(w - h) * 100 / (w + h) >= 90 &&
                      static_cast<int64_t>(std::min(w, h)) * m_nFactor * 50 < static_cast<int64_t>(m_nDpi) * 3;
    // Ruled lines are thin by nature and keep their kind.
    if (r->kind == kKindNone || (thin && r->kind != kKindRuleH)) {
      const int64_t a = static_cast<int64_t>(w) * h;
      const int64_t e = CountBlackPixInRect(m_small, *r);
      int64_t n = 0;
      for (const _BOXLIS* t = m_rec.list[kListTiny]; t; t = t->next)
        if (t->left >= r->left && t->top >= r->top && t->right < r->right && t->bottom < r->bottom) ++n;
      const bool picture = e == a || (n > 80 && a > e && n * 1000 / (a - e) > 5) || (a > 0 && e * 100 / a >= 48);
      r->kind = picture ? kKindPicture : kKindDiagram;
    }
    DiscriminateArea(r->child);
  }
}
