// Neighbour tests of the line merge: whether two boxes L and R of one line
// may be joined, judged from the two boxes and up to four neighbours in the
// adjacent lines (UL, DL of L; UR, DR of R). A gateway settles the clear
// cases; the others go to one of sixteen tests chosen by the neighbours
// present, kept in one table a direction.
#include <algorithm>
#include <cstdlib>

#include "jchar/layout/TYRLayout.h"

using namespace layout;

namespace {

// The terms of the tests for one direction (V: vertical lines).
template <bool V>
struct T {
  static bool Own(const _BOXLIS* x) { return x->kind == (V ? kKindVert : kKindHori); }
  static bool Other(const _BOXLIS* x) { return x->kind == (V ? kKindHori : kKindVert); }
  static bool Und(const _BOXLIS* x) { return x->kind == kKindNone; }
  // A line of the tested direction answers with its recorded size, a box of another kind with its
  // extent across the line. In the horizontal tests a box of kind none, 200 wide and 24 high,
  // therefore counts as 24.
  static int S(const _BOXLIS* x) { return Own(x) ? x->size : (V ? x->width : x->height); }
  static int Len(const _BOXLIS* x) { return V ? x->height : x->width; }
  static int Start(const _BOXLIS* x) { return V ? x->top : x->left; }
  static int End(const _BOXLIS* x) { return V ? x->bottom : x->right; }
  // In a vertical line L is the upper box and R the lower. UL and UR then stand in the column to
  // the left, DL and DR in the one to the right, which is how the spacing test in Rule15 reads
  // them.
  static int CStart(const _BOXLIS* x) { return V ? x->left : x->top; }
  static int CEnd(const _BOXLIS* x) { return V ? x->right : x->bottom; }
};

// The values shared by every test of one pair.
template <bool V>
struct Pair {
  using t = T<V>;
  const _BOXLIS *L, *R;
  int d, g, m, k;
  Pair(tagTYRLayoutMode mode, const _BOXLIS* l, const _BOXLIS* r, int dd) : L(l), R(r), d(dd) {
    // L has to be the earlier box along the line; g turns negative when the two overlap, and then
    // passes the upper limits set on it.
    g = t::Start(R) - t::End(L);
    m = std::max(t::S(L), t::S(R));
    // The wider gap limit is larger when the layout mode agrees with the tested direction: with d
    // = 10 it is 40 there and 30 otherwise.
    k = mode == (V ? 2 : 1) ? d * 4 : d * 3;
  }
  // A neighbour backs the join only as a line of the tested direction that is more than half as
  // large as the larger box of the pair. With m = 30 a size of 16 will do and 15 will not. Null
  // counts as no support, so callers may pass an absent neighbour.
  bool Big(const _BOXLIS* x) const { return x && t::Own(x) && m < 2 * t::S(x); }
  // Sizes of exactly one to two pass here but fail StrictNear2: 10 and 20 are near in the first
  // sense only.
  bool Near2() const { return 2 * t::S(R) >= t::S(L) && 2 * t::S(L) >= t::S(R); }
  bool StrictNear2() const { return t::S(L) < 2 * t::S(R) && t::S(R) < 2 * t::S(L); }
  // A box of the other direction may join only as a short piece: its partner must be more than
  // twice as long and the gap below d. Rule1 and Rule3 turn away pairs where both are of the other
  // direction before they ask this.
  bool N() const {
    if (!t::Other(L)) return !t::Other(R) || (t::Len(L) > 2 * t::Len(R) && g < d);
    return t::Len(R) > 2 * t::Len(L) && g < d;
  }
  // The cases of one box X shared by both sides; last is the final case.
  bool SharedBox(const _BOXLIS* x, bool last) const {
    // Needs a non-null x, which the table index guarantees. An x of size 12 admits a pair whose
    // larger box is at most 23.
    if (m >= 2 * t::S(x)) return false;
    if (t::Own(L) && t::Own(x)) return t::S(R) < 2 * std::max(t::S(x), t::S(L));
    if (t::Own(R) && t::Own(x)) return t::S(L) < 2 * std::max(t::S(x), t::S(R));
    return last;
  }
};

template <bool V>
using P = Pair<V>;
template <bool V>
using Tt = T<V>;

// No neighbours, so the pair alone decides. A box of the other direction needs a partner line at
// least half its size and a gap below k. Otherwise a gap under 3d is enough, 29 for d = 10. Two
// undecided boxes of near size pass at a wider gap too, which Gateway has already held below three
// times L's size.
template <bool V>
bool Rule0(const P<V>& p) {
  using t = Tt<V>;
  if (t::Other(p.L) || t::Other(p.R)) {
    if (t::Own(p.L)) return t::S(p.R) <= 2 * t::S(p.L) && p.g < p.k;
    if (t::Own(p.R)) return t::S(p.L) <= 2 * t::S(p.R) && p.g < p.k;
    return false;
  }
  return p.g < 3 * p.d || (t::Und(p.L) && t::Und(p.R) && p.Near2());
}

template <bool V>
bool Rule1(const P<V>& p, const _BOXLIS* x) {
  using t = Tt<V>;
  // A supporting neighbour settles the answer here, even when it is no; the size comparison below
  // is reached only without that support or when both boxes run the other way.
  if (p.Big(x) && !(t::Other(p.L) && t::Other(p.R))) return p.g < p.k && p.N();
  return (t::Own(p.L) || t::Own(p.R)) && p.g < p.k && p.Near2();
}

// Both neighbours stand beside the same box of the pair, so no gap in the adjacent lines can be
// measured. One supporting neighbour is enough, and the order of x1 and x2 does not matter.
template <bool V>
bool Rule3(const P<V>& p, const _BOXLIS* x1, const _BOXLIS* x2) {
  using t = Tt<V>;
  if (!(p.Big(x1) || p.Big(x2))) return false;
  if (t::Other(p.L) && t::Other(p.R)) return false;
  if (p.g >= p.k) return false;
  return p.N();
}

template <bool V>
bool Rule6(const P<V>& p, const _BOXLIS* xl, const _BOXLIS* xr) {
  using t = Tt<V>;
  // The gap is that of the white channel running through both lines, not of the pair alone. If L
  // ends at 100, xl at 110, R starts at 118 and xr at 115, g2 is 5 although the pair stands 18
  // apart. A wide channel suggests a column boundary and stops the join.
  const int g2 = std::min(t::Start(p.R), t::Start(xr)) - std::max(t::End(p.L), t::End(xl));
  return g2 < p.d && !(t::Other(p.L) && t::Other(xl)) && !(t::Other(p.R) && t::Other(xr)) &&
         (p.Big(xl) || p.Big(xr));
}

template <bool V>
bool Rule5(const P<V>& p, const _BOXLIS* xl, const _BOXLIS* xr) {
  using t = Tt<V>;
  // One box reaching along both L and R bridges their gap, so the channel test has a meaning only
  // when the two neighbours differ.
  if (xl != xr) return Rule6(p, xl, xr);
  const _BOXLIS* x = xl;
  // The shared box is too small to vouch for the pair, so the two must be near in size, closer
  // than d, and include a line of the tested direction.
  if (p.m >= 2 * t::S(x)) return p.StrictNear2() && p.g < p.d && (t::Own(p.L) || t::Own(p.R));
  if (t::Own(p.L) && t::Own(p.R)) return true;
  if (t::Own(p.L) && t::Own(x)) return t::S(p.R) < 2 * std::max(t::S(x), t::S(p.L));
  if (t::Own(p.R) && t::Own(x)) return t::S(p.L) < 2 * std::max(t::S(x), t::S(p.R));
  return !t::Other(x) && !(t::Other(p.L) && t::Other(p.R));
}

// L has one neighbour xl; R has both (ur, dr); xs is R's one on xl's side.
template <bool V>
bool Rule7(const P<V>& p, const _BOXLIS* xl, const _BOXLIS* xs, const _BOXLIS* ur, const _BOXLIS* dr) {
  using t = Tt<V>;
  if (xl == xs) {
    // In horizontal lines two boxes of the other direction are not joined on the strength of a
    // shared neighbour; the vertical form lets them through.
    const bool last = V ? !t::Other(xl) : (!t::Other(xl) && !(t::Other(p.L) && t::Other(p.R)));
    return p.SharedBox(xl, last);
  }
  // The channel now has to stay open through both adjacent lines on R's side, so the earliest of
  // the three starts counts.
  const int g2 = std::min({t::Start(p.R), t::Start(ur), t::Start(dr)}) - std::max(t::End(p.L), t::End(xl));
  if (g2 >= p.d || (t::Other(p.L) && t::Other(xl)) || (t::Other(p.R) && t::Other(ur) && t::Other(dr))) return false;
  return p.Big(xl) || p.Big(ur) || p.Big(dr);
}

// L has both neighbours (ul, dl); R has one, xr; xs is L's one on xr's side.
template <bool V>
bool Rule13(const P<V>& p, const _BOXLIS* xr, const _BOXLIS* xs, const _BOXLIS* ul, const _BOXLIS* dl, int index) {
  using t = Tt<V>;
  if (xr == xs) {
    // The stricter last case applies only to horizontal test 13, the one whose single right
    // neighbour is DR; test 14 and the vertical tests ask just that the shared box not run the
    // other way.
    const bool last = (!V && index == 13) ? (!t::Other(xr) && !(t::Other(p.L) && t::Other(p.R))) : !t::Other(xr);
    return p.SharedBox(xr, last);
  }
  const int g2 = std::min(t::Start(p.R), t::Start(xr)) - std::max({t::End(p.L), t::End(ul), t::End(dl)});
  if (g2 >= p.d || (t::Other(p.L) && t::Other(ul) && t::Other(dl)) || (t::Other(p.R) && t::Other(xr))) return false;
  return p.Big(ul) || p.Big(dl) || p.Big(xr);
}

template <bool V>
bool Rule15(const P<V>& p, const _BOXLIS* ul, const _BOXLIS* dl, const _BOXLIS* ur, const _BOXLIS* dr) {
  using t = Tt<V>;
  const _BOXLIS* L = p.L;
  const _BOXLIS* R = p.R;
  const int m = p.m;
  // Both adjacent lines bridge the gap. The checks run in order, UL before DL, and the first one
  // that applies gives the answer.
  if (ul == ur && dl == dr) {
    const _BOXLIS* x = ul;
    const _BOXLIS* y = dl;
    if (t::Own(L) && t::Own(R)) return true;
    if (t::Own(L) && t::Own(x)) return t::S(R) < 2 * std::max(t::S(L), t::S(x));
    if (t::Own(R) && t::Own(x)) return t::S(L) < 2 * std::max(t::S(R), t::S(x));
    if (t::Own(L) && t::Own(y)) return t::S(R) < 2 * std::max(t::S(L), t::S(y));
    if (t::Own(R) && t::Own(y)) return t::S(L) < 2 * std::max(t::S(R), t::S(y));
    if (t::Other(x) || t::Other(y)) return false;
    return m < 2 * std::max(t::S(x), t::S(y));
  }
  if (ul == ur) {
    const _BOXLIS* x = ul;
    const int gD = std::min(t::Start(R), t::Start(dr)) - std::max(t::End(L), t::End(dl));
    if (gD < p.d && !(t::Other(L) && t::Other(dl)) && !(t::Other(R) && t::Other(dr))) {
      if (m < 2 * t::S(dl) && (t::Own(x) || t::Own(dl))) return true;
      if (m >= 2 * t::S(dr)) return false;
      return t::Own(x) || t::Own(dr);
    }
    // The channel below is too wide or its boxes run the wrong way, yet the pair may still be one
    // line of an evenly set block. With x ending at 40, the pair spanning 50 to 70 and the lower
    // boxes starting at 80, both spacings are 10 and the pair passes if the sizes agree and x is a
    // line of this direction.
    const int gA = std::min(t::CStart(L), t::CStart(R)) - t::CEnd(x);
    const int gB = std::min(t::CStart(dl), t::CStart(dr)) - std::max(t::CEnd(L), t::CEnd(R));
    const int sd = std::max(t::S(dl), t::S(dr));
    return sd < 2 * m && m < 2 * sd && m < 2 * t::S(x) && t::S(x) < 2 * m && std::abs(gA - gB) < 3 && t::Own(x);
  }
  if (dl == dr) {
    const _BOXLIS* y = dl;
    const int gU = std::min(t::Start(R), t::Start(ur)) - std::max(t::End(L), t::End(ul));
    if (gU < p.d && !(t::Other(L) && t::Other(ul)) && !(t::Other(R) && t::Other(ur))) {
      if (m < 2 * t::S(ul) && (t::Own(ul) || t::Own(y))) return true;
      if (m >= 2 * t::S(ur)) return false;
      return t::Own(ur) || t::Own(y);
    }
    const int gA = std::min(t::CStart(L), t::CStart(R)) - std::max(t::CEnd(ul), t::CEnd(ur));
    const int gB = t::CStart(y) - std::max(t::CEnd(L), t::CEnd(R));
    const int su = std::max(t::S(ul), t::S(ur));
    return su < 2 * m && m < 2 * su && m < 2 * t::S(y) && t::S(y) < 2 * m && std::abs(gA - gB) < 3 && t::Own(y);
  }
  // Four different neighbours: the channel is measured through three lines, so one line reaching
  // across it is enough to narrow it.
  const int g2 = std::min({t::Start(R), t::Start(ur), t::Start(dr)}) - std::max({t::End(L), t::End(ul), t::End(dl)});
  if (g2 >= p.d || (t::Other(L) && t::Other(ul) && t::Other(dl)) || (t::Other(R) && t::Other(ur) && t::Other(dr)))
    return false;
  return p.Big(ul) || p.Big(dl) || p.Big(ur) || p.Big(dr);
}

// The sixteen tests, by index UL*8 + DL*4 + UR*2 + DR.
template <bool V, int I>
bool Test(tagTYRLayoutMode mode, const _BOXLIS* l, const _BOXLIS* r, const _BOXLIS* ul, const _BOXLIS* dl,
          const _BOXLIS* ur, const _BOXLIS* dr, int d) {
  const P<V> p(mode, l, r, d);
  switch (I) {
    case 0: return Rule0(p);
    case 1: return Rule1(p, dr);
    case 2: return Rule1(p, ur);
    case 3: return Rule3(p, ur, dr);
    case 4: return Rule1(p, dl);
    case 5: return Rule5(p, dl, dr);
    case 6: return Rule6(p, dl, ur);
    case 7: return Rule7(p, dl, dr, ur, dr);
    case 8: return Rule1(p, ul);
    case 9: return Rule6(p, ul, dr);
    case 10: return Rule5(p, ul, ur);
    case 11: return Rule7(p, ul, ur, ur, dr);
    case 12: return Rule3(p, ul, dl);
    case 13: return Rule13(p, dr, dl, ul, dl, 13);
    case 14: return Rule13(p, ur, ul, ul, dl, 14);
    default: return Rule15(p, ul, dl, ur, dr);
  }
}

}  // namespace

