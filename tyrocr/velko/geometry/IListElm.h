// IListElm: the intrusive doubly linked list element of the engine. A record
// derives from it to carry its own next and previous links; a chain is
// reached from any of its elements. Every change of an element's next link
// calls that element's SetNext with the new value, so that a record can
// mirror the link into a public pointer of its own. An element belongs to
// at most one chain; deleting it takes it out of the chain, joining its
// neighbours. Heap instances follow the memory rule of the plain classes.
#pragma once
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

class ITYRList;

class DLL_EXPORT IListElm : public TYRThreadHeapAlloc {
 public:
  // A copy takes the two links as they stand (it points into the same
  // chain); real copies come from CloneElm.
  IListElm(const IListElm& other) = default;
  IListElm& operator=(const IListElm& other) = default;
  virtual ~IListElm();

  // Clears this element's links; the neighbours keep theirs.
  void Null();
  // this.next = e and e.previous = this; the old neighbours are untouched.
  IListElm* PutNext(IListElm* e);
  // Cuts this element from its old next and e from its old previous, then
  // links e after this one. The cut-off parts are not rejoined.
  IListElm* AddNext(IListElm* e);
  // The mirror image of AddNext.
  IListElm* AddPrev(IListElm* e);
  // Takes the element after this one out of the chain; null when none.
  IListElm* RemoveNext();
  // Takes this element out of its chain; returns the former next element.
  IListElm* RemoveMe();
  // Links e after the tail of this chain (cutting e from its previous
  // element); returns the former tail. An element of this chain itself is
  // left where it is.
  IListElm* Append(IListElm* e);
  // b when a is null, else a->Append(b); returns a, or b.
  static IListElm* Append(IListElm* a, IListElm* b);

  IListElm* GetNext() const { return m_pNext; }
  IListElm* GetPrev() const { return m_pPrev; }
  // Follows n links (0: this element); null when the chain ends first.
  IListElm* GetNext(int n) const;
  IListElm* GetPrev(int n) const;
  IListElm* GetHead() const;
  IListElm* GetTail() const;

 protected:
  friend class ITYRList;
  IListElm() = default;

  // A new unlinked element that copies this one's payload.
  virtual IListElm* CloneElm() const = 0;
  // Called with the new next element whenever the next link is set.
  virtual void SetNext(void* next);

  // Sets the next link and tells SetNext.
  void LinkNext(IListElm* e) {
    m_pNext = e;
    SetNext(e);
  }

  IListElm* m_pNext = nullptr;
  IListElm* m_pPrev = nullptr;
};
