// Run lengths of a rectangle of a 1-bit image as one flat array of signed
// 16-bit entries: for each line (rows top to bottom for the row form,
// columns left to right for the column form) its runs from the first pixel
// on, black positive and white negative, alternating, then a 0 ending the
// line. TYRRunLenA holds the row buffer, TYRRunLen adds the column buffer;
// the buffers live on the object's memory manager as long as the object.
// Pixels of the rectangle outside the image count as white. An extraction
// that would pass the capacity raises TYRException code 2 (nothing is
// written beyond the buffer).
#pragma once
#include <cstdint>
#include "velko/core/TYRObject.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class IMem;

class DLL_EXPORT TYRRunLenA : public TYRObject {
 public:
  TYRRunLenA() : TYRRunLenA(10000) {}
  explicit TYRRunLenA(int capacity);
  // The object owns its buffers: no copies.
  TYRRunLenA(const TYRRunLenA&) = delete;
  TYRRunLenA& operator=(const TYRRunLenA&) = delete;
  ~TYRRunLenA() override;

  // The row form of the rectangle (nothing written for a height <= 0).
  virtual const int16_t* HoriRunlen(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect);

  int Capacity() const { return m_nCapacity; }

 protected:
  // A block of `entries` entries, of which the first `capacity` are the
  // row buffer.
  TYRRunLenA(int capacity, int entries);

  int32_t m_nCapacity;
  int16_t* m_pRuns;
};

class DLL_EXPORT TYRRunLen : public TYRRunLenA {
 public:
  // (w + 14) x (h + 5) entries for each form.
  TYRRunLen(int w, int h);
  TYRRunLen() : TYRRunLen(0, 0) {}
  TYRRunLen(const TYRRunLen&) = delete;
  TYRRunLen& operator=(const TYRRunLen&) = delete;
  ~TYRRunLen() override;

  // The column form; null for a height <= 0.
  virtual const int16_t* VertRunlen(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect);

 protected:
  virtual void dummy() {}

  int16_t* m_pVRuns;
};

// The row form of the rectangle (x, y, w, h) in a run object of 10000
// entries made on mem; *runs is set to its array. Free the object with
// TYRFreeRunLen. Anything thrown deletes the object and passes on.
extern "C" DLL_EXPORT TYRObject* TYRGetRunLen(IMem* mem, const int16_t** runs, const tagTYR_IMAGE* image, int x,
                                              int y, int w, int h);
// Deletes what TYRGetRunLen returned (declared with a memory-manager
// pointer, as the callers know it); null is ignored.
extern "C" DLL_EXPORT void TYRFreeRunLen(IMem* object);
