// TYRBinary: turning the binary image with the DIB, and the thin-stroke
// filter.
#include <algorithm>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/TYRBinary.h"
#include "velko/image/TYRDib.h"

namespace {
// A top-down 1-bit header over a descriptor (white 0, black 1).
struct BinaryHeader {
  // Holds 40 header bytes plus two 4-byte palette entries. The block starts zeroed, so only the
  // white entry has to be written and entry 1 stays black.
  alignas(BITMAPINFOHEADER) unsigned char block[48] = {};
  explicit BinaryHeader(const tagTYR_IMAGE* in) {
    auto* h = Header();
    h->biSize = 40;
    h->biWidth = in->width;
    // The negative height marks the rows as top-down, the row order of tagTYR_IMAGE.
    h->biHeight = -in->height;
    h->biPlanes = 1;
    h->biBitCount = 1;
    // TYRDibLineBytes compares this size with the exact bit count of the rows. For a width of 1000
    // and a stride of 125, 125 x height x 8 equals 1000 x height, so the rows are read unpadded;
    // with a size of 0 it would assume 128.
    h->biSizeImage = static_cast<DWORD>(static_cast<uint64_t>(in->height) * in->bytesPerRow);
    h->biXPelsPerMeter = h->biYPelsPerMeter = 11811;
    h->biClrUsed = 2;
    const uint32_t white = 0xFFFFFFFF;
    std::memcpy(block + 40, &white, 4);
  }
  BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(block); }
};

void Fill(tagTYR_IMAGE* out, BITMAPINFOHEADER* h, unsigned char* bits) {
  out->width = h->biWidth;
  // The height can be negative in a top-down header, while the descriptor stores a plain row
  // count.
  out->height = std::abs(h->biHeight);
  out->bytesPerRow = static_cast<int32_t>(TYRDibLineBytes(h));
  out->bits = bits;
}

// Debug level bit 0x1000 makes TurnBoth turn the DIB but throw away the turned binary image and
// put the earlier one back.
bool KeepOld() {
  ITYRDebug* log = TYRThreadBlock::m_pLogger;
  return log != nullptr && (log->GetLevel() & 0x1000) != 0;
}
}  // namespace

void TYRBinary::SkewedBinary(IMem* mem, tagTYR_IMAGE* out, double radians, bool resize, const tagTYR_IMAGE* in) {
  if (out == nullptr || in == nullptr || in->bits == nullptr) TYR_THROW(2, u"TYRBinary::SkewedBinary");
  BinaryHeader src(in);
  unsigned char* bits = nullptr;
  BITMAPINFOHEADER* h = CDib::Skew(mem, radians, resize, src.Header(), in->bits, &bits, true);
  Fill(out, h, bits);
  // Only the header block is released. The rows are a separate block that now belongs to the
  // caller through out->bits.
  TYR2MemFree(h);
}

void TYRBinary::RotatedBinary(IMem* mem, tagTYR_IMAGE* out, tagTYRRotateDirection direction, const tagTYR_IMAGE* in) {
  if (out == nullptr || in == nullptr || in->bits == nullptr) TYR_THROW(2, u"TYRBinary::RotatedBinary");
  BinaryHeader src(in);
  unsigned char* bits = nullptr;
  BITMAPINFOHEADER* h = nullptr;
  try {
    h = CDib::Rotate(mem, direction, src.Header(), in->bits, &bits);
  } catch (...) {
    // Rotate reports the rows through a pointer, so rows it had already handed over when it threw
    // are released here.
    TYR2MemFree(bits);
    throw;
  }
  Fill(out, h, bits);
  TYR2MemFree(h);
}

