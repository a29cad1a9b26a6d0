#include "velko/core/TYRThreadHeapAlloc.h"

#include "velko/core/IMem.h"

void* TYRThreadHeapAlloc::operator new(size_t size) { return DoMemAlloc0(static_cast<int>(size)); }
void* TYRThreadHeapAlloc::operator new[](size_t size) { return DoMemAlloc0(static_cast<int>(size)); }
void TYRThreadHeapAlloc::operator delete(void* block) noexcept { DoMemFree0(block); }
void TYRThreadHeapAlloc::operator delete[](void* block) noexcept { DoMemFree0(block); }
