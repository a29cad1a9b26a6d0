// Measuring and making packed DIBs.
#include "velko/image/TYRDib.h"

#include <cstdlib>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace {
// Such a DIB stores three 4-byte channel masks where others have a palette, so the size functions
// test for it before they look at biClrUsed.
bool IsBitFields16(const BITMAPINFOHEADER* d) { return d->biBitCount == 16 && d->biCompression == BI_BITFIELDS; }
uint32_t AbsHeight(const BITMAPINFOHEADER* d) {
  // Widening to 64 bits first matters for a height of -2^31, whose magnitude does not fit in a
  // signed 32-bit integer.
  return static_cast<uint32_t>(std::llabs(static_cast<long long>(d->biHeight)));
}
}  // namespace

int32_t TYRPlausiblePpm(double ppm) {
  // The negated comparison also catches NaN, for which every comparison is false. The upper bound
  // keeps the cast in range: 0.5 gives 0 and 11811.9 gives 11811.
  if (!(ppm >= 1.0) || ppm > kTYRMaxPpm) return 0;
  return static_cast<int32_t>(ppm);
}

unsigned TYRDibBlockSize(uint64_t bytes) {
  // Callers add up their sizes in 64 bits, so an oversized image is seen here before the value is
  // narrowed for the allocator.
  if (bytes > 0x7FFFFFFFull) TYR_THROW(1, u"image too large");
  return static_cast<unsigned>(bytes);
}

uint32_t GetDIBColorEntries(const BITMAPINFOHEADER* d) {
  if (d == nullptr) return 0;
  if (IsBitFields16(d)) return 3;
  if (d->biClrUsed != 0) return d->biClrUsed;
  if (d->biBitCount == 1 || d->biBitCount == 4 || d->biBitCount == 8) return 1u << d->biBitCount;
  return 0;
}

uint32_t GetDIBPaletteSize(const BITMAPINFOHEADER* d) {
  if (d == nullptr) return 0;
  if (IsBitFields16(d)) return 12;
  // Above 0x3FFFFFFF entries the product would wrap, 0x40000000 x 4 giving 0, so it is capped at
  // the largest multiple of 4 instead.
  if (d->biClrUsed != 0) return d->biClrUsed > 0x3FFFFFFFu ? 0xFFFFFFFCu : 4 * d->biClrUsed;
  // Depths 1, 4 and 8 pass both tests and give 8, 64 and 1024 bytes. The mask stops 16, 24 and 32;
  // a depth of 12 passes the mask and is stopped by the second test.
  if ((d->biBitCount & 0xF2) != 0 || d->biBitCount > 8) return 0;
  return 4u << d->biBitCount;
}

RGBQUAD* GetDIBPalettePtr(const BITMAPINFOHEADER* d) {
  if (d == nullptr || GetDIBColorEntries(d) == 0) return nullptr;
  // The table is located by biSize and not by the size of the struct, so longer headers work as
  // well.
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<unsigned char*>(const_cast<BITMAPINFOHEADER*>(d)) + d->biSize);
}

unsigned char* GetDIBBitsPtr(const BITMAPINFOHEADER* d) {
  if (d == nullptr) return nullptr;
  // Computed in 64 bits so that a large biClrUsed cannot wrap the offset. Nothing is checked
  // against the block's length; TYRDibFits has to do that beforehand for outside data.
  uint64_t offset = d->biSize + (IsBitFields16(d) ? 12ull : 4ull * GetDIBColorEntries(d));
  return reinterpret_cast<unsigned char*>(const_cast<BITMAPINFOHEADER*>(d)) + offset;
}

uint32_t TYRDibLineBytes(const BITMAPINFOHEADER* d) {
  if (d == nullptr || d->biWidth <= 0) return 0;
  const uint64_t planes = d->biPlanes == 0 ? 1 : d->biPlanes;
  const uint64_t bitsPerRow = static_cast<uint64_t>(d->biBitCount) * static_cast<uint64_t>(d->biWidth) / planes;
  const uint64_t rows = AbsHeight(d);
  uint64_t bytes;
  // Both sides are compared in bits. Ten 24-bit pixels take 240 bits: a biSizeImage of 30 x rows
  // selects 30-byte rows, while 0 or 32 x rows selects the padded 32.
  if (d->biSizeImage != 0 && rows != 0 && static_cast<uint64_t>(d->biSizeImage) * 8 == planes * rows * bitsPerRow)
    bytes = bitsPerRow / 8;
  else
    bytes = ((bitsPerRow + 31) / 32) * 4;
  return bytes > 0x7FFFFFFFull ? 0x7FFFFFFFu : static_cast<uint32_t>(bytes);
}

uint64_t GetDIBImageSize(const BITMAPINFOHEADER* d) {
  if (d == nullptr) return 0;
  const uint64_t planes = d->biPlanes == 0 ? 1 : d->biPlanes;
  return planes * TYRDibLineBytes(d) * AbsHeight(d);
}

uint64_t GetDIBTotalSize(const BITMAPINFOHEADER* d) {
  if (d == nullptr) return 0;
  return static_cast<uint64_t>(d->biSize) + GetDIBPaletteSize(d) + GetDIBImageSize(d);
}

