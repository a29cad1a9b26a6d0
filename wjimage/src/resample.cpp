// Nearest-neighbour resizing.
#include "resample.h"
#include <cstdlib>
#include <cstring>
#include <vector>
#include "dib_internal.h"
#include "last_error.h"

namespace wjimage {

BITMAPINFOHEADER* ResizeDIBNearest(const BITMAPINFOHEADER* src, int width, int height) {
  if (!src || src->biSize < 40 || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  unsigned bits = src->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  BITMAPINFOHEADER* dst = AllocDIB(static_cast<int>(bits), width, height);
  if (!dst) return nullptr;
  if (bits <= 8) {
    unsigned count = PaletteCount(src);
    // A header may claim more colours than the depth can index; the copy is held to 2, 16 or 256
    // entries.
    if (count > (1u << bits)) count = 1u << bits;
    std::memcpy(DibColors(dst), DibColors(src), count * 4u);
    dst->biClrUsed = src->biClrUsed > count ? count : src->biClrUsed;
  }
  long sw = src->biWidth, sh = std::labs(src->biHeight);
  std::vector<long> column(static_cast<size_t>(width));
  // Source columns are worked out once for all rows. The division rounds down, so 10 columns
  // shrunk to 4 take 0, 2, 5 and 7, and the result stays below sw. The 64-bit product cannot
  // overflow.
  for (int x = 0; x < width; ++x) column[x] = static_cast<long>(static_cast<int64_t>(x) * sw / width);
  size_t px = bits / 8;
  for (int y = 0; y < height; ++y) {
    const BYTE* s = DibRowFromTop(const_cast<BITMAPINFOHEADER*>(src), static_cast<long>(int64_t{y} * sh / height));
    BYTE* d = DibRowFromTop(dst, y);
    for (int x = 0; x < width; ++x) {
      long sx = column[x];
      if (bits == 1) {
        // Bits are only ever set, never cleared, here and in the 4-bit case, so both rely on the
        // new rows starting out as zero.
        if ((s[sx >> 3] >> (7 - (sx & 7))) & 1) d[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
      } else if (bits == 4) {
        unsigned v = (sx & 1) ? (s[sx >> 1] & 0x0F) : (s[sx >> 1] >> 4);
        d[x >> 1] |= static_cast<BYTE>((x & 1) ? v : v << 4);
      } else {
        // From 8 bits up a pixel is px whole bytes, copied without regard to their meaning.
        std::memcpy(d + x * px, s + sx * px, px);
      }
    }
  }
  return dst;
}

}  // namespace wjimage
