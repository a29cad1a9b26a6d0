// TYR::TYRConstIterator: the read-only iterator the engine hands to its
// flat functions: Next moves to the next element and returns it (null at
// the end), Current returns the element last returned.
#pragma once
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

namespace TYR {
class DLL_EXPORT TYRConstIterator : public TYRThreadHeapAlloc {
 public:
  virtual ~TYRConstIterator() = default;
  virtual bool HasNext() const = 0;
  virtual const void* Current() const = 0;
  virtual const void* Next() = 0;
};
}  // namespace TYR
