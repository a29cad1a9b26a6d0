// Grouping and reading order: duplicates of white-on-black regions, nesting
// of regions inside others, separator lines, bands (horizontal documents) or
// columns (vertical documents) and the order of the regions inside each.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

// The cast comes before the product, so large pages do not overflow 32 bits.
int64_t AreaOf(const LayRect& r) { return static_cast<int64_t>(r.width) * r.height; }

// a covers b: their overlap is over 90 % of b, or b is small beyond it.
bool Covers(const LayRect& a, const LayRect& b) {
  const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  const int64_t o = (w > 0 && h > 0) ? static_cast<int64_t>(w) * h : 0;
  // The test is one-sided. A b of area 1000 is covered from an overlap of 901 by the first part,
  // and from 801 by the second, which forgives fewer than 200 uncovered pixels. For a tiny b an
  // overlap of 6 is enough.
  return 100 * o > 90 * AreaOf(b) || (o > 5 && AreaOf(b) - o < 200);
}

bool Near(int v, int c, int lo, int hi) { return v >= c + lo && v <= c + hi; }

// Another line touches line l at a corner.
bool TouchesCorner(const LayRect& l, const LayRect& o) {
  // Right and bottom lie one past the last pixel. That is why the third case subtracts one and the
  // fourth uses -3 to 1, which is two pixels either way around right - 1 and bottom - 1.
  return (Near(o.left, l.left, -2, 2) && Near(o.top, l.top, -2, 2)) ||
         (Near(o.right, l.right, -2, 2) && Near(o.bottom, l.bottom, -2, 2)) ||
         (Near(o.right - 1, l.left, -2, 2) && Near(o.bottom - 1, l.top, -2, 2)) ||
         (Near(o.left, l.right, -3, 1) && Near(o.top, l.bottom, -3, 1));
}

// A square line counts as vertical.
bool IsVerticalLine(const _REGN* r) { return r->body.height >= r->body.width; }

// The order of one group. vert turns every direction: "above" becomes "right
// of", "left of" becomes "above", the reading runs down each column and
// the columns from the right.
class GroupOrder {
 public:
  GroupOrder(_ORDER* e, int n, bool vert) : m_e(e), m_n(n), m_vert(vert) {}

  // Sorting puts what is read first at the end of the array, so predecessors have higher indexes.
  // Two counting passes then link the entries, and Visit walks the links. For a heading over two
  // columns the heading ends with below = 2 and each column with above = 1, which gives heading,
  // left column, right column.
  void Run() {
    if (m_vert)
      std::sort(m_e, m_e + m_n, [](const _ORDER& a, const _ORDER& b) { return a.regn->body.right < b.regn->body.right; });
    else
      std::sort(m_e, m_e + m_n, [](const _ORDER& a, const _ORDER& b) { return a.regn->body.top > b.regn->body.top; });
    // Each entry is credited to the nearest one before it that overlaps it, so below tells how
    // many entries hang directly under another.
    for (int i = 0; i < m_n; ++i) {
      for (int j = i + 1; j < m_n; ++j)
        if (Before(j, i) && Overlap(i, j)) {
          ++m_e[j].below;
          break;
        }
    }
    // An entry claims as many successors as it was credited with, and tries for one even when it
    // has none. Each claim raises the successor's above, the number of predecessors it has to wait
    // for.
    for (int q = m_n - 1; q >= 0; --q) {
      int left = std::max<int>(1, m_e[q].below);
      for (int r = q - 1; r >= 0 && left > 0; --r)
        if (Before(q, r) && Overlap(q, r)) {
          ++m_e[r].above;
          --left;
        }
    }
    int idx = 0;
    for (;;) {
      int s = -1;
      // An entry may start a walk only when it waits for nothing; the leftmost goes first, or the
      // topmost in a vertical group. Visit sets above to -1, so no entry is picked twice.
      for (int i = idx; i < m_n; ++i)
        if (m_e[i].above == 0 && (s < 0 || Start(i) < Start(s))) s = i;
      if (s < 0) break;
      idx = Visit(s, 0);
    }
    // Regions no visit reached keep their place after the others.
    for (int i = 0; i < m_n; ++i)
      if (m_e[i].order < 0) m_e[i].order = static_cast<int16_t>(m_counter++);
    std::stable_sort(m_e, m_e + m_n, [](const _ORDER& a, const _ORDER& b) { return a.order < b.order; });
  }

