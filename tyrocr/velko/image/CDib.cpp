// CDib: taking, pushing, copying and saving the packed DIB.
#include "velko/image/CDib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/TYRDib.h"

namespace {
// Log level bit that keeps Rotate0 and Skew0 from changing the image.
constexpr int kLevelKeepImage = 0x1000;
// Without a logger the image is changed as usual.
bool KeepImage() {
  ITYRDebug* log = TYRThreadBlock::m_pLogger;
  return log != nullptr && (log->GetLevel() & kLevelKeepImage) != 0;
}
}  // namespace

// dst must already describe its own format, since the place of its colour table is worked out from
// its header, and its block needs room for the table or the masks.
void TYRCopyDibFormat(BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src) {
  dst->biXPelsPerMeter = src->biXPelsPerMeter;
  dst->biYPelsPerMeter = src->biYPelsPerMeter;
  const int bpp = src->biBitCount;
  if (bpp == 16) {
    // With BI_BITFIELDS three masks of 4 bytes each follow the header, so the field and those 12
    // bytes have to be copied together.
    dst->biCompression = src->biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
    if (src->biCompression == BI_BITFIELDS) std::memcpy(dst + 1, GetDIBPalettePtr(src), 12);
  } else if (bpp == 1 || bpp == 4 || bpp == 8) {
    // A header may declare more colours than its depth can index, so a 4-bit image copies at most
    // 16 entries.
    const uint32_t entries = std::min<uint32_t>(GetDIBColorEntries(src), 1u << bpp);
    const RGBQUAD* table = GetDIBPalettePtr(src);
    RGBQUAD* out = GetDIBPalettePtr(dst);
    if (table != nullptr && out != nullptr) std::memcpy(out, table, 4u * entries);
  }
}

// Puts header, colour table and rows into one new block that the caller must free. The rows may
// lie apart from the header; a null bits means that they follow it. A null dib gives null.
BITMAPINFOHEADER* TYRPackDIB(IMem* mem, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  if (dib == nullptr) return nullptr;
  if (mem == nullptr) mem = IMem::Create();
  if (bits == nullptr) bits = GetDIBBitsPtr(dib);
  const uint64_t head = GetDIBBitsPtr(dib) - reinterpret_cast<const unsigned char*>(dib);
  const uint64_t area = GetDIBImageSize(dib);
  auto* copy = static_cast<BITMAPINFOHEADER*>(mem->MemAllocNoInit(TYRDibBlockSize(head + area)));
  // The header has to be in place first, because GetDIBBitsPtr(copy) reads it to find where the
  // rows go.
  std::memcpy(copy, dib, head);
  std::memcpy(GetDIBBitsPtr(copy), bits, area);
  return copy;
}

CDib::CDib() = default;

CDib::CDib(const CDib& other) : ITYRImage10(other) {
  // CopyFrom sets just the DIBs that other holds, so both slots must start out null and not owned.
  m_pDib = m_pPushedDib = nullptr;
  m_pPushedBits = nullptr;
  m_bOwn = m_bPushedOwn = false;
  CopyFrom(other);
}

CDib& CDib::operator=(const CDib& other) {
  if (this == &other) return *this;
  // Comes before the base assignment, because FreeAll may restore a pushed DIB through SetDIB,
  // which writes the image fields.
  FreeAll();
  ITYRImage10::operator=(other);
  m_pDib = m_pPushedDib = nullptr;
  m_pPushedBits = nullptr;
  m_bOwn = m_bPushedOwn = false;
  CopyFrom(other);
  return *this;
}

// The inherited fields were copied already; the DIBs are copied here and the
// fields pointed at the copy.
void CDib::CopyFrom(const CDib& other) {
  IMem* mem = GetMemory();
  if (other.m_pPushedDib != nullptr) {
    m_pPushedDib = TYRPackDIB(mem, other.m_pPushedDib, other.m_pPushedBits);
    m_pPushedBits = GetDIBBitsPtr(m_pPushedDib);
    m_bPushedOwn = true;
  }
  if (other.m_pDib != nullptr) {
    // m_pBits may point outside the block of m_pDib, as after SetDIB with a tagTYR_IMAGE. Packing
    // brings those rows into the copy's own block.
    m_pDib = TYRPackDIB(mem, other.m_pDib, other.m_pBits);
    m_bOwn = true;
    m_pBits = GetDIBBitsPtr(m_pDib);
    m_pPalette = GetDIBPalettePtr(m_pDib);
  }
}

void CDib::FreeAll() {
  // Popping frees the current DIB if it is owned and puts the pushed one in its place, so the
  // single check below covers what is left.
  PopDIB();
  if (m_bOwn) TYR2MemFree(m_pDib);
  m_pDib = nullptr;
  m_bOwn = false;
}

CDib::~CDib() {
  // Only CDib's own SetDIB runs here: the subclasses are gone already.
  if (m_pPushedDib != nullptr) {
    // Does the ownership part of PopDIB by hand: the current block goes, the pushed one takes its
    // place with its own flag, and the last line frees it if owned.
    if (m_bOwn) TYR2MemFree(m_pDib);
    m_pDib = m_pPushedDib;
    m_bOwn = m_bPushedOwn;
    m_pPushedDib = nullptr;
  }
  if (m_bOwn) TYR2MemFree(m_pDib);
}

