// IFilterImp: the separable integer filter behind IFilterEngine::Create. It
// owns its two kernels (inside the object when their lengths add up to at
// most 6, else in one block of its memory manager) and, during Apply, a
// ring of horizontal results of as many rows as the vertical kernel has.
#pragma once
#include "preproc/filter/IFilterEngine.h"
#include "velko/core/TYRObject.h"

class IFilterImp : public IFilterEngine, public TYRObject {
 public:
  IFilterImp(const int* kernelX, int lengthX, const int* kernelY, int lengthY);
  ~IFilterImp() override;
  IFilterImp(const IFilterImp&) = delete;
  IFilterImp& operator=(const IFilterImp&) = delete;

  void Apply(int16_t* dst, int dstBytesPerRow, const unsigned char* src, int width, int height,
             int srcBytesPerRow) override;

  using TYRObject::operator new;
  using TYRObject::operator delete;

 private:
  int m_small[6] = {};
  int* m_kernelX = nullptr;
  int* m_kernelY = nullptr;
  int m_halfX = 0;
  int m_halfY = 0;
  int m_lengthX = 0;
  int m_lengthY = 0;
  int m_columnStride = 0;  // entries of one column of the ring
  int m_width = 0;
};
