/*
 * Locates the pixel rows of packed DIBs, validates their size, allocates new ones and saves debug
 * images. A filter first runs the check on its source, then takes the row pointer and the row
 * length from here and steps through the rows in stored order. Nothing is kept between calls, and
 * a new DIB belongs to whoever asked for it.
 */
#include "preproc/filter/FilterDib.h"

#include <algorithm>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/TYRDib.h"

namespace TYRFilterDib {

const unsigned char* Bits(const BITMAPINFOHEADER* d, const unsigned char* bits) {
  return bits != nullptr ? bits : GetDIBBitsPtr(d);
}

unsigned char* Bits(BITMAPINFOHEADER* d, unsigned char* bits) {
  return bits != nullptr ? bits : GetDIBBitsPtr(d);
}

int Stride(const BITMAPINFOHEADER* d) { return static_cast<int>(TYRDibLineBytes(d)); }

bool DumpsOn() {
  ITYRDebug* log = TYRLoggerAbove(1);
  return log != nullptr && (log->GetLevel() & 0x20) != 0;
}

void Dump(IMem* mem, const char* name, const BITMAPINFOHEADER* dib) {
  if (!DumpsOn() || dib == nullptr) return;
  // A logger that does not implement the extended interface is skipped silently.
  if (auto* log = dynamic_cast<ITYRDebugEx*>(TYRLoggerAbove(1)); log != nullptr) log->Save2(mem, name, dib, nullptr);
}

void Check(const BITMAPINFOHEADER* d, const char16_t* where) {
  // A negative height is accepted, zero is not. The cap of 1 << 20 a side keeps later size
  // arithmetic in range.
  if (d == nullptr || d->biWidth <= 0 || d->biHeight == 0 || d->biWidth > (1 << 20) ||
      std::abs(d->biHeight) > (1 << 20))
    TYR_THROW(2, where);
}

BITMAPINFOHEADER* NewLike(IMem* mem, const BITMAPINFOHEADER* like, int width, int height, int bitCount,
                          int rows) {
  if (mem == nullptr) mem = IMem::Create();
  const int absRows = std::max(std::abs(height), rows);
  const bool samePalette = like != nullptr && like->biBitCount == bitCount && bitCount <= 8;
  const uint32_t entries = samePalette ? GetDIBColorEntries(like) : 0;
  // Room for the largest table SetBitmapInfo or the copy may write.
  const uint64_t table = 4ull * std::max<uint32_t>(256u, entries);
  // Rows are padded to 4 bytes: 5 pixels of 16 bits are 80 bits, giving 111 / 32 = 3 words or 12
  // bytes.
  const uint64_t stride = ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) / 32) * 4;
  const unsigned total = TYRDibBlockSize(sizeof(BITMAPINFOHEADER) + table + stride * static_cast<uint64_t>(absRows));
  auto* d = static_cast<BITMAPINFOHEADER*>(mem->MemAlloc(total));
  SetBitmapInfo(d, width, height, bitCount, like != nullptr ? like->biXPelsPerMeter : 7874, nullptr);
  if (samePalette && entries > 0) {
    d->biClrUsed = entries;
    std::memcpy(GetDIBPalettePtr(d), GetDIBPalettePtr(like), 4ull * entries);
  }
  if (like != nullptr) d->biYPelsPerMeter = like->biYPelsPerMeter;
  // Counts only the image's own rows; spare rows asked for through `rows` are allocated but not
  // included.
  d->biSizeImage = static_cast<uint32_t>(stride * static_cast<uint64_t>(std::abs(height)));
  return d;
}

}  // namespace TYRFilterDib
