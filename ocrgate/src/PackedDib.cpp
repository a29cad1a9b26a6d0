/*
 * Works out a packed DIB's size from its header alone: the colour table gives the pixel offset,
 * and the pixel rows are added to that.
 */
#include "PackedDib.h"

#include <cstdint>
#include <cstdlib>

namespace ocrgate {

size_t ColourTableCount(const BITMAPINFOHEADER& dib) {
  constexpr uint32_t kBitFields = 3;
  if (dib.biBitCount == 16 && dib.biCompression == kBitFields) return 3;
  if (dib.biClrUsed != 0) return dib.biClrUsed;
  // The mask passes 1, 4 and 8 but stops 16, 24 and 32: 8 gives 256 entries, 24 leaves 16 and
  // gives none.
  if ((dib.biBitCount & 0xF2) == 0 && dib.biBitCount < 31) return size_t{1} << dib.biBitCount;
  return 0;
}

size_t PixelOffset(const BITMAPINFOHEADER& dib) { return dib.biSize + 4 * ColourTableCount(dib); }

size_t PackedDibSize(const BITMAPINFOHEADER& dib) {
  const uint64_t planes = dib.biPlanes == 0 ? 1 : dib.biPlanes;
  const uint64_t height = static_cast<uint64_t>(std::llabs(static_cast<long long>(dib.biHeight)));
  const uint64_t width = dib.biWidth < 0 ? 0 : static_cast<uint64_t>(dib.biWidth);
  const uint64_t rowBits = dib.biBitCount * width / planes;
  uint64_t pixels = planes * ((rowBits + 31) / 32 * 4) * height;
  // Two 24-bit rows of 10 pixels take 64 bytes padded; a biSizeImage of 60 matches the unpadded 2
  // * 240 bits, so 60 is used.
  if (dib.biSizeImage != 0 && height != 0 && uint64_t{dib.biSizeImage} * 8 == planes * height * rowBits)
    pixels = planes * (rowBits / 8) * height;
  return PixelOffset(dib) + pixels;
}

}  // namespace ocrgate
