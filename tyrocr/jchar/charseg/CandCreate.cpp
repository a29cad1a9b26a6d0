// Candidate creation: records over one or more consecutive base boxes, the
// merge ranges that limit them, the size check of a merge against the
// line, the move of the line band to a box, and the leading spaces of an
// indented line.
#include <algorithm>

#include "jchar/charseg/RecogLineStr.h"
#include "velko/core/TYRException.h"

namespace {
[[noreturn]] void Jump(int code, const char16_t* where) { throw TYRExceptionJump(code, where, __FILE__, __LINE__); }
}  // namespace

int RecogLineStr::CreateTopSpace(int start) {
  const int k = m_pLine != nullptr ? (m_pLine->flags & LINE_INDENT) : 0;
  if (start + k >= m_nRecordCapacity) Jump(518, u"RecogLineStr::CreateTopSpace");
  for (int i = 0; i < k; ++i) {
    Rec* r = static_cast<Rec*>(m_pFactory->Create(u' '));
    r->inf &= static_cast<uint16_t>(~TYR::tagITYRCandInf::kHankaku);
    r->cand[0].value = 0;
    SetAlt(r, nullptr);
    SetNextIndex(r, start + i + 1);
    m_RecordTable[start + i] = r;
  }
  return start + k;
}

// The last box of b's group.
int RecogLineStr::GroupEnd(int b) const {
  if (m_GroupLink[b] == -1) {
    int g = b + 1;
    while (g < m_nBoxCount && m_GroupLink[g] == -1) ++g;
    return std::min(g, m_nBoxCount - 1);
  }
  return m_GroupLink[b] <= b ? b : m_GroupLink[b];
}

// Extent along the line of the union of boxes first..last.
int RecogLineStr::Extent(int first, int last) const {
  return m_bHorizontal ? m_BaseBox[last]->right - m_BaseBox[first]->left + 1
                       : m_BaseBox[last]->bottom - m_BaseBox[first]->top + 1;
}

RecogLineStr::Rec* RecogLineStr::MakeRecord(int first, int last) {
  Rec* r = static_cast<Rec*>(m_pFactory->Create());
  int l = m_BaseBox[first]->left, t = m_BaseBox[first]->top, rt = m_BaseBox[first]->right,
      b = m_BaseBox[first]->bottom;
  for (int i = first + 1; i <= last; ++i) {
    const _BSBOX* x = m_BaseBox[i];
    l = std::min<int>(l, x->left), t = std::min<int>(t, x->top);
    rt = std::max<int>(rt, x->right), b = std::max<int>(b, x->bottom);
  }
  r->Set2(l, t, rt + 1, b + 1);
  if (last != first && m_EndRec[first] != nullptr && (m_EndRec[first]->inf & 0x0004)) r->cand[0].code = 777;
  r->inf = 0;
  r->SetCenterOfRect(0);
  SetAlt(r, nullptr);
  SetNextIndex(r, -1);
  return r;
}

int RecogLineStr::GetMergeRange(int b, int maxWidth) {
  if (b >= m_nBoxCount) return m_nBoxCount;
  const int end = GroupEnd(b) + 1;
  const bool kutou = (m_BaseBox[b]->flags & BSBOX_LOWERMARK) != 0;
  const char16_t* where = kutou ? (m_bHorizontal ? u"TYRJCharSeg::HorGetKutouMergeRange"
                                                 : u"TYRJCharSeg::VerGetKutouMergeRange")
                                : (m_bHorizontal ? u"TYRJCharSeg::HorGetOtherMergeRange"
                                                 : u"TYRJCharSeg::VerGetOtherMergeRange");
  int i = b;
  while (i < end - 1) {
    if (m_BaseBox[i] == nullptr || m_BaseBox[i + 1] == nullptr) Jump(516, where);
    const bool punct = (m_BaseBox[i + 1]->flags & BSBOX_LOWERMARK) != 0;
    if (punct != kutou || Extent(b, i + 1) > maxWidth) break;
    ++i;
  }
  return i;
}

int RecogLineStr::GetMaxMergeRange(int maxWidth) {
  const int b = m_nCurBox;
  const int end = b >= m_nBoxCount ? m_nBoxCount : GroupEnd(b);
  int i = b;
  while (i < end) {
    if (m_BaseBox[i] == nullptr || m_BaseBox[i + 1] == nullptr)
      Jump(516, m_bHorizontal ? u"TYRJCharSeg::HorGetMaxMergeRange" : u"TYRJCharSeg::VerGetMaxMergeRange");
    if (Extent(b, i + 1) > maxWidth) break;
    ++i;
  }
  return i;
}

