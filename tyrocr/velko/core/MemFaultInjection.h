// A test seam of the memory manager: makes allocations of the calling
// thread fail as if the run-time heap were exhausted. Used by the tests
// only; it costs a few thread-local steps per allocation.
#pragma once
#include "platform/export.h"

namespace velko {
// The next `count` allocations of the calling thread through any IMem fail.
DLL_EXPORT void InjectAllocationFailures(int count);
// Only the nth allocation from now of the calling thread fails (0: none),
// counting those of every IMem and those of a test program's own operator
// new, which asks TakeInjectedFailure too; the count starts again at 0.
DLL_EXPORT void FailAllocationAt(long nth);
// The allocations counted since FailAllocationAt, and whether the one
// chosen has failed.
DLL_EXPORT long AllocationsCounted();
DLL_EXPORT bool InjectedFailureMet();
// Counts an allocation and consumes one injected failure; true when the
// allocation must fail.
DLL_EXPORT bool TakeInjectedFailure();
}  // namespace velko
