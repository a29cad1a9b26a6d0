// A keyed hash of a file's bytes (SipHash-2-4): with a key nobody outside
// the process knows, two different files give one value only by chance,
// however their bytes were chosen.
#pragma once
#include <cstddef>
#include <cstdint>

class CKeyedHash {
 public:
  // With the process's own key, drawn at random once.
  CKeyedHash();
  // With the given key (for checks against published values).
  CKeyedHash(uint64_t k0, uint64_t k1);
  void Add(const unsigned char* bytes, size_t n);
  // The value of the bytes added (the hash then takes no more).
  uint64_t Value();

 private:
  void Word(uint64_t m);
  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;  // bytes after the last whole word, little-endian
  size_t tailBytes_ = 0;
  uint64_t length_ = 0;
};