template <class TurnDib, class TurnBinary>
void TYRBinary::TurnBoth(TurnDib turnDib, TurnBinary turnBinary, const char* debugName) {
  // With no binary image there is nothing more to turn, and when the binary bits are the DIB's own
  // rows, turning the DIB has turned them too.
  if (m_binary.bits == nullptr || m_binary.bits == m_pBits) {
    turnDib();
    return;
  }
  // The binary image is moved out of the member before the DIB is turned, so that dropping derived
  // images during the turn cannot free the rows that turnBinary still has to read.
  const tagTYR_IMAGE aside = m_binary;
  const bool asideOwned = m_bBinaryOwned, asideBorrowed = m_bBorrowed;
  m_binary = tagTYR_IMAGE();
  m_bBinaryOwned = false;
  tagTYR_IMAGE turned;
  try {
    turnDib();
    turnBinary(&turned, &aside);
  } catch (...) {
    // Whatever the failed turn left in m_binary is dropped first; then the earlier image returns
    // together with both ownership flags, which must always travel with the bits.
    DropBinary();
    m_binary = aside;
    m_bBinaryOwned = asideOwned;
    m_bBorrowed = asideBorrowed;
    throw;
  }
  if (debugName != nullptr)
    if (ITYRDebugEx* log = static_cast<ITYRDebugEx*>(TYRLoggerAbove(3)))
      if (log->GetLevel() & 0x20) log->Save2(GetMemory(), debugName, &turned);
  // Clears a binary image that may have been set while the DIB was turned, before the member is
  // overwritten.
  DropBinary();
  if (KeepOld()) {
    TYR2MemFree(turned.bits);
    m_binary = aside;
    m_bBinaryOwned = asideOwned;
    m_bBorrowed = asideBorrowed;
    return;
  }
  // Bits that were not allocated here belong to a caller or to the work block and are left alone.
  if (asideOwned) TYR2MemFree(aside.bits);
  m_binary = turned;
  m_bBinaryOwned = true;
  m_bBorrowed = false;
  if (m_pWork != nullptr) {
    // The caller's block holds the binary rows from byte 48.
    unsigned char* at = static_cast<unsigned char*>(m_pWork) + 48;
    // The turn went into a buffer of its own because its source may already lie at this same
    // place, left there by an earlier turn. Only the finished rows are copied over it.
    std::memcpy(at, turned.bits, turned.ImageBytes());
    TYR2MemFree(turned.bits);
    m_binary.bits = at;
    // The rows now lie inside the caller's block, so they must not be freed as if allocated here.
    m_bBinaryOwned = false;
  }
}

void TYRBinary::Rotate0(tagTYRRotateDirection direction) {
  TurnBoth([&] { CDib::Rotate0(direction); },
           [&](tagTYR_IMAGE* out, const tagTYR_IMAGE* in) { RotatedBinary(GetMemory(), out, direction, in); }, nullptr);
}

void TYRBinary::Skew0(double radians, bool resize) {
  TurnBoth([&] { CDib::Skew0(radians, resize); },
           [&](tagTYR_IMAGE* out, const tagTYR_IMAGE* in) { SkewedBinary(GetMemory(), out, radians, resize, in); },
           "Skewed");
}

// Thins strokes in place by clearing black pixels with too few black neighbours at distance k. A
// level of 2 runs the passes for k = 2 and k = 1, the wider distance first.
void TYRBinary::FilterStrokes(tagTYR_IMAGE* im, int level, int left, int top, int width, int height) {
  if (im == nullptr || im->bits == nullptr || level <= 0) return;
  left = std::max(left, 0) / 8 * 8;
  top = std::max(top, 0);
  width = std::min(width, im->width - left);
  height = std::min(height, im->height - top);
  if (width <= 0 || height <= 0) return;
  auto px = [&](int x, int y) -> bool {
    const int ax = left + x;
    return (im->bits[static_cast<size_t>(top + y) * im->bytesPerRow + ax / 8] >> (7 - ax % 8)) & 1;
  };
  for (int k : {3, 2, 1}) {
    if (level < k) continue;
    // The margin of k pixels keeps every neighbour probe inside the rectangle.
    for (int y = k; y < height - k; ++y)
      for (int x = k; x < width - k; ++x) {
        if (!px(x, y)) continue;
        int columns = 0;
        // Counts how many of the three columns have black k rows above or below. In a vertical
        // line one pixel wide, k = 1 gives one column, so the pixel goes; the middle of a solid
        // block gives three and stays.
        for (int c : {x - k, x, x + k}) columns += (px(c, y - k) || px(c, y + k)) ? 1 : 0;
        const bool sidesWhite = !px(x - k, y) && !px(x + k, y);
        const bool clear = k == 3 ? (columns == 0 || (columns == 1 && sidesWhite))
                                  : (columns <= 1 || (columns == 2 && sidesWhite));
        if (clear) {
          const int ax = left + x;
          // Later pixels of the same pass already see this one as white, so the scan order
          // influences the result.
          im->bits[static_cast<size_t>(top + y) * im->bytesPerRow + ax / 8] &= static_cast<unsigned char>(~(0x80 >> (ax % 8)));
        }
      }
  }
}

void TYRBinary::DoFilter(int level, const TYR::ITYRRect* rect) {
  GetBinaryImage();
  if (rect != nullptr)
    FilterStrokes(&m_binary, level, rect->Left(), rect->Top(), rect->Width(), rect->Height());
  else
    FilterStrokes(&m_binary, level, 0, 0, m_binary.width, m_binary.height);
  // The virtual call also reaches TYRResizedB, which drops its enlarged image there.
  SetBinaryImage(&m_binary);
}
