// A fuzz input as a recognition dictionary block: aligned like a loaded
// file, exactly as long as the input, with the post-dictionary swapper that
// loading needs installed (it does nothing here).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "jchar/Dictionary.h"

namespace fuzzing {
inline void IgnorePostDictionary(char*, bool) {}

// The block's storage; data() of the result, as bytes, is the dictionary.
inline std::vector<uint64_t> DictionaryBlock(const uint8_t* data, size_t size) {
  std::vector<uint64_t> storage((size + 7) / 8 + 1);
  std::memcpy(storage.data(), data, size);
  Dictionary::SetPostSwapper(IgnorePostDictionary);
  return storage;
}
}  // namespace fuzzing
