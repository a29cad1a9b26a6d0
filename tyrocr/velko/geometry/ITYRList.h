// ITYRList: a list of IListElm chains: the head element and a stored count.
// The list owns the elements of its chain and deletes them when it is
// destroyed or emptied; ClearList, ConcatR, ConcatL, Insert and DivideList
// hand elements over without deleting them. The count is kept by the
// operations, not recomputed (an element deleted directly leaves it behind;
// ValidateList repairs it). A copy made by the copy constructor shares the
// elements; real copies come from CloneList. Heap instances follow the
// memory rule of the plain classes.
#pragma once
#include "velko/geometry/IListElm.h"

class DLL_EXPORT ITYRList : public TYRThreadHeapAlloc {
 public:
  ITYRList(const ITYRList& other) = default;
  ITYRList& operator=(const ITYRList& other) = default;
  virtual ~ITYRList();

  // Copies the chain from e on, each element by CloneElm; returns the
  // first copy (null for null).
  static IListElm* CreateList(const IListElm* e);
  // Deletes every element of the chain that holds e, from its head.
  static void DeleteList(IListElm* e);

  IListElm* GetFirstElm() const { return m_pHead; }
  int Length() const { return m_nCount; }
  IListElm* GetLastElm() const { return m_pHead != nullptr ? m_pHead->GetTail() : nullptr; }

  // A new list of the same kind holding copies of the elements.
  virtual ITYRList* CloneList() const;
  // The chain holding e, from its head, goes to the tail / in front / after
  // `after` (in front when after is null). The list's own chain (a list
  // copied field by field shares it) is not added again.
  virtual void AddTail(IListElm* e);
  virtual void AddTop(IListElm* e);
  virtual void Add(IListElm* after, IListElm* e);
  // Moves the other list's elements to the tail / the front; the other list
  // is left empty.
  virtual void ConcatR(ITYRList* other);
  virtual void ConcatL(ITYRList* other);
  // Add(after, other's head); the other list is left empty.
  virtual void Insert(IListElm* after, ITYRList* other);
  // Cuts the run first..last (null: the head / the tail) out into a new
  // list of the same kind and returns it.
  virtual ITYRList* DivideList(IListElm* first, IListElm* last);
  // Cuts e and everything after it into a new list (null: every element).
  virtual ITYRList* DivideList(IListElm* e);
  // Joins e's neighbours and returns the element that followed e; e keeps
  // its own links.
  virtual IListElm* Remove(IListElm* e);
  // Deletes every element.
  virtual void EmptyList();
  // Forgets the elements without deleting them.
  virtual void ClearList();
  // Counts the chain, stores the count; true when it was right.
  virtual bool ValidateList();

 protected:
  ITYRList() = default;
  // A list over the chain that holds e.
  explicit ITYRList(IListElm* e);

  virtual ITYRList* Create(IListElm* e) const = 0;
  virtual ITYRList* Create(const ITYRList* list) const = 0;

  static int CountChain(const IListElm* head);
  bool IsOwnChain(const IListElm* head) const;
  // Clears one link without telling anybody else.
  static void CutPrev(IListElm* e) { e->m_pPrev = nullptr; }

  IListElm* m_pHead = nullptr;
  int m_nCount = 0;
};
