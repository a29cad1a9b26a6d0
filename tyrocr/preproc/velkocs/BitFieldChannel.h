// One 8-bit channel of a 16-bit bit-field pixel. Masks come from files and
// may be of any width: the masked bits are widened or narrowed to 8.
#pragma once

#include <cstdint>

inline unsigned char TYRBitFieldChannel16(uint32_t pixel, uint32_t mask) {
  mask &= 0xFFFF;
  if (mask == 0) return 0;
  int low = 0, n = 0;
  while (!((mask >> low) & 1u)) ++low;
  for (uint32_t m = mask; m; m &= m - 1) ++n;
  const uint32_t v = (pixel & mask) >> low;
  return static_cast<unsigned char>(n >= 8 ? v >> (n - 8) : v << (8 - n));
}
