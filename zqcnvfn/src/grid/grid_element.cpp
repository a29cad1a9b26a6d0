// Rectangles, list nodes and styles of the grid rebuild's element model.
#include "grid/grid_element.h"

#include <algorithm>

#include "jchar/table/TYRTableRecords.h"

namespace zqcnv::grid {

void ITYRERect2::SetRect(int left, int top, int right, int bottom) {
  m_left = left;
  m_top = top;
  m_right = right;
  m_bottom = bottom;
}

// The edge sums are made in int, so x = 32000 with w = 1000 gives a right edge of 33000 instead of
// wrapping at 16 bits.
void ITYRERect2::UniteXYWH(int16_t x, int16_t y, int16_t w, int16_t h) {
  if (IsEmpty()) {
    SetFromXYWH(x, y, w, h);
    return;
  }
  SetRect(std::min<int>(m_left, x), std::min<int>(m_top, y), std::max<int>(m_right, x + w),
          std::max<int>(m_bottom, y + h));
}

// Only an empty rectangle takes over the direction of `other`; later calls keep it. An empty
// `other` is not skipped: its point is included in the result.
void ITYRERect2::Unite(const ITYRERect2& other) {
  if (IsEmpty()) {
    m_horizontal = other.IsHorizontal();
    SetRect(other.GetLeft(), other.GetTop(), other.GetRight(), other.GetBottom());
    return;
  }
  SetRect(std::min(m_left, other.GetLeft()), std::min(m_top, other.GetTop()), std::max(m_right, other.GetRight()),
          std::max(m_bottom, other.GetBottom()));
}

// Compares the four edges only, not the writing direction.
bool ITYRERect2::Differs(const ITYRERect2& other) const {
  return m_left != other.GetLeft() || m_top != other.GetTop() || m_right != other.GetRight() ||
         m_bottom != other.GetBottom();
}

TYREList2* TYREList2::GetFirst() {
  TYREList2* n = this;
  while (n->m_prev != nullptr) n = n->m_prev;
  return n;
}

TYREList2* TYREList2::GetLast() {
  TYREList2* n = this;
  while (n->m_next != nullptr) n = n->m_next;
  return n;
}

int TYREList2::CountChain() {
  int count = 0;
  for (TYREList2* n = GetFirst(); n != nullptr; n = n->m_next) ++count;
  return count;
}

// This node ends its chain, and the caller takes over the returned rest, null if there was none.
TYREList2* TYREList2::CutAfter() {
  TYREList2* rest = m_next;
  if (rest != nullptr) rest->m_prev = nullptr;
  m_next = nullptr;
  return rest;
}

// `chain` may be any node of a separate chain, which goes in whole: X-Y put after A in A-B gives
// A-X-Y-B and returns X. A node of this same chain would close the links into a loop.
TYREList2* TYREList2::InsertChainAfter(TYREList2* chain) {
  if (chain == nullptr) return nullptr;
  TYREList2* first = chain->GetFirst();
  TYREList2* last = chain->GetLast();
  TYREList2* oldNext = m_next;
  m_next = first;
  first->m_prev = this;
  last->m_next = oldNext;
  if (oldNext != nullptr) oldNext->m_prev = last;
  return first;
}

TYREList2* TYREList2::AppendChain(TYREList2* chain) {
  if (chain == nullptr) return nullptr;
  return GetLast()->InsertChainAfter(chain);
}

// Returns the node just before the old first one, not the new head; PutInFront therefore calls
// GetFirst afterwards.
TYREList2* TYREList2::PrependChain(TYREList2* chain) {
  if (chain == nullptr) return nullptr;
  TYREList2* last = chain->GetLast();
  TYREList2* first = GetFirst();
  last->m_next = first;
  first->m_prev = last;
  return last;
}

// The old successor is returned because the links are cleared, which lets the placing loops go on.
TYREList2* TYREList2::Unlink() {
  TYREList2* next = m_next;
  if (m_prev != nullptr) m_prev->m_next = m_next;
  if (m_next != nullptr) m_next->m_prev = m_prev;
  m_next = m_prev = nullptr;
  return next;
}

void TYREList2::DeleteChain(TYREList2* node) {
  if (node == nullptr) return;
  TYREList2* n = node->GetFirst();
  while (n != nullptr) {
    // Read before the delete, which frees the node holding the link.
    TYREList2* next = n->m_next;
    delete n;
    n = next;
  }
}

void ITYREStyle::SetFromLineRecord(const TYR_line& record) {
  m_kind = record.kind;
  m_width = record.thickness;
  // The record's colour bytes are stored in reverse: {1, 2, 3} becomes {3, 2, 1}.
  m_color[0] = record.colour[2];
  m_color[1] = record.colour[1];
  m_color[2] = record.colour[0];
}

ITYREStyle* ITYREStyle::InvertColor() {
  for (int i = 0; i < 3; ++i) m_color[i] = static_cast<uint8_t>(~m_color[i]);
  return this;
}

void TmpEBorder::CopyStyle(const ITYREStyle& style) {
  SetColor(style.GetColor());
  // The kind is replaced whole, so a separation mark here survives only if `style` has it too.
  m_kind = style.GetKind();
  m_width = style.GetWidth();
}

}  // namespace zqcnv::grid