bool CDib::IsTopDown() const { return m_pDib != nullptr && m_pDib->biHeight < 0; }

// Makes dib the current image and derives the fields from its header. own hands the block over, to
// be freed with TYR2MemFree. The header must be writable despite the const, since a missing
// biSizeImage is filled in.
void CDib::SetDIB(const BITMAPINFOHEADER* dib, const unsigned char* bits, bool own) {
  ClearFields();
  auto* header = const_cast<BITMAPINFOHEADER*>(dib);
  // Setting the same header again neither frees it nor changes who owns it.
  if (m_bOwn && header != m_pDib) TYR2MemFree(m_pDib);
  if (header != m_pDib) m_bOwn = own;
  m_pDib = header;
  if (header == nullptr) {
    m_bOwn = false;
    return;
  }
  if (bits == nullptr) bits = GetDIBBitsPtr(header);
  // Widened before the absolute value is taken, as the smallest 32-bit height has no positive
  // counterpart in 32 bits.
  const uint32_t rows = static_cast<uint32_t>(std::llabs(static_cast<long long>(header->biHeight)));
  if (header->biSizeImage == 0) {
    // Multiplied in 64 bits and capped, because the header field has just 32.
    const uint64_t size = static_cast<uint64_t>(rows) * platform::DibRowBytes(header->biWidth, header->biBitCount);
    header->biSizeImage = static_cast<DWORD>(std::min<uint64_t>(size, 0xFFFFFFFFu));
  }
  if (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS) {
    // RLE-coded: decode into a new owned block.
    const size_t dataBytes = header->biSizeImage;
    // Describes the image as it will be once decoded, so that area is the size of the plain rows
    // and not the length of the coded data.
    BITMAPINFOHEADER probe = *header;
    probe.biCompression = BI_RGB;
    probe.biSizeImage = 0;
    const uint64_t head = GetDIBBitsPtr(header) - reinterpret_cast<unsigned char*>(header);
    const uint64_t area = GetDIBImageSize(&probe);
    auto* block = static_cast<BITMAPINFOHEADER*>(GetMemory()->MemAlloc(TYRDibBlockSize(head + area)));
    std::memcpy(block, header, head);
    // The decoder learns the format from block's header, so biCompression keeps its coded value
    // until the call is over.
    DecodeBMPRLE(block, bits, dataBytes);
    block->biCompression = BI_RGB;
    block->biSizeImage = static_cast<DWORD>(area);
    // The coded block was ours to free when it was handed over as owned.
    if (m_bOwn) TYR2MemFree(header);
    m_pDib = header = block;
    // The decoded block is ours in either case; a coded block that was not owned stays with the
    // caller.
    m_bOwn = true;
    bits = GetDIBBitsPtr(block);
  }
  ++m_nImgRev;
  m_nBitCount = header->biBitCount;
  m_nWidth = header->biWidth;
  m_nByteBoundary = platform::DibRowBytes(m_nWidth, static_cast<int>(m_nBitCount));
  // A resolution that is not plausible counts as missing.
  m_nResolution = std::max(TYRPlausiblePpm(header->biXPelsPerMeter), TYRPlausiblePpm(header->biYPelsPerMeter));
  // 11811 pixels per metre is about 300 per inch (11811 x 0.0254). Before this, the larger of the
  // two axes was taken.
  if (m_nResolution == 0) m_nResolution = 11811;
  m_pPalette = GetDIBPalettePtr(header);
  m_pBits = const_cast<unsigned char*>(bits);
  m_bTopDown = header->biHeight < 0;
  // The height is kept positive here; the direction lives in m_bTopDown, and Row needs both.
  m_nHeight = static_cast<int32_t>(rows);
}

// Shows a 1-bit image through a DIB header made here and owned. The rows are still read from
// image->bits, so those must outlive their use here. A null image just clears the object.
void CDib::SetDIB(const tagTYR_IMAGE* image, int ppm) {
  ClearFields();
  if (m_bOwn) TYR2MemFree(m_pDib);
  m_pDib = nullptr;
  m_bOwn = false;
  if (image == nullptr) return;
  m_pDib = ToDIB2(GetMemory(), image, ppm, ppm, 1);
  if (m_pDib == nullptr) TYR_THROW(1, u"CDib::SetDIB");
  m_bOwn = true;
  m_pBits = image->bits;
  ++m_nImgRev;
  m_nBitCount = 1;
  m_nWidth = image->width;
  m_nHeight = image->height;
  m_nByteBoundary = platform::DibRowBytes(m_nWidth, 1);
  m_nResolution = ppm != 0 ? ppm : 11811;  // as for a header without resolution
  m_pPalette = GetDIBPalettePtr(m_pDib);
  m_bTopDown = true;
}

