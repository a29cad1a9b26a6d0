// Bit helpers of the 1-bit toolkit (internal to the engine): pixel access on
// a tagTYR_IMAGE (rows top first, most significant bit first, 1 = black)
// and a fast walk over the black runs of a row that skips whole white and
// black bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include "velko/core/TYRException.h"
#include "velko/image/TYRImageDesc.h"

namespace mono {

inline bool GetPixel(const tagTYR_IMAGE& image, int x, int y) {
  return (image.bits[static_cast<size_t>(y) * image.bytesPerRow + (x >> 3)] & (0x80 >> (x & 7))) != 0;
}
inline void SetPixel(tagTYR_IMAGE& image, int x, int y) {
  image.bits[static_cast<size_t>(y) * image.bytesPerRow + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
}
inline void ClearPixel(tagTYR_IMAGE& image, int x, int y) {
  image.bits[static_cast<size_t>(y) * image.bytesPerRow + (x >> 3)] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}
inline uint8_t* Row(const tagTYR_IMAGE& image, int y) {
  return image.bits + static_cast<size_t>(y) * image.bytesPerRow;
}

// The first x in [x, end) whose pixel differs from `black`; end when none.
inline int NextChange(const uint8_t* row, int x, int end, bool black) {
  const uint8_t flip = black ? 0xFF : 0x00;
  while (x < end) {
    const int bit = x & 7;
    const uint8_t byte = static_cast<uint8_t>((row[x >> 3] ^ flip) & (0xFF >> bit));
    if (byte != 0) {
      const int found = (x & ~7) + __builtin_clz(static_cast<unsigned>(byte)) - 24;
      return found < end ? found : end;
    }
    x = (x & ~7) + 8;
  }
  return end;
}

// Calls f(start, last) for each black run of the row within [x0, x1), with
// both ends inclusive, left to right. The range must lie in the row.
template <class F>
inline void ForEachBlackRun(const uint8_t* row, int x0, int x1, F&& f) {
  int x = NextChange(row, x0, x1, false);
  while (x < x1) {
    const int end = NextChange(row, x, x1, true);
    f(x, end - 1);
    x = NextChange(row, end, x1, false);
  }
}

// A block size for the memory manager (32-bit sizes); larger images raise
// TYRException code 2 instead of being cut short.
inline unsigned BlockSize(size_t bytes) {
  if (bytes > 0xFFFFFF00u) TYR_THROW(2, u"image too large");
  return static_cast<unsigned>(bytes);
}

}  // namespace mono
