// SipHash-2-4 over bytes that come in pieces, keyed per process.
#include "keyed_hash.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>

namespace {
inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void Round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1, v1 = Rotl(v1, 13), v1 ^= v0, v0 = Rotl(v0, 32);
  v2 += v3, v3 = Rotl(v3, 16), v3 ^= v2;
  v0 += v3, v3 = Rotl(v3, 21), v3 ^= v0;
  v2 += v1, v1 = Rotl(v1, 17), v1 ^= v2, v2 = Rotl(v2, 32);
}

// Assembled byte by byte, so the value does not depend on the host's byte order and p needs no
// alignment: 01 02 followed by zeros gives 0x0201.
inline uint64_t LittleEndian(const unsigned char* p) {
  uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = w << 8 | p[i];
  return w;
}

struct Key {
  uint64_t k0 = 0, k1 = 0;
};

// The process's key: from the kernel's random source; should that fail,
// from the clock and addresses (still unknown outside the process).
const Key& ProcessKey() {
  // Initialised once, even with several threads, so values from different hashers in one process
  // can be compared; they mean nothing to another process.
  static const Key key = [] {
    Key k;
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
      const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A partly filled buffer is not used: all 16 bytes arrive or both halves come from the
    // fallback.
    if (got == sizeof bytes) {
      k.k0 = LittleEndian(bytes);
      k.k1 = LittleEndian(bytes + 8);
    } else {
      k.k0 = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
             reinterpret_cast<uintptr_t>(&k);
      k.k1 = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
             reinterpret_cast<uintptr_t>(&got) * 0x9E3779B97F4A7C15ull;
    }
    return k;
  }();
  return key;
}
}  // namespace

CKeyedHash::CKeyedHash() : CKeyedHash(ProcessKey().k0, ProcessKey().k1) {}

CKeyedHash::CKeyedHash(uint64_t k0, uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ull),
      v1_(k1 ^ 0x646f72616e646f6dull),
      v2_(k0 ^ 0x6c7967656e657261ull),
      v3_(k1 ^ 0x7465646279746573ull) {}

void CKeyedHash::Word(uint64_t m) {
  v3_ ^= m;
  Round(v0_, v1_, v2_, v3_);
  Round(v0_, v1_, v2_, v3_);
  v0_ ^= m;
}

// How the input is split does not change the value: after 3 bytes, a piece of 7 completes the word
// with its first 5 and leaves 2 in the tail.
void CKeyedHash::Add(const unsigned char* bytes, size_t n) {
  length_ += n;
  size_t i = 0;
  // The bytes that complete a word begun before.
  while (tailBytes_ > 0 && i < n) {
    tail_ |= uint64_t{bytes[i++]} << (8 * tailBytes_);
    if (++tailBytes_ == 8) Word(tail_), tail_ = 0, tailBytes_ = 0;
  }
  for (; i + 8 <= n; i += 8) Word(LittleEndian(bytes + i));
  for (; i < n; ++i) tail_ |= uint64_t{bytes[i]} << (8 * tailBytes_++);
}

uint64_t CKeyedHash::Value() {
  // The tail holds at most 7 bytes here, so the top byte is free for the length modulo 256. Empty
  // input still mixes in this one word. The state is altered, so a second call would give another
  // value.
  Word(tail_ | (length_ & 0xFF) << 56);
  v2_ ^= 0xFF;
  for (int r = 0; r < 4; ++r) Round(v0_, v1_, v2_, v3_);
  return v0_ ^ v1_ ^ v2_ ^ v3_;
}
