// The public region list of the layout analyser. TYR::tagTYRRegn begins with
// its rectangle (full-resolution pixels, right and bottom exclusive), then
// the body rectangle, the kind (see LayoutTypes.h) and the links: next
// region of the same level, parent, first child. TYRRegnImp is the object
// the analyser makes for every region (ConvertLayoutInfo); the caller owns
// the whole list from the return of RecogLayout and frees it, children and
// flat copies included, with TYR2FreeRegionInf.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/core/TYRObject.h"
#include "velko/geometry/ITYRRect.h"

namespace TYR {

struct DLL_EXPORT tagTYRRegn : public ITYRRect {
  ITYRRect* body = nullptr;  // owned by the record
  int16_t kind = 0;
  tagTYRRegn* next = nullptr;
  tagTYRRegn* parent = nullptr;
  tagTYRRegn* child = nullptr;
  int32_t reserved = 0;
  // Flat copy attached by the flat interface: a block whose second word is
  // a memory block; both are freed with the region.
  void* flat = nullptr;
};

}  // namespace TYR

class DLL_EXPORT TYRRegnImp : public TYRObject, public TYR::tagTYRRegn {
 public:
  // Zeroed rectangle, a body rectangle from the same manager, no links.
  explicit TYRRegnImp(IMem* mem);
  TYRRegnImp(const TYRRegnImp&) = delete;
  TYRRegnImp& operator=(const TYRRegnImp&) = delete;
  ~TYRRegnImp() override;

  using TYRObject::operator new;
  using TYRObject::operator delete;
};

// Frees a whole region list with all children; null does nothing.
extern "C" DLL_EXPORT void TYR2FreeRegionInf(TYR::tagTYRRegn* list);
