// Rotation of DIBs by an arbitrary angle with bilinear interpolation.
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/CDib.h"
#include "velko/image/TYRDib.h"

namespace {
// Halves go away from zero, 2.5 to 3 and -2.5 to -3, so opposite corners round to the same
// distance from the centre.
int RoundAway(double v) { return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }
}  // namespace

// Turns two neighbouring corners of the half-size rectangle about the centre and doubles the
// larger reach on each axis; the other two corners only mirror them. A 100 x 60 image at a quarter
// turn has halves 50 and 30 and gives 60 x 100. Results are even, and either output pointer may be
// null.
void CDib::SkewSize(const BITMAPINFOHEADER* dib, double radians, int* width, int* height) {
  if (dib == nullptr) return;
  const int w2 = dib->biWidth / 2;
  const int h2 = static_cast<int>(std::llabs(static_cast<long long>(dib->biHeight))) / 2;
  const double c = std::cos(radians), s = std::sin(radians);
  const int a = RoundAway(w2 * c + h2 * s), b = RoundAway(h2 * s - w2 * c);
  const int cc = RoundAway(w2 * s + h2 * c), d = RoundAway(h2 * c - w2 * s);
  if (width != nullptr) *width = 2 * std::max(std::abs(a), std::abs(b));
  if (height != nullptr) {
    *height = 2 * std::max(std::abs(cc), std::abs(d));
    // Keeps the row order of the source in the sign, so the caller can create the new DIB from the
    // value directly.
    if (dib->biHeight < 0) *height = -*height;
  }
}