 private:
  const LayRect& B(int i) const { return m_e[i].regn->body; }
  // Entry a comes before entry b in reading (above it, or right of it).
  bool Before(int a, int b) const {
    // Both edges must be strictly ahead, so of two nested boxes neither comes before the other.
    const LayRect &x = B(a), &y = B(b);
    return m_vert ? (x.left > y.left && x.right > y.right) : (x.top < y.top && x.bottom < y.bottom);
  }
  // Overlap across the reading direction of the group.
  bool Overlap(int a, int b) const {
    // The comparison is strict: boxes that merely touch do not overlap.
    const LayRect &x = B(a), &y = B(b);
    return m_vert ? (x.top < y.bottom && y.top < x.bottom) : (x.left < y.right && y.left < x.right);
  }
  bool OverlapOther(int a, int b) const {
    const LayRect &x = B(a), &y = B(b);
    return m_vert ? (x.left < y.right && y.left < x.right) : (x.top < y.bottom && y.top < x.bottom);
  }
  int Start(int i) const { return m_vert ? B(i).top : B(i).left; }

  int Visit(int p, int depth) {
    // Marked before the recursion below, so that two entries which each want the other first
    // cannot call one another endlessly.
    m_e[p].above = -1;
    // Bounds the stack on long chains. The entry has no order yet and gets one from the last loop
    // of Run.
    if (depth > 1000) return p;
    const LayRect& P = B(p);
    for (int r = 0; r < m_n; ++r) {
      if (r == p || m_e[r].order >= 0 || m_e[r].above == -1) continue;
      const LayRect& R = B(r);
      // Before P: what lies before it across the reading direction (above it;
      // in a vertical group, right of it) and reaches over it, or what lies
      // wholly before it and ends before its end; then what stands before
      // it in its own band (left of it; in a vertical group, above it in
      // its column, such as the top of a column broken off).
      const bool first = m_vert ? ((Overlap(r, p) && R.right > P.right) || (P.right < R.left && R.bottom < P.bottom))
                                : ((Overlap(r, p) && R.top < P.top) || (R.bottom < P.top && R.right < P.right));
      if (first) Visit(r, depth + 1);
      // The visit just made may have taken r itself, so its state is read again before the second
      // test.
      if (m_e[r].order >= 0 || m_e[r].above == -1) continue;
      const bool side = m_vert ? (R.bottom < P.top && OverlapOther(r, p)) : (R.right < P.left && OverlapOther(r, p));
      if (side) Visit(r, depth + 1);
    }
    if (m_e[p].order < 0) m_e[p].order = static_cast<int16_t>(m_counter++);
    int ret = 0;
    do {
      int best = -1, found = 0;
      // Looks at no more candidates than p has successors, nearest first, and takes the one with
      // the smallest start among them. This is what sends the reading to the left column before
      // the right one.
      const int want = std::max<int>(1, m_e[p].below);
      for (int r = p - 1; r >= 0; --r) {
        if (m_e[r].above == -1 || !Before(p, r) || !Overlap(p, r)) continue;
        ++found;
        if (best < 0 || Start(r) < Start(best)) best = r;
        if (found >= want) break;
      }
      if (best < 0) break;
      // Tells Run where to resume its search if the successor still has to wait.
      ret = best + 1;
      // A region below several others is entered only when its count falls from 1 to 0, that is,
      // from the last of its predecessors.
      if (m_e[best].above-- == 1) ret = Visit(best, depth + 1);
    } while (--m_e[p].below > 0);
    return ret;
  }

  _ORDER* m_e;
  int m_n;
  bool m_vert;
  int m_counter = 0;
};

}  // namespace

_REGN* TYRLayout::SetAreaInformation(const LayRect& r, _REGN* parent) { return NewRegion(r, parent); }