void RecogLineStr::AdjustLineBand(_BSBOX* box) {
  if (m_pLine == nullptr || m_pCursor == nullptr || box == nullptr) return;
  const int slope = m_pCursor->slope;
  const _BSBOX* anchor = m_pCursor->anchor;
  int nearb, farb;
  if (m_bHorizontal) {
    if (anchor != nullptr) {
      const int shift = SlopeShift(box->left - anchor->left, slope);
      nearb = anchor->top + shift, farb = anchor->bottom + shift;
    } else {
      const int shift = SlopeShift(box->left - (m_pArea != nullptr ? m_pArea->Left() : 0), slope);
      nearb = m_pLine->near0 + shift, farb = m_pLine->far0 + shift;
    }
    if ((box->flags & BSBOX_HEIGHTMATCH) && std::abs(box->top - nearb) <= 9 && std::abs(box->bottom - farb) <= 9) {
      nearb = box->top, farb = box->bottom;
      m_pCursor->anchor = box;
    }
  } else {
    if (anchor != nullptr) {
      const int shift = SlopeShift(box->top - anchor->top, slope);
      nearb = anchor->left + shift, farb = anchor->right + shift;
    } else {
      const int shift = SlopeShift(box->top - (m_pArea != nullptr ? m_pArea->Top() : 0), slope);
      nearb = m_pLine->near0 + shift, farb = m_pLine->far0 + shift;
    }
    if ((box->flags & BSBOX_WIDTHMATCH) && std::abs(box->left - nearb) <= 9 && std::abs(box->right - farb) <= 9) {
      nearb = box->left, farb = box->right;
      m_pCursor->anchor = box;
    }
  }
  m_pLine->near1 = static_cast<int16_t>(nearb);
  m_pLine->far1 = static_cast<int16_t>(farb);
}

bool RecogLineStr::CheckRectSize(int last, int* small, int* setApart) {
  const int first = m_nCurBox;
  const bool h = m_bHorizontal;
  if (first < 0 || last < first || last >= m_nBoxCapacity)
    Jump(516, h ? u"RecogLineStr::HorCheckRectSize" : u"RecogLineStr::VerCheckRectSize");
  if (m_BaseBox[first] == nullptr || m_BaseBox[last] == nullptr)
    Jump(516, h ? u"RecogLineStr::HorCheckRectSize-2" : u"RecogLineStr::VerCheckRectSize-2");
  int l = m_BaseBox[first]->left, t = m_BaseBox[first]->top, r = m_BaseBox[first]->right,
      b = m_BaseBox[first]->bottom;
  for (int i = first + 1; i <= last; ++i) {
    const _BSBOX* x = m_BaseBox[i];
    if (x == nullptr) Jump(516, h ? u"RecogLineStr::HorCheckRectSize-3" : u"RecogLineStr::VerCheckRectSize-2");
    l = std::min<int>(l, x->left), t = std::min<int>(t, x->top);
    r = std::max<int>(r, x->right), b = std::max<int>(b, x->bottom);
  }
  // A comma or full stop set apart low in its own cell (a lower mark
  // clear of its neighbour) is never part of a larger character: the
  // record that takes it with the character before or after it is two
  // characters read as one (る。 as ξ, は、 as 仏 where the small mark
  // reads poorly at 200 dpi). The first record of a position keeps the
  // two apart the same way.
  if (MixesLowerMark(first, last) || MarkPastCell(first, last)) return false;
  const int w = r - l + 1, ht = b - t + 1;
  auto gap = [&](int next, int prev) -> int {
    if (prev < 0 || next >= m_nBoxCount) return -1;
    return h ? GetBoxGapH(m_BaseBox[next], m_BaseBox[prev]) : GetBoxGapV(m_BaseBox[next], m_BaseBox[prev]);
  };
  const int before = gap(first, first - 1), after = gap(last + 1, last);
  const int pitch = m_pLine != nullptr ? m_pLine->pitch : 0;
  // Along is the extent along the line, across the one across it.
  const int along = h ? w : ht, across = h ? ht : w;
  const int size = h ? m_nCharWidth : m_nCharHeight;
  const int acrossSize = h ? m_nCharWidth : m_nCharHeight;
  const int acrossSmall = h ? m_nCharHeight : m_nCharWidth;
  const int d = pitch - size;
  // (a lower mark that ends its line after a character is its full stop:
  // the line's dust test kept it as one)
  const bool endStop = after == -1 && before >= 0 && before < size / 2 && first == last &&
                       (m_BaseBox[first]->flags & BSBOX_LOWERMARK) != 0;
  if (along < size / 10 && across < acrossSize / 10 && (before == -1 || before >= d / 3) &&
      (after == -1 || after >= d / 3) && !endStop) {
    *setApart = 1;
    return true;
  }
  if (along < size / 7 && across < acrossSmall / 7 && before < d && after < d) {
    *small = 1;
    return false;
  }
  return true;
}

