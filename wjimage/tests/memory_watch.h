// The largest single heap allocation made while a watch lives, and how far
// the heap grew beyond what it held when the watch began (under the
// address sanitizer; elsewhere both report 0 and the bounds go unchecked).
#pragma once
#include <atomic>
#include <cstddef>
#if defined(__SANITIZE_ADDRESS__)
#define WJTEST_WATCH_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WJTEST_WATCH_MEMORY 1
#endif
#endif
#ifdef WJTEST_WATCH_MEMORY
// The sanitizer runtime's allocation hooks (its interface header is not
// installed with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace wjtest {
class MemoryWatch {
 public:
  MemoryWatch() {
    Peak() = 0;
    HeapPeak() = 0;
#ifdef WJTEST_WATCH_MEMORY
    Start() = __sanitizer_get_current_allocated_bytes();
#endif
    Active() = true;
#ifdef WJTEST_WATCH_MEMORY
    static bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
    (void)installed;
#endif
  }
  ~MemoryWatch() { Active() = false; }
  MemoryWatch(const MemoryWatch&) = delete;
  MemoryWatch& operator=(const MemoryWatch&) = delete;
  size_t Largest() const { return Peak().load(); }
  size_t HeapGrowth() const { return HeapPeak().load() > Start() ? HeapPeak().load() - Start() : 0; }

 private:
  static std::atomic<size_t>& Peak() {
    static std::atomic<size_t> largest{0};
    return largest;
  }
  static std::atomic<size_t>& HeapPeak() {
    static std::atomic<size_t> peak{0};
    return peak;
  }
  static size_t& Start() {
    static size_t start = 0;
    return start;
  }
  static std::atomic<bool>& Active() {
    static std::atomic<bool> active{false};
    return active;
  }
  static void OnMalloc(const volatile void*, size_t size) {
    if (!Active()) return;
    size_t seen = Peak().load();
    while (size > seen && !Peak().compare_exchange_weak(seen, size)) {
    }
#ifdef WJTEST_WATCH_MEMORY
    const size_t now = __sanitizer_get_current_allocated_bytes();
    size_t held = HeapPeak().load();
    while (now > held && !HeapPeak().compare_exchange_weak(held, now)) {
    }
#endif
  }
  static void OnFree(const volatile void*) {}
};
}  // namespace wjtest
