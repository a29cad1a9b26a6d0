// Region combination: text regions that are not text are dropped, text
// regions take in the small text regions around them, and the pieces of
// large-print headings are joined. A region dropped or absorbed keeps its
// place in the list with kind -1, which every later step skips.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "jchar/layout/TYRLayout.h"
#include "velko/debug/ITYRDebug.h"

using namespace layout;

namespace {

bool IsText(const _REGN* r) { return r->kind == kKindHori || r->kind == kKindVert; }
bool Vertical(const _REGN* r) { return r->kind == kKindVert; }

enum Corner { kOutside, kInside, kCrossing };

Corner CornerTest(const LayRect& q, const LayRect& k) {
  const bool xl = k.left <= q.left && q.left < k.right;
  const bool xr = k.left < q.right && q.right <= k.right;
  const bool yt = k.top <= q.top && q.top < k.bottom;
  const bool yb = k.top < q.bottom && q.bottom <= k.bottom;
  const bool yb2 = k.top < q.bottom && q.bottom - 1 <= k.bottom;
  const int n = (xl && yt) + (xl && yb) + (xr && yt) + (xr && yb2);
  return n == 0 ? kOutside : (n == 4 ? kInside : kCrossing);
}

// q lies entirely inside window w (left, top, right - 1 and bottom - 1).
bool Within(const LayRect& q, const LayRect& w) {
  return q.left >= w.left && q.top >= w.top && q.right - 1 < w.right && q.bottom - 1 < w.bottom;
}

bool PointIn(int x, int y, const LayRect& w) { return x >= w.left && x < w.right && y >= w.top && y < w.bottom; }

LayRect Widen(const LayRect& r, int dx, int dy) {
  LayRect w;
  w.Set2(r.left - dx, r.top - dy, r.right + dx, r.bottom + dy);
  return w;
}

}  // namespace

namespace layout {

// The combination steps of one pass, over the analyser's image and settings.
class RegionCombiner {
 public:
  RegionCombiner(TYRLayout& lay, _REGN* list) : m_lay(lay), m_list(list) {}

  int T(int n) const { return m_lay.Dpi() >= 300 ? n * m_lay.Dpi() / 400 : n * m_lay.Dpi() / 200; }
  int DocSize() const { return m_lay.DocInfo() ? m_lay.DocInfo()->charSize : 0; }
  int Size(const _REGN* r) const { return r->charInf ? r->charInf->charSize : DocSize(); }
  // A compared region without character information counts as size e.
  static int SizeOr(const _REGN* q, int e) { return q->charInf ? q->charInf->charSize : e; }

  // A small figure next to a text line joins it.
  void FigureToText(_REGN* x) {
    if (x->kind != kKindDiagram || (x->width > 25 && x->height > 25)) return;
    const bool wide = x->width > x->height;
    for (_REGN* t = m_list; t; t = t->next) {
      if (t == x || t->kind != (wide ? kKindHori : kKindVert)) continue;
      bool ok;
      if (wide) {
        const int a = x->left - (t->right - 1), b = t->left - (x->right - 1);
        ok = std::abs(t->top - x->top) < 5 && std::abs(t->bottom - x->bottom) < 5 &&
             ((a >= 0 && a <= 25) || (b >= 0 && b <= 25));
      } else {
        const int a = x->top - (t->bottom - 1), b = t->top - (x->bottom - 1);
        ok = std::abs(t->left - x->left) < 5 && std::abs(t->right - x->right) < 5 &&
             ((a >= 0 && a <= 25) || (b >= 0 && b <= 25));
      }
      if (ok) {
        x->kind = t->kind;
        x->charInf = t->charInf;
        return;
      }
    }
  }

  bool SearchCrossRegion(const LayRect& k, int c) const {
    for (const _REGN* q = m_list; q; q = q->next) {
      if (q->kind == kKindNone) continue;
      const Corner t = CornerTest(*q, k);
      if (t == kCrossing) return true;
      if (t == kInside && (!IsText(q) || std::abs(Size(q) - c) > DocSize() / 3)) return true;
    }
    return false;
  }

