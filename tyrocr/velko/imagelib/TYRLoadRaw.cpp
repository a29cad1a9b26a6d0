// The engine's raw image files: "RB" (1 bit), "CR" (24 bits interleaved),
// "CF" (24 bits in three planes): magic, 32-bit little-endian width, then
// unpadded rows to the end of the file, copied row by row into padded DIB
// rows, the first stored row becoming the DIB's bottom row.
#include <cstdio>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRImageFile.h"

BITMAPINFOHEADER* TYRLoadRaw(IMem* mem, void* file) {
  FILE* f = static_cast<FILE*>(file);
  if (f == nullptr) return nullptr;
  if (mem == nullptr) mem = IMem::Create();
  unsigned char head[6];
  if (std::fseek(f, 0, SEEK_END) != 0) return nullptr;
  const long length = std::ftell(f);
  if (length < 6 || std::fseek(f, 0, SEEK_SET) != 0 || std::fread(head, 1, 6, f) != 6) return nullptr;
  const uint32_t width = head[2] | (head[3] << 8) | (head[4] << 16) | (static_cast<uint32_t>(head[5]) << 24);
  if (width == 0 || width > (1u << 20)) return nullptr;
  const bool oneBit = head[0] == 'R' && head[1] == 'B';
  const bool planes = head[0] == 'C' && head[1] == 'F';
  if (!oneBit && !planes && !(head[0] == 'C' && head[1] == 'R')) return nullptr;
  const uint64_t fileRow = oneBit ? (width + 7) / 8 : 3ull * width;
  const uint64_t height = static_cast<uint64_t>(length - 6) / fileRow;
  if (height == 0 || height > (1u << 20)) return nullptr;
  BITMAPINFOHEADER* dib;
  uint64_t dibRow, storedRows, readRow;
  if (planes) {
    // Three planes of `height` rows of `width` bytes, one after the other.
    dibRow = platform::DibRowBytes(width, 8);
    storedRows = 3 * height;
    readRow = width;
    dib = static_cast<BITMAPINFOHEADER*>(mem->MemAlloc(TYRDibBlockSize(40 + dibRow * storedRows)));
    SetBitmapInfo(dib, static_cast<int>(width), static_cast<int>(height), 24, 7874, nullptr);
    dib->biPlanes = 3;
    dib->biSizeImage = static_cast<DWORD>(dibRow * storedRows);
  } else {
    dib = TYRCreateDIBArea(mem, static_cast<int>(width), static_cast<int>(height), oneBit ? 1 : 24);
    dibRow = TYRDibLineBytes(dib);
    storedRows = height;
    readRow = fileRow;
  }
  unsigned char* rows = GetDIBBitsPtr(dib);
  for (uint64_t r = 0; r < storedRows; ++r) {
    if (std::fread(rows + r * dibRow, 1, readRow, f) != readRow) {
      TYR2MemFree(dib);
      return nullptr;
    }
  }
  return dib;
}
