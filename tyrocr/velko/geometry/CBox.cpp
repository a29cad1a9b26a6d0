/*
 * Keeps a singly linked list of boxes that it owns, walking from the head for lookups, insertions
 * and hit tests. Every way of adding ends in AddBoxAt, and single deletions end in DeleteAfter, so
 * links and m_nCount change together there; RemoveAll clears both itself. A checked text box marks
 * the list edited when it enters or leaves, except through RemoveHead.
 */
#include "velko/geometry/CBox.h"

#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"

namespace {
bool SameEdges(const TYR::ITYRRect& a, const TYR::ITYRRect& b) {
  return a.Left() == b.Left() && a.Top() == b.Top() && a.Right() == b.Right() && a.Bottom() == b.Bottom();
}
bool MarksEdited(const OCRBOX* box) { return box->kind == CBox::kText && box->check; }
}  // namespace

OCRBOX::OCRBOX(const TYR::ITYRRect* r) : TYRRect(r) {}
OCRBOX::~OCRBOX() = default;

CBox::~CBox() { RemoveAll(); }

OCRBOX* CBox::GetAt(int c) const {
  if (c < -1) throw TYRException(2, u"CBox::GetAt", __FILE__, __LINE__);
  if (c == -1 || m_pHead == nullptr) return nullptr;
  OCRBOX* box = m_pHead;
  // The walk stops at the last box: position 5 in a list of three gives the third.
  for (; c > 0 && box->next != nullptr; --c) box = box->next;
  return box;
}

void CBox::AddBoxAt(int c, const TYR::ITYRRect& r, int kind, bool check) {
  // Checked before the box is made, so GetAt below cannot throw and leave an unlinked box behind.
  if (c < -1) throw TYRException(2, u"CBox::AddBoxAt", __FILE__, __LINE__);
  auto* box = new (GetMemory()) OCRBOX(nullptr);
  box->Set2(r.Left(), r.Top(), r.Right(), r.Bottom());
  box->kind = kind;
  box->check = check;
  if (MarksEdited(box)) m_bEdited = true;
  OCRBOX* after = GetAt(c);
  if (after == nullptr) {
    box->next = m_pHead;
    m_pHead = box;
  } else {
    box->next = after->next;
    after->next = box;
  }
  ++m_nCount;
  if (ITYRDebug* log = TYRLoggerAbove(3))
    log->FLog1(__FILE__, __LINE__, "AddBox:%d:(%d,%d,%d,%d),%d,%d\n", m_nCount, r.Left(), r.Top(), r.Right(),
               r.Bottom(), kind, check ? 1 : 0);
}

void CBox::AddToHead(const TYR::ITYRRect& r, int kind, bool check) {
  for (const OCRBOX* b = m_pHead; b != nullptr; b = b->next)
    if (SameEdges(*b, r)) return;
  AddBoxAt(-1, r, kind, check);
}

bool CBox::IncludesABox(const TYR::ITYRRect& r) const {
  for (const OCRBOX* b = m_pHead; b != nullptr; b = b->next)
    if (r.IsInclude(*b)) return true;
  return false;
}

void CBox::AddToTail(const TYR::ITYRRect& r, int kind, bool check) {
  // When a box is included the list is not empty, so position 0 is the head and the new box
  // becomes second.
  AddBoxAt(IncludesABox(r) ? 0 : 0x7FFFFFFF, r, kind, check);
}

int CBox::RemoveBoxAt(const TYR::ITYRRect& r) {
  try {
    int position = 0;
    for (const OCRBOX* b = m_pHead; b != nullptr; b = b->next, ++position) {
      if (SameEdges(*b, r)) {
        // The deletion frees b, so the walk must end here.
        DeleteBoxAt(position);
        return 0;
      }
    }
    return 2;
  } catch (const TYR::ITYRException& e) {
    return e.No();
  }
}

void CBox::DeleteAfter(OCRBOX* before, bool markEdited) {
  OCRBOX* box = before != nullptr ? before->next : m_pHead;
  if (box == nullptr) throw TYRWarning(2, u"CBox::DeleteBoxAt1", __FILE__, __LINE__);
  if (before != nullptr)
    before->next = box->next;
  else
    m_pHead = box->next;
  // The box is examined before it is freed.
  if (markEdited && MarksEdited(box)) m_bEdited = true;
  delete box;
  --m_nCount;
}

void CBox::DeleteBoxAt(int c) {
  if (c >= m_nCount) throw TYRWarning(2, u"CBox::DeleteBoxAt0", __FILE__, __LINE__);
  if (c < 0) throw TYRWarning(2, u"CBox::DeleteBoxAt1", __FILE__, __LINE__);
  OCRBOX* before = nullptr;
  // Stops one box early, as the links run only forward: for c = 2, before ends on the second box
  // and the third is deleted.
  for (int i = 0; i < c; ++i) {
    OCRBOX* step = before != nullptr ? before->next : m_pHead;
    if (step == nullptr) throw TYRWarning(2, u"CBox::DeleteBoxAt1", __FILE__, __LINE__);
    before = step;
  }
  DeleteAfter(before, true);
}

void CBox::RemoveHead() {
  if (m_nCount <= 0) return;
  DeleteAfter(nullptr, false);
}

void CBox::RemoveAll() {
  while (m_pHead != nullptr) {
    OCRBOX* box = m_pHead;
    // The head moves on before the delete, so no freed box is read.
    m_pHead = box->next;
    if (MarksEdited(box)) m_bEdited = true;
    delete box;
  }
  m_nCount = 0;
}

void CBox::AddRegionBox(const TYR::ITYRRect& r, int regionKind) {
  if (regionKind == -1) return;
  if (regionKind == 2 || regionKind == 4)
    AddBoxAt(IncludesABox(r) ? 0 : 0x7FFFFFFF, r, kPictureArea, false);
  else
    AddToTail(r, kText, true);
}

int CBox::InReverseRect(int x, int y) const {
  int inside = 0;
  for (const OCRBOX* b = m_pHead; b != nullptr; b = b->next)
    if (b->reversed && b->IsInside(x, y)) ++inside;
  // Reversals cancel in pairs: a point inside two reversed boxes gives 0, inside three gives 1.
  return inside & 1;
}
