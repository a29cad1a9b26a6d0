// Quarter-turn rotation of DIBs of any depth.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "preproc/mono/BitTurn.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/CDib.h"
#include "velko/image/TYRDib.h"

namespace {
// 4-bit pixels, high nibble first.
inline int GetNibble(const unsigned char* row, int x) { return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4); }
// v must be 0 to 15, because it is merged without a mask and a larger value would spill into the
// neighbouring pixel or be cut.
inline void SetNibble(unsigned char* row, int x, int v) {
  if (x & 1)
    row[x >> 1] = static_cast<unsigned char>((row[x >> 1] & 0xF0) | v);
  else
    row[x >> 1] = static_cast<unsigned char>((row[x >> 1] & 0x0F) | (v << 4));
}

// Sends each source pixel to its new place, so dst must already have the turned size: h columns by
// w rows for directions 1 and 3. Any other direction is taken as a half turn, so 0 must be handled
// by the caller.
void RotateRows(const unsigned char* src, size_t ss, int w, int h, int bpp, unsigned char* dst, size_t ds, int dir) {
  // 1 bit by whole bytes. Direction 1 maps (x, r) to (r, w - 1 - x),
  // direction 3 maps (x, r) to (h - 1 - r, x), in memory coordinates.
  if (bpp == 1 && dir == 1) return mono::TurnBits90(src, ss, w, h, dst, ds);
  if (bpp == 1 && dir == 3) return mono::TurnBits270(src, ss, w, h, dst, ds);
  if (bpp == 1) return mono::TurnBits180(src, ss, w, h, dst, ds);
  const int bytes = bpp / 8;
  for (int r = 0; r < h; ++r) {
    const unsigned char* s = src + static_cast<size_t>(r) * ss;
    for (int x = 0; x < w; ++x) {
      int dx, dr;
      if (dir == 1) {
        // With w = 3 and h = 2, pixel (0, 0) goes to column 0, row 2. In bottom-up storage that
        // takes the lower left corner to the upper left, a clockwise turn.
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
        SetNibble(d, dx, GetNibble(s, x));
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
  // Keeps the two low bits, so 4 counts as 0 and 5 as 1.
  int dir = static_cast<int>(direction) & 3;
  // Stored rows run down the page here, which mirrors the sense of a turn in memory. Directions 1
  // and 3 therefore change places, while 0 and 2 stay.
  if (topDown) dir = (4 - dir) % 4;
  const int w = dib->biWidth;
  const int h = static_cast<int>(std::llabs(static_cast<long long>(dib->biHeight)));
  const int bpp = dib->biBitCount;
  const int nw = (dir == 1 || dir == 3) ? h : w;
  const int nh = (dir == 1 || dir == 3) ? w : h;
  BITMAPINFOHEADER* out;
  unsigned char* outRows;
  if (outBits != nullptr) {
    // nh is positive even for a top-down source; the sign is put back at the end.
    out = TYRCreateDIBHeader(mem, nw, nh, bpp);
    if (*outBits == nullptr) {
      try {
        *outBits = static_cast<unsigned char*>(mem->MemAlloc(TYRDibBlockSize(GetDIBImageSize(out))));
      } catch (...) {
        // Only the header needs freeing, since a failed allocation leaves *outBits null.
        TYR2MemFree(out);
        throw;
      }
    }
    // A buffer supplied by the caller must hold all rows of the turned image, whose line length
    // can differ from the source's.
    outRows = *outBits;
  } else {
    out = TYRCreateDIBArea(mem, nw, nh, bpp);
    outRows = GetDIBBitsPtr(out);
  }
  TYRCopyDibFormat(out, dib);
  const size_t ss = TYRDibLineBytes(dib);
  const size_t ds = TYRDibLineBytes(out);
  if (dir == 0) {
    // No turn means a plain copy of the rows, limited to the smaller of the two sizes so that
    // neither block is overrun.
    std::memcpy(outRows, bits, std::min<uint64_t>(GetDIBImageSize(out), GetDIBImageSize(dib)));
  } else if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) {
    RotateRows(bits, ss, w, h, bpp, outRows, ds, dir);
  }
  // Restores the top-down mark that taking the absolute height removed; the rows were already
  // turned to suit it.
  if (topDown) out->biHeight = -out->biHeight;
  return out;
}
