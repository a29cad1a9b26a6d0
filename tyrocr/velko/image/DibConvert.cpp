// Conversion of DIBs to 24 bits and line drawing into 8-bit DIBs.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/TYRDib.h"

namespace {
// Gives the index of the lowest set bit, the shift that brings a masked channel down to bit 0;
// 0x03E0 gives 5. Zero has to return early, since the loop would never find a set bit.
int LowBit(uint32_t m) {
  if (m == 0) return 0;
  int n = 0;
  while (!(m & 1u)) {
    m >>= 1;
    ++n;
  }
  return n;
}
// Each pass clears the lowest set bit, so the loop runs once per set bit; 0x03E0 takes 5 passes.
int BitCount(uint32_t m) {
  int n = 0;
  for (; m; m &= m - 1) ++n;
  return n;
}
}  // namespace

// Null comes back both for a null DIB and for one that already has 24 bits, so the caller must
// then go on with the source itself. Otherwise the result is a new packed block taken from mem,
// and the source is left as it was.
BITMAPINFOHEADER* TYRConvertDepth24(IMem* mem, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  if (dib == nullptr || dib->biBitCount == 24) return nullptr;
  if (mem == nullptr) mem = IMem::Create();
  if (bits == nullptr) bits = GetDIBBitsPtr(dib);
  const int w = dib->biWidth;
  const int rows = static_cast<int>(std::llabs(static_cast<long long>(dib->biHeight)));
  const uint64_t total = 40 + static_cast<uint64_t>(rows) * platform::DibRowBytes(w, 24);
  auto* out = static_cast<BITMAPINFOHEADER*>(mem->MemAlloc(TYRDibBlockSize(total)));
  // The signed height is passed on, so stored row y of the source becomes stored row y of the
  // result and no flip is needed.
  SetBitmapInfo(out, w, dib->biHeight, 24, dib->biXPelsPerMeter, nullptr);
  out->biYPelsPerMeter = dib->biYPelsPerMeter;
  const int bpp = dib->biBitCount;
  const size_t ss = platform::DibRowBytes(w, bpp), ds = platform::DibRowBytes(w, 24);
  const RGBQUAD* table = GetDIBPalettePtr(dib);
  const uint32_t entries = GetDIBColorEntries(dib);
  uint32_t masks[3] = {0, 0, 0};
  if (bpp == 16) {
    // With BI_BITFIELDS the red, green and blue masks are read right behind the biSize bytes of
    // the header; otherwise 16-bit pixels count as 5-5-5.
    if (dib->biCompression == BI_BITFIELDS) std::memcpy(masks, reinterpret_cast<const unsigned char*>(dib) + dib->biSize, 12);
    else masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    if (dib->biCompression == BI_BITFIELDS) std::memcpy(masks, reinterpret_cast<const unsigned char*>(dib) + dib->biSize, 12);
    else masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }
  unsigned char* o = GetDIBBitsPtr(out);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* s = bits + static_cast<size_t>(y) * ss;
    unsigned char* d = o + static_cast<size_t>(y) * ds;
    for (int x = 0; x < w; ++x, d += 3) {
      if (bpp <= 8) {
        unsigned idx = 0;
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
        if (bpp == 1) idx = (s[x >> 3] >> (7 - (x & 7))) & 1;
        else if (bpp == 4) idx = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
        else if (bpp == 8) idx = s[x];
        else continue;
        // A pixel without a table entry is not written; d still moves on in the loop header, so
        // later pixels keep their columns.
        if (table == nullptr || idx >= entries) continue;
        d[0] = table[idx].rgbBlue, d[1] = table[idx].rgbGreen, d[2] = table[idx].rgbRed;
      } else if (bpp == 16 || bpp == 32) {
        const uint32_t v = bpp == 16 ? static_cast<uint32_t>(s[2 * x] | (s[2 * x + 1] << 8))
                                     : static_cast<uint32_t>(s[4 * x] | (s[4 * x + 1] << 8) | (s[4 * x + 2] << 16) |
                                                             (static_cast<uint32_t>(s[4 * x + 3]) << 24));
        for (int ch = 0; ch < 3; ++ch) {
          uint32_t c = (v & masks[ch]) >> LowBit(masks[ch]);
          // Widens a narrow channel to 8 bits by shifting alone, so a full 5-bit value of 31
          // becomes 248, not 255.
          if (bpp == 16) c <<= std::max(0, 8 - BitCount(masks[ch]));
          // Masks run red, green, blue but 24-bit pixels are stored blue first, hence 2 - ch.
          d[2 - ch] = static_cast<unsigned char>(c);
        }
      }
    }
  }
  return out;
}

void DrawLineDIB(BITMAPINFOHEADER* dib, unsigned char value, int x0, int y0, int x1, int y1) {
  if (dib == nullptr || dib->biBitCount != 8) return;
  const int w = dib->biWidth;
  const int h = static_cast<int>(std::llabs(static_cast<long long>(dib->biHeight)));
  const size_t stride = TYRDibLineBytes(dib);
  unsigned char* bits = GetDIBBitsPtr(dib);
  const bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
  // Walk the longer axis from the point with the smaller coordinate on it.
  int a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0, a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
  // Both pairs swap together so the end points stay whole. The loop leaves out a1, so the end with
  // the larger coordinate on the longer axis is not drawn, whichever way round the caller gave the
  // points, and a line of no length draws nothing.
  if (a0 > a1) std::swap(a0, a1), std::swap(b0, b1);
  const int longer = a1 - a0, shorter = std::abs(b1 - b0), dir = b1 >= b0 ? 1 : -1;
  // Steps along the longer axis per step of b, in 1/256 units. For longer 10 and shorter 4 it is
  // 640, and b moves after steps 3, 5, 8 and 10. As longer is at least shorter, it is never below
  // 256 unless it is 0 for a straight line, so one move per pass is enough.
  const int64_t period = shorter == 0 ? 0 : 256ll * longer / shorter;
  int64_t counter = 0;
  int b = b0;
  for (int a = a0; a < a1; ++a) {
    const int x = xMajor ? a : b, y = xMajor ? b : a;
    // Clipping is done pixel by pixel, so end points may lie outside the image. y counts stored
    // rows, so in a bottom-up DIB row 0 is the lowest line.
    if (x >= 0 && x < w && y >= 0 && y < h) bits[static_cast<size_t>(y) * stride + x] = value;
    if (period > 0) {
      counter += 256;
      if (counter >= period) {
        counter -= period;
        b += dir;
      }
    }
  }
}
