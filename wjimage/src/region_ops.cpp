// Clearing and negating the region rectangle of one or two images.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {
// Clips a rectangle to an image; false when nothing is left.
bool Clip(const BITMAPINFOHEADER* img, CRect& r) {
  // A negative biHeight marks a top-down DIB, so the row count is its absolute value.
  long w = img->biWidth, h = std::labs(img->biHeight);
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, w);
  r.bottom = std::min<LONG>(r.bottom, h);
  // The caller's rectangle has been cut in place, with right and bottom exclusive. On a 100 x 80
  // image, (-5, 70, 20, 90) becomes (0, 70, 20, 80).
  return r.left < r.right && r.top < r.bottom;
}

// Applies op(byte, mask) to bits [x0, x1) of a 1-bit row, whole bytes at once.
template <typename Op>
void ForBits(BYTE* row, long x0, long x1, Op op) {
  // Handles a start inside a byte. Column 0 is the top bit, so for x0 = 2, x1 = 5 the mask is 0x3F
  // & 0xF8 = 0x38, which is bits 2 to 4. Ending at x1 matters when the whole span lies in one
  // byte.
  while (x0 < x1 && (x0 & 7)) {
    long end = std::min(x1, (x0 | 7) + 1);
    BYTE m = static_cast<BYTE>((0xFF >> (x0 & 7)) & (0xFF << (8 - (end - ((x0 >> 3) << 3)))));
    row[x0 >> 3] = op(row[x0 >> 3], m);
    x0 = end;
  }
  while (x0 + 8 <= x1) {
    row[x0 >> 3] = op(row[x0 >> 3], 0xFF);
    x0 += 8;
  }
  // Here x0 is on a byte boundary and fewer than 8 bits remain: 16 to 20 gives the mask 0xF0. The
  // bits from x1 on keep their value.
  if (x0 < x1) {
    BYTE m = static_cast<BYTE>(0xFF << (8 - (x1 - x0)));
    row[x0 >> 3] = op(row[x0 >> 3], m);
  }
}

bool CheckMono(const BITMAPINFOHEADER* img, const CRect& r, bool& tooLarge) {
  // Only the size is judged, not the position: a rectangle that fits but hangs over an edge passes
  // here and is cut by Clip later.
  tooLarge = static_cast<uint16_t>(r.Width()) > img->biWidth ||
             static_cast<uint16_t>(r.Height()) > std::labs(img->biHeight);
  return img->biBitCount == 1;
}
}  // namespace

int CDIB::FindRGB(BITMAPINFOHEADER* image, unsigned char red, unsigned char green, unsigned char blue) {
  unsigned n = PaletteCount(image);
  if (n == 0 || image->biSize < 40) return -1;
  const RGBQUAD* c = DibColors(image);
  // With duplicate colours the lowest index wins.
  for (unsigned i = 0; i < n; ++i)
    if (c[i].rgbRed == red && c[i].rgbGreen == green && c[i].rgbBlue == blue) return static_cast<int>(i);
  // Without an exact match the last entry is returned, so only an image without a usable colour
  // table gives -1.
  return static_cast<int>(n - 1);
}

int CDIB::ClearDIBColor(BITMAPINFOHEADER* img, CRect r) {
  // A rectangle wholly outside the image counts as success with nothing to do.
  if (!Clip(img, r)) return 1;
  unsigned bits = img->biBitCount;
  int index = 0;
  // Palette depths are filled with the index of white; max turns the -1 of a missing table into
  // index 0.
  if (bits == 4 || bits == 8) index = std::max(0, FindRGB(img, 255, 255, 255));
  for (long y = r.top; y < r.bottom; ++y) {
    BYTE* row = DibRowFromTop(img, y);
    switch (bits) {
      case 4:
        for (long x = r.left; x < r.right; ++x) {
          // Two pixels share a byte, the even column in the high nibble. With index 15 and x = 3,
          // a byte 0xA5 becomes 0xAF and its left neighbour survives.
          BYTE& b = row[x >> 1];
          b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | index) : static_cast<BYTE>((b & 0x0F) | (index << 4));
        }
        break;
      case 8: std::memset(row + r.left, index, static_cast<size_t>(r.Width())); break;
      // All bits set is white whether the pixels are laid out 5-5-5 or 5-6-5.
      case 16: std::memset(row + r.left * 2, 0xFF, static_cast<size_t>(r.Width()) * 2); break;
      case 24: std::memset(row + r.left * 3, 0xFF, static_cast<size_t>(r.Width()) * 3); break;
      case 32:
        for (long x = r.left; x < r.right; ++x) {
          BYTE* p = row + x * 4;
          p[0] = p[1] = p[2] = 0xFF;
          // The fourth byte is not a colour channel and is set to zero, not 0xFF.
          p[3] = 0;
        }
        break;
      default: return 1;
    }
  }
  return 1;
}

