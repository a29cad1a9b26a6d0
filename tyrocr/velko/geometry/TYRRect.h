// TYRRect: a rectangle that is an engine object (it lives on the memory
// manager of the thread that made it and goes back to the run-time heap),
// with the XML form <TYRRect x= y= w= h=>. TYRRectHV adds the writing
// direction (true for horizontal writing); its XML form is TYRRect's, the
// flag is not written.
#pragma once
#include "velko/core/TYRObject.h"
#include "velko/geometry/ITYRRectBase.h"

class DLL_EXPORT TYRRect : public TYRObject, public ITYRRectBase {
 public:
  TYRRect() = default;
  TYRRect(const TYRRect& r) = default;
  explicit TYRRect(const TYR::ITYRRect& r) : ITYRRectBase(r) {}
  explicit TYRRect(const TYR::ITYRRect* r) : ITYRRectBase(r) {}
  TYRRect(int left, int top, int right, int bottom) : ITYRRectBase(left, top, right, bottom) {}
  explicit TYRRect(const _TYR_RECT* r) : ITYRRectBase(r) {}
  explicit TYRRect(const TYR::tagTYR_IMAGE* image) : ITYRRectBase(image) {}
  ~TYRRect() override;
  TYRRect& operator=(const TYRRect& r) = default;
  using ITYRRect::operator=;

  // Appends <name x= y= w= h=> (name null: "TYRRect") under parent.
  void* ToXml(void* parent, const char16_t* name) const override;
  // Reads x, y, w and h (leading digits; 0 when missing) into Set.
  void FromXml(void* element) override;

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  virtual void dummy() {}
};

class DLL_EXPORT TYRRectHV : public TYRRect {
 public:
  TYRRectHV() = default;
  TYRRectHV(const TYRRectHV& r) = default;
  explicit TYRRectHV(const TYRRectHV* r);
  TYRRectHV(int left, int top, int right, int bottom, bool horizontal)
      : TYRRect(left, top, right, bottom), m_bHorizontal(horizontal) {}
  ~TYRRectHV() override;
  TYRRectHV& operator=(const TYRRectHV& r) = default;
  using ITYRRect::operator=;

  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool horizontal) { m_bHorizontal = horizontal; }

 protected:
  bool m_bHorizontal = true;
};