// Compares each kept reversed region with the fresh ones of the same kind without the flag. A
// fresh region that covers it and is under four times its area is a duplicate: at 1000 pixels the
// limit is 3999. The kept list is appended at the end, so fresh is the head of both afterwards.
void TYRLayout::RemoveReversedDuplicates(_REGN** fresh, _REGN* kept) {
  for (_REGN* x = kept; x; x = x->next) {
    if (!(x->kind & kKindReversed)) continue;
    for (_REGN* q = *fresh; q;) {
      _REGN* n = q->next;
      if (x->kind == q->kind + kKindReversed && Covers(*q, *x) && AreaOf(*q) < 4 * AreaOf(*x)) {
        // The last fresh region is not removed; the kept one loses its reversed flag instead.
        if (!(*fresh)->next) {
          x->kind = static_cast<int16_t>(x->kind - kKindReversed);
        } else {
          ListUnlink(*fresh, q);
        }
      }
      q = n;
    }
  }
  *fresh = ListConcat(*fresh, kept);
}

// Moves each region under the first one in the list that covers it. A nested region leaves the top
// level with its own children still attached, so deeper nesting builds up as the loop goes on.
void TYRLayout::NestRegions(_REGN** list) {
  const int64_t w = m_area.width, h = m_area.height;
  for (_REGN* q = *list; q;) {
    // Read before q is unlinked, since nesting overwrites q->next with its first sibling.
    _REGN* next = q->next;
    for (_REGN* s = *list; s; s = s->next) {
      if (s == q || !Covers(*s, *q)) continue;
      if (s->kind == kKindPicture || s->kind == kKindDiagram || s->kind == kKindRuleH || s->kind == kKindNone) {
        // Narrow is judged along the page's longer side. On a page of 1000 by 2000 a picture of
        // 800 by 1300 takes 52 % of the area and 65 % of the height, so it may hold q. One of 900
        // by 1400 reaches 70 % of the height, loses its kind and holds nothing here; the search
        // goes on with the next region.
        const bool narrow = w > h ? s->width * 100 < w * 70 : s->height * 100 < h * 70;
        if (AreaOf(*s) * 100 >= w * h * 60 || !narrow) {
          s->kind = kKindNone;
          continue;
        }
      }
      ListUnlink(*list, q);
      q->parent = s;
      q->next = s->child;
      if (s->child) s->child->prev = q;
      s->child = q;
      break;
    }
    q = next;
  }
}

// Counts the top level only; nested regions are not followed. The array must have five places, and
// a null pointer turns the count off.
void TYRLayout::SetRegionCount(_REGN* list) {
  if (!m_pRegionCounts) return;
  std::fill(m_pRegionCounts, m_pRegionCounts + 5, 0);
  for (_REGN* r = list; r; r = r->next) {
    switch (r->kind) {
      case kKindHori: ++m_pRegionCounts[0]; break;
      case kKindVert: ++m_pRegionCounts[1]; break;
      case kKindDiagram: ++m_pRegionCounts[2]; break;
      case kKindTable: ++m_pRegionCounts[3]; break;
      case kKindPicture: ++m_pRegionCounts[4]; break;
      default: break;
    }
  }
}

_ORDER* TYRLayout::RecordRegnInfo(_REGN* list, int16_t n) {
  // Null means that nothing was reserved, and SetOrderRegion then leaves the regions in the order
  // of their kinds.
  if (n <= 0 || !m_pOrders || m_nOrders + n > kMaxOrders) return nullptr;
  _ORDER* e = m_pOrders + m_nOrders;
  int i = 0;
  // A negative group or order means not yet set in Group and GroupOrder, and the two link counts
  // have to start at zero.
  for (_REGN* r = list; r && i < n; r = r->next, ++i) e[i] = _ORDER{-1, 0, 0, -1, r};
  m_nOrders += n;
  return e;
}

