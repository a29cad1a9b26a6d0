// A test seam of the memory manager: makes the next allocations of the
// calling thread fail as if the run-time heap were exhausted. Used by the
// tests only; it costs one thread-local test per allocation.
#pragma once
#include "platform/export.h"

namespace velko {
// The next `count` allocations of the calling thread through any IMem fail.
DLL_EXPORT void InjectAllocationFailures(int count);
// Consumes one injected failure; true when the allocation must fail.
bool TakeInjectedFailure();
}  // namespace velko