// The position in the table must equal the index Gateway computes; moving an entry would hand a
// rule null neighbours.
#define TYR_TESTS(V)                                                                                         \
  {Test<V, 0>, Test<V, 1>, Test<V, 2>,  Test<V, 3>,  Test<V, 4>,  Test<V, 5>,  Test<V, 6>,  Test<V, 7>,      \
   Test<V, 8>, Test<V, 9>, Test<V, 10>, Test<V, 11>, Test<V, 12>, Test<V, 13>, Test<V, 14>, Test<V, 15>}
const TYRLayout::NeighborTest TYRLayout::TYRCallHoriTable[16] = TYR_TESTS(false);
const TYRLayout::NeighborTest TYRLayout::TYRCallVertTable[16] = TYR_TESTS(true);
#undef TYR_TESTS

// The gateway; vert reads every term across the vertical column.
template <bool V>
static bool Gateway(const TYRLayout& lay, const TYRLayout::NeighborTest* table, const _BOXLIS* l, const _BOXLIS* r,
                    const _BOXLIS* ul, const _BOXLIS* dl, const _BOXLIS* ur, const _BOXLIS* dr, int d) {
  using t = Tt<V>;
  const int g = t::Start(r) - t::End(l);
  // Without document information c is 0, and the large-type shortcut below is then open to lines
  // of small type as well.
  const int c = lay.DocInfo() ? lay.DocInfo()->charSize : 0;
  if (g < d && t::Own(l) && t::Own(r)) return true;
  if (t::Own(l) && t::Own(r) && l->size > 2 * c && r->size > 2 * c && g < std::min(l->size, r->size)) return true;
  // Almost touching boxes join without looking at neighbours. The division is whole: d = 30 lets a
  // gap of 1 through, while d below 10 asks for an overlap of at least 2.
  if ((t::Own(l) || t::Own(r) || (t::Und(l) && t::Und(r))) && g + 1 < d / 10) return true;
  if (g >= 3 * l->size) return false;
  const int index = (ul ? 8 : 0) + (dl ? 4 : 0) + (ur ? 2 : 0) + (dr ? 1 : 0);
  return table[index](lay.Mode(), l, r, ul, dl, ur, dr, d);
}

bool TYRLayout::CheckHoriNeighbor(const _BOXLIS* l, const _BOXLIS* r, const _BOXLIS* ul, const _BOXLIS* dl,
                                  const _BOXLIS* ur, const _BOXLIS* dr, int d) const {
  return Gateway<false>(*this, TYRCallHoriTable, l, r, ul, dl, ur, dr, d);
}

bool TYRLayout::CheckVertNeighbor(const _BOXLIS* l, const _BOXLIS* r, const _BOXLIS* ul, const _BOXLIS* dl,
                                  const _BOXLIS* ur, const _BOXLIS* dr, int d) const {
  return Gateway<true>(*this, TYRCallVertTable, l, r, ul, dl, ur, dr, d);
}
