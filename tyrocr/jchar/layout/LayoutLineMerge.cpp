// The careful line merge of the automatic second round: boxes joined into
// lines one pair at a time after the neighbour tests have looked at the
// nearest boxes of the adjacent lines. The walk keeps, per slot of the sorted
// box array, its first and second neighbour (above and below for horizontal
// lines, left and right for vertical ones).
#include <algorithm>

#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

bool ByLeft(const _BOXLIS* a, const _BOXLIS* b) { return a->left < b->left; }
bool ByTop(const _BOXLIS* a, const _BOXLIS* b) { return a->top < b->top; }

}  // namespace

// Line size of a box for the walk's direction.
static int LineSize(const _BOXLIS* x, bool vert) {
  // A box that is already a line in this direction answers with its stored size; otherwise its
  // present extent across the line counts.
  if (vert) return x->kind == kKindVert ? x->size : x->width;
  return x->kind == kKindHori ? x->size : x->height;
}

// Tries slot k as the upper neighbour of slot i. The two must overlap or touch horizontally, and
// the one with the lowest bottom edge wins. The result tells only whether k was recorded for i;
// the reverse entry, i below k, is updated without being reported.
bool TYRLayout::CheckUpLineNeighArea(int i, int k, int d) {
  _BOXLIS* q = m_ppBoxArray[i];
  _BOXLIS* s = m_ppBoxArray[k];
  if (!PairTest(*q, *s) || q->right < s->left || s->right < q->left) return false;
  // The allowed gap is d plus half the larger line size, at most 30: d = 10 with sizes 20 and 24
  // gives 22.
  const int lim = std::min(d + std::max(LineSize(q, false), LineSize(s, false)) / 2, 30);
  if (q->top - s->bottom > lim) return false;
  // Entry 0 of a slot is the neighbour above or to the left, entry 1 the one below or to the
  // right, and -1 means none.
  int16_t* pq = m_pPairs + 2 * i;
  int16_t* ps = m_pPairs + 2 * k;
  bool res = false;
  if (pq[0] < 0 || m_ppBoxArray[pq[0]]->bottom <= s->bottom) {
    pq[0] = static_cast<int16_t>(k);
    res = true;
  }
  if (ps[1] < 0 || m_ppBoxArray[ps[1]]->top >= q->top) ps[1] = static_cast<int16_t>(i);
  return res;
}

// Mirror of the upper test: the box with the highest top edge wins as lower neighbour of i, and i
// is offered to k as its upper one.
bool TYRLayout::CheckDnLineNeighArea(int i, int k, int d) {
  _BOXLIS* q = m_ppBoxArray[i];
  _BOXLIS* s = m_ppBoxArray[k];
  if (!PairTest(*q, *s) || q->right < s->left || s->right < q->left) return false;
  const int lim = std::min(d + std::max(LineSize(q, false), LineSize(s, false)) / 2, 30);
  if (s->top - q->bottom > lim) return false;
  int16_t* pq = m_pPairs + 2 * i;
  int16_t* ps = m_pPairs + 2 * k;
  bool res = false;
  if (pq[1] < 0 || m_ppBoxArray[pq[1]]->top >= s->top) {
    pq[1] = static_cast<int16_t>(k);
    res = true;
  }
  if (ps[0] < 0 || m_ppBoxArray[ps[0]]->bottom <= q->bottom) ps[0] = static_cast<int16_t>(i);
  return res;
}

// The same for vertical lines: the boxes must overlap or touch vertically, and the gap is measured
// from left to right against their widths.
bool TYRLayout::CheckLtLineNeighArea(int i, int k, int d) {
  _BOXLIS* q = m_ppBoxArray[i];
  _BOXLIS* s = m_ppBoxArray[k];
  if (!PairTest(*q, *s) || q->bottom < s->top || s->bottom < q->top) return false;
  const int lim = std::min(d + std::max(LineSize(q, true), LineSize(s, true)) / 2, 30);
  if (q->left - s->right > lim) return false;
  int16_t* pq = m_pPairs + 2 * i;
  int16_t* ps = m_pPairs + 2 * k;
  bool res = false;
  if (pq[0] < 0 || m_ppBoxArray[pq[0]]->left < s->right) {
    pq[0] = static_cast<int16_t>(k);
    res = true;
  }
  if (ps[1] < 0 || m_ppBoxArray[ps[1]]->right > q->left) ps[1] = static_cast<int16_t>(i);
  return res;
}

bool TYRLayout::CheckRtLineNeighArea(int i, int k, int d) {
  _BOXLIS* q = m_ppBoxArray[i];
  _BOXLIS* s = m_ppBoxArray[k];
  if (!PairTest(*q, *s) || q->bottom < s->top || s->bottom < q->top) return false;
  const int lim = std::min(d + std::max(LineSize(q, true), LineSize(s, true)) / 2, 30);
  if (s->left - q->right > lim) return false;
  int16_t* pq = m_pPairs + 2 * i;
  int16_t* ps = m_pPairs + 2 * k;
  bool res = false;
  if (pq[1] < 0 || m_ppBoxArray[pq[1]]->right > s->left) {
    pq[1] = static_cast<int16_t>(k);
    res = true;
  }
  if (ps[0] < 0 || m_ppBoxArray[ps[0]]->left < q->right) ps[0] = static_cast<int16_t>(i);
  return res;
}

