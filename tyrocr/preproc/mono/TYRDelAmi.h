// Speckle removal: TYRDelAmi clears, in place, the bounding box of every
// 4-connected black component of an area that fits into a square of a given
// size. It holds only its image (not owned); the work records live for one
// DeleteDots call. Callers create one, run it and delete it.
#pragma once
#include "velko/core/TYRObject.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class IMem;

class DLL_EXPORT ITYRDelAmi : public TYRThreadHeapAlloc {
 public:
  virtual ~ITYRDelAmi() = default;
  // Inside the area (null: the whole image; the parts outside the image are
  // ignored), clears the bounding box of every 4-connected component at
  // most `size` pixels wide and high. A row keeps its first 4700 runs.
  virtual void DeleteDots(const TYR::ITYRRect* area, int size) = 0;

  // A remover over the image on mem.
  static ITYRDelAmi* CreateDelAmi(IMem* mem, tagTYR_IMAGE* image);
};

class DLL_EXPORT TYRDelAmi : public TYRObject, public ITYRDelAmi {
 public:
  static constexpr int kMaxRuns = 4700;

  explicit TYRDelAmi(tagTYR_IMAGE* image) : m_pImage(image) {}
  ~TYRDelAmi() override;
  void DeleteDots(const TYR::ITYRRect* area, int size) override;

  using TYRObject::operator new;
  using TYRObject::operator delete;

 private:
  tagTYR_IMAGE* m_pImage;
};
