// FillClosedRegion: clears the 4-connected black region around a seed pixel
// of a 1-bit image with a span fill. It holds the image (not owned) and a
// stack of 2048 spans on the calling thread's memory manager for its life;
// spans pushed while the stack is full are dropped, so the part of a region
// reached only through them stays black.
#pragma once
#include <cstdint>
#include "velko/core/TYRObject.h"
#include "velko/image/TYRImageDesc.h"

class DLL_EXPORT FillClosedRegion : public TYRObject {
 public:
  static constexpr int kStack = 2048;

  explicit FillClosedRegion(tagTYR_IMAGE* image);
  FillClosedRegion(const FillClosedRegion&) = delete;
  FillClosedRegion& operator=(const FillClosedRegion&) = delete;
  ~FillClosedRegion() override;

  // Clears the region through (x, y) (nothing for a white or outside seed);
  // returns the image.
  virtual tagTYR_IMAGE* Do(int x, int y);

 protected:
  // Works off the stack.
  virtual void ScanLine();

 private:
  struct Span {
    int32_t start;  // start < end: scanned rightwards, else leftwards
    int32_t end;
    int32_t row;
  };
  void Push(int start, int end, int row);
  // Clears the run through (x, y); its ends in l and r (inclusive).
  void ClearRun(int x, int y, int& l, int& r);

  tagTYR_IMAGE* m_pImage;
  Span* m_pStack;
  int m_nCount = 0;
  int m_nCapacity = kStack;
};