// Bands (horizontal documents) or columns (vertical ones) cut by separators.
static int16_t Group(TYRLayout& lay, _ORDER* e, int n, _REGN** seps, bool vert) {
  const LayRect& area = lay.Area();
  auto across0 = [vert](const LayRect& r) { return vert ? r.left : r.top; };
  auto across1 = [vert](const LayRect& r) { return vert ? r.right : r.bottom; };
  if (vert)
    std::sort(e, e + n, [](const _ORDER& a, const _ORDER& b) { return a.regn->body.right > b.regn->body.right; });
  else
    std::sort(e, e + n, [](const _ORDER& a, const _ORDER& b) { return a.regn->body.top < b.regn->body.top; });
  for (int i = 0; i < n; ++i) {
    _REGN* r = e[i].regn;
    bool alone = true;
    for (int j = 0; j < n && alone; ++j)
      if (j != i && across0(e[j].regn->body) < across1(r->body) && across0(r->body) < across1(e[j].regn->body))
        alone = false;
    // A single line with nothing beside it is stretched over the whole area. A heading from 20 to
    // 80 on an area 1000 wide then overlaps all the columns under it, both for the separators and
    // in GroupOrder. The body stays changed afterwards.
    if (alone && (!r->charInf || r->charInf->lines == 1)) {
      if (vert)
        r->body.Set2(r->body.left, area.top, r->body.right, area.bottom);
      else
        r->body.Set2(area.left, r->body.top, area.right, r->body.bottom);
    }
  }
  // Entries from the reading end; separators from the far side.
  if (vert)
    std::sort(e, e + n, [](const _ORDER& a, const _ORDER& b) { return a.regn->body.left < b.regn->body.left; });
  else
    std::sort(e, e + n, [](const _ORDER& a, const _ORDER& b) { return a.regn->body.bottom > b.regn->body.bottom; });
  std::vector<_REGN*> s;
  for (_REGN* r = *seps; r; r = r->next) s.push_back(r);
  if (vert)
    std::sort(s.begin(), s.end(), [](const _REGN* a, const _REGN* b) { return a->body.left < b->body.left; });
  else
    std::sort(s.begin(), s.end(), [](const _REGN* a, const _REGN* b) { return a->body.bottom < b->body.bottom; });
  // Stays at the list's size when no separator qualifies, which leaves one single group.
  size_t first = s.size();
  if (n > 0) {
    // In a horizontal document this is the region ending highest, so separators above all the
    // regions cut nothing off and are passed over.
    const LayRect& last = e[n - 1].regn->body;
    for (size_t i = 0; i < s.size(); ++i) {
      const bool ok = vert ? (s[i]->body.left <= last.left && s[i]->body.left <= area.right - 11)
                           : (s[i]->body.bottom >= last.bottom && s[i]->body.bottom > area.top + 10);
      if (ok) {
        first = i;
        break;
      }
    }
  }
  std::vector<_REGN*> used(s.begin() + static_cast<long>(first), s.end());
  std::reverse(used.begin(), used.end());
  // Horizontal case: the lowest separator claims first. With separators ending at 300 and 600 and
  // regions at 200, 500 and 900, the groups are 2, 1 and 0. A region already claimed keeps its
  // group, and a separator claims only regions it overlaps sideways by more than a pixel.
  for (size_t k = 0; k < used.size(); ++k) {
    const LayRect& sp = used[k]->body;
    for (int i = 0; i < n; ++i) {
      const LayRect& r = e[i].regn->body;
      if (e[i].group >= 0) continue;
      const bool claim = vert ? (r.left < sp.left && r.top < sp.bottom - 1 && sp.top < r.bottom - 1)
                              : (r.bottom > sp.bottom && r.left < sp.right - 1 && sp.left < r.right - 1);
      if (claim) e[i].group = static_cast<int16_t>(k);
    }
  }
  for (int i = 0; i < n; ++i)
    if (e[i].group < 0) e[i].group = static_cast<int16_t>(used.size());
  // The separator list keeps the order used, then the unused ones.
  _REGN* head = nullptr;
  // The old links are cleared before the list is rebuilt, or an element could keep pointing into
  // the former order.
  for (_REGN* r : s) r->next = r->prev = nullptr;
  for (_REGN* r : used) ListAppend(head, r);
  for (size_t i = 0; i < first; ++i) ListAppend(head, s[i]);
  *seps = head;
  return static_cast<int16_t>(used.size() + 1);
}

int16_t TYRLayout::HoriGroupRegion(_ORDER* e, int n, _REGN** seps) { return Group(*this, e, n, seps, false); }
int16_t TYRLayout::VertGroupRegion(_ORDER* e, int n, _REGN** seps) { return Group(*this, e, n, seps, true); }

