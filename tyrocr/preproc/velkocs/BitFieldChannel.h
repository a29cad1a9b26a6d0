// One 8-bit channel of a bit-field pixel, and back. Masks come from files and
// may be of any width: the masked bits are widened or narrowed to 8.
#pragma once

#include <cstdint>

inline unsigned char TYRBitFieldChannel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int low = 0, n = 0;
  while (!((mask >> low) & 1u)) ++low;
  for (uint32_t m = mask; m; m &= m - 1) ++n;
  const uint32_t v = (pixel & mask) >> low;
  return static_cast<unsigned char>(n >= 8 ? v >> (n - 8) : v << (8 - n));
}

// 16-bit pixels: the masks count over the low 16 bits.
inline unsigned char TYRBitFieldChannel16(uint32_t pixel, uint32_t mask) {
  return TYRBitFieldChannel(pixel, mask & 0xFFFF);
}

// The pixel bits of an 8-bit channel value under a mask (the other bits 0).
inline uint32_t TYRBitFieldValue(unsigned char value, uint32_t mask) {
  if (mask == 0) return 0;
  int low = 0, n = 0;
  while (!((mask >> low) & 1u)) ++low;
  for (uint32_t m = mask; m; m &= m - 1) ++n;
  const uint32_t v = n >= 8 ? static_cast<uint32_t>(value) << (n - 8) : static_cast<uint32_t>(value) >> (8 - n);
  return (v << low) & mask;
}
