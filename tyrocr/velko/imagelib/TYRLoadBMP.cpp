// Reading BMP files ("BM", and "MB" with big-endian header fields).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRImageFile.h"

namespace {
uint32_t Swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }
uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
template <typename T>
void Swap(T& field) {
  if constexpr (sizeof(T) == 4) field = static_cast<T>(Swap32(static_cast<uint32_t>(field)));
  else field = static_cast<T>(Swap16(static_cast<uint16_t>(field)));
}

// The most pixels an RLE-coded page may have for each byte of its data.
constexpr uint64_t kRlePixelsPerByte = 128;

// Bytes of the file from the current position to its end (-1 if unknown).
long RemainingBytes(FILE* f) {
  const long at = std::ftell(f);
  if (at < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(f);
  if (std::fseek(f, at, SEEK_SET) != 0) return -1;
  return end - at;
}
}  // namespace

BITMAPINFOHEADER* TYRLoadBMP(IMem* mem, void* file, unsigned short magic, BITMAPINFOHEADER* buffer,
                             size_t bufferBytes, int maxSide) {
  FILE* f = static_cast<FILE*>(file);
  if (f == nullptr) return nullptr;
  if (mem == nullptr) mem = IMem::Create();
  const long length = RemainingBytes(f);
  if (length < 14 + 40 || length - 14 > 0x7FFFFFFF) return nullptr;
  const size_t bytes = static_cast<size_t>(length - 14);
  BITMAPFILEHEADER fh;
  if (std::fread(&fh, sizeof fh, 1, f) != 1) return nullptr;
  if (buffer != nullptr && bufferBytes < bytes) return nullptr;  // the caller's block is too small
  auto* block = buffer != nullptr ? buffer : static_cast<BITMAPINFOHEADER*>(mem->MemAllocNoInit(static_cast<unsigned>(bytes)));
  auto dropBlock = [&] {
    if (block != buffer) TYR2MemFree(block);
    return nullptr;
  };
  if (std::fread(block, 1, bytes, f) != bytes) return dropBlock();
  BITMAPINFOHEADER* h = block;
  const bool bigEndian = magic == 0x424D;  // "MB" as read little-endian
  uint32_t offBits = fh.bfOffBits;
  if (bigEndian) {
    Swap(offBits);
    Swap(h->biSize), Swap(h->biWidth), Swap(h->biHeight), Swap(h->biXPelsPerMeter), Swap(h->biYPelsPerMeter);
    Swap(h->biSizeImage), Swap(h->biCompression), Swap(h->biClrUsed), Swap(h->biClrImportant);
    Swap(h->biPlanes), Swap(h->biBitCount);
  }
  if (h->biSize != 40 && h->biSize != 64 && h->biSize != 108 && h->biSize != 124) return dropBlock();
  if (maxSide > 0 && (std::llabs(int64_t{h->biWidth}) > maxSide || std::llabs(int64_t{h->biHeight}) > maxSide)) {
    dropBlock();
    TYRRefusePageSide();
  }
  // A resolution that is negative or implausibly large reads as missing.
  h->biXPelsPerMeter = TYRPlausiblePpm(h->biXPelsPerMeter);
  h->biYPelsPerMeter = TYRPlausiblePpm(h->biYPelsPerMeter);
  if (h->biSize > bytes) return dropBlock();
  // BMP files hold one plane; the engine's several-plane layout (raw "CF"
  // pages) never comes from a BMP, and its rows would not match what the
  // image objects walk.
  if (h->biPlanes != 1) return dropBlock();
  // Sanity of the fields before anything is measured from them.
  BITMAPINFOHEADER probe = *h;
  probe.biSizeImage = 0;
  probe.biCompression = BI_RGB;
  probe.biHeight = 1;
  if (!TYRDibFits(&probe, UINT64_MAX)) return dropBlock();
  // Every DIB leaves here with a 40-byte header: larger headers give up
  // their extra fields. Bit-field masks lie at byte 40 both behind a 40-byte
  // header and inside the larger ones; 16-bit masks stay there (the packed
  // DIB's place for them), 32-bit pages keep only the standard masks.
  unsigned char* base = reinterpret_cast<unsigned char*>(h);
  const uint32_t origSize = h->biSize;
  uint64_t defaultStart;
  if (h->biCompression == BI_BITFIELDS) {
    if (bytes < 52) return dropBlock();
    uint32_t masks[3];
    std::memcpy(masks, base + 40, 12);
    if (h->biBitCount == 32) {
      if (masks[0] != 0xFF0000u || masks[1] != 0xFF00u || masks[2] != 0xFFu) return dropBlock();
      // The DIB keeps no colour table for these pixels: a table count left
      // behind would place the rows after a table that is not there.
      h->biCompression = BI_RGB;
      h->biClrUsed = 0;
      h->biClrImportant = 0;
    } else if (h->biBitCount != 16) {
      return dropBlock();
    }
    defaultStart = origSize == 40 ? 52 : origSize;
    h->biSize = 40;
  } else {
    const uint64_t table = 4ull * GetDIBColorEntries(h);
    if (origSize + table > bytes) return dropBlock();
    if (origSize > 40) std::memmove(base + 40, base + origSize, table);
    defaultStart = origSize + table;
    h->biSize = 40;
  }
  const uint64_t head = GetDIBBitsPtr(h) - base;
  if (head > bytes || defaultStart > bytes || head > defaultStart) return dropBlock();
  // The pixels start at the file header's offset when it points inside the
  // file behind the header and colour table; they are moved up to follow
  // the table.
  uint64_t pixelsAt = defaultStart;
  if (offBits >= 14 + defaultStart && offBits - 14 < bytes) pixelsAt = offBits - 14;
  const bool rle = h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS;
  if (rle) {
    if (h->biCompression != BI_RLE8 && h->biCompression != BI_RLE4) return dropBlock();
    if (h->biBitCount != (h->biCompression == BI_RLE8 ? 8 : 4)) return dropBlock();
    if (h->biHeight < 0) return dropBlock();
    probe = *h;
    probe.biCompression = BI_RGB;
    probe.biSizeImage = 0;
    const uint64_t area = GetDIBImageSize(&probe);
    if (!TYRDibFits(&probe, head + area)) return dropBlock();
    // Two bytes code a run of at most 255 pixels: a page larger than its
    // data could cover in runs is refused before it is allocated (the
    // escapes that end a row or the picture early would let a few bytes
    // stand for a page of any size).
    const uint64_t pixels = static_cast<uint64_t>(h->biWidth) * static_cast<uint64_t>(h->biHeight);
    if (pixels > kRlePixelsPerByte * (bytes - pixelsAt + 2)) return dropBlock();
    BITMAPINFOHEADER* dib;
    try {
      dib = static_cast<BITMAPINFOHEADER*>(mem->MemAlloc(TYRDibBlockSize(head + area)));
    } catch (...) {
      dropBlock();
      throw;
    }
    std::memcpy(dib, h, head);
    DecodeBMPRLE(dib, reinterpret_cast<unsigned char*>(h) + pixelsAt, bytes - pixelsAt);
    dib->biCompression = BI_RGB;
    dib->biSizeImage = static_cast<DWORD>(area);
    dropBlock();
    return dib;
  }
  if (pixelsAt != head) std::memmove(reinterpret_cast<unsigned char*>(h) + head, reinterpret_cast<unsigned char*>(h) + pixelsAt, bytes - pixelsAt);
  const uint64_t present = bytes - pixelsAt;
  if (h->biSizeImage == 0) h->biSizeImage = static_cast<DWORD>(std::min<uint64_t>(GetDIBImageSize(h), 0xFFFFFFFFu));
  if (present < h->biSizeImage) {
    const uint64_t stride = static_cast<uint64_t>(h->biPlanes) * TYRDibLineBytes(h);
    const int64_t rows = stride == 0 ? 0 : static_cast<int64_t>(present / stride);
    h->biHeight = static_cast<LONG>(h->biHeight < 0 ? -rows : rows);
    if (rows == 0) return dropBlock();
  }
  h->biSizeImage = 0;
  h->biSizeImage = static_cast<DWORD>(GetDIBImageSize(h));
  if (!TYRDibFits(h, head + present)) return dropBlock();
  return h;
}

BITMAPINFOHEADER* TYRLoadBMP(IMem* mem, const char* path, BITMAPINFOHEADER* buffer, size_t bufferBytes) {
  if (path == nullptr) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return nullptr;
  unsigned char magic[2];
  try {
    if (std::fread(magic, 1, 2, f) != 2) TYR_THROW(1538, u"TYRLoadBMP() - TYRRead()");
    if (!((magic[0] == 'B' && magic[1] == 'M') || (magic[0] == 'M' && magic[1] == 'B')))
      TYR_THROW(1541, u"TYRLoadBMP() - TYRFRead()");
    std::rewind(f);
    BITMAPINFOHEADER* dib = TYRLoadBMP(mem, f, static_cast<unsigned short>(magic[0] | (magic[1] << 8)), buffer, bufferBytes);
    std::fclose(f);
    return dib;
  } catch (...) {
    std::fclose(f);
    throw;
  }
}
