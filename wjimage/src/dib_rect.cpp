// Cutting blocks out of images, pasting blocks into them, new white images
// and the clipboard copy.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "platform/global_memory.h"
#include "wjimage/cdib.h"
#include "wjimage/clipboard.h"
#include "argument_checks.h"
#include "available_memory.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {
// The leftmost pixel is the highest bit: x = 10 lies in byte 1 and is shifted down by 5.
inline int GetBit(const BYTE* row, long x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
// Changes a single bit and keeps its seven neighbours, so a block can end in the middle of a byte.
inline void SetBit(BYTE* row, long x, int v) {
  BYTE m = static_cast<BYTE>(0x80 >> (x & 7));
  row[x >> 3] = v ? static_cast<BYTE>(row[x >> 3] | m) : static_cast<BYTE>(row[x >> 3] & ~m);
}
inline int GetNibble(const BYTE* row, long x) { return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4); }
// Writes one half of the byte and keeps the other, which may belong to a pixel outside the block.
inline void SetNibble(BYTE* row, long x, int v) {
  BYTE& b = row[x >> 1];
  b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (v & 0x0F)) : static_cast<BYTE>((b & 0x0F) | (v << 4));
}

// Copies pixels [sx, sx + n) of a source row to [dx, dx + n) of a target row.
void CopyPixels(const BYTE* s, long sx, BYTE* d, long dx, long n, unsigned bits) {
  switch (bits) {
    case 1:
      // The OR has its low three bits clear only when both starts lie on a byte boundary. Then
      // whole bytes are copied and the rest goes bit by bit: for n = 21, two bytes and then pixels
      // 16 to 20. Copying a third byte would overwrite three target pixels beyond the block.
      if (((sx | dx) & 7) == 0) {
        long whole = n >> 3;
        std::memcpy(d + (dx >> 3), s + (sx >> 3), static_cast<size_t>(whole));
        for (long k = whole * 8; k < n; ++k) SetBit(d, dx + k, GetBit(s, sx + k));
      } else {
        for (long k = 0; k < n; ++k) SetBit(d, dx + k, GetBit(s, sx + k));
      }
      break;
    case 4:
      for (long k = 0; k < n; ++k) SetNibble(d, dx + k, GetNibble(s, sx + k));
      break;
    default: {
      // From 8 bits up a pixel is a whole number of bytes, so the run is one memcpy; source and
      // target must not overlap.
      size_t px = bits / 8;
      std::memcpy(d + dx * px, s + sx * px, static_cast<size_t>(n) * px);
      break;
    }
  }
}

// The 16 colours of a standard VGA adapter, in RGBQUAD order.
const RGBQUAD kVga16[16] = {{0, 0, 0, 0},       {0, 0, 0x80, 0},    {0, 0x80, 0, 0},    {0, 0x80, 0x80, 0},
                            {0x80, 0, 0, 0},    {0x80, 0, 0x80, 0}, {0x80, 0x80, 0, 0}, {0xC0, 0xC0, 0xC0, 0},
                            {0x80, 0x80, 0x80, 0}, {0, 0, 0xFF, 0}, {0, 0xFF, 0, 0},    {0, 0xFF, 0xFF, 0},
                            {0xFF, 0, 0, 0},    {0xFF, 0, 0xFF, 0}, {0xFF, 0xFF, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};

bool ValidDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Default colour table of a new image: white and black for 1 bit, the VGA
// colours for 4 bits and the display palette for 8 bits.
void DefaultColors(BITMAPINFOHEADER* img, HPALETTE pal) {
  RGBQUAD* c = DibColors(img);
  switch (img->biBitCount) {
    case 1:
      c[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
      c[1] = RGBQUAD{0, 0, 0, 0};
      break;
    case 4:
      std::memcpy(c, kVga16, sizeof kVga16);
      break;
    case 8:
      for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = pal->palPalEntry[i];
        // Palette entries are stored red first, colour table entries blue first, hence the swap.
        c[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, e.peFlags};
      }
      break;
    default: break;
  }
}
}  // namespace