bool TYRDibFits(const BITMAPINFOHEADER* d, uint64_t bytes) {
  // The length test comes first, so no field is read from a block shorter than a header.
  if (d == nullptr || bytes < sizeof(BITMAPINFOHEADER) || d->biSize < 40 || d->biSize > bytes) return false;
  if (d->biWidth <= 0 || d->biWidth > (1 << 20) || d->biHeight == 0 || d->biHeight > (1 << 20) ||
      d->biHeight < -(1 << 20))
    return false;
  switch (d->biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  if (d->biPlanes == 0 || d->biPlanes > 4) return false;
  if (d->biClrUsed > 256 && d->biBitCount <= 8) return false;
  const uint64_t table = IsBitFields16(d) ? 12ull : 4ull * GetDIBColorEntries(d);
  if (table > bytes) return false;
  const uint64_t rowsAt = d->biSize + table;
  // Testing rowsAt first keeps bytes - rowsAt from wrapping, and subtracting avoids a sum that
  // could overflow.
  return rowsAt <= bytes && GetDIBImageSize(d) <= bytes - rowsAt &&
         static_cast<uint64_t>(d->biSize) + GetDIBPaletteSize(d) <= bytes;
}

uint32_t TYRDibHeaderBytes(int bitCount) {
  // A 1-bit DIB needs 48 bytes and an 8-bit one 1064; 16 bits adds 12 bytes of masks.
  if (bitCount >= 1 && bitCount <= 15) return 40u + (4u << bitCount);
  if (bitCount == 16) return 52;
  return 40;
}

// The block must have room for TYRDibHeaderBytes(bitCount) bytes, because the colour table is
// written directly behind the header. Pixel rows are not touched.
void SetBitmapInfo(BITMAPINFOHEADER* h, int width, int height, int bitCount, int ppm, const void* palette) {
  if (h == nullptr) return;
  std::memset(h, 0, sizeof(*h));
  h->biSize = 40;
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(bitCount);
  h->biCompression = bitCount == 16 ? BI_BITFIELDS : BI_RGB;
  const uint64_t rows = static_cast<uint64_t>(std::llabs(static_cast<long long>(height)));
  const uint64_t size = rows * platform::DibRowBytes(width, bitCount);
  // A size beyond 32 bits is stored as 0, which TYRDibLineBytes takes as padded rows.
  h->biSizeImage = size > 0xFFFFFFFFull ? 0 : static_cast<DWORD>(size);
  h->biXPelsPerMeter = ppm;
  h->biYPelsPerMeter = ppm;
  auto* table = reinterpret_cast<RGBQUAD*>(h + 1);
  switch (bitCount) {
    case 1:
    case 4:
    case 8: {
      const int n = 1 << bitCount;
      h->biClrUsed = static_cast<DWORD>(n);
      if (palette != nullptr) {
        std::memcpy(table, palette, 4u * static_cast<unsigned>(n));
      } else if (bitCount == 1) {
        // Index 0 is white and 1 black, matching the bit meaning of tagTYR_IMAGE.
        table[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
        table[1] = RGBQUAD{0, 0, 0, 0};
      } else {
        // The 4-bit ramp runs 0, 16, 32 up to 240; the 8-bit ramp maps each index to itself.
        const int step = bitCount == 4 ? 16 : 1;
        for (int i = 0; i < n; ++i) {
          const BYTE v = static_cast<BYTE>(i * step);
          table[i] = RGBQUAD{v, v, v, 0};
        }
      }
      break;
    }
    case 16: {
      static const uint32_t kMasks[3] = {0xF800, 0x07E0, 0x001F};
      std::memcpy(table, palette != nullptr ? palette : kMasks, 12);
      break;
    }
    default:
      break;
  }
}

BITMAPINFOHEADER* TYRCreateDIBHeader(IMem* mem, int width, int height, int bitCount, const void* palette) {
  if (mem == nullptr) mem = IMem::Create();
  auto* h = static_cast<BITMAPINFOHEADER*>(mem->MemAlloc(TYRDibHeaderBytes(bitCount)));
  SetBitmapInfo(h, width, height, bitCount, 7874, palette);
  return h;
}

BITMAPINFOHEADER* TYRCreateDIBArea(IMem* mem, int width, int height, int bitCount, const void* palette) {
  if (mem == nullptr) mem = IMem::Create();
  if (width < 0) TYR_THROW(2, u"TYRCreateDIBArea");
  const uint64_t rows = static_cast<uint64_t>(std::llabs(static_cast<long long>(height)));
  const uint64_t row = platform::DibRowBytes(width, bitCount);
  // A row size of 0 for a positive width and depth is refused as too large; otherwise the block
  // would be allocated without room for its rows.
  if (width > 0 && bitCount > 0 && row == 0) TYR_THROW(1, u"image too large");
  const unsigned total = TYRDibBlockSize(TYRDibHeaderBytes(bitCount) + rows * row);
  auto* h = static_cast<BITMAPINFOHEADER*>(mem->MemAlloc(total));
  SetBitmapInfo(h, width, height, bitCount, 7874, palette);
  return h;
}
