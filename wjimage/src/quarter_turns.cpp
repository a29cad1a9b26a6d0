// Rotation by quarter turns: byte-wise kernels for 1-bit images, pixel
// copies for 4- to 24-bit images, and the object's bookkeeping (size,
// resolution, region and shown region).
#include <cstring>
#include "fax_codec.h"
#include "geometry_internal.h"
#include "last_error.h"
#include "wjimage/cdib.h"

namespace wjimage {
namespace {

// The turned image's frame: new size, colour table, the resolution fields
// exchanged for a quarter or three-quarter turn.
BITMAPINFOHEADER* TurnedFrame(const BITMAPINFOHEADER* src, int quarter) {
  long w = src->biWidth, h = std::labs(src->biHeight);
  bool across = quarter != 2;
  BITMAPINFOHEADER* dst = AllocDIB(src->biBitCount, static_cast<int>(across ? h : w), static_cast<int>(across ? w : h));
  if (!dst) return nullptr;
  if (src->biBitCount <= 8) {
    unsigned count = std::min<unsigned>(PaletteCount(src), 1u << src->biBitCount);
    std::memcpy(DibColors(dst), DibColors(src), count * 4u);
    dst->biClrUsed = src->biClrUsed > count ? count : src->biClrUsed;
    dst->biClrImportant = src->biClrImportant > count ? count : src->biClrImportant;
  }
  dst->biXPelsPerMeter = across ? src->biYPelsPerMeter : src->biXPelsPerMeter;
  dst->biYPelsPerMeter = across ? src->biXPelsPerMeter : src->biYPelsPerMeter;
  return dst;
}

// 1-bit quarter and three-quarter turns: a byte of the source (8 pixels of
// one row) at a time, its set bits placed in 8 target rows.
BITMAPINFOHEADER* TurnMonoAcross(BITMAPINFOHEADER* src, int quarter) {
  BITMAPINFOHEADER* dst = TurnedFrame(src, quarter);
  if (!dst) return nullptr;
  long w = src->biWidth, h = std::labs(src->biHeight);
  long columns = (w + 7) / 8;
  for (long y = 0; y < h; ++y) {
    const BYTE* s = DibRowFromTop(src, y);
    // Target column of this source row.
    long tx = quarter == 1 ? h - 1 - y : y;
    BYTE mask = static_cast<BYTE>(0x80 >> (tx & 7));
    long tbyte = tx >> 3;
    for (long bx = 0; bx < columns; ++bx) {
      BYTE b = s[bx];
      if (!b) continue;
      int last = bx == columns - 1 && (w & 7) ? static_cast<int>(w & 7) : 8;
      for (int k = 0; k < last; ++k) {
        if (!(b & (0x80 >> k))) continue;
        long x = bx * 8 + k;
        long ty = quarter == 1 ? x : w - 1 - x;
        DibRowFromTop(dst, ty)[tbyte] |= mask;
      }
    }
  }
  return dst;
}

// 1-bit half turn: rows in reverse order, bytes reversed and bit-reversed,
// realigned by the unused bits of the last byte when the width is not a
// multiple of 8.
BITMAPINFOHEADER* TurnMonoHalf(BITMAPINFOHEADER* src) {
  if (src->biBitCount != 1) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  BITMAPINFOHEADER* dst = TurnedFrame(src, 2);
  if (!dst) return nullptr;
  const auto& rev = kBitReversed;
  long w = src->biWidth, h = std::labs(src->biHeight);
  long nb = (w + 7) / 8;
  int pad = static_cast<int>(nb * 8 - w);
  for (long r = 0; r < h; ++r) {
    const BYTE* s = DibRowFromTop(src, h - 1 - r);
    BYTE* d = DibRowFromTop(dst, r);
    for (long j = 0; j < nb; ++j) {
      BYTE cur = rev[s[nb - 1 - j]];
      if (pad == 0) {
        d[j] = cur;
      } else {
        BYTE next = j + 1 < nb ? rev[s[nb - 2 - j]] : 0;
        d[j] = static_cast<BYTE>((cur << pad) | (next >> (8 - pad)));
      }
    }
    // Clear the padding bits of the last byte.
    if (w & 7) d[nb - 1] &= static_cast<BYTE>(0xFF << (8 - (w & 7)));
  }
  return dst;
}

// 4- to 24-bit turns, pixel by pixel (rows counted from the top).
BITMAPINFOHEADER* TurnGeneral(BITMAPINFOHEADER* src, int quarter) {
  unsigned bits = src->biBitCount;
  if (bits != 4 && bits != 8 && bits != 16 && bits != 24) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  BITMAPINFOHEADER* dst = TurnedFrame(src, quarter);
  if (!dst) return nullptr;
  long w = src->biWidth, h = std::labs(src->biHeight);
  size_t px = bits / 8;
  for (long y = 0; y < h; ++y) {
    const BYTE* s = DibRowFromTop(src, y);
    for (long x = 0; x < w; ++x) {
      long tx, ty;
      if (quarter == 1) {
        tx = h - 1 - y;
        ty = x;
      } else if (quarter == 2) {
        tx = w - 1 - x;
        ty = h - 1 - y;
      } else {
        tx = y;
        ty = w - 1 - x;
      }
      BYTE* d = DibRowFromTop(dst, ty);
      if (bits == 4) {
        unsigned v = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
        d[tx >> 1] |= static_cast<BYTE>((tx & 1) ? v : v << 4);
      } else {
        std::memcpy(d + tx * px, s + x * px, px);
      }
    }
  }
  return dst;
}
}  // namespace

BITMAPINFOHEADER* TurnDIB(BITMAPINFOHEADER* image, int quarter) {
  if (!image || image->biSize < 40 || image->biCompression != BI_RGB) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  if (image->biBitCount == 1) return quarter == 2 ? TurnMonoHalf(image) : TurnMonoAcross(image, quarter);
  return TurnGeneral(image, quarter);
}
}  // namespace wjimage

using namespace wjimage;

int CDIB::Rotate(int quarter) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img) {
    ErrorMessage(kErrNoImage);
    return 0;
  }
  return Rotate(img, quarter);
}

int CDIB::Rotate(BITMAPINFOHEADER* image, int quarter) {
  if (quarter < 1 || quarter > 3) return 0;
  BITMAPINFOHEADER*& slot = SelectedSlot();
  if (!image || image != slot) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  BITMAPINFOHEADER* turned = TurnDIB(image, quarter);
  if (!turned) {
    ErrorMessage(LastError());
    return 0;
  }
  m_sizeDIB = CSize(turned->biWidth, std::labs(turned->biHeight));
  FreeDIB(slot);
  slot = turned;
  if (quarter != 2) {
    std::swap(m_Resolution.x, m_Resolution.y);
    std::swap(m_rcRgn[0], m_rcRgn[1]);
    std::swap(m_rcRgn[2], m_rcRgn[3]);
  }
  // The shown region follows the picture.
  LONG h = m_sizeShowDIB.cy, w = m_sizeShowDIB.cx;
  RECT r = m_rcRgnDisplay;
  if (quarter == 1)
    m_rcRgnDisplay = RECT{h - r.bottom - 2, r.left, h - r.top - 2, r.right};
  else if (quarter == 2)
    m_rcRgnDisplay = RECT{r.left, h - r.bottom - 2, r.right, h - r.top - 2};
  else
    m_rcRgnDisplay = RECT{r.top, w - r.right - 2, r.bottom + 1, w - r.left - 2};
  m_nShowFlag = 0;
  return 1;
}
