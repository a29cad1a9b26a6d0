// TYRRectList: an engine object that is a list of TYRLinkRect elements,
// with tests of a rectangle against every rectangle of the list. It owns
// its elements (ITYRList) and deletes them with itself.
#pragma once
#include "velko/geometry/ITYRList.h"
#include "velko/geometry/TYRLinkRect.h"

class DLL_EXPORT TYRRectList : public TYRObject, public ITYRList {
 public:
  TYRRectList() = default;
  // Makes an empty list; nothing is copied.
  explicit TYRRectList(const TYRRectList* other);
  // A list over the chain that holds e.
  explicit TYRRectList(TYRLinkRect* e) : ITYRList(e) {}
  TYRRectList(const TYRRectList& other) = default;
  TYRRectList& operator=(const TYRRectList& other) = default;
  ~TYRRectList() override;

  TYRLinkRect* GetFirst() const { return static_cast<TYRLinkRect*>(GetFirstElm()); }

  // A clone whose rectangles are divided by n, rounded outwards: left / n,
  // top / n, (right + n - 1) / n, (bottom + n - 1) / n. n <= 0 raises code 2.
  virtual TYRRectList* Copy(int n) const;
  // Some rectangle overlaps r by more than n per mille of r's area.
  virtual bool IsInclude(const TYR::ITYRRect& r, int n) const;
  // Some rectangle includes r.
  virtual bool IsInclude(const TYR::ITYRRect& r) const;
  // The first rectangle that includes a or b decides: true when it includes
  // both; true when none includes either.
  virtual bool IsIncludeE(const TYR::ITYRRect& a, const TYR::ITYRRect& b) const;
  // An odd number of rectangles include r (nested areas alternate).
  virtual bool IsIncludeE(const TYR::ITYRRect& r) const;
  // Some rectangle overlaps r.
  virtual bool IsOverlap(const TYR::ITYRRect& r) const;
  virtual TYRRectList& operator*=(int n);
  virtual TYRRectList& operator/=(int n);

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  ITYRList* Create(IListElm* e) const override;
  ITYRList* Create(const ITYRList* list) const override;
  virtual void dummy() {}
};