// Merge of slot k into slot i (both directions; vert for vertical lines).
static bool MergeLine(TYRLayout& lay, _BOXLIS** slots, int16_t* pairs, int i, int k, int d, int n, bool vert) {
  _BOXLIS* l = slots[i];
  _BOXLIS* r = slots[k];
  int c = vert ? (r->top - l->bottom) / 2 : (r->left - l->right) / 2;
  // c is half the white between the boxes, from 0 to d: a gap of 12 with d = 4 gives 4, and
  // overlapping boxes give 0. std::clamp needs its upper bound not below the lower, hence the max.
  c = std::clamp(c, 0, std::max(d, 0));
  // L's recorded neighbours, whatever they are: a neighbour recorded for L
  // that is the candidate itself (recorded above or below L before L grew)
  // takes part in the neighbour test as such.
  auto box = [&](int idx) { return idx >= 0 && idx != i && idx < n ? slots[idx] : nullptr; };
  const int ulI = pairs[2 * i], dlI = pairs[2 * i + 1];
  _BOXLIS* ul = box(ulI);
  _BOXLIS* dl = box(dlI);
  _BOXLIS* ur = nullptr;
  _BOXLIS* dr = nullptr;
  if (vert) {
    // A neighbour of l that reaches far enough along the line to stand beside r as well serves for
    // both, and the search below is spared.
    if (ul && ul->bottom > r->top - c) ur = ul;
    if (dl && dl->bottom >= r->top - c) dr = dl;
  } else {
    if (ul && ul->right > r->left - c) ur = ul;
    if (dl && dl->right > r->left - c) dr = dl;
  }
  for (int o = std::max({i, ulI, dlI}) + 1; o < n && !(ur && dr); ++o) {
    _BOXLIS* b = slots[o];
    if (!b || o == k) continue;
    // The slots are sorted by their start along the line, so once one starts past the end of r no
    // later one can stand beside it.
    if (vert ? b->top >= r->bottom : b->left >= r->right) break;
    if (!vert) {
      // b counts as above when more of it lies over r's top than under it. With r's top at 100, a
      // box from 80 to 110 qualifies (20 against 10), one from 95 to 130 does not.
      if (!ur && r->top - b->top > b->bottom - r->top) {
        // The neighbour test must stay first in the condition: it records the pair for slot k even
        // when b starts too far left to be taken here.
        if (lay.CheckUpLineNeighArea(k, o, d) && b->left >= l->right) ur = b;
      } else if (!dr && r->bottom - b->top < b->bottom - r->bottom) {
        if (lay.CheckDnLineNeighArea(k, o, d) && b->top >= l->bottom) dr = b;
      }
    } else {
      if (!ur && r->left - b->left > b->right - r->left) {
        if (lay.CheckLtLineNeighArea(k, o, d) && b->top >= l->bottom) ur = b;
      } else if (!dr && r->right - b->left < b->right - r->right) {
        if (lay.CheckRtLineNeighArea(k, o, d) && b->top >= l->bottom) dr = b;
      }
    }
  }
  if (!lay.PairTest(*l, *r)) return false;
  if (!(vert ? lay.CheckVertNeighbor(l, r, ul, dl, ur, dr, d) : lay.CheckHoriNeighbor(l, r, ul, dl, ur, dr, d)))
    return false;
  LayRect gap;
  if (!vert) {
    // Picks the side with the wider gap: for l from 10 to 50 and r from 60 to 90 the strip runs
    // from 50 to 60. Overlapping boxes leave an empty strip, which skips the black pixel test.
    const bool rightOf = !(l->left - r->right >= r->left - l->right);
    gap.Set2(rightOf ? l->right : r->right, std::max(l->top, r->top), rightOf ? r->left : l->left,
             std::min(l->bottom, r->bottom));
  } else {
    const bool below = r->top - l->bottom > l->top - r->bottom;
    gap.Set2(std::max(l->left, r->left), below ? l->bottom : r->bottom, std::min(l->right, r->right),
             below ? r->top : l->top);
  }
  if (gap.width > 0 && gap.height > 0 && CheckBlackPixInRect(gap.left, lay.Reduced(), gap.top, gap.right, gap.bottom))
    return false;
  const int16_t own = vert ? kKindVert : kKindHori;
  // The sizes have to be taken before MergeBox, while the extents are still those of the separate
  // boxes.
  if (l->kind != own) l->size = static_cast<int16_t>(vert ? l->width : l->height);
  if (r->kind != own) r->size = static_cast<int16_t>(vert ? r->width : r->height);
  if (vert && r->kind == kKindHori && r->count >= 5) return false;
  TYRLayout::MergeBox(l, r);
  // A line must be longer than 8/5 of its size across: at height 20 the width must exceed 32.
  const bool line = vert ? l->width * 8 / 5 < l->height : l->height * 8 / 5 < l->width;
  l->kind = line ? own : kKindNone;
  // Where the mode rules out this direction the boxes stay merged, but the result is not marked as
  // a line.
  if (l->kind == own && lay.Mode() == (vert ? 1 : 2)) l->kind = kKindNone;
  // The empty slot keeps all indexes valid; the walk and the search above skip null slots.
  slots[k] = nullptr;
  // An entry of -1 yields to a recorded one; of two recorded neighbours the higher slot index is
  // kept.
  pairs[2 * i] = std::max(pairs[2 * i], pairs[2 * k]);
  pairs[2 * i + 1] = std::max(pairs[2 * i + 1], pairs[2 * k + 1]);
  for (int j = 0; j < 2 * n; ++j)
    if (pairs[j] == k) pairs[j] = static_cast<int16_t>(i);
  // Must come after the renaming of k to i, which can leave l recorded as its own neighbour.
  for (int j = 0; j < 2; ++j)
    if (pairs[2 * i + j] == i) pairs[2 * i + j] = -1;
  return true;
}

