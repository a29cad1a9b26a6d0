// The image statics that copy, cut and convert 1-bit descriptors and DIBs.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/ITYRImage.h"
#include "velko/image/TYRDib.h"

namespace {
// Both cutting methods clamp the edges with Clip, work out the first source byte and leave the bit
// shifting to CopyPartBitsLTRB. A descriptor normally runs from the top row down, while a DIB with
// positive biHeight runs from the bottom row up, so the methods that move pixels between them, and
// the DIB cutter, choose rows by the sign of the height. A null allocator is replaced through
// OrProcess. The cutters free what they have built before they pass an exception on.
IMem* OrProcess(IMem* mem) { return mem != nullptr ? mem : IMem::Create(); }

// Right and bottom never end up below left and top, so an empty or inverted rectangle has size 0,
// not a negative one. In an image 100 wide, left 120 and right 150 both become 100, and INT_MAX as
// right becomes 100 too. w and h must not be negative, as std::clamp needs its low bound to be no
// greater than its high one.
struct Clip {
  int left, top, right, bottom;
  Clip(int l, int t, int r, int b, int w, int h)
      : left(std::clamp(l, 0, w)), top(std::clamp(t, 0, h)), right(std::clamp(r, 0, w)), bottom(std::clamp(b, 0, h)) {
    right = std::max(right, left);
    bottom = std::max(bottom, top);
  }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};
}  // namespace

tagTYR_IMAGE* ITYRImage::CloneImage(IMem* mem, const tagTYR_IMAGE* image) {
  if (image == nullptr) return nullptr;
  mem = OrProcess(mem);
  auto* copy = static_cast<tagTYR_IMAGE*>(mem->MemAllocNoInit(sizeof(tagTYR_IMAGE)));
  // This also copies the source's bits pointer, which the allocation below replaces. If that
  // allocation throws, only the descriptor may be freed, because the pointer in it still belongs
  // to the source.
  new (copy) tagTYR_IMAGE(*image);
  const size_t bytes = image->ImageBytes();
  try {
    copy->bits = static_cast<unsigned char*>(mem->MemAllocNoInit(TYRDibBlockSize(bytes)));
  } catch (...) {
    mem->MemFree(copy);
    throw;
  }
  if (bytes != 0 && image->bits != nullptr) std::memcpy(copy->bits, image->bits, bytes);
  return copy;
}

void ITYRImage::FreeCopy(tagTYR_IMAGE* image) {
  if (image == nullptr) return;
  // The bits go first, since their pointer is read out of the descriptor.
  TYR2MemFree(image->bits);
  TYR2MemFree(image);
}

// Fills a descriptor that the caller owns, where CloneImage allocates one. dst is written last, so
// an allocation that throws leaves it unchanged. Bits that dst held before are not freed here.
void TYRImageClone(IMem* mem, tagTYR_IMAGE* dst, const tagTYR_IMAGE& src) {
  if (dst == nullptr) return;
  mem = OrProcess(mem);
  const size_t bytes = src.ImageBytes();
  auto* bits = static_cast<unsigned char*>(mem->MemAllocNoInit(TYRDibBlockSize(bytes)));
  if (bytes != 0 && src.bits != nullptr) std::memcpy(bits, src.bits, bytes);
  dst->width = src.width;
  dst->height = src.height;
  dst->bytesPerRow = src.bytesPerRow;
  dst->bits = bits;
}

// src points at the byte holding the first bit of the part's first row. The
// part's rows are bitsPerPixel x width bits; no source byte beyond the last
// one holding bits of the part is read, and each destination row is padded
// with zeros up to its stride.
void ITYRImage::CopyPartBitsLTRB(unsigned char* dst, int dstStride, const unsigned char* src, int srcStride,
                                 int bitsPerPixel, int left, int width, int height) {
  if (dst == nullptr || src == nullptr || width <= 0 || height <= 0) return;
  const int64_t n = static_cast<int64_t>(bitsPerPixel) * width;
  const size_t nBytes = static_cast<size_t>((n + 7) / 8);
  // src already points at the byte holding the first bit, so only the position inside that byte
  // counts: at 1 bit per pixel, left 13 gives a shift of 5.
  const int shift = static_cast<int>((static_cast<int64_t>(bitsPerPixel) * left) % 8);
  // A shifted row may touch one source byte more than it fills. With shift 5 and 12 bits, two
  // bytes are written from three; with 10 bits, two are written from two, and the test in the loop
  // keeps s[2] from being read.
  const size_t srcBytes = static_cast<size_t>((shift + n + 7) / 8);
  // Keeps only the part's own bits in the last byte: for 10 bits that byte holds 2 of them and the
  // mask is 0xC0.
  const unsigned char lastMask = (n % 8) == 0 ? 0xFF : static_cast<unsigned char>(0xFF << (8 - n % 8));
  for (int y = 0; y < height; ++y) {
    // The offset is signed because srcStride may be negative: GetPartImageLTRB passes it so to
    // walk up a top-down DIB.
    const unsigned char* s = src + static_cast<ptrdiff_t>(y) * srcStride;
    unsigned char* d = dst + static_cast<ptrdiff_t>(y) * dstStride;
    if (shift == 0) {
      std::memcpy(d, s, nBytes);
    } else {
      for (size_t i = 0; i < nBytes; ++i) {
        unsigned v = static_cast<unsigned>(s[i]) << shift;
        if (i + 1 < srcBytes) v |= s[i + 1] >> (8 - shift);
        d[i] = static_cast<unsigned char>(v);
      }
    }
    d[nBytes - 1] &= lastMask;
    if (static_cast<size_t>(dstStride) > nBytes) std::memset(d + nBytes, 0, dstStride - nBytes);
  }
}

