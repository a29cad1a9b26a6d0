// Sizing, allocation and release of packed DIBs, and the 8-bit expansion.
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "platform/global_memory.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {
// A core header is 12 bytes long with 16-bit sides, an info header at least 40, so the size field
// alone tells them apart.
bool IsCore(const BITMAPINFOHEADER* h) { return h->biSize < 40; }
// Copies the two bytes out because the header is declared as the info type, whose fields do not
// lie at these offsets: width is at 4, height at 6, bit count at 10.
uint16_t CoreField(const BITMAPINFOHEADER* h, size_t offset) {
  uint16_t v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(h) + offset, 2);
  return v;
}
}  // namespace

namespace wjimage {
unsigned BitCount(const BITMAPINFOHEADER* h) { return IsCore(h) ? CoreField(h, 10) : h->biBitCount; }
long DibWidth(const BITMAPINFOHEADER* h) { return IsCore(h) ? CoreField(h, 4) : h->biWidth; }
long DibHeight(const BITMAPINFOHEADER* h) { return IsCore(h) ? CoreField(h, 6) : h->biHeight; }

size_t DibTotalSize(const BITMAPINFOHEADER* h) {
  long height = std::labs(DibHeight(h));
  return h->biSize + PaletteSize(h) + static_cast<size_t>(RowBytes(BitCount(h), DibWidth(h))) * height;
}

// Sets the unit to 2 after converting, so a second call on the same value changes nothing. Other
// units pass through untouched.
void NormalizeResolution(_RESOLUTION& res) {
  // Dots per centimetre beyond what an int takes in dots per inch are held
  // at the limit rather than wrapped round to another resolution.
  auto perInch = [](int perCm) {
    // Multiplies by 2.54 in whole numbers, with 50 added to round: 118 per centimetre gives (29972
    // + 50) / 100 = 300 per inch. The product needs 64 bits, since an int overflows above about
    // 8.4 million.
    int64_t v = (int64_t{perCm} * 254 + 50) / 100;
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  if (res.unit == 3) {
    res.x = perInch(res.x);
    res.y = perInch(res.y);
    res.unit = 2;
  }
}
}  // namespace wjimage

// A non-zero biClrUsed wins at every depth, even 24 bits, where a table is optional. Zero means
// the full table of the depth. Core headers have no such field, so only their depth counts.
unsigned short PaletteCount(const BITMAPINFOHEADER* h) {
  unsigned bits = BitCount(h);
  if (!IsCore(h) && h->biClrUsed != 0) return static_cast<unsigned short>(h->biClrUsed & 0xFFFF);
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Core tables hold three bytes per colour, info tables four: 256 colours take 768 or 1024 bytes.
unsigned short PaletteSize(const BITMAPINFOHEADER* h) {
  return static_cast<unsigned short>(PaletteCount(h) * (IsCore(h) ? 3 : 4));
}

namespace {
// A new packed DIB; its pixel rows are zero-filled when zeroRows is set,
// the header and colour table always.
BITMAPINFOHEADER* NewDIB(int bits, int width, int height, bool zeroRows) {
  // Only the low 16 bits of each side are kept, so 70000 would become 4464. Callers must check the
  // range first, as CreateDIB does, or read the sides back from the new header.
  uint16_t w = static_cast<uint16_t>(width);
  uint16_t hgt = static_cast<uint16_t>(height);
  uint32_t row = RowBytes(static_cast<unsigned>(bits), w);
  // The colour table follows the header for the palette depths only.
  size_t table = (bits >= 1 && bits <= 8) ? (size_t{4} << bits) : 0;
  size_t size = static_cast<size_t>(hgt) * row + 40 + table;
  HGLOBAL mem = GlobalAlloc(zeroRows ? GHND : GMEM_MOVEABLE, size);
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
  if (!h) {
    GlobalFree(mem);
    SetLastError(kErrNoMemory);
    return nullptr;
  }
  // GMEM_MOVEABLE alone leaves the memory undefined, so header and table are cleared by hand; GHND
  // has already zeroed the whole block.
  if (!zeroRows) std::memset(h, 0, 40 + table);
  h->biSize = 40;
  h->biWidth = w;
  h->biHeight = hgt;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(bits);
  h->biCompression = BI_RGB;
  h->biSizeImage = static_cast<DWORD>(hgt) * row;
  return h;
}
}  // namespace

// Zero-filled: no byte of a new image is ever left undefined.
BITMAPINFOHEADER* AllocDIB(int bits, int width, int height) { return NewDIB(bits, width, height, true); }

namespace wjimage {
BITMAPINFOHEADER* AllocDIBUnfilled(int bits, int width, int height) { return NewDIB(bits, width, height, false); }
}  // namespace wjimage

// Expects the locked start address of a global block, as AllocDIB and CopyDIB return it, because
// the handle is looked up from that address. Null is ignored, so callers can pass empty slots.
void FreeDIB(BITMAPINFOHEADER* image) {
  if (!image) return;
  HGLOBAL mem = GlobalHandle(image);
  GlobalUnlock(mem);
  GlobalFree(mem);
}

// Builds a new bottom-up image that the caller frees; the source stays as it is. 4-bit pixels keep
// their index, while 1-bit pixels become 0 or 255.
BITMAPINFOHEADER* ExpandDIBTo8(const BITMAPINFOHEADER* src) {
  unsigned bits = BitCount(src);
  long width = DibWidth(src);
  long height = std::labs(DibHeight(src));
  BITMAPINFOHEADER* dst = AllocDIB(8, static_cast<int>(width), static_cast<int>(height));
  if (!dst) return nullptr;
  if (bits != 1 && bits != 4) {
    FreeDIB(dst);
    SetLastError(kErrFormat);
    return nullptr;
  }
  RGBQUAD* colors = DibColors(dst);
  for (int i = 0; i < 256; ++i) {
    // A falling grey ramp: entry 0 is 255 (white), entry 255 is 0 (black). The source's colours
    // then overwrite the first entries, and the rest keep the ramp.
    BYTE g = static_cast<BYTE>(255 - i);
    colors[i] = RGBQUAD{g, g, g, 0};
  }
  unsigned count = PaletteCount(src);
  if (src->biSize >= 40) {
    std::memcpy(colors, DibColors(src), std::min(count, 256u) * 4);
  } else {
    const BYTE* core = reinterpret_cast<const BYTE*>(src) + src->biSize;
    // Core entries are blue, green, red without a fourth byte, so they are widened one at a time
    // rather than copied as a block.
    for (unsigned i = 0; i < count && i < 256; ++i) colors[i] = RGBQUAD{core[i * 3], core[i * 3 + 1], core[i * 3 + 2], 0};
  }
  const BYTE* sbits = DibBits(src);
  uint32_t srow = RowBytes(bits, width);
  bool srcTopDown = DibHeight(src) < 0;
  for (long y = 0; y < height; ++y) {
    // The target is bottom-up, so a top-down source is read from its end: with 10 rows, target row
    // 0 takes stored row 9, the lowest of the picture.
    const BYTE* s = sbits + static_cast<size_t>(srcTopDown ? height - 1 - y : y) * srow;
    BYTE* d = DibRow(dst, y);
    if (bits == 4) {
      // The left pixel of each pair sits in the high half of the byte, so even x takes the upper
      // four bits and odd x the lower.
      for (long x = 0; x < width; ++x) d[x] = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
    } else {
      for (long x = 0; x < width; ++x) d[x] = (s[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  }
  return dst;
}