const BITMAPINFOHEADER* CDib::PushDIB(const tagTYR_IMAGE* image) {
  // There is one slot for a pushed DIB, so an earlier push is undone first.
  PopDIB();
  m_pPushedDib = m_pDib;
  m_pPushedBits = m_pBits;
  m_bPushedOwn = m_bOwn;
  // Ownership has moved to the pushed slot. With the flag still set, SetDIB would free the block
  // that was just put aside.
  m_bOwn = false;
  const int32_t ppm = m_pPushedDib != nullptr ? TYRPlausiblePpm(m_pPushedDib->biXPelsPerMeter) : 0;
  SetDIB(image, ppm != 0 ? ppm : 11811);
  return m_pPushedDib;
}

void CDib::PopDIB() {
  if (m_pPushedDib == nullptr) return;
  BITMAPINFOHEADER* dib = m_pPushedDib;
  m_pPushedDib = nullptr;
  // The saved row pointer goes back with the header, since the rows need not follow it in memory.
  // SetDIB also frees the temporary DIB.
  SetDIB(dib, m_pPushedBits, m_bPushedOwn);
  m_pPushedBits = nullptr;
  m_bPushedOwn = false;
}

BITMAPINFOHEADER* CDib::GetCopy(bool topDown) {
  if (m_pDib == nullptr) return nullptr;
  BITMAPINFOHEADER* copy = TYRPackDIB(GetMemory(), m_pDib, m_pBits);
  // A negative height already means top row first, so just a bottom-up image is turned over: with
  // 3 rows, row 0 of the copy takes stored row 2. The caller frees the copy.
  if (topDown && m_pDib->biHeight > 0) {
    copy->biHeight = -copy->biHeight;
    const size_t stride = TYRDibLineBytes(m_pDib);
    const int rows = m_pDib->biHeight;
    unsigned char* out = GetDIBBitsPtr(copy);
    for (int y = 0; y < rows; ++y)
      std::memcpy(out + static_cast<size_t>(y) * stride, m_pBits + static_cast<size_t>(rows - 1 - y) * stride, stride);
  }
  return copy;
}

BITMAPINFOHEADER* CDib::GetPartImage(const TYR::ITYRRect* rect) {
  return ITYRImage::GetPartImage(GetMemory(), m_pDib, m_pBits, rect);
}

BITMAPINFOHEADER* CDib::Rotate(tagTYRRotateDirection direction) {
  return Rotate(GetMemory(), direction, m_pDib, m_pBits, nullptr);
}

void CDib::Rotate0(tagTYRRotateDirection direction) {
  BITMAPINFOHEADER* result = Rotate(direction);
  // The turned image is made even when it may not be used, and must then be freed here. Otherwise
  // SetDIB takes it over and frees the previous block if it was owned.
  if (KeepImage()) {
    TYR2MemFree(result);
    return;
  }
  SetDIB(result, nullptr, true);
}

BITMAPINFOHEADER* CDib::Skew(double radians, bool resize) {
  return Skew(GetMemory(), radians, resize, m_pDib, m_pBits, nullptr, true);
}

void CDib::Skew0(double radians, bool resize) {
  BITMAPINFOHEADER* result = Skew(radians, resize);
  if (KeepImage()) {
    TYR2MemFree(result);
    return;
  }
  SetDIB(result, nullptr, true);
}

void CDib::SaveBMP(const char* path) {
  if (m_pDib == nullptr) return;
  ITYRImage::Save(GetMemory(), path, m_pDib, m_pBits);
}

void CDib::SaveBMP(void* file) {
  if (m_pDib == nullptr) return;
  ITYRImage::Save(GetMemory(), file, m_pDib, m_pBits);
}

const unsigned char* CDib::Row(int y) const {
  // y counts from the top in both layouts: in a bottom-up image 100 rows high, y = 0 is stored row
  // 99. y must lie in 0 to m_nHeight - 1.
  const int row = m_bTopDown ? y : m_nHeight - 1 - y;
  return m_pBits + static_cast<size_t>(row) * m_nByteBoundary;
}

const RGBQUAD* CDib::GetPColor1(int x, int y) const {
  // The leftmost pixel is the highest bit: x = 10 reads byte 1 with the mask 0x80 >> 2 = 0x20.
  return m_pPalette + ((Row(y)[x / 8] & (0x80 >> (x % 8))) != 0 ? 1 : 0);
}
const RGBQUAD* CDib::GetPColor4(int x, int y) const {
  const unsigned char b = Row(y)[x / 2];
  // An even x is in the high half of its byte, so x = 5 reads the low half of byte 2.
  return m_pPalette + ((x % 2) == 0 ? (b >> 4) : (b & 0x0F));
}
const RGBQUAD* CDib::GetPColor8(int x, int y) const { return m_pPalette + Row(y)[x]; }
const unsigned char* CDib::GetPColor24(int x, int y) const { return Row(y) + 3 * static_cast<size_t>(x); }
const unsigned char* CDib::GetPColor32(int x, int y) const { return Row(y) + 4 * static_cast<size_t>(x); }
uint16_t CDib::GetColor16(int x, int y) const {
  const unsigned char* p = Row(y) + 2 * static_cast<size_t>(x);
  // Put together from single bytes, low one first, so neither the machine's byte order nor the
  // alignment of the row matters.
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
