// RLE8 and RLE4 decoding of BMP pixel data into a DIB's own rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "velko/image/TYRDib.h"

void DecodeBMPRLE(BITMAPINFOHEADER* dib, const unsigned char* data, size_t dataBytes) {
  if (dib == nullptr || data == nullptr) return;
  const bool rle8 = dib->biCompression == BI_RLE8;
  if (!rle8 && dib->biCompression != BI_RLE4) return;
  // The rows are laid out for the depth the coding names; any other depth
  // would give rows of another length than the block holds.
  if (dib->biBitCount != (rle8 ? 8 : 4)) return;
  if (dib->biWidth <= 0) return;
  const uint64_t w = static_cast<uint64_t>(dib->biWidth);
  const uint64_t rows = static_cast<uint64_t>(std::llabs(static_cast<long long>(dib->biHeight)));
  const uint64_t stride = rle8 ? ((w + 3) & ~3ull) : ((((4 * w + 7) / 8) + 3) & ~3ull);
  const uint64_t area = stride * rows;
  unsigned char* out = GetDIBBitsPtr(dib);
  uint64_t x = 0, y = 0;  // pixel column and stored row
  auto put = [&](unsigned v) {
    if (x < w && y < rows) {
      const uint64_t at = y * stride + (rle8 ? x : x / 2);
      if (at < area) {
        if (rle8)
          out[at] = static_cast<unsigned char>(v);
        else if (x & 1)
          out[at] = static_cast<unsigned char>((out[at] & 0xF0) | (v & 0x0F));
        else
          out[at] = static_cast<unsigned char>((out[at] & 0x0F) | ((v & 0x0F) << 4));
      }
    }
    ++x;
  };
  size_t i = 0;
  while (i + 1 < dataBytes && y < rows) {
    const unsigned n = data[i], c = data[i + 1];
    i += 2;
    if (n > 0) {
      if (rle8) {
        // A run of one value fills its part of the row at once.
        const uint64_t take = std::min<uint64_t>(n, x < w ? w - x : 0);
        if (take > 0 && y < rows) std::memset(out + y * stride + x, c, take);
        x += n;
        continue;
      }
      for (unsigned k = 0; k < n && x < w; ++k) put((k & 1) ? (c & 0x0F) : (c >> 4));
      continue;
    }
    if (c == 0) {  // end of line
      x = 0;
      ++y;
    } else if (c == 1) {  // end of bitmap
      break;
    } else if (c == 2) {  // delta
      if (i + 1 >= dataBytes) break;
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else {  // c literal pixels, padded to 16-bit words
      const size_t bytes = rle8 ? c : (c + 1) / 2;
      if (i + bytes > dataBytes) break;
      for (unsigned k = 0; k < c; ++k) put(rle8 ? data[i + k] : ((k & 1) ? (data[i + k / 2] & 0x0F) : (data[i + k / 2] >> 4)));
      i += (bytes + 1) & ~size_t{1};
    }
  }
}
