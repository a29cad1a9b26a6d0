// Conversion of any packed DIB to a new 24-bit one.
#include <cstdlib>
#include <cstring>
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {
struct Mask {
  uint32_t mask;
  int shift;  // lowest set bit
  int bits;   // number of set bits
};
// Expects the set bits to be adjacent: 0x03E0 gives shift 5 and 5 bits. A zero mask must return
// early, or the first loop would never end.
Mask MakeMask(uint32_t m) {
  Mask r{m, 0, 0};
  if (m == 0) return r;
  while (!(m & 1)) {
    m >>= 1;
    ++r.shift;
  }
  while (m & 1) {
    m >>= 1;
    ++r.bits;
  }
  return r;
}
BYTE Channel(uint32_t px, const Mask& m) {
  if (m.mask == 0) return 0;
  uint32_t v = (px & m.mask) >> m.shift;
  // Scales to 8 bits by shifting alone: a full 5-bit value of 31 becomes 248, not 255, and a
  // 10-bit value loses its two lowest bits.
  int up = 8 - m.bits;
  return static_cast<BYTE>(up >= 0 ? v << up : v >> -up);
}
}  // namespace

BITMAPINFOHEADER* ConvertDIBTo24(BITMAPINFOHEADER* src) {
  if (!src) return nullptr;
  unsigned bits = BitCount(src);
  // A 24-bit source comes back as the same pointer, not a copy, so a caller must compare the two
  // before freeing both.
  if (bits == 24) return src;
  long width = static_cast<uint16_t>(DibWidth(src));
  long height = static_cast<uint16_t>(std::labs(DibHeight(src)));
  BITMAPINFOHEADER* dst = AllocDIB(24, static_cast<int>(width), static_cast<int>(height));
  if (!dst) return nullptr;
  bool core = src->biSize < 40;
  const BYTE* base = reinterpret_cast<const BYTE*>(src) + src->biSize;
  const BYTE* pixels = DibBits(src);
  Mask r = MakeMask(0x7C00), g = MakeMask(0x03E0), b = MakeMask(0x001F);
  // Here three 32-bit masks follow the header, and the pixels start after those 12 bytes.
  if ((bits == 16 || bits == 32) && !core && src->biCompression == BI_BITFIELDS) {
    uint32_t m[3];
    std::memcpy(m, base, 12);
    r = MakeMask(m[0]);
    g = MakeMask(m[1]);
    b = MakeMask(m[2]);
    pixels = base + 12;
  }
  // Colour table as blue, green, red triples.
  BYTE table[256][3] = {};
  unsigned count = PaletteCount(src);
  for (unsigned i = 0; i < count && i < 256; ++i) {
    // Core headers have 3-byte colour entries, later ones 4-byte. Indexes beyond the stored
    // entries stay black.
    const BYTE* e = base + i * (core ? 3 : 4);
    table[i][0] = e[0];
    table[i][1] = e[1];
    table[i][2] = e[2];
  }
  uint32_t srow = RowBytes(bits, DibWidth(src));
  bool topDown = DibHeight(src) < 0;
  for (long y = 0; y < height; ++y) {
    // y counts from the bottom row: with 10 top-down rows, y = 0 reads stored row 9.
    const BYTE* s = pixels + static_cast<size_t>(topDown ? height - 1 - y : y) * srow;
    BYTE* d = DibRow(dst, y);
    for (long x = 0; x < width; ++x, d += 3) {
      unsigned idx;
      switch (bits) {
        case 1: idx = (s[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: idx = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4); break;
        case 8: idx = s[x]; break;
        case 16: {
          uint32_t px = s[x * 2] | (s[x * 2 + 1] << 8);
          d[0] = Channel(px, b);
          d[1] = Channel(px, g);
          d[2] = Channel(px, r);
          // Goes on to the next pixel, past the table lookup below, which would use an unset idx.
          continue;
        }
        case 32:
          std::memcpy(d, s + x * 4, 3);
          continue;
        default:
          FreeDIB(dst);
          SetLastError(kErrFormat);
          return nullptr;
      }
      std::memcpy(d, table[idx], 3);
    }
  }
  return dst;
}
