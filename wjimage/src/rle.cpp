// BMP run-length decoders.
#include "rle.h"
#include <cstdlib>
#include "dib_internal.h"
#include "last_error.h"

namespace wjimage {
namespace {
// Walks the escape structure common to both codings; put(x, y, value or
// nibble source) writes one pixel when it is inside the image.
template <typename PutRun, typename PutAbs>
int Expand(const BYTE* data, size_t len, PutRun putRun, PutAbs putAbs, int bitsPerPixel) {
  size_t i = 0;
  long x = 0, y = 0;
  // Codes come in pairs, so a lone last byte is ignored. Running out of data without an end code
  // still returns 1.
  while (i + 1 < len) {
    BYTE count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      putRun(x, y, count, value);
      x += count;
      continue;
    }
    switch (value) {
      case 0:
        x = 0;
        ++y;
        break;
      case 1:
        return 1;
      case 2:
        // A position jump cut off by the end of the data ends the decoding as success.
        if (i + 1 >= len) return 1;
        // The pixels jumped over are not written and keep what the target held.
        x += data[i];
        y += data[i + 1];
        i += 2;
        break;
      default: {
        // Literal pixels: 5 of them take 5 bytes at 8 bits, or 3 bytes at 4 bits.
        size_t bytes = bitsPerPixel == 8 ? value : (value + 1u) / 2;
        size_t avail = len - i;
        putAbs(x, y, value, data + i, bytes < avail ? bytes : avail);
        x += value;
        // Literal data are padded to an even length, so 3 bytes advance by 4. This may pass len,
        // which ends the loop.
        i += (bytes + 1) & ~size_t{1};
        break;
      }
    }
  }
  return 1;
}
}  // namespace

int ExpandRLE8(const BYTE* data, size_t len, BITMAPINFOHEADER* t) {
  long w = t->biWidth, h = std::labs(t->biHeight);
  auto put = [&](long x, long y, BYTE v) {
    // Expand does not limit x or y, so this test is what keeps writes inside the image.
    if (x >= 0 && x < w && y >= 0 && y < h) DibRow(t, y)[x] = v;
  };
  return Expand(
      data, len, [&](long x, long y, int n, BYTE v) { for (int k = 0; k < n; ++k) put(x + k, y, v); },
      [&](long x, long y, int n, const BYTE* src, size_t have) {
        // Stops at the bytes really present when the data are cut short.
        for (int k = 0; k < n && static_cast<size_t>(k) < have; ++k) put(x + k, y, src[k]);
      },
      8);
}

int ExpandRLE4(const BYTE* data, size_t len, BITMAPINFOHEADER* t) {
  long w = t->biWidth, h = std::labs(t->biHeight);
  auto put = [&](long x, long y, BYTE nib) {
    if (x < 0 || x >= w || y < 0 || y >= h) return;
    BYTE* p = DibRow(t, y) + (x >> 1);
    *p = (x & 1) ? static_cast<BYTE>((*p & 0xF0) | (nib & 0x0F)) : static_cast<BYTE>((*p & 0x0F) | (nib << 4));
  };
  return Expand(
      data, len,
      [&](long x, long y, int n, BYTE v) {
        // The nibble follows the position in the run, not the column: value 0x37 gives 3, 7, 3
        // even when the run starts at an odd x.
        for (int k = 0; k < n; ++k) put(x + k, y, (k & 1) ? (v & 0x0F) : (v >> 4));
      },
      [&](long x, long y, int n, const BYTE* src, size_t have) {
        for (int k = 0; k < n && static_cast<size_t>(k / 2) < have; ++k)
          put(x + k, y, (k & 1) ? (src[k / 2] & 0x0F) : (src[k / 2] >> 4));
      },
      4);
}

int ExpandRLE(const BYTE* data, size_t len, BITMAPINFOHEADER* target, DWORD compression) {
  // Each coding only for its own depth: its rows would not fit another.
  if (compression == BI_RLE8 && target->biBitCount == 8) return ExpandRLE8(data, len, target);
  if (compression == BI_RLE4 && target->biBitCount == 4) return ExpandRLE4(data, len, target);
  SetLastError(kErrFormat);
  return 0;
}
}  // namespace wjimage
