// Small helpers of the dictionary readers: byte reversal of the other byte
// order and a stream that closes itself.
#pragma once
#include <cstdint>
#include <cstdio>

namespace dicfile {

inline uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

// Closes the stream when the reader leaves, by return or exception.
struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace dicfile