// The edges are counted from the top of the picture whichever way the source is stored, and the
// part is written bottom row first. Null bits stand for those GetDIBBitsPtr finds for the header.
BITMAPINFOHEADER* ITYRImage::GetPartImageLTRB(IMem* mem, const BITMAPINFOHEADER* dib, const unsigned char* bits,
                                              int left, int top, int right, int bottom) {
  if (dib == nullptr) TYR_THROW(2, u"ITYRImage::GetPartImage");
  mem = OrProcess(mem);
  if (bits == nullptr) bits = GetDIBBitsPtr(dib);
  const int rows = static_cast<int>(std::llabs(static_cast<long long>(dib->biHeight)));
  const Clip c(left, top, right, bottom, dib->biWidth, rows);
  const int bpp = dib->biBitCount;
  BITMAPINFOHEADER* part = TYRCreateDIBArea(mem, c.Width(), c.Height(), bpp);
  part->biXPelsPerMeter = dib->biXPelsPerMeter;
  part->biYPelsPerMeter = dib->biYPelsPerMeter;
  if (bpp == 16) {
    part->biCompression = dib->biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
    // With BI_BITFIELDS the three 4-byte colour masks follow the header, and without them the
    // 16-bit pixels could not be read.
    if (dib->biCompression == BI_BITFIELDS) std::memcpy(part + 1, GetDIBPalettePtr(dib), 12);
  } else if (bpp <= 8) {
    const uint32_t entries = std::min<uint32_t>(GetDIBColorEntries(dib), 1u << bpp);
    if (const RGBQUAD* table = GetDIBPalettePtr(dib)) std::memcpy(GetDIBPalettePtr(part), table, 4u * entries);
  }
  try {
    const int srcStride = static_cast<int>(TYRDibLineBytes(dib));
    const int dstStride = static_cast<int>(TYRDibLineBytes(part));
    // The whole bytes to the left of the part; CopyPartBitsLTRB works out the bits left over. At 4
    // bits per pixel, left 5 is 20 bits: 2 bytes here and a shift of 4 there.
    const size_t byteOffset = static_cast<size_t>((static_cast<int64_t>(bpp) * c.left) / 8);
    if (c.Width() > 0 && c.Height() > 0) {
      const unsigned char* first;
      int stride;
      if (dib->biHeight < 0) {  // top-down: picture row bottom - 1 first, walking up
        first = bits + static_cast<size_t>(c.bottom - 1) * srcStride;
        stride = -srcStride;
      } else {
        // With 100 rows and bottom 30, stored row 70 is picture row 29, the lowest row of the
        // part.
        first = bits + static_cast<size_t>(rows - c.bottom) * srcStride;
        stride = srcStride;
      }
      CopyPartBitsLTRB(GetDIBBitsPtr(part), dstStride, first + byteOffset, stride, bpp, c.left, c.Width(),
                       c.Height());
    }
  } catch (...) {
    TYR2MemFree(part);
    throw;
  }
  return part;
}

tagTYR_IMAGE* ITYRImage::GetPartBinaryLTRB(IMem* mem, const tagTYR_IMAGE* image, int left, int top, int right,
                                           int bottom, int alignment) {
  if (image == nullptr || image->bits == nullptr) TYR_THROW(2, u"ITYRImage::GetPartBinary");
  mem = OrProcess(mem);
  if (alignment < 1) alignment = 1;
  const Clip c(left, top, right, bottom, image->width, image->height);
  auto* part = static_cast<tagTYR_IMAGE*>(mem->MemAlloc(sizeof(tagTYR_IMAGE)));
  new (part) tagTYR_IMAGE();
  part->width = c.Width();
  part->height = c.Height();
  const int64_t unit = 8ll * alignment;
  // Rounds the row up to whole units of alignment bytes: width 33 with alignment 4 gives (33 + 31)
  // / 32 = 2 units, so 8 bytes.
  part->bytesPerRow = static_cast<int32_t>(alignment * ((part->width + unit - 1) / unit));
  const size_t bytes = part->ImageBytes();
  // An empty part is returned as a descriptor alone, with no block for bits.
  if (bytes == 0) return part;
  try {
    part->bits = static_cast<unsigned char*>(mem->MemAlloc(TYRDibBlockSize(bytes)));
    const unsigned char* first =
        image->bits + static_cast<size_t>(c.top) * image->bytesPerRow + static_cast<size_t>(c.left / 8);
    CopyPartBitsLTRB(part->bits, part->bytesPerRow, first, image->bytesPerRow, 1, c.left, c.Width(), c.Height());
  } catch (...) {
    FreeCopy(part);
    throw;
  }
  return part;
}

