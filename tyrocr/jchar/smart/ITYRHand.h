// ITYRHand: the engine's interface of hand-written character recognizers.
// The engine hands the recognizer its current page image before each
// recognition and owns every record or chain it gets back.
#pragma once
#include "platform/export.h"
#include "velko/cand/ICandFactory.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/image/TYRImageDesc.h"

class DLL_EXPORT ITYRHand {
 public:
  ITYRHand() {}
  ITYRHand(const ITYRHand&) {}
  ITYRHand& operator=(const ITYRHand&) { return *this; }
  virtual ~ITYRHand() {}
  // Copies the image record (the bits stay the caller's); null forgets it.
  virtual void SetImage(const TYR::tagTYR_IMAGE* image) = 0;
  virtual void ClearImage() = 0;
  virtual void SetCandFactory(ICandFactory* factory) = 0;
  // One character in the rectangle (null: the whole image).
  virtual TYR::tagITYRCandInf* RecogOne(const TYR::ITYRRect* rect) = 0;
  // The characters of a line in the rectangle, chained, ended by a line end.
  virtual TYR::tagITYRCandInf* RecogLine(const TYR::ITYRRect* rect, bool horizontal) = 0;
};