// Takes the free lines out as separators, orders text and tables by group and within each group,
// and relinks everything. The returned list holds the ordered regions, then the remaining ones,
// then the separators, those of the main direction first.
_REGN* TYRLayout::SetOrderRegion(_REGN* list) {
  SetRegionCount(list);
  // Free lines (no perpendicular line touching a corner) are separators.
  _REGN* vsep = nullptr;
  _REGN* hsep = nullptr;
  // Free lines are collected first and unlinked later, so that each corner test still sees all the
  // lines.
  std::vector<_REGN*> free;
  for (_REGN* l = list; l; l = l->next) {
    if (l->kind != kKindRuleH) continue;
    bool touched = false;
    for (_REGN* o = list; o && !touched; o = o->next)
      if (o != l && o->kind == kKindRuleH && IsVerticalLine(o) != IsVerticalLine(l) && TouchesCorner(*l, o->body))
        touched = true;
    if (!touched) free.push_back(l);
  }
  for (_REGN* l : free) {
    ListUnlink(list, l);
    ListPushHead(IsVerticalLine(l) ? vsep : hsep, l);
  }
  // Pieces of free vertical lines join.
  for (_REGN* v = vsep; v; v = v->next)
    for (_REGN* p = list; p;) {
      _REGN* n = p->next;
      const bool over = v->body.left < p->body.right - 1 && p->body.left < v->body.right - 1 &&
                        std::abs(v->body.width - p->body.width) <= 10;
      if (over) {
        // The ends may lie up to ten pixels apart after the correction for the exclusive bottom: v
        // ending at 200 and p starting at 205 give 6 and join. Both the body and the outer
        // rectangle of v must grow.
        if (v->body.top < p->body.top && std::abs(p->body.top - v->body.bottom + 1) <= 10) {
          v->body.Set2(v->body.left, v->body.top, v->body.right, p->body.bottom);
          v->Set2(v->left, v->top, v->right, std::max(v->bottom, p->bottom));
          ListUnlink(list, p);
        } else if (!(v->body.top < p->body.top) && std::abs(v->body.top - p->body.bottom + 1) <= 10) {
          v->body.Set2(v->body.left, p->body.top, v->body.right, v->body.bottom);
          v->Set2(v->left, std::min(v->top, p->top), v->right, v->bottom);
          ListUnlink(list, p);
        }
      }
      p = n;
    }
  // Repeated because joining may have taken regions out of the list; this replaces the first
  // count.
  SetRegionCount(list);
  // The ordered set: horizontal text, vertical text, tables.
  _REGN* taken[3] = {nullptr, nullptr, nullptr};
  const int16_t kinds[3] = {kKindHori, kKindVert, kKindTable};
  int64_t areaH = 0, areaV = 0;
  int n = 0;
  for (int k = 0; k < 3; ++k)
    for (_REGN* r = list; r;) {
      _REGN* nx = r->next;
      if (r->kind == kinds[k]) {
        (k == 0 ? areaH : areaV) += k < 2 ? AreaOf(r->body) : 0;
        ListUnlink(list, r);
        ListPushHead(taken[k], r);
        ++n;
      }
      r = nx;
    }
  _REGN* ordered = ListConcat(ListConcat(taken[0], taken[1]), taken[2]);
  // The direction covering more area decides for the whole document. Tables count for neither
  // side, and a tie is horizontal.
  const bool vertical = areaV > areaH;
  _ORDER* e = n <= 32767 ? RecordRegnInfo(ordered, static_cast<int16_t>(n)) : nullptr;
  if (e) {
    if (vertical)
      VertGroupRegion(e, n, &vsep);
    else
      HoriGroupRegion(e, n, &hsep);
    // Group numbers grow against the reading order, so the highest comes first. This also makes
    // each group one unbroken run, which GroupOrder needs.
    std::stable_sort(e, e + n, [](const _ORDER& a, const _ORDER& b) { return a.group > b.group; });
    for (int i = 0; i < n;) {
      int j = i;
      while (j < n && e[j].group == e[i].group) ++j;
      GroupOrder(e + i, j - i, vertical).Run();
      i = j;
    }
    ordered = nullptr;
    for (int i = 0; i < n; ++i) {
      // The array now holds the final order; the old links must go before the list is built from
      // it.
      e[i].regn->next = e[i].regn->prev = nullptr;
      ListAppend(ordered, e[i].regn);
    }
  }
  _REGN* result = ListConcat(ordered, list);
  return vertical ? ListConcat(ListConcat(result, vsep), hsep) : ListConcat(ListConcat(result, hsep), vsep);
}