int CDIB::ClearDIBMono(BITMAPINFOHEADER* img, CRect r) {
  bool tooLarge;
  if (!CheckMono(img, r, tooLarge)) {
    ErrorMessage(kErrNeedMono);
    return 0;
  }
  if (tooLarge) {
    ErrorMessage(kErrRectTooLarge);
    return 0;
  }
  // Clipping has to follow the size check, since a clipped rectangle could never be too large.
  if (!Clip(img, r)) return 1;
  // Decides which bit value is the light one from the blue of entry 0 alone: zero there means
  // entry 0 is taken as dark, so the bits are set; otherwise they are cleared.
  bool setOnes = DibColors(img)[0].rgbBlue == 0;
  for (long y = r.top; y < r.bottom; ++y)
    ForBits(DibRowFromTop(img, y), r.left, r.right,
            [setOnes](BYTE b, BYTE m) { return static_cast<BYTE>(setOnes ? (b | m) : (b & ~m)); });
  return 1;
}

int CDIB::NegaPosiDIBColor(BITMAPINFOHEADER* img, CRect r) {
  if (!Clip(img, r)) return 1;
  unsigned bits = img->biBitCount;
  for (long y = r.top; y < r.bottom; ++y) {
    BYTE* row = DibRowFromTop(img, y);
    switch (bits) {
      case 4:
        // Flips just the nibble of this column, so index 3 becomes 12. The colour table is not
        // changed, here or for 8 bits.
        for (long x = r.left; x < r.right; ++x) row[x >> 1] ^= (x & 1) ? 0x0F : 0xF0;
        break;
      case 8:
        for (long x = r.left; x < r.right; ++x) row[x] = static_cast<BYTE>(255 - row[x]);
        break;
      case 16:
        for (long k = r.left * 2; k < r.right * 2; ++k) row[k] = static_cast<BYTE>(~row[k]);
        break;
      case 24:
        for (long k = r.left * 3; k < r.right * 3; ++k) row[k] = static_cast<BYTE>(~row[k]);
        break;
      case 32:
        // Inverts the three colour bytes and leaves the fourth as it was.
        for (long x = r.left; x < r.right; ++x)
          for (int c = 0; c < 3; ++c) row[x * 4 + c] = static_cast<BYTE>(~row[x * 4 + c]);
        break;
      default: return 1;
    }
  }
  return 1;
}

int CDIB::NegaPosiDIBMono(BITMAPINFOHEADER* img, CRect r) {
  bool tooLarge;
  if (!CheckMono(img, r, tooLarge)) {
    SetLastError(kErrNeedMono);
    return 0;
  }
  if (tooLarge) {
    ErrorMessage(kErrRectTooLarge);
    return 0;
  }
  if (!Clip(img, r)) return 1;
  for (long y = r.top; y < r.bottom; ++y)
    ForBits(DibRowFromTop(img, y), r.left, r.right, [](BYTE b, BYTE m) { return static_cast<BYTE>(b ^ m); });
  return 1;
}