bool RecogLineStr::MixesLowerMark(int first, int last) const {
  const bool h = m_bHorizontal;
  for (int i = first; i < last; ++i) {
    const _BSBOX* a = m_BaseBox[i];
    const _BSBOX* b = m_BaseBox[i + 1];
    if (((a->flags ^ b->flags) & BSBOX_LOWERMARK) == 0) continue;
    // The mark stands clear of its neighbour by a third of its own extent
    // along the line, neither of its sides is more than twice the other,
    // and its longer side is at least a sixth of the line's character
    // size: a stroke of a character whose thin bar vanished at low
    // resolution (the foot of 出, the side of 口 in 訪) is long and thin,
    // and a speck of a worn stroke is smaller.
    const _BSBOX* mark = (a->flags & BSBOX_LOWERMARK) != 0 ? a : b;
    const int gap = h ? b->left - a->right - 1 : b->top - a->bottom - 1;
    const int along = h ? mark->right - mark->left + 1 : mark->bottom - mark->top + 1;
    const int across = h ? mark->bottom - mark->top + 1 : mark->right - mark->left + 1;
    const int size = h ? m_nCharHeight : m_nCharWidth;
    const bool squarish = along <= 2 * across && across <= 2 * along;
    // A comma or full stop of a horizontal line sits low, its middle in the
    // lower third of the line even when wear took its tail; a small box
    // whose middle stands higher is a stroke apart in the middle of a
    // character (the tick of a worn ト apart from its stem), and the
    // character is offered whole.
    if (h && m_pLine != nullptr &&
        3 * (2 * m_pLine->far1 - mark->top - mark->bottom) > 2 * (m_pLine->far1 - m_pLine->near1 + 1))
      continue;
    if (gap > 0 && gap * 3 >= along && squarish && std::max(along, across) * 6 >= size) return true;
  }
  return false;
}

// A comma or full stop of the horizontal forms set upright in a column
// sits at the bottom left of its cell, just above the next character, and
// is flagged as no lower mark (those of the vertical forms stand at the
// right). A record that takes it with the character after or before it
// reaches further down the column than a character does (more than 1.15
// times the character size): two characters read as one (た。コ with 。コ
// read as 三). The mark is at most two fifths of the character size both
// ways, at least a sixth of it one way, and stands clear of the box beside
// it.
bool RecogLineStr::MarkPastCell(int first, int last) const {
  if (m_bHorizontal || first >= last) return false;
  const int size = m_nCharHeight;
  const _BSBOX* a = m_BaseBox[first];
  const _BSBOX* b = m_BaseBox[last];
  int top = a->top, bottom = a->bottom;
  for (int i = first + 1; i <= last; ++i) {
    top = std::min(top, int{m_BaseBox[i]->top});
    bottom = std::max(bottom, int{m_BaseBox[i]->bottom});
  }
  if (size <= 0 || (bottom - top + 1) * 20 <= size * 23) return false;
  auto mark = [size](const _BSBOX* x, const _BSBOX* beside, bool before) {
    const int w = x->right - x->left + 1, h = x->bottom - x->top + 1;
    const int gap = before ? beside->top - x->bottom - 1 : x->top - beside->bottom - 1;
    return w * 5 <= size * 2 && h * 5 <= size * 2 && std::max(w, h) * 6 >= size && gap > 0;
  };
  return mark(a, m_BaseBox[first + 1], true) || mark(b, m_BaseBox[last - 1], false);
}

bool RecogLineStr::IsSpacedSmallBox(int b, int e, int size) {
  const _BSBOX* x = m_BaseBox[b];
  if (x == nullptr || x->right - x->left + 1 > size / 10 || x->bottom - x->top + 1 > size / 10 || b == m_nCurBox ||
      b == e)
    return false;
  const _BSBOX* prev = b > 0 ? m_BaseBox[b - 1] : nullptr;
  const _BSBOX* next = b + 1 < m_nBoxCount ? m_BaseBox[b + 1] : nullptr;
  const int before = m_bHorizontal ? GetBoxGapH(x, prev) : GetBoxGapV(x, prev);
  const int after = m_bHorizontal ? GetBoxGapH(next, x) : GetBoxGapV(next, x);
  return before >= size / 20 && after <= size / 20;
}