// Cuts the rectangle out of the selected image into a new one, which the caller releases with
// FreeDIB. Coordinates count from the top, also for a bottom-up source. Anything reaching outside
// the image is refused, not clipped.
BITMAPINFOHEADER* CDIB::GetRectDIB(CRect& rect) {
  BITMAPINFOHEADER* src = SelectedSlot();
  if (!src || src->biSize < 40) {
    ErrorMessage(kErrNoImage);
    return nullptr;
  }
  long sw = src->biWidth, sh = std::labs(src->biHeight);
  // Sides the 16-bit fields cannot hold (or negative ones) are larger than
  // any image.
  int64_t w = int64_t{rect.right} - rect.left, h = int64_t{rect.bottom} - rect.top;
  if (w < 0 || w > kMaxImageSide || h < 0 || h > kMaxImageSide) {
    ErrorMessage(kErrRectTooLarge);
    return nullptr;
  }
  // An empty side counts as one pixel: left 5, right 5 gives a block one pixel wide. The bounds
  // test comes after this, so an empty rectangle at the right edge is still refused.
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  if (w > sw || h > sh || rect.left < 0 || rect.top < 0 || rect.left + w > sw || rect.top + h > sh) {
    ErrorMessage(kErrRectTooLarge);
    return nullptr;
  }
  unsigned bits = src->biBitCount;
  if (!ValidDepth(static_cast<int>(bits))) {
    ErrorMessage(kErrNoImage);
    return nullptr;
  }
  BITMAPINFOHEADER* dst = AllocDIB(static_cast<int>(bits), static_cast<int>(w), static_cast<int>(h));
  if (!dst) return nullptr;
  // The source may name more colours than the depth can index, while the new table has room for
  // just two to the power of the depth.
  unsigned count = std::min<unsigned>(PaletteCount(src), bits <= 8 ? (1u << bits) : 0);
  std::memcpy(DibColors(dst), DibColors(src), count * 4u);
  // Must be set before the rows are written, since the place of the pixels depends on the number
  // of colours. Zero stays zero and keeps meaning a full table.
  if (bits <= 8) dst->biClrUsed = src->biClrUsed > count ? count : src->biClrUsed;
  for (long y = 0; y < h; ++y)
    CopyPixels(DibRowFromTop(src, rect.top + y), rect.left, DibRowFromTop(dst, y), 0, w, bits);
  return dst;
}

// Pastes the source into the target in place, with its top left corner at x, y. Both need info
// headers and the same depth; the indexes are copied as they are, so colour tables are not
// matched. A block wholly outside still returns 1.
int CDIB::CombineDIB(BITMAPINFOHEADER* target, int x, int y, int width, int height, BITMAPINFOHEADER* source,
                     int mode) {
  if (!target || !source || target->biSize < 40 || source->biSize < 40 ||
      target->biBitCount != source->biBitCount) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  unsigned bits = target->biBitCount;
  long tw = target->biWidth, th = std::labs(target->biHeight);
  long sw = source->biWidth, sh = std::labs(source->biHeight);
  // Clip the block to both images.
  long sx0 = std::max(0L, -static_cast<long>(x));
  // With x = -5, both widths 20 and a target 100 wide, sx0 is 5 and sx1 is min(20, 20, 105) = 20:
  // source columns 5 to 19 land on target columns 0 to 14.
  long sx1 = std::min({static_cast<long>(width), sw, tw - x});
  long sy0 = std::max(0L, -static_cast<long>(y));
  long sy1 = std::min({static_cast<long>(height), sh, th - y});
  for (long sy = sy0; sy < sy1; ++sy) {
    const BYTE* s = DibRowFromTop(source, sy);
    BYTE* d = DibRowFromTop(target, y + sy);
    long n = sx1 - sx0;
    if (n <= 0) break;
    if (bits == 24 && (mode == 1 || mode == 2)) {
      const BYTE* sp = s + sx0 * 3;
      BYTE* dp = d + (x + sx0) * 3;
      // AND leaves the target unchanged under white source pixels, OR under black ones. Other
      // depths and modes simply overwrite.
      for (long k = 0; k < n * 3; ++k) dp[k] = mode == 1 ? (dp[k] & sp[k]) : (dp[k] | sp[k]);
    } else {
      CopyPixels(s, sx0, d, x + sx0, n, bits);
    }
  }
  return 1;
}