void ITYRImage::FromDIB(IMem* mem, tagTYR_IMAGE* image, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  if (image == nullptr || dib == nullptr) TYR_THROW(2, u"TYRBinary::FromDIB");
  if (dib->biBitCount != 1) TYR_THROW(1548, u"TYRBinary::FromDIB");
  mem = OrProcess(mem);
  if (bits == nullptr) bits = GetDIBBitsPtr(dib);
  const int width = dib->biWidth;
  const int rows = static_cast<int>(std::llabs(static_cast<long long>(dib->biHeight)));
  const int bpr = static_cast<int>(platform::DibRowBytes(width, 1));
  image->width = width;
  image->height = rows;
  image->bytesPerRow = bpr;
  const size_t bytes = image->ImageBytes();
  // A buffer the caller has already set is used as it is, and must hold every row at the 4-byte
  // padded stride set above.
  if (image->bits == nullptr) image->bits = static_cast<unsigned char*>(mem->MemAllocNoInit(TYRDibBlockSize(bytes)));
  if (bytes == 0) return;
  const size_t srcStride = TYRDibLineBytes(dib);
  const size_t copy = std::min<size_t>(srcStride, bpr);
  const RGBQUAD* table = GetDIBPalettePtr(dib);
  // A black entry 0 means that 0 bits are black in the DIB, while the descriptor uses 1 for black,
  // so the rows are turned over.
  const bool invert = table != nullptr && table[0].rgbBlue == 0 && table[0].rgbGreen == 0 && table[0].rgbRed == 0;
  // For width 10 the mask is 0xC0 with usedBytes 2 and bpr 4, so after a turn the last 6 bits of
  // byte 1 and all of bytes 2 and 3 are cleared.
  const unsigned char tail = (width % 8) == 0 ? 0xFF : static_cast<unsigned char>(0xFF << (8 - width % 8));
  const int usedBytes = (width + 7) / 8;
  for (int y = 0; y < rows; ++y) {
    const int srcRow = dib->biHeight < 0 ? y : rows - 1 - y;
    unsigned char* d = image->bits + static_cast<size_t>(y) * bpr;
    std::memcpy(d, bits + static_cast<size_t>(srcRow) * srcStride, copy);
    if (copy < static_cast<size_t>(bpr)) std::memset(d + copy, 0, bpr - copy);
    if (invert) {
      for (int i = 0; i < bpr; ++i) d[i] = static_cast<unsigned char>(~d[i]);
      // Padding stays white: only pixels of the row are turned over.
      d[usedBytes - 1] &= tail;
      std::memset(d + usedBytes, 0, bpr - usedBytes);
    }
  }
}

BITMAPINFOHEADER* ITYRImage::ToDIB(IMem* mem, const tagTYR_IMAGE* image, int xppm, int yppm, unsigned bitCount) {
  if (image == nullptr) TYR_THROW(2, u"ITYRImage::ToDIB");
  mem = OrProcess(mem);
  BITMAPINFOHEADER* dib = TYRCreateDIBArea(mem, image->width, image->height, static_cast<int>(bitCount));
  dib->biXPelsPerMeter = xppm;
  dib->biYPelsPerMeter = yppm;
  const int rows = static_cast<int>(std::llabs(static_cast<long long>(image->height)));
  if (image->bits == nullptr || image->bytesPerRow <= 0 || rows == 0) return dib;
  const size_t dstStride = TYRDibLineBytes(dib);
  const size_t copy = std::min<size_t>(dstStride, image->bytesPerRow);
  unsigned char* out = GetDIBBitsPtr(dib);
  for (int y = 0; y < rows; ++y) {
    // A positive height makes a bottom-up DIB, so the rows are reversed: of 100 rows, image row 0
    // goes to stored row 99. With a negative height the order is kept.
    const int dstRow = image->height > 0 ? rows - 1 - y : y;
    std::memcpy(out + static_cast<size_t>(dstRow) * dstStride, image->bits + static_cast<size_t>(y) * image->bytesPerRow,
                copy);
  }
  return dib;
}

// Makes only a header and copies no pixels. The negated height marks the rows as top-down, so
// image->bits can be used with it as they stand. Unlike ToDIB, it reports failure as null, which
// the caller must test for.
BITMAPINFOHEADER* ITYRImage::ToDIB2(IMem* mem, const tagTYR_IMAGE* image, int xppm, int yppm, unsigned bitCount) {
  if (image == nullptr) return nullptr;
  try {
    BITMAPINFOHEADER* dib = TYRCreateDIBHeader(OrProcess(mem), image->width, -image->height, static_cast<int>(bitCount));
    dib->biXPelsPerMeter = xppm;
    dib->biYPelsPerMeter = yppm;
    return dib;
  } catch (...) {
    return nullptr;
  }
}
