// The memory test program's own allocators, replaced for the whole program
// (FailingAllocators.cpp), so that a test can make one chosen allocation
// fail wherever it is made:
// - the run-time's operator new asks velko's count (velko::FailAllocationAt),
//   which the engine's memory manager asks too: one count over both, and a
//   failed new throws std::bad_alloc;
// - the C heap (malloc, calloc, realloc) has a count of its own, over every
//   allocation of the calling thread, the libraries' included (libtiff,
//   libjpeg), and the opening of a stream (fopen, fdopen; under the
//   address sanitizer): a failed one answers null with errno ENOMEM, as
//   an exhausted heap does.
#pragma once

namespace failing {

// velko::FailAllocationAt(nth), with the count of new calls started anew.
void FailAllocationAt(long nth);
// The operator new calls since FailAllocationAt, and whether the
// allocation that failed (velko::InjectedFailureMet) was one of them.
long NewCalls();
bool FailedInNew();
// Only the nth C heap allocation from now of the calling thread fails (0:
// none); the count starts again at 0.
void FailHeapAllocationAt(long nth);
long HeapAllocationsCounted();
bool HeapFailureMet();

}  // namespace failing