BITMAPINFOHEADER* CDIB::CreateImage(int width, int height, int bits, _RESOLUTION) {
  return CreateDIB(width, height, bits, nullptr);
}

// The caller owns the result and frees it with FreeDIB. A null paletteSource is allowed and leaves
// the default colours.
BITMAPINFOHEADER* CDIB::CreateDIB(int width, int height, int bits, BITMAPINFOHEADER* paletteSource) {
  // Sides the 16-bit fields hold and pixels the 32-bit size field holds;
  // then no more than the system can give, since every byte is painted.
  if (!ValidDepth(bits) || width < 0 || width > kMaxImageSide || height < 0 || height > kMaxImageSide) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  // Computed in 64 bits so that the test below sees the true size: 40000 by 40000 at 24 bits needs
  // 4,800,000,000 bytes, more than biSizeImage can hold.
  uint64_t pixels = uint64_t{RowBytes(static_cast<unsigned>(bits), width)} * static_cast<uint64_t>(height);
  if (pixels > UINT32_MAX) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  if (pixels > AvailableMemory()) {
    SetLastError(kErrNoMemory);
    return nullptr;
  }
  BITMAPINFOHEADER* img = AllocDIB(bits, width, height);
  if (!img) return nullptr;
  if (bits <= 8) {
    // The defaults go in first and the given colours over them, so a short source table leaves
    // defaults in the remaining entries. The clearing below comes after both.
    if (m_hPalette) DefaultColors(img, m_hPalette);
    if (paletteSource && paletteSource->biSize >= 40) {
      unsigned count = std::min<unsigned>(PaletteCount(paletteSource), 1u << bits);
      std::memcpy(DibColors(img), DibColors(paletteSource), count * 4u);
    }
  }
  CRect all(0, 0, img->biWidth, img->biHeight);
  if (bits == 1)
    ClearDIBMono(img, all);
  else
    ClearDIBColor(img, all);
  return img;
}

// Puts the region, or the whole image when the region has its full size, on the clipboard as a
// CF_DIB block. The copy is made before the clipboard is opened, so a failed copy leaves the old
// contents in place.
void CDIB::CopyToClipboard() {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img) return;
  char* copy;
  if (m_rcRgn[2] == DibWidth(img) && m_rcRgn[3] == std::labs(DibHeight(img))) {
    copy = CopyDIB(img);
  } else {
    // The region is stored as left, top, width and height, so the far edges are sums.
    CRect r(m_rcRgn[0], m_rcRgn[1], m_rcRgn[0] + m_rcRgn[2], m_rcRgn[1] + m_rcRgn[3]);
    copy = reinterpret_cast<char*>(GetRectDIB(r));
  }
  if (!copy) return;
  HGLOBAL mem = GlobalHandle(copy);
  // The clipboard takes a handle, not a pointer, and the block should not stay locked when it is
  // handed over.
  GlobalUnlock(mem);
  if (!OpenClipboard(nullptr)) {
    // The clipboard never received the block, so it is still ours to free.
    GlobalFree(mem);
    return;
  }
  EmptyClipboard();
  // From here the clipboard owns the block; freeing it here would destroy what other programs
  // paste.
  SetClipboardData(CF_DIB, mem);
  CloseClipboard();
}