  // Collects with `take` (false: not collected) and merges; more than ten
  // regions cancel.
  template <class Take>
  void CollectAndMerge(_REGN* r, Take take) {
    std::vector<_REGN*> got;
    LayRect k = *r;
    for (_REGN* q = m_list; q; q = q->next) {
      if (q == r || q->kind == kKindNone || !take(q)) continue;
      got.push_back(q);
      if (got.size() > 10) return;
      k.Add(*q);
    }
    if (got.empty() || SearchCrossRegion(k, Size(r))) return;
    r->Set2(k.left, k.top, k.right, k.bottom);
    r->body = k;
    for (_REGN* q : got) q->kind = kKindNone;
  }

  void IncludeRegions(_REGN* r) {
    const int e = Size(r);
    const LayRect w = Vertical(r) ? Widen(*r, 3 * e, e) : Widen(*r, e, 3 * e);
    CollectAndMerge(r, [&](_REGN* q) {
      if (!(IsText(q) || q->kind == kKindDiagram) || !Within(*q, w)) return false;
      FigureToText(q);
      const int a = SizeOr(q, e);
      return 2 * e / 3 < a && a <= 3 * e / 2;
    });
  }

  void NeighborRegions(_REGN* r) {
    const int e = Size(r);
    const int along = e / 4, across = 3 * e / 2;
    const int mx = Vertical(r) ? across : along, my = Vertical(r) ? along : across;
    LayRect w;
    w.Set2(r->left - mx, r->top - my, r->right + mx, r->bottom + my);  // right - 1 + margin, inclusive
    CollectAndMerge(r, [&](_REGN* q) {
      if (q->kind != r->kind) return false;
      if (!PointIn(q->left, q->top, w) && !PointIn(q->right, q->bottom, w)) return false;
      const int a = SizeOr(q, e);
      const int t = std::max(std::max(a, e) / 4, 2);
      return e - t < a && a <= e + t;
    });
  }

  void DropNestedText() {
    for (_REGN* q = m_list; q; q = q->next) {
      if (!IsText(q)) continue;
      for (_REGN* o = m_list; o; o = o->next)
        if (o != q && IsText(o) && q->Contains(*o)) o->kind = kKindNone;
    }
  }

  void CombChar() {
    if (ITYRDebug* log = TYRLoggerAbove(3))
      for (const _REGN* r = m_list; r; r = r->next)
        log->FLog("Regn:(%d,%d,%d,%d),%d\n", r->left, r->top, r->right, r->bottom, r->kind);
    for (_REGN* r = m_list; r; r = r->next)
      if (IsText(r)) {
        IncludeRegions(r);
        if (IsText(r)) IncludeRegions(r);
      }
    for (int pass = 0; pass < 2; ++pass)
      for (_REGN* r = m_list; r; r = r->next)
        if (IsText(r)) {
          NeighborRegions(r);
          if (IsText(r)) NeighborRegions(r);
        }
    DropNestedText();
  }

  void CombMidashi() {
    auto heading = [](const _REGN* r) { return IsText(r) && r->charInf && r->charInf->charSize >= 18; };
    auto window = [](const _REGN* r) {
      const int e = r->charInf->charSize;
      return Vertical(r) ? Widen(*r, e / 4, 3 * e / 2) : Widen(*r, 3 * e / 2, e / 4);
    };
    for (_REGN* r = m_list; r; r = r->next) {
      if (!heading(r)) continue;
      const LayRect w = window(r);
      CollectAndMerge(r, [&](_REGN* q) {
        if (!(IsText(q) || q->kind == kKindDiagram) || !Within(*q, w)) return false;
        FigureToText(q);
        return true;
      });
    }
    for (_REGN* r = m_list; r; r = r->next) {
      for (int twice = 0; twice < 2 && heading(r); ++twice) {
        const LayRect w = window(r);
        const int lim = r->charInf->charSize / 4;
        CollectAndMerge(r, [&](_REGN* q) {
          if (!PointIn(q->left, q->top, w) && !PointIn(q->right, q->bottom, w)) return false;
          return Vertical(r) ? (std::abs(q->left - r->left) <= lim && std::abs(q->right - r->right) <= lim)
                             : (std::abs(q->top - r->top) <= lim && std::abs(q->bottom - r->bottom) <= lim);
        });
      }
    }
    DropNestedText();
  }

