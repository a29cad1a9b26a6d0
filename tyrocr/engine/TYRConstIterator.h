// TYR::TYRConstIterator: a walk over the entries of a user dictionary (user
// patterns of 576 bytes, words of 80 bytes). The dictionaries make the
// iterators; an engine keeps the iterator of the flat interface's current
// walk and deletes it when it is replaced or the engine goes.
#pragma once
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

namespace TYR {

class DLL_EXPORT TYRConstIterator : public TYRThreadHeapAlloc {
 public:
  virtual ~TYRConstIterator() = default;
  // The first entry, then the next ones; null at the end.
  virtual const void* First() = 0;
  virtual const void* Next() = 0;
};

}  // namespace TYR