namespace {
// A corner of the region, on the image or scaled onto the display copy,
// held within what a LONG takes (the clip then cuts it to the image).
LONG Corner(double v) {
  // Written as a negated comparison so that a NaN also ends here. Both limits are tested before
  // the cast because converting an out-of-range double to an integer is undefined.
  if (!(v > static_cast<double>(INT32_MIN))) return INT32_MIN;
  return v < static_cast<double>(INT32_MAX) ? static_cast<LONG>(v) : INT32_MAX;
}

// Which images ClearDIB/NegaPosiDIB act on and where: fn(image, rectangle).
template <typename Fn>
void ForRegionTargets(CDIB& dib, int selector, Fn&& fn) {
  // The region is stored as x, y, width, height; 64-bit copies keep x + w and x - ox from
  // overflowing.
  const int64_t x = dib.m_rcRgn[0], y = dib.m_rcRgn[1], w = dib.m_rcRgn[2], h = dib.m_rcRgn[3];
  const CRect onImage(Corner(x), Corner(y), Corner(x + w), Corner(y + h));
  // A coordinate times a zoom factor (in single precision), rounded.
  auto scaled = [](int64_t v, float zoom) { return Corner(static_cast<float>(v) * zoom + 0.5); };
  auto original = [&] { fn(dib.m_pOrgDIB, onImage); };
  auto displayed = [&] {
    float zx = dib.m_fRgnXZoom, zy = dib.m_fRgnYZoom;
    // A zero zoom factor would collapse the region, so the displayed image is left alone.
    if (zx == 0.0f || zy == 0.0f) return;
    if (dib.m_nShowFlag == 1 || dib.m_nShowFlag == 3) {
      fn(dib.m_nSrcDIB ? dib.m_pBinaryDIB : dib.m_pOrgDIB, onImage);
    } else if (dib.m_nShowFlag == 4) {
      // The magnified copy starts at this origin, so it is subtracted before scaling: x = 100,
      // origin 40 and zoom 2 give column 120.
      int64_t ox = dib.m_ptMagnify[0], oy = dib.m_ptMagnify[1];
      fn(dib.m_pZoomDIB, CRect(scaled(x - ox, zx), scaled(y - oy, zy), scaled(x + w - ox, zx), scaled(y + h - oy, zy)));
    } else {
      // Both edges are scaled as corners instead of scaling the width, so adjoining regions still
      // meet after rounding. At zoom 0.5, x = 3 and w = 3 give the edges 2 and 3.
      fn(dib.m_pZoomDIB, CRect(scaled(x, zx), scaled(y, zy), scaled(x + w, zx), scaled(y + h, zy)));
    }
  };
  switch (selector) {
    case 0: original(); break;
    case 1: displayed(); break;
    case 2: fn(dib.m_pBinaryDIB, onImage); break;
    case 3:
      original();
      displayed();
      break;
    default: break;
  }
}
}  // namespace

void CDIB::ClearDIB(int selector) {
  if (selector < 0 || selector > 3) {
    ErrorMessage(1001);
    return;
  }
  ForRegionTargets(*this, selector, [this](BITMAPINFOHEADER* img, CRect r) {
    // ForRegionTargets passes image pointers on unchecked, so a null one has to be stopped here.
    if (!img || img->biSize < 40) return;
    bool mono = PaletteCount(img) == 2;
    auto clear = [&](CRect part) {
      if (mono)
        ClearDIBMono(img, part);
      else
        ClearDIBColor(img, part);
    };
    // The rectangle is clipped to the image before either variant sees it.
    if (m_nRgnFlag != 1) {
      if (Clip(img, r)) clear(r);
      return;
    }
    // Everything but the rectangle: bands above and below, parts left and right.
    LONG w = img->biWidth, h = std::labs(img->biHeight);
    CRect in = r;
    if (!Clip(img, in)) {
      // The rectangle misses the image, so everything lies outside it and the whole image is
      // cleared.
      clear(CRect(0, 0, w, h));
      return;
    }
    // The four parts do not overlap: the side parts span only the rectangle's own rows. On a 100 x
    // 80 image with (20, 10, 60, 50) they are rows 0-10 and 50-80 in full width, then columns 0-20
    // and 60-100 of rows 10-50.
    if (in.top > 0) clear(CRect(0, 0, w, in.top));
    if (in.bottom < h) clear(CRect(0, in.bottom, w, h));
    if (in.left > 0) clear(CRect(0, in.top, in.left, in.bottom));
    if (in.right < w) clear(CRect(in.right, in.top, w, in.bottom));
  });
}

void CDIB::NegaPosiDIB(int selector) {
  // A selector outside 0 to 3 is not reported here as it is in ClearDIB; ForRegionTargets simply
  // does nothing with it.
  ForRegionTargets(*this, selector, [this](BITMAPINFOHEADER* img, CRect r) {
    if (!img || img->biSize < 40 || !Clip(img, r)) return;
    if (img->biBitCount == 1 || img->biClrUsed == 2)
      NegaPosiDIBMono(img, r);
    else
      NegaPosiDIBColor(img, r);
  });
}
