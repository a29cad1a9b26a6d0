/*
 * Keeps a record's two forms of link in step, the list link and the raw next pointer, and frees
 * whole chains. Resetting first cuts both neighbours off, then clears or refills the record.
 * Destroy walks a chain and hands each record to DestroyOne, which frees its sub-list first.
 */
#include "velko/cand/TYRCandInf.h"

_TYRCandInf::~_TYRCandInf() = default;

void _TYRCandInf::Detach() {
  if (m_pPrev != nullptr) {
    m_pPrev->PutNext(nullptr);
    m_pPrev = nullptr;
  }
  if (m_pNext != nullptr) {
    static_cast<_TYRCandInf*>(m_pNext)->m_pPrev = nullptr;
    LinkNext(nullptr);
  }
  next = nullptr;
}

void _TYRCandInf::ResetClean() {
  Detach();
  ITYRCandInfBase::ResetClean();
}

void _TYRCandInf::ResetTo(const ITYRCandInfBase& r) {
  Detach();
  ITYRCandInfBase::ResetTo(r);
}

void _TYRCandInf::Null() {
  IListElm::Null();
  next = nullptr;
}

_TYRCandInf* _TYRCandInf::GetNextChar() const {
  for (_TYRCandInf* r = GetNextCand(); r != nullptr; r = r->GetNextCand())
    if (!r->IsSpace() && !r->IsCR()) return r;
  return nullptr;
}

IListElm* _TYRCandInf::CloneElm() const { return new (GetMemory()) _TYRCandInf(*this); }

void _TYRCandInf::SetNext(void* nextElm) {
  // The pointer arrives as an IListElm, which is not the first base, so casting straight to the
  // record would give a shifted address.
  next = nextElm != nullptr ? static_cast<_TYRCandInf*>(static_cast<IListElm*>(nextElm)) : nullptr;
}

// Records are always _TYRCandInf objects.
void ITYRCandInfBase::DestroyOne(TYR::tagITYRCandInf* r) {
  if (r == nullptr) return;
  for (TYR::tagITYRCandInf* s = r->sub; s != nullptr;) {
    TYR::tagITYRCandInf* following = s->sub;
    auto* record = static_cast<_TYRCandInf*>(s);
    // Unlinked first, because deleting a linked record joins its neighbours.
    record->Null();
    delete record;
    s = following;
  }
  r->sub = nullptr;
  delete static_cast<_TYRCandInf*>(r);
}

void ITYRCandInfBase::Destroy(TYR::tagITYRCandInf* r) {
  while (r != nullptr) {
    auto* record = static_cast<_TYRCandInf*>(r);
    TYR::tagITYRCandInf* following = record->GetNextCand();
    if (following == nullptr) following = record->next;
    DestroyOne(record);
    r = following;
  }
}
