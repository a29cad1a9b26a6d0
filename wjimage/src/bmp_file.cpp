// BMP files: reading (with RLE4/RLE8 expansion) and writing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "image_files.h"
#include "platform/global_memory.h"
#include "rle.h"
#include "tiff_ifd_writer.h"
#include "dib_internal.h"
#include "last_error.h"

namespace wjimage {

// Turns a BMP file into one global block of header, colour table and pixels, and writes such a
// block back. Reading loads what follows the 14-byte file header in one piece, has this check
// approve it, then complements some 1-bit images, expands run-length data and converts 16 and 32
// bits to 24. A step may replace the block, so the pointer is kept current for the error handler.
// Failures come back as null or 0.
bool IsValidBMPHeader(const BITMAPINFOHEADER* h, size_t n) {
  if (h->biSize != 40) return false;
  if (h->biWidth < 0 || h->biWidth >= 100000 || h->biHeight < 0 || h->biHeight >= 100000) return false;
  unsigned bits = h->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (h->biCompression > 3) return false;
  uint64_t c = h->biClrUsed ? h->biClrUsed : (bits <= 8 ? (1u << bits) : 0);
  // Run-length data are shorter than the pixels and biSizeImage gives their
  // length: only the header and colour table must be present.
  if (h->biCompression == BI_RLE8 || h->biCompression == BI_RLE4) return n >= 4 * c + 40;
  // Taken in 64 bits: 99999 x 99999 pixels of 32 bits need about 40,000,000,000 bytes, which would
  // wrap in 32.
  uint64_t s = uint64_t(h->biHeight) * RowBytes(bits, h->biWidth);
  if (h->biSizeImage != 0 && h->biSizeImage != s && h->biSizeImage != s + 2) return false;
  return n >= s + 4 * c + 40;
}

// Sets entry 0 to white and entry 1 to black and flips every bit, so a black-first image looks the
// same afterwards. A second call would invert the picture, as the colours stay and the bits flip
// back.
void NormalizeMonoDIB(BITMAPINFOHEADER* img) {
  RGBQUAD* c = DibColors(img);
  c[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
  c[1] = RGBQUAD{0, 0, 0, 0};
  BYTE* p = DibBits(img);
  size_t n = size_t{RowBytes(1, img->biWidth)} * std::labs(img->biHeight);
  for (size_t k = 0; k < n; ++k) p[k] = static_cast<BYTE>(~p[k]);
}

BITMAPINFOHEADER* ReadBMPFile(WjFile* file, _RESOLUTION* res) {
  BITMAPINFOHEADER* block = nullptr;
  try {
    uint64_t length = file->GetLength();
    file->Seek(14);
    if (length < 14 + 40) return nullptr;
    size_t n = static_cast<size_t>(length - 14);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, n);
    block = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
    if (!block) {
      GlobalFree(mem);
      SetLastError(kErrNoMemory);
      return nullptr;
    }
    if (file->Read(block, n) < n || !IsValidBMPHeader(block, n)) {
      FreeDIB(block);
      SetLastError(kErrShortRead);
      return nullptr;
    }
    // The run-length codings exist for their own depth only, and the
    // expanded image takes 16-bit sizes: anything else would be expanded (or
    // complemented) past the image it is written into.
    bool rle = block->biCompression == BI_RLE8 || block->biCompression == BI_RLE4;
    if (rle && (block->biBitCount != (block->biCompression == BI_RLE8 ? 8 : 4) || block->biWidth > 0xFFFF ||
                block->biHeight > 0xFFFF)) {
      FreeDIB(block);
      SetLastError(kErrFormat);
      return nullptr;
    }
    // Normalised only with both colour entries present (one entry would
    // have entry 1 written over the pixels, or past a block without any).
    if (block->biBitCount == 1 && PaletteCount(block) >= 2 && DibColors(block)[0].rgbBlue == 0)
      NormalizeMonoDIB(block);
    // Kept now, because the block may be freed and replaced before the resolution is reported.
    LONG xppm = block->biXPelsPerMeter, yppm = block->biYPelsPerMeter;
    if (rle) {
      BITMAPINFOHEADER* img = AllocDIB(block->biBitCount, block->biWidth, block->biHeight);
      if (!img) {
        FreeDIB(block);
        return nullptr;
      }
      unsigned room = block->biBitCount <= 8 ? (1u << block->biBitCount) : 0;
      unsigned count = std::min<unsigned>(PaletteCount(block), room);
      // Brings over the size and resolution fields; the colour count and compression must then be
      // set again to fit the expanded image.
      std::memcpy(img, block, 40);
      img->biClrUsed = block->biClrUsed > room ? room : block->biClrUsed;
      std::memcpy(DibColors(img), DibColors(block), count * 4u);
      size_t head = block->biSize + PaletteSize(block);
      DWORD compression = block->biCompression;
      img->biCompression = BI_RGB;
      // The test on head keeps the unsigned n - head from wrapping when the colour table reaches
      // past the data.
      int ok = head <= n ? ExpandRLE(reinterpret_cast<BYTE*>(block) + head, n - head, img, compression) : 0;
      FreeDIB(block);
      // Cleared so that the handler below cannot free the block a second time.
      block = nullptr;
      if (!ok) {
        FreeDIB(img);
        return nullptr;
      }
      img->biSizeImage = 0;
      block = img;
    } else {
      size_t head = block->biSize + PaletteSize(block) + (block->biCompression == BI_BITFIELDS ? 12 : 0);
      size_t row = RowBytes(block->biBitCount, block->biWidth);
      size_t avail = n > head ? n - head : 0;
      // The size check leaves out the 12 mask bytes, so rows can be short here. A 10 x 10 image of
      // 32 bits with masks, no colour table and n = 440 has 388 bytes left, and 388 / 40 keeps 9
      // rows.
      if (row && avail < row * static_cast<size_t>(block->biHeight)) block->biHeight = static_cast<LONG>(avail / row);
      if (block->biBitCount == 16 || block->biBitCount == 32) {
        BITMAPINFOHEADER* rgb = ConvertDIBTo24(block);
        FreeDIB(block);
        block = nullptr;
        if (!rgb) {
          SetLastError(kErrFormat);
          return nullptr;
        }
        block = rgb;
      }
    }
    if (res) {
      // Pixels per metre become dots per inch, rounded: 3780 gives (960120 + 5000) / 10000 = 96.
      // If either value is zero, both are dropped.
      if (xppm && yppm)
        *res = _RESOLUTION{static_cast<int>((int64_t{xppm} * 254 + 5000) / 10000),
                           static_cast<int>((int64_t{yppm} * 254 + 5000) / 10000), 2};
      else
        *res = _RESOLUTION{0, 0, 1};
    }
    return block;
  } catch (const FileError& e) {
    FreeDIB(block);
    SetLastError(e.Code());
    return nullptr;
  }
}

// Takes res as dots per inch and stores it per metre in the caller's own header: 96 gives 960127 /
// 254 = 3780, which reads back as 96. After a failed write the file may hold part of the image.
int WriteBMPFile(WjFile* file, BITMAPINFOHEADER* img, const _RESOLUTION& res) {
  img->biXPelsPerMeter = static_cast<LONG>((int64_t{res.x} * 10000 + 127) / 254);
  img->biYPelsPerMeter = static_cast<LONG>((int64_t{res.y} * 10000 + 127) / 254);
  uint32_t head = img->biSize + PaletteSize(img);
  uint32_t pixels = RowBytes(img->biBitCount, img->biWidth) * static_cast<uint32_t>(std::labs(img->biHeight));
  BITMAPFILEHEADER fh{DIB_FILE_TYPE, 14 + head + pixels, 0, 0, 14 + head};
  try {
    file->Write(&fh, 14);
    file->Write(img, head);
    WriteChunked(*file, DibBits(img), pixels);
    return 1;
  } catch (const FileError& e) {
    SetLastError(e.Code());
    return 0;
  }
}

}  // namespace wjimage
