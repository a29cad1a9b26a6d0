// Global memory blocks: a 16-byte header (magic, size) in front of the data.
// The handle is the data address, as for fixed blocks on Windows.
#include "platform/global_memory.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint64_t kMagic = 0x4C424C47'4D454D31ull;  // "1MEMGLBL"
constexpr uint64_t kFreed = 0x44454552'46474C42ull;
struct Header {
  uint64_t magic;
  uint64_t size;
};
static_assert(sizeof(Header) == 16);  // keeps the data 16-byte aligned

Header* HeaderOf(HGLOBAL mem) {
  if (!mem) return nullptr;
  auto* h = reinterpret_cast<Header*>(static_cast<char*>(mem) - sizeof(Header));
  return h->magic == kMagic ? h : nullptr;
}
}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t size) {
  if (size > (size_t(1) << 40)) return nullptr;  // no real block is this large
  void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(Header) + size)
                                      : std::malloc(sizeof(Header) + size);
  if (!raw) return nullptr;
  auto* h = static_cast<Header*>(raw);
  h->magic = kMagic;
  h->size = size;
  return reinterpret_cast<char*>(h) + sizeof(Header);
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t size, UINT flags) {
  Header* h = HeaderOf(mem);
  if (!h || size > (size_t(1) << 40)) return nullptr;
  size_t old = h->size;
  auto* moved = static_cast<Header*>(std::realloc(h, sizeof(Header) + size));
  if (!moved) return nullptr;
  char* data = reinterpret_cast<char*>(moved) + sizeof(Header);
  if ((flags & GMEM_ZEROINIT) && size > old) std::memset(data + old, 0, size - old);
  moved->size = size;
  return data;
}

void* GlobalLock(HGLOBAL mem) { return HeaderOf(mem) ? mem : nullptr; }

BOOL GlobalUnlock(HGLOBAL mem) { return FALSE; }

size_t GlobalSize(HGLOBAL mem) {
  Header* h = HeaderOf(mem);
  return h ? h->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  Header* h = HeaderOf(mem);
  if (!h) return mem;
  h->magic = kFreed;
  std::free(h);
  return nullptr;
}

HGLOBAL GlobalHandle(const void* p) {
  auto* mem = const_cast<void*>(p);
  return HeaderOf(mem) ? mem : nullptr;
}
