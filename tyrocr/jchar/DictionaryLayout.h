// The layout check of a recognition dictionary, shared by the byte-order
// conversion and the validation: every offset, count and list of the
// header must lie inside the size the header gives.
#pragma once
#include <cstdint>
#include <cstring>
#include "jchar/DicBytes.h"
#include "jchar/DictionaryFormat.h"

namespace dicfile {

inline uint16_t Read16(const uint8_t* p, bool swapped) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return swapped ? Swap16(v) : v;
}
inline uint32_t Read32(const uint8_t* p, bool swapped) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return swapped ? Swap32(v) : v;
}

// The header with every field converted from the other byte order (the
// uninterpreted bytes untouched).
JOCR_DICT_FILEHEAD_t SwappedHead(const JOCR_DICT_FILEHEAD_t& h);

// Null when the layout fits in head.size bytes, else what is wrong. The
// body (records and tables) is read in the other byte order when
// bodySwapped is set.
const char16_t* CheckLayout(const uint8_t* bytes, const JOCR_DICT_FILEHEAD_t& head, bool bodySwapped);

// The end (exclusive) of a list of u16 values from offset up to and
// including its 0xFFFF; 0 when it runs past the limit.
uint32_t ListEnd(const uint8_t* bytes, uint32_t offset, uint32_t limit);

}  // namespace dicfile