  // The one-pixel ring around rectangle q (the region itself is skipped in
  // the touch test). inward moves the touch test's right column and bottom
  // row onto q's own last column and row; otherwise the touch test reaches
  // one pixel beyond the ring, so that a region a pixel away counts as
  // touching it (the other half of a line the regions split, whose strokes
  // cross the pixel between them: its ink is no surrounding of this half).
  // Sums the black pixels and lengths of the examined sides; with each,
  // false ends the walk when `each` fails.
  template <class Each>
  bool Ring(const _REGN* self, const LayRect& q, bool inward, Each each) const {
    const LayRect& a = m_lay.Area();
    const int lc = std::max(q.left - 1, a.left), tr = std::max(q.top - 1, a.top);
    const int rc = std::min(q.right, a.right), br = std::min(q.bottom, a.bottom);
    const int trc = inward ? rc - 1 : rc, tbr = inward ? br - 1 : br;
    auto touched = [&](int x0, int y0, int x1, int y1) {  // inclusive cells of one side
      for (const _REGN* o = m_list; o; o = o->next)
        if (o != self && o->kind != kKindNone && o->left <= x1 && x0 < o->right && o->top <= y1 && y0 < o->bottom)
          return true;
      return false;
    };
    const int out = inward ? 0 : 1;  // the touch test's reach beyond the ring
    struct Side {
      bool border;
      int x0, y0, x1, y1;  // cells counted (inclusive)
      int tx0, ty0, tx1, ty1;  // cells of the touch test
    } sides[4] = {
        {q.top - 1 < a.top, lc, tr, rc, tr, lc, tr - out, trc, tr},
        {q.bottom >= a.bottom, lc, br, rc, br, lc, tbr, trc, tbr + out},
        {q.left - 1 < a.left, lc, tr + 1, lc, br - 1, lc - out, tr + 1, lc, tbr - 1},
        {q.right >= a.right, rc, tr + 1, rc, br - 1, trc, tr + 1, trc + out, tbr - 1},
    };
    for (const Side& s : sides) {
      if (s.border || s.x1 < s.x0 || s.y1 < s.y0) continue;
      if (touched(s.tx0, s.ty0, s.tx1, s.ty1)) continue;
      LayRect r;
      r.Set2(s.x0, s.y0, s.x1 + 1, s.y1 + 1);
      const int len = (s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1);
      if (!each(CountBlackPixInRect(m_lay.Reduced(), r), len)) return false;
    }
    return true;
  }

  bool IsValidSurroundingArea(const _REGN* q) const {
    return Ring(q, *q, false, [](int black, int len) { return black * 100 / len <= 5; });
  }

  bool CombinedRing(const _REGN* self, const LayRect& q) const {
    int64_t black = 0, len = 0;
    Ring(self, q, true, [&](int b, int l) {
      black += b;
      len += l;
      return true;
    });
    return len == 0 || black * 100 / len < 6;
  }

  void DeleteWrong() {
    for (_REGN* q = m_list; q; q = q->next) {
      if (!IsText(q)) continue;
      const int w = q->width, h = q->height;
      const bool vert = Vertical(q);
      if (q->charInf && q->charInf->lines > 3) {
        const int s = q->charInf->charSize, n = q->charInf->lines;
        if (s <= T(2) && (vert ? w < s * n : h < s * n)) q->kind = kKindNone;
        continue;
      }
      bool keep = (vert ? h : w) >= T(3) && (vert ? (h >= T(10) || 3 * h >= w) : (w >= T(10) || 3 * w >= h));
      if (keep) {
        if (w >= T(20))
          keep = IsValidSurroundingArea(q);
        else if (h < T(20))
          keep = CombinedRing(q, *q) && CombinedRing(q, Widen(*q, 1, 1));
        else
          keep = IsValidSurroundingArea(q);
      }
      if (!keep) q->kind = kKindNone;
    }
  }

 private:
  TYRLayout& m_lay;
  _REGN* m_list;
};

}  // namespace layout

void TYRLayout::DeleteWrongCharReagion(_REGN* list) { RegionCombiner(*this, list).DeleteWrong(); }
void TYRLayout::CombCharRegion(_REGN* list) { RegionCombiner(*this, list).CombChar(); }
void TYRLayout::CombMidashiCharRegion(_REGN* list) { RegionCombiner(*this, list).CombMidashi(); }
bool TYRLayout::IsValidSurroundingArea(const _REGN* r, _REGN* list) {
  return RegionCombiner(*this, list).IsValidSurroundingArea(r);
}