bool TYRLayout::CheckMergeHoriLine(int i, int k, int d, int n) {
  return MergeLine(*this, m_ppBoxArray, m_pPairs, i, k, d, n, false);
}
bool TYRLayout::CheckMergeVertLine(int i, int k, int d, int n) {
  return MergeLine(*this, m_ppBoxArray, m_pPairs, i, k, d, n, true);
}

// The walk; vert for vertical lines.
static void OneLine(TYRLayout& lay, _BOXLIS** slots, int16_t* pairs, _BOXLIS** list, int d, bool vert) {
  int n = 0;
  _BOXLIS* b = *list;
  // The pair array has room for kMaxPairs slots, so longer lists are cut here and the remainder is
  // joined on again unmerged.
  for (; b && n < kMaxPairs; b = b->next) slots[n++] = b;
  // Boxes beyond the arrays stay as they are, after the merged ones.
  _BOXLIS* rest = b;
  if (rest && rest->prev) rest->prev->next = nullptr;
  if (rest) rest->prev = nullptr;
  if (n < 2) {
    *list = ListConcat(*list, rest);
    return;
  }
  // Clears the indexes of an earlier walk, which referred to a different set of slots.
  std::fill(pairs, pairs + 2 * n, static_cast<int16_t>(-1));
  std::sort(slots, slots + n, vert ? ByTop : ByLeft);
  int bd = d;
  for (int j = 0; j < n; ++j) {
    _BOXLIS* q = slots[j];
    if (!q) continue;
    int c = LineSize(q, vert);
    for (int k = j + 1; k < n; ++k) {
      _BOXLIS* r = slots[k];
      if (!r) continue;
      const int e = LineSize(r, vert);
      // Sizes are alike when they differ by less than a factor of two: 10 and 19 are, 10 and 20
      // are not.
      const bool alike = c < 2 * e && e < 2 * c;
      const int q0 = vert ? q->left : q->top, q1 = vert ? q->right : q->bottom;
      const int r0 = vert ? r->left : r->top, r1 = vert ? r->right : r->bottom;
      if (q0 >= r1 || (q0 - r0 > r1 - q0 && alike)) {
        // Called only to record the neighbours for later merges; the result is not needed.
        vert ? lay.CheckLtLineNeighArea(j, k, bd) : lay.CheckUpLineNeighArea(j, k, bd);
      } else if (q1 <= r0 || (q1 - r0 < r1 - q1 && alike)) {
        vert ? lay.CheckRtLineNeighArea(j, k, bd) : lay.CheckDnLineNeighArea(j, k, bd);
      } else {
        const int m = vert ? std::min(q->hgap, r->hgap) : std::min(q->vgap, r->vgap);
        // A smaller character gap known for either box tightens the distance: with d = 20 and gaps
        // 6 and 9 it is 6, while a smaller gap of 0 leaves 20. The value stays in force for the
        // neighbour tests until the next merge attempt.
        bd = (m != 0 && m < d) ? m : d;
        const bool merged = vert ? lay.CheckMergeVertLine(j, k, bd, n) : lay.CheckMergeHoriLine(j, k, bd, n);
        // The first candidate in line that cannot be joined ends the search for q, so q never
        // jumps over a box to reach a later one.
        if (!merged) break;
        // q has grown, so its size is read again before it is compared with the next box.
        c = LineSize(q, vert);
      }
    }
  }
  // Rebuilds the list from the slots still filled. Pushing at the head leaves it in descending
  // slot order, so callers cannot rely on its former order.
  _BOXLIS* out = nullptr;
  for (int j = 0; j < n; ++j)
    if (slots[j]) ListPushHead(out, slots[j]);
  *list = ListConcat(out, rest);
}

void TYRLayout::MergeHoriOneLine(_BOXLIS** list, int d) { OneLine(*this, m_ppBoxArray, m_pPairs, list, d, false); }
void TYRLayout::MergeVertOneLine(_BOXLIS** list, int d) { OneLine(*this, m_ppBoxArray, m_pPairs, list, d, true); }
