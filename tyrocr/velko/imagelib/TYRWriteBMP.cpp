// The engine's BMP writer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "velko/core/TYRException.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRImageFile.h"

namespace {
// The template argument fixes the field's width in the file, so calls name it: Put<WORD>(f, 0)
// writes 2 bytes, where a deduced int would write 4.
template <typename T>
void Put(FILE* f, T value, const char16_t* what) {
  // Fields are little-endian in the file, as they are in memory here.
  if (std::fwrite(&value, sizeof value, 1, f) != 1) TYR_THROW(1544, what);
}
}  // namespace

// Writes at the current position of the caller's open FILE and does not close it. A throw in the
// middle leaves the bytes written so far in the file.
void TYRWriteBMP(void* file, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  if (file == nullptr || dib == nullptr) TYR_THROW(2, u"TYRWriteBMP-1");
  FILE* f = static_cast<FILE*>(file);
  if (bits == nullptr) bits = GetDIBBitsPtr(dib);
  // Changes go to this copy. The caller's header stays as it is and is still needed below for the
  // palette's place and the row direction.
  BITMAPINFOHEADER h = *dib;
  const uint64_t image = GetDIBImageSize(dib);
  const uint32_t table = GetDIBPaletteSize(dib);
  const uint32_t stride = TYRDibLineBytes(dib);
  const uint32_t rows = static_cast<uint32_t>(std::llabs(static_cast<long long>(dib->biHeight)));
  h.biSize = 40;
  h.biSizeImage = static_cast<DWORD>(image);
  h.biHeight = static_cast<LONG>(rows);
  // A count of 0 means the full palette, written out here: 256 for 8 bits.
  if (h.biClrUsed == 0 && h.biBitCount <= 8) h.biClrUsed = 1u << h.biBitCount;
  // File header, info header and palette: with 256 entries of 4 bytes the pixels start at 14 + 40
  // + 1024 = 1078.
  const uint32_t offset = 14 + 40 + table;
  if (image + offset > 0xFFFFFFFFull) TYR_THROW(2, u"TYRWriteBMP-1");

  Put<WORD>(f, DIB_FILE_TYPE, u"TYRWriteBMP0");
  Put<DWORD>(f, static_cast<DWORD>(offset + image), u"TYRWriteBMP1");
  Put<WORD>(f, 0, u"TYRWriteBMP2");
  Put<WORD>(f, 0, u"TYRWriteBMP3");
  Put<DWORD>(f, offset, u"TYRWriteBMP4");
  Put<DWORD>(f, h.biSize, u"TYRWriteBMP4");
  Put<LONG>(f, h.biWidth, u"TYRWriteBMP4");
  Put<LONG>(f, h.biHeight, u"TYRWriteBMP4");
  Put<WORD>(f, h.biPlanes, u"TYRWriteBMP3");
  Put<WORD>(f, h.biBitCount, u"TYRWriteBMP3");
  Put<DWORD>(f, h.biCompression, u"TYRWriteBMP4");
  Put<DWORD>(f, h.biSizeImage, u"TYRWriteBMP4");
  Put<LONG>(f, h.biXPelsPerMeter, u"TYRWriteBMP4");
  Put<LONG>(f, h.biYPelsPerMeter, u"TYRWriteBMP4");
  Put<DWORD>(f, h.biClrUsed, u"TYRWriteBMP4");
  Put<DWORD>(f, h.biClrImportant, u"TYRWriteBMP4");
  // The palette lies behind the caller's own header, whose size may differ from the 40 bytes
  // written.
  if (table != 0 && std::fwrite(reinterpret_cast<const unsigned char*>(dib) + dib->biSize, table, 1, f) != 1)
    TYR_THROW(1544, u"TYRWriteBMP6");
  if (image == 0) return;
  // The height was written as positive, which means bottom-up, so top-down rows go out last row
  // first: 2, 1, 0 for three rows.
  if (dib->biHeight < 0) {
    const uint64_t planeRows = image / stride;
    for (uint64_t r = planeRows; r-- > 0;)
      if (std::fwrite(bits + r * stride, stride, 1, f) != 1) TYR_THROW(1544, u"TYRWriteBMP7");
  } else if (std::fwrite(bits, static_cast<size_t>(image), 1, f) != 1) {
    TYR_THROW(1544, u"TYRWriteBMP8");
  }
}
