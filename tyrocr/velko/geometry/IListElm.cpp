/*
 * Links elements into a doubly linked chain through pointers held in the elements themselves.
 * AddNext, AddPrev and Append cut the links they replace, so both directions stay in step, while
 * PutNext leaves former neighbours untouched. Nothing here deletes an element; a destroyed one
 * only joins its neighbours.
 */
#include "velko/geometry/IListElm.h"

IListElm::~IListElm() {
  if (m_pPrev != nullptr) m_pPrev->LinkNext(m_pNext);
  if (m_pNext != nullptr) m_pNext->m_pPrev = m_pPrev;
  m_pPrev = nullptr;
  m_pNext = nullptr;
}

void IListElm::SetNext(void*) {}

void IListElm::Null() {
  LinkNext(nullptr);
  m_pPrev = nullptr;
}

// Former neighbours keep their old pointers, so this suits elements that are not yet linked on
// these sides.
IListElm* IListElm::PutNext(IListElm* e) {
  LinkNext(e);
  if (e != nullptr) e->m_pPrev = this;
  return e;
}

IListElm* IListElm::AddNext(IListElm* e) {
  // The old successor becomes the head of a separate chain.
  if (m_pNext != nullptr) m_pNext->m_pPrev = nullptr;
  LinkNext(e);
  if (e != nullptr) {
    if (e->m_pPrev != nullptr) e->m_pPrev->LinkNext(nullptr);
    e->m_pPrev = this;
  }
  return e;
}

IListElm* IListElm::AddPrev(IListElm* e) {
  if (m_pPrev != nullptr) m_pPrev->LinkNext(nullptr);
  m_pPrev = e;
  if (e != nullptr) {
    if (e->m_pNext != nullptr) e->m_pNext->m_pPrev = nullptr;
    e->LinkNext(this);
  }
  return e;
}

IListElm* IListElm::RemoveNext() {
  IListElm* next = m_pNext;
  if (next != nullptr) next->RemoveMe();
  // Returns the element taken out, whereas RemoveMe returns the one that followed.
  return next;
}

IListElm* IListElm::RemoveMe() {
  IListElm* next = m_pNext;
  if (m_pPrev != nullptr) m_pPrev->LinkNext(next);
  if (next != nullptr) next->m_pPrev = m_pPrev;
  // Clears the element's own links last, since the neighbours are joined through them.
  Null();
  return next;
}

// An element of this very chain is not appended: linking it after the tail
// would close the chain into a ring that no walk ever leaves.
IListElm* IListElm::Append(IListElm* e) {
  IListElm* tail = GetTail();
  if (e != nullptr && e != tail && e->GetHead() != GetHead()) {
    // Elements after e come along; those before it stay behind as their own chain.
    if (e->m_pPrev != nullptr) e->m_pPrev->LinkNext(nullptr);
    tail->LinkNext(e);
    e->m_pPrev = tail;
  }
  // This is the tail from before the append, not the new one.
  return tail;
}

IListElm* IListElm::Append(IListElm* a, IListElm* b) {
  if (a == nullptr) return b;
  a->Append(b);
  return a;
}

IListElm* IListElm::GetNext(int n) const {
  const IListElm* e = this;
  // Returns null past the end, and the element itself for n of 0 or less.
  for (; e != nullptr && n > 0; --n) e = e->m_pNext;
  return const_cast<IListElm*>(e);
}

IListElm* IListElm::GetPrev(int n) const {
  const IListElm* e = this;
  for (; e != nullptr && n > 0; --n) e = e->m_pPrev;
  return const_cast<IListElm*>(e);
}

IListElm* IListElm::GetHead() const {
  const IListElm* e = this;
  while (e->m_pPrev != nullptr) e = e->m_pPrev;
  return const_cast<IListElm*>(e);
}

IListElm* IListElm::GetTail() const {
  const IListElm* e = this;
  while (e->m_pNext != nullptr) e = e->m_pNext;
  return const_cast<IListElm*>(e);
}
