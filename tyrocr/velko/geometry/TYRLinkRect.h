// Rectangles that are list elements. ITYRLinkRect is the abstract plain
// form; TYRLinkRect is the engine object the rectangle lists hold, and
// TYRLinkRectHV carries the writing direction too. CloneElm makes an
// unlinked copy on the memory manager of the object it copies. Elements
// start unlinked.
#pragma once
#include "velko/geometry/IListElm.h"
#include "velko/geometry/TYRRect.h"

class DLL_EXPORT ITYRLinkRect : public ITYRRectBase, public IListElm {
 public:
  ITYRLinkRect() = default;
  // Takes the rectangle; the copy starts unlinked.
  ITYRLinkRect(const ITYRLinkRect& r) : ITYRRectBase(r), IListElm() {}
  explicit ITYRLinkRect(const TYR::ITYRRect* r) : ITYRRectBase(r) {}
  ITYRLinkRect(int left, int top, int right, int bottom) : ITYRRectBase(left, top, right, bottom) {}
  explicit ITYRLinkRect(const _TYR_RECT* r) : ITYRRectBase(r) {}
  explicit ITYRLinkRect(const TYR::tagTYR_IMAGE* image) : ITYRRectBase(image) {}
  ~ITYRLinkRect() override;
  using ITYRRect::operator=;

  using ITYRRectBase::operator new;
  using ITYRRectBase::operator delete;
};

class DLL_EXPORT TYRLinkRect : public TYRObject, public ITYRLinkRect {
 public:
  // Takes the rectangle of r.
  explicit TYRLinkRect(const TYRRect& r) : ITYRLinkRect(&r) {}
  // An unlinked copy (CloneElm's).
  TYRLinkRect(const TYRLinkRect& r) = default;
  ~TYRLinkRect() override;
  using ITYRRect::operator=;

  TYRLinkRect* GetNextRect() const { return static_cast<TYRLinkRect*>(GetNext()); }

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  IListElm* CloneElm() const override;
  virtual void dummy() {}
};

class DLL_EXPORT TYRLinkRectHV : public TYRRectHV, public IListElm {
 public:
  TYRLinkRectHV() = default;
  TYRLinkRectHV(const TYRLinkRectHV& r) : TYRRectHV(r), IListElm() {}
  explicit TYRLinkRectHV(const TYRLinkRectHV* r);
  TYRLinkRectHV(int left, int top, int right, int bottom, bool horizontal)
      : TYRRectHV(left, top, right, bottom, horizontal) {}
  ~TYRLinkRectHV() override;
  using ITYRRect::operator=;

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  IListElm* CloneElm() const override;
};