// Walks the destination and looks up where each pixel comes from in the source, so turning leaves
// no holes. Both DIBs must have the same depth, and 16 bits raises code 2. The destination's size
// decides what is cut off.
void CDib::AffineNDIB(BITMAPINFOHEADER* dst, unsigned char* dstBits, const BITMAPINFOHEADER* src,
                      const unsigned char* srcBits, double xScale, double yScale, double radians, double xShift,
                      double yShift, bool whiteBackground) {
  const int bpp = src->biBitCount;
  if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) || dst->biBitCount != bpp)
    TYR_THROW(2, u"specified bit color is not supported");
  if (dstBits == nullptr) dstBits = GetDIBBitsPtr(dst);
  if (srcBits == nullptr) srcBits = GetDIBBitsPtr(src);
  const RGBQUAD* table = GetDIBPalettePtr(src);
  const uint32_t entries = GetDIBColorEntries(src);
  // Tells whether set bits stand for the light side. For 1 bit the palette order decides, and
  // without a palette set bits count as dark, so a white background is then filled with 0x00.
  bool light = bpp >= 2;
  if (bpp == 1 && table != nullptr && entries >= 2) light = TYRIsDarker(table[0], table[1]);
  const uint64_t area = GetDIBImageSize(dst);
  std::memset(dstBits, whiteBackground == light ? 0xFF : 0x00, area);

  const int dw = dst->biWidth, dh = static_cast<int>(std::llabs(static_cast<long long>(dst->biHeight)));
  const int sw = src->biWidth, sh = static_cast<int>(std::llabs(static_cast<long long>(src->biHeight)));
  // Both halvings are integer divisions. Without a shift, 100 columns on each side pair
  // destination column 50 with source column 49, while 101 columns pair 50 with 50.
  const double cx = dw / 2 + xShift, cy = dh / 2 + yShift;
  const double sx0 = (sw - 1) / 2, sy0 = (sh - 1) / 2;
  const double c = std::cos(radians), s = std::sin(radians);
  const size_t ss = TYRDibLineBytes(src), ds = TYRDibLineBytes(dst);
  auto colour = [&](int x, int y) -> const RGBQUAD& {
    const unsigned char* row = srcBits + static_cast<size_t>(y) * ss;
    unsigned idx = bpp == 8 ? row[x] : ((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
    static const RGBQUAD kBlack{};
    return (table != nullptr && idx < entries) ? table[idx] : kBlack;
  };
  for (int y = 0; y < dh; ++y) {
    unsigned char* drow = dstBits + static_cast<size_t>(y) * ds;
    for (int x = 0; x < dw; ++x) {
      // This is the inverse mapping, from destination to source, which is why the scales divide: a
      // scale of 2 enlarges the picture.
      const double u = ((x - cx) * c - (y - cy) * s) / xScale + sx0;
      const double v = ((x - cx) * s + (y - cy) * c) / yScale + sy0;
      // From here positions are whole numbers with 10 fraction bits, 1024 to a pixel.
      const int64_t U = static_cast<int64_t>(1024 * u), V = static_cast<int64_t>(1024 * v);
      const int64_t iu = U / 1024, iv = V / 1024;
      // The right and lower neighbours are read too, so the last source column and row cannot be a
      // base. Pixels skipped here keep the background fill.
      if (iu < 0 || iu >= sw - 1 || iv < 0 || iv >= sh - 1) continue;
      const int64_t fu = U & 1023, fv = V & 1023;
      // The four weights add up to 1024 x 1024 = 2^20. For fu = 256 and fv = 512 they are 393216,
      // 131072, 393216 and 131072.
      int64_t w[4] = {(1024 - fu) * (1024 - fv), fu * (1024 - fv), (1024 - fu) * fv, fu * fv};
      const int px[4] = {static_cast<int>(iu), static_cast<int>(iu) + 1, static_cast<int>(iu), static_cast<int>(iu) + 1};
      const int py[4] = {static_cast<int>(iv), static_cast<int>(iv), static_cast<int>(iv) + 1, static_cast<int>(iv) + 1};
      if (bpp == 1) {
        // Breaks exact ties one way. Halfway between two columns each side weighs 524288: a set
        // left pixel alone now gives 524287 and stays clear, a set right pixel alone reaches the
        // threshold. A stroke one pixel wide thus does not become two.
        w[0] -= 1;
        int64_t sum = 0;
        for (int k = 0; k < 4; ++k) {
          const unsigned char* row = srcBits + static_cast<size_t>(py[k]) * ss;
          if (row[px[k] >> 3] & (0x80 >> (px[k] & 7))) sum += w[k];
        }
        const unsigned char bit = static_cast<unsigned char>(0x80 >> (x & 7));
        if (sum >= (1 << 19))
          drow[x >> 3] |= bit;
        else
          drow[x >> 3] &= static_cast<unsigned char>(~bit);
      } else if (bpp == 4 || bpp == 8) {
        int64_t sum = 0;
        for (int k = 0; k < 4; ++k) {
          const RGBQUAD& q = colour(px[k], py[k]);
          sum += w[k] * (q.rgbRed + q.rgbGreen + q.rgbBlue);
        }
        // Divides out three channels and the 2^20 weight total; four white neighbours sum to 765 x
        // 2^20 and give 255, which the 4-bit case then reduces to 15.
        int64_t gray = (sum + 1) / (3ll << 20);
        if (bpp == 8) {
          drow[x] = static_cast<unsigned char>(gray);
        } else {
          gray /= 16;
          unsigned char& b = drow[x >> 1];
          b = (x & 1) ? static_cast<unsigned char>((b & 0xF0) | gray) : static_cast<unsigned char>((b & 0x0F) | (gray << 4));
        }
      } else {
        const int n = bpp / 8;
        for (int ch = 0; ch < n; ++ch) {
          int64_t sum = 0;
          for (int k = 0; k < 4; ++k) sum += w[k] * srcBits[static_cast<size_t>(py[k]) * ss + static_cast<size_t>(px[k]) * n + ch];
          // The shift removes the weight total and drops the fraction. Every byte of the pixel is
          // blended, including the fourth one at 32 bits.
          drow[static_cast<size_t>(x) * n + ch] = static_cast<unsigned char>(sum >> 20);
        }
      }
    }
  }
}

BITMAPINFOHEADER* CDib::Skew(IMem* mem, double radians, bool resize, const BITMAPINFOHEADER* dib,
                             const unsigned char* bits, unsigned char** outBits, bool whiteBackground) {
  if (dib == nullptr || bits == nullptr) TYR_THROW(18, u"CDib::RotationNDIB0");
  if (mem == nullptr) mem = IMem::Create();
  // Top-down rows run the other way in memory, so the angle is negated to turn the visible picture
  // in the same sense.
  if (dib->biHeight < 0) radians = -radians;
  int w = dib->biWidth, h = dib->biHeight;
  // h keeps its sign through SkewSize, so the new DIB has the source's row order. Without resize
  // the size stays and corners turned outside are lost.
  if (radians != 0 && resize) SkewSize(dib, radians, &w, &h);
  BITMAPINFOHEADER* out = nullptr;
  unsigned char* rows = nullptr;
  bool ownRows = false;
  try {
    if (outBits != nullptr) {
      out = TYRCreateDIBHeader(mem, w, h, dib->biBitCount);
      if (*outBits == nullptr) {
        *outBits = static_cast<unsigned char*>(mem->MemAlloc(TYRDibBlockSize(GetDIBImageSize(out))));
        // Marks rows allocated here, so that a failure frees them but leaves a caller's own buffer
        // alone.
        ownRows = true;
      }
      rows = *outBits;
    } else {
      out = TYRCreateDIBArea(mem, w, h, dib->biBitCount);
      rows = GetDIBBitsPtr(out);
    }
    TYRCopyDibFormat(out, dib);
    // A zero angle copies the rows unchanged, which also lets 16-bit DIBs through; any other angle
    // would make AffineNDIB raise an error for them.
    if (radians == 0)
      std::memcpy(rows, bits, std::min<uint64_t>(GetDIBImageSize(out), GetDIBImageSize(dib)));
    else
      AffineNDIB(out, rows, dib, bits, 1.0, 1.0, radians, 0, 0, whiteBackground);
  } catch (...) {
    TYR2MemFree(out);
    if (ownRows) {
      // Clearing *outBits after the free keeps the caller from using or freeing those rows again.
      TYR2MemFree(*outBits);
      *outBits = nullptr;
    }
    throw;
  }
  return out;
}
