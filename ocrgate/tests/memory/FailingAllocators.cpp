// The memory test program's operator new and C heap (FailingAllocators.h).
// Under the address sanitizer the C heap functions forward to its own (its
// malloc interceptors are weak names this program overrides), elsewhere to
// the C library's, so that every block still goes back through free.
#include "FailingAllocators.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "velko/core/MemFaultInjection.h"

#if defined(__SANITIZE_ADDRESS__)
#define FAILING_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAILING_UNDER_ASAN 1
#endif
#endif

extern "C" {
#ifdef FAILING_UNDER_ASAN
void* __interceptor_malloc(size_t size);
void* __interceptor_calloc(size_t count, size_t size);
void* __interceptor_realloc(void* block, size_t size);
FILE* __interceptor_fopen(const char* path, const char* mode);
FILE* __interceptor_fopen64(const char* path, const char* mode);
FILE* __interceptor_fdopen(int fd, const char* mode);
#define FAILING_REAL(name) __interceptor_##name
#else
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
#define FAILING_REAL(name) __libc_##name
#endif
}

namespace {
// Plain thread-locals of the program itself: reached without allocating,
// from the first allocation of a thread on.
thread_local long t_newCalls = 0;
thread_local bool t_failedInNew = false;
thread_local long t_heapFailAt = 0;
thread_local long t_heapCalls = 0;
thread_local bool t_heapFailureMet = false;

bool TakeHeapFailure() {
  ++t_heapCalls;
  if (t_heapFailAt <= 0 || --t_heapFailAt != 0) return false;
  t_heapFailureMet = true;
  errno = ENOMEM;
  return true;
}

// The run-time's new, failing where velko's count chooses.
void* Allocate(std::size_t size, std::size_t alignment = 0) {
  ++t_newCalls;
  if (velko::TakeInjectedFailure()) {
    t_failedInNew = true;
    throw std::bad_alloc();
  }
  if (size == 0) size = 1;
  void* p = alignment > alignof(std::max_align_t) ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                                                  : std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* AllocateOrNull(std::size_t size, std::size_t alignment = 0) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
}  // namespace

namespace failing {
void FailAllocationAt(long nth) {
  t_newCalls = 0;
  t_failedInNew = false;
  velko::FailAllocationAt(nth);
}
long NewCalls() { return t_newCalls; }
bool FailedInNew() { return t_failedInNew && velko::InjectedFailureMet(); }
void FailHeapAllocationAt(long nth) {
  t_heapFailAt = nth;
  t_heapCalls = 0;
  t_heapFailureMet = false;
}
long HeapAllocationsCounted() { return t_heapCalls; }
bool HeapFailureMet() { return t_heapFailureMet; }
}  // namespace failing

// Exported (the build hides symbols by default), so that the libraries'
// calls bind to them.
#define FAILING_EXPORTED __attribute__((visibility("default")))
extern "C" {
FAILING_EXPORTED void* malloc(size_t size) { return TakeHeapFailure() ? nullptr : FAILING_REAL(malloc)(size); }
FAILING_EXPORTED void* calloc(size_t count, size_t size) { return TakeHeapFailure() ? nullptr : FAILING_REAL(calloc)(count, size); }
FAILING_EXPORTED void* realloc(void* block, size_t size) { return TakeHeapFailure() ? nullptr : FAILING_REAL(realloc)(block, size); }
// A stream is an allocation of the C library, whose own calls of malloc
// do not reach the program's: opening one counts as one.
#ifdef FAILING_UNDER_ASAN
FAILING_EXPORTED FILE* fopen(const char* path, const char* mode) {
  return TakeHeapFailure() ? nullptr : FAILING_REAL(fopen)(path, mode);
}
FAILING_EXPORTED FILE* fopen64(const char* path, const char* mode) {
  return TakeHeapFailure() ? nullptr : FAILING_REAL(fopen64)(path, mode);
}
FAILING_EXPORTED FILE* fdopen(int fd, const char* mode) {
  return TakeHeapFailure() ? nullptr : FAILING_REAL(fdopen)(fd, mode);
}
#endif
}

// Blocks the libraries lose when one of their own allocations fails (the
// program makes them fail): libtiff drops its fields array when growing it
// fails, the dynamic loader a list or a module's name when a module it
// opens cannot be mapped. The engine's own leaks are still reported.
extern "C" FAILING_EXPORTED const char* __lsan_default_suppressions() {
  return "leak:_TIFFCheckRealloc\nleak:_dl_map_object_deps\nleak:add_name_to_object\n";
}

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
