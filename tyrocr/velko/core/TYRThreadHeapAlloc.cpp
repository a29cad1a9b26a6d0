/*
 * Routes new and delete of the plain engine classes through DoMemAlloc0 and DoMemFree0.
 */
#include "velko/core/TYRThreadHeapAlloc.h"

#include "velko/core/IMem.h"

#include "velko/core/TYRException.h"

namespace {
void* Allocate(size_t size) {
  // Without this test a size such as 0x80000000 would turn negative in the cast.
  if (size > 0x7FFFFFFF) throw TYRException(1);  // beyond DoMemAlloc0's int
  return DoMemAlloc0(static_cast<int>(size));
}
}  // namespace

void* TYRThreadHeapAlloc::operator new(size_t size) { return Allocate(size); }
void* TYRThreadHeapAlloc::operator new[](size_t size) { return Allocate(size); }
void TYRThreadHeapAlloc::operator delete(void* block) noexcept { DoMemFree0(block); }
void TYRThreadHeapAlloc::operator delete[](void* block) noexcept { DoMemFree0(block); }
