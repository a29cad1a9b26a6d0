// The memory rule of the engine's plain classes (exceptions without the
// object root, IReference, IObjectFactory, tools, the parameter table,
// creators, the plain rectangle and list classes): they are allocated from
// the calling thread's memory manager (the process-wide one on a thread that
// was never set up) and given back to the calling thread's manager. Since
// every manager allocates from the run-time heap, a block deleted on a
// thread without a manager goes straight back to the heap instead of
// leaking. Derive from this empty base to get the rule.
#pragma once
#include <cstddef>
#include "platform/export.h"

struct DLL_EXPORT TYRThreadHeapAlloc {
  static void* operator new(size_t size);
  static void* operator new[](size_t size);
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void* block) noexcept;
  static void operator delete[](void* block) noexcept;
  static void operator delete(void*, void*) noexcept {}
};
