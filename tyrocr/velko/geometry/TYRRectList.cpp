/*
 * Answers questions about a rectangle, or a pair of them, by walking the chain of list elements
 * from the first one, and scales the whole list either in place or into a new copy. Most tests
 * stop at the element that decides; the odd-count test has to see the whole chain. The Create
 * overrides make further lists of this same class, which the downcast in Copy depends on.
 */
#include "velko/geometry/TYRRectList.h"

#include "velko/core/TYRException.h"

TYRRectList::TYRRectList(const TYRRectList*) {}

TYRRectList::~TYRRectList() {
  // Deleted here, while the elements' own class is still whole.
  EmptyList();
}

ITYRList* TYRRectList::Create(IListElm* e) const {
  return new (GetMemory()) TYRRectList(static_cast<TYRLinkRect*>(e));
}

ITYRList* TYRRectList::Create(const ITYRList*) const { return new (GetMemory()) TYRRectList(); }

TYRRectList* TYRRectList::Copy(int n) const {
  // Checked before the clone is made, so a refused divisor leaves nothing behind to free.
  if (n <= 0) TYR_THROW(2, u"TYRRectList::Copy");
  auto* copy = static_cast<TYRRectList*>(CloneList());
  // With n = 2 the rectangle (3, 3, 8, 9) becomes (1, 1, 4, 5).
  for (TYRLinkRect* r = copy->GetFirst(); r != nullptr; r = r->GetNextRect())
    r->Set2(r->Left() / n, r->Top() / n, (r->Right() + n - 1) / n, (r->Bottom() + n - 1) / n);
  return copy;
}

bool TYRRectList::IsInclude(const TYR::ITYRRect& r, int n) const {
  for (TYRLinkRect* e = GetFirst(); e != nullptr; e = e->GetNextRect())
    if (e->IsIncludeEx(r, n)) return true;
  return false;
}

bool TYRRectList::IsInclude(const TYR::ITYRRect& r) const {
  for (TYRLinkRect* e = GetFirst(); e != nullptr; e = e->GetNextRect())
    if (e->ITYRRect::IsInclude(r)) return true;
  return false;
}

bool TYRRectList::IsIncludeE(const TYR::ITYRRect& a, const TYR::ITYRRect& b) const {
  for (TYRLinkRect* e = GetFirst(); e != nullptr; e = e->GetNextRect()) {
    const bool hasA = e->ITYRRect::IsInclude(a);
    const bool hasB = e->ITYRRect::IsInclude(b);
    // An element that holds neither is passed over, so list order matters.
    if (hasA || hasB) return hasA && hasB;
  }
  return true;
}

bool TYRRectList::IsIncludeE(const TYR::ITYRRect& r) const {
  // Starts at false, so an empty list answers false.
  bool odd = false;
  for (TYRLinkRect* e = GetFirst(); e != nullptr; e = e->GetNextRect())
    if (e->ITYRRect::IsInclude(r)) odd = !odd;
  return odd;
}

bool TYRRectList::IsOverlap(const TYR::ITYRRect& r) const {
  for (TYRLinkRect* e = GetFirst(); e != nullptr; e = e->GetNextRect())
    if (e->ITYRRect::IsOverlap(r)) return true;
  return false;
}

TYRRectList& TYRRectList::operator*=(int n) {
  for (TYRLinkRect* e = GetFirst(); e != nullptr; e = e->GetNextRect()) *e *= n;
  return *this;
}

TYRRectList& TYRRectList::operator/=(int n) {
  // The rounding is that of the element's own /=, not the outward rounding of Copy.
  for (TYRLinkRect* e = GetFirst(); e != nullptr; e = e->GetNextRect()) *e /= n;
  return *this;
}
