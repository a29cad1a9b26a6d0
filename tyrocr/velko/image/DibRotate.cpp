// Quarter-turn rotation of DIBs of any depth.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/CDib.h"
#include "velko/image/TYRDib.h"

namespace {
// 256-entry bit-reversal table.
struct BitReverse {
  unsigned char t[256];
  BitReverse() {
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r |= 0x80 >> b;
      t[i] = static_cast<unsigned char>(r);
    }
  }
};
const BitReverse kReverse;

inline int GetPixel(const unsigned char* row, int x, int bpp) {
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: return 0;
  }
}
inline void SetPixel(unsigned char* row, int x, int bpp, int v) {
  if (bpp == 1) {
    if (v) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
  } else if (x & 1) {
    row[x >> 1] = static_cast<unsigned char>((row[x >> 1] & 0xF0) | v);
  } else {
    row[x >> 1] = static_cast<unsigned char>((row[x >> 1] & 0x0F) | (v << 4));
  }
}

// 1-bit quarter turns on 8 x 8 blocks: eight source rows' bytes give eight
// destination rows' bytes. Direction 1 maps (x, r) to (r, w - 1 - x),
// direction 3 maps (x, r) to (h - 1 - r, x), in memory coordinates.
void Rotate1Bit90(const unsigned char* src, size_t ss, int w, int h, unsigned char* dst, size_t ds, int dir) {
  for (int r0 = 0; r0 < h; r0 += 8) {
    const int rn = std::min(8, h - r0);
    for (int xb = 0; xb < (w + 7) / 8; ++xb) {
      unsigned char in[8] = {};
      for (int i = 0; i < rn; ++i) in[i] = src[static_cast<size_t>(r0 + i) * ss + xb];
      // Transpose: out[j] bit (7 - i) = in[i] bit (7 - j).
      for (int j = 0; j < 8; ++j) {
        const int x = xb * 8 + j;
        if (x >= w) break;
        unsigned v = 0;
        for (int i = 0; i < rn; ++i) v |= ((in[i] >> (7 - j)) & 1u) << (7 - i);
        if (v == 0) continue;
        if (dir == 1) {
          // Destination row w - 1 - x, columns r0 .. r0 + 7.
          unsigned char* row = dst + static_cast<size_t>(w - 1 - x) * ds;
          const int shift = r0 & 7;  // 0: r0 is a multiple of 8
          row[r0 >> 3] |= static_cast<unsigned char>(v >> shift);
        } else {
          // Destination row x, columns h - 1 - r for r in r0 .. r0 + rn - 1.
          unsigned char* row = dst + static_cast<size_t>(x) * ds;
          for (int i = 0; i < rn; ++i)
            if (v & (0x80u >> i)) {
              const int c = h - 1 - (r0 + i);
              row[c >> 3] |= static_cast<unsigned char>(0x80 >> (c & 7));
            }
        }
      }
    }
  }
}

void Rotate1Bit180(const unsigned char* src, size_t ss, int w, int h, unsigned char* dst, size_t ds) {
  const int nb = (w + 7) / 8;
  const int pad = nb * 8 - w;  // unused low bits of the last byte
  for (int r = 0; r < h; ++r) {
    const unsigned char* s = src + static_cast<size_t>(r) * ss;
    unsigned char* d = dst + static_cast<size_t>(h - 1 - r) * ds;
    // Reverse the bytes and mirror their bits, then shift left by the pad so
    // that the row stays left-aligned.
    for (int i = 0; i < nb; ++i) {
      unsigned v = static_cast<unsigned>(kReverse.t[s[nb - 1 - i]]) << 8;
      if (nb - 2 - i >= 0) v |= kReverse.t[s[nb - 2 - i]];
      d[i] = static_cast<unsigned char>((v << pad) >> 8);
    }
    if (pad) d[nb - 1] &= static_cast<unsigned char>(0xFF << pad);
  }
}

void RotateRows(const unsigned char* src, size_t ss, int w, int h, int bpp, unsigned char* dst, size_t ds, int dir) {
  if (bpp == 1 && dir == 2) return Rotate1Bit180(src, ss, w, h, dst, ds);
  if (bpp == 1) return Rotate1Bit90(src, ss, w, h, dst, ds, dir);
  const int bytes = bpp / 8;
  for (int r = 0; r < h; ++r) {
    const unsigned char* s = src + static_cast<size_t>(r) * ss;
    for (int x = 0; x < w; ++x) {
      int dx, dr;
      if (dir == 1) {
        dx = r;
        dr = w - 1 - x;
      } else if (dir == 3) {
        dx = h - 1 - r;
        dr = x;
      } else {
        dx = w - 1 - x;
        dr = h - 1 - r;
      }
      unsigned char* d = dst + static_cast<size_t>(dr) * ds;
      if (bpp == 4)
        SetPixel(d, dx, 4, GetPixel(s, x, 4));
      else
        std::memcpy(d + static_cast<size_t>(dx) * bytes, s + static_cast<size_t>(x) * bytes, bytes);
    }
  }
}
}  // namespace

BITMAPINFOHEADER* CDib::Rotate(IMem* mem, tagTYRRotateDirection direction, const BITMAPINFOHEADER* dib,
                               const unsigned char* bits, unsigned char** outBits) {
  if (dib == nullptr || bits == nullptr) TYR_THROW(18, u"CDib::Rotate0");
  if (mem == nullptr) mem = IMem::Create();
  const bool topDown = dib->biHeight < 0;
  int dir = static_cast<int>(direction) & 3;
  if (topDown) dir = (4 - dir) % 4;
  const int w = dib->biWidth;
  const int h = static_cast<int>(std::llabs(static_cast<long long>(dib->biHeight)));
  const int bpp = dib->biBitCount;
  const int nw = (dir == 1 || dir == 3) ? h : w;
  const int nh = (dir == 1 || dir == 3) ? w : h;
  BITMAPINFOHEADER* out;
  unsigned char* outRows;
  if (outBits != nullptr) {
    out = TYRCreateDIBHeader(mem, nw, nh, bpp);
    if (*outBits == nullptr) {
      try {
        *outBits = static_cast<unsigned char*>(mem->MemAlloc(TYRDibBlockSize(GetDIBImageSize(out))));
      } catch (...) {
        TYR2MemFree(out);
        throw;
      }
    }
    outRows = *outBits;
  } else {
    out = TYRCreateDIBArea(mem, nw, nh, bpp);
    outRows = GetDIBBitsPtr(out);
  }
  TYRCopyDibFormat(out, dib);
  const size_t ss = TYRDibLineBytes(dib);
  const size_t ds = TYRDibLineBytes(out);
  if (dir == 0) {
    std::memcpy(outRows, bits, std::min<uint64_t>(GetDIBImageSize(out), GetDIBImageSize(dib)));
  } else if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) {
    RotateRows(bits, ss, w, h, bpp, outRows, ds, dir);
  }
  if (topDown) out->biHeight = -out->biHeight;
  return out;
}
