// _TYRCandInf: the engine's candidate record: an engine object (on the memory
// manager of the thread that made it), a list element whose record `next`
// pointer always mirrors its list link, and a candidate record with an XML
// form (<TYRChar> with a Rect, ten Cand children and a Font). A record is
// owned by whoever holds its chain; ITYRCandInfBase::Destroy and
// TYR2FreeCandInf free chains with their sub-lists.
#pragma once
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/core/TYRObject.h"
#include "velko/geometry/IListElm.h"

class DLL_EXPORT _TYRCandInf : public TYRObject, public IListElm, public ITYRCandInfBase {
 public:
  _TYRCandInf() = default;
  explicit _TYRCandInf(char16_t code) : ITYRCandInfBase(code) {}
  explicit _TYRCandInf(const TYR::ITYRRect& r) : ITYRCandInfBase(r) {}
  // A copy that starts unlinked.
  _TYRCandInf(const _TYRCandInf& other) : TYRObject(other), IListElm(), ITYRCandInfBase(other) {}
  // Null gives the empty record on the calling thread's manager.
  explicit _TYRCandInf(const _TYRCandInf* other)
      : TYRObject(other != nullptr ? static_cast<const TYRObject&>(*other) : TYRObject()), IListElm(),
        ITYRCandInfBase(other) {}
  ~_TYRCandInf() override;
  using ITYRRect::operator=;

  // Take the record out of its chain without joining the rest, then the
  // operations of ITYRCandInfBase.
  void ResetClean() override;
  void ResetTo(const ITYRCandInfBase& r) override;
  // Clears the two list links and next; the neighbours keep theirs.
  void Null() override;

  // The next record of the list that is neither a space nor a line feed.
  _TYRCandInf* GetNextChar() const;
  _TYRCandInf* GetNextCand() const { return static_cast<_TYRCandInf*>(GetNext()); }

  void* ToXml(void* parent, const char16_t* name) const override;
  // A Cand whose "No" is missing or outside 0 to 9 raises code 2.
  void FromXml(void* element) override;

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  IListElm* CloneElm() const override;
  void SetNext(void* nextElm) override;
  // Cuts both links without joining the neighbours.
  void Detach();
  virtual void dummy() {}
};
