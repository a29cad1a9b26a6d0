// Fallbacks and failed allocations: an operation that takes a failure for
// "nothing found" and goes on must not take a lack of memory for one.
#pragma once
#include "platform/export.h"

// Inside a handler: rethrows the exception handled when it is a failed
// allocation (std::bad_alloc, or the memory exception, code 1).
DLL_EXPORT void TYRRethrowMemoryFailure();
// Inside a handler: whether the exception handled is a failed allocation.
DLL_EXPORT bool TYRIsMemoryFailure();
