/*
 * Keeps a head pointer and an element count over a doubly linked chain, and moves whole chains
 * between lists by relinking instead of copying. The adding methods accept any element of a chain,
 * step back to its head and refuse the chain the list already holds. Methods that take over
 * another list's elements relink them first and then clear that list, so one owner remains.
 */
#include "velko/geometry/ITYRList.h"

ITYRList::ITYRList(IListElm* e) {
  if (e != nullptr) {
    m_pHead = e->GetHead();
    m_nCount = CountChain(m_pHead);
  }
}

ITYRList::~ITYRList() { DeleteList(m_pHead); }

int ITYRList::CountChain(const IListElm* head) {
  int n = 0;
  for (const IListElm* e = head; e != nullptr; e = e->GetNext()) ++n;
  return n;
}

IListElm* ITYRList::CreateList(const IListElm* e) {
  IListElm* first = nullptr;
  IListElm* last = nullptr;
  try {
    for (; e != nullptr; e = e->GetNext()) {
      IListElm* copy = e->CloneElm();
      if (last == nullptr)
        first = copy;
      else
        last->PutNext(copy);
      last = copy;
    }
  } catch (...) {
    // When CloneElm throws, the caller never gets the copies made so far, so they are deleted here
    // before the exception goes on.
    DeleteList(first);
    throw;
  }
  return first;
}

void ITYRList::DeleteList(IListElm* e) {
  if (e == nullptr) return;
  e = e->GetHead();
  while (e != nullptr) {
    IListElm* next = e->GetNext();
    delete e;
    e = next;
  }
}

ITYRList* ITYRList::CloneList() const {
  ITYRList* list = Create(this);
  try {
    list->m_pHead = CreateList(m_pHead);
  } catch (...) {
    delete list;
    throw;
  }
  list->m_nCount = m_nCount;
  return list;
}

// A chain that is already this list's is not added again (it would close
// the list into a ring that no walk ever leaves).
bool ITYRList::IsOwnChain(const IListElm* head) const { return m_pHead != nullptr && head == m_pHead; }

void ITYRList::AddTail(IListElm* e) {
  if (e == nullptr) return;
  IListElm* head = e->GetHead();
  if (IsOwnChain(head)) return;
  if (m_pHead == nullptr)
    m_pHead = head;
  else
    GetLastElm()->PutNext(head);
  m_nCount += CountChain(head);
}

void ITYRList::AddTop(IListElm* e) {
  if (e == nullptr) return;
  IListElm* head = e->GetHead();
  if (IsOwnChain(head)) return;
  // Counted before the chains are joined: adding 2 elements to a list of 3 must add 2, but a walk
  // from head afterwards would find 5.
  const int n = CountChain(head);
  if (m_pHead != nullptr) head->GetTail()->PutNext(m_pHead);
  m_pHead = head;
  m_nCount += n;
}

void ITYRList::Add(IListElm* after, IListElm* e) {
  if (after == nullptr) {
    AddTop(e);
    return;
  }
  if (e == nullptr) return;
  IListElm* head = e->GetHead();
  if (IsOwnChain(head)) return;
  IListElm* tail = head->GetTail();
  const int n = CountChain(head);
  // The old follower is saved because PutNext overwrites this link; the new chain's tail is then
  // joined to it.
  IListElm* next = after->GetNext();
  after->PutNext(head);
  tail->PutNext(next);
  m_nCount += n;
}

void ITYRList::ConcatR(ITYRList* other) {
  if (other == nullptr || other == this || other->m_pHead == nullptr || IsOwnChain(other->m_pHead)) return;
  if (m_pHead == nullptr)
    m_pHead = other->m_pHead;
  else
    GetLastElm()->PutNext(other->m_pHead);
  m_nCount += other->m_nCount;
  // Cleared so that the other list's destructor does not delete the elements handed over.
  other->ClearList();
}

void ITYRList::ConcatL(ITYRList* other) {
  if (other == nullptr || other == this || other->m_pHead == nullptr || IsOwnChain(other->m_pHead)) return;
  if (m_pHead != nullptr) other->GetLastElm()->PutNext(m_pHead);
  m_pHead = other->m_pHead;
  m_nCount += other->m_nCount;
  other->ClearList();
}

void ITYRList::Insert(IListElm* after, ITYRList* other) {
  if (other == nullptr || other == this) return;
  Add(after, other->m_pHead);
  other->ClearList();
}

ITYRList* ITYRList::DivideList(IListElm* first, IListElm* last) {
  if (m_pHead == nullptr) return Create(this);
  if (first == nullptr) first = m_pHead;
  if (last == nullptr) last = GetLastElm();
  IListElm* before = first->GetPrev();
  IListElm* after = last->GetNext();
  // When the run starts at the head, the element after it becomes the head and must lose its back
  // link, or GetHead would walk from it into the run.
  if (before != nullptr)
    before->PutNext(after);
  else if (after != nullptr)
    CutPrev(after);
  if (first == m_pHead) m_pHead = after;
  // Both ends are cut before Create, so that the chain reached from first is just the run: taking
  // B..C out of A B C D leaves A D, and the count goes from 4 to 2.
  CutPrev(first);
  last->LinkNext(nullptr);
  ITYRList* part = Create(first);
  m_nCount -= part->m_nCount;
  return part;
}

ITYRList* ITYRList::DivideList(IListElm* e) {
  if (e == nullptr) {
    ITYRList* part = Create(this);
    part->m_pHead = m_pHead;
    part->m_nCount = m_nCount;
    ClearList();
    return part;
  }
  if (IListElm* before = e->GetPrev()) before->LinkNext(nullptr);
  CutPrev(e);
  if (e == m_pHead) m_pHead = nullptr;
  ITYRList* part = Create(e);
  m_nCount -= part->m_nCount;
  return part;
}

// The caller must pass an element of this list, because the count drops without a check. The
// element is not deleted and passes to the caller.
IListElm* ITYRList::Remove(IListElm* e) {
  if (e == nullptr) return nullptr;
  IListElm* next = e->GetNext();
  IListElm* before = e->GetPrev();
  if (before != nullptr) before->LinkNext(next);
  if (next != nullptr) next->m_pPrev = before;
  if (e == m_pHead) m_pHead = next;
  --m_nCount;
  return next;
}

void ITYRList::EmptyList() {
  IListElm* head = m_pHead;
  ClearList();
  DeleteList(head);
}

void ITYRList::ClearList() {
  m_pHead = nullptr;
  m_nCount = 0;
}

bool ITYRList::ValidateList() {
  const int n = CountChain(m_pHead);
  const bool same = n == m_nCount;
  m_nCount = n;
  return same;
}
