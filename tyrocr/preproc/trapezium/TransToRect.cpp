// DetTrapezium::TransToRect: the projective map of an upright rectangle
// onto the quadrilateral, sampled with bilinear interpolation in 1/256.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "preproc/filter/FilterDib.h"
#include "preproc/trapezium/DetTrapezium.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/image/TYRDib.h"

namespace {

// x = (a u + b v + c) / (g u + h v + 1), y = (d u + e v + f) / (...), for
// the unit square's corners (0,0), (1,0), (1,1), (0,1) onto p0 .. p3.
struct Projective {
  double a, b, c, d, e, f, g, h;

  // Solves the eight coefficients directly: g and h come from how far the quadrilateral departs
  // from a parallelogram, and the other six follow from g, h and the corners.
  static Projective SquareToQuad(const double x[4], const double y[4]) {
    Projective t{};
    const double sx = x[0] - x[1] + x[2] - x[3];
    const double sy = y[0] - y[1] + y[2] - y[3];
    // Both sums are zero exactly when the corners form a parallelogram. The map is then affine, g
    // and h stay 0 and the divisor is 1 everywhere.
    if (sx == 0 && sy == 0) {
      t.a = x[1] - x[0], t.b = x[2] - x[1], t.c = x[0];
      t.d = y[1] - y[0], t.e = y[2] - y[1], t.f = y[0];
      return t;
    }
    const double dx1 = x[1] - x[2], dx2 = x[3] - x[2];
    const double dy1 = y[1] - y[2], dy2 = y[3] - y[2];
    const double den = dx1 * dy2 - dx2 * dy1;
    // den is the cross product of the two sides meeting at p2. It is zero when p1, p2 and p3 lie
    // on one line, which leaves g and h without a solution.
    if (den == 0) TYR_THROW(2, u"DetTrapezium::TransToRect");
    t.g = (sx * dy2 - dx2 * sy) / den;
    t.h = (dx1 * sy - sx * dy1) / den;
    // Follows from the corner conditions: (1,0) must give (a + c) / (g + 1) = x[1] with c = x[0],
    // hence a = x[1] - x[0] + g x[1].
    t.a = x[1] - x[0] + t.g * x[1], t.b = x[3] - x[0] + t.h * x[3], t.c = x[0];
    t.d = y[1] - y[0] + t.g * y[1], t.e = y[3] - y[0] + t.h * y[3], t.f = y[0];
    return t;
  }
};

}  // namespace

// Goes over the destination and maps each pixel back into the source, so no destination pixel is
// left as a hole. The size of dst sets the scale; a null dst gets a new image of the source's
// size, which is returned to the caller.
BITMAPINFOHEADER* DetTrapezium::TransToRect(BITMAPINFOHEADER* dst, const TyrVector& corners,
                                            const BITMAPINFOHEADER* src, unsigned char* dstBits,
                                            const unsigned char* srcBits) {
  TYRFilterDib::Check(src, u"DetTrapezium::TransToRect");
  const int bitCount = src->biBitCount;
  if (bitCount != 8 && bitCount != 24 && bitCount != 32)
    TYR_THROW(0x10000, u"DetTrapezium::TransToRect support only 8, 24, 32 bits-Image.");
  if (dst == nullptr) {
    IMem* mem = GetMemory() != nullptr ? GetMemory() : IMem::Create();
    dst = TYRFilterDib::NewLike(mem, src, src->biWidth, src->biHeight, bitCount);
  } else {
    TYRFilterDib::Check(dst, u"DetTrapezium::TransToRect");
    if (dst->biBitCount != bitCount) TYR_THROW(2, u"DetTrapezium::TransToRect");
    dst->biClrUsed = src->biClrUsed;
  }
  const int sw = src->biWidth;
  const int sh = TYRFilterDib::Rows(src);
  const int dw = dst->biWidth;
  const int dh = TYRFilterDib::Rows(dst);
  const int sStride = TYRFilterDib::Stride(src);
  const int dStride = TYRFilterDib::Stride(dst);
  const unsigned char* in = TYRFilterDib::Bits(src, srcBits);
  unsigned char* out = TYRFilterDib::Bits(dst, dstBits);
  const int bpp = bitCount / 8;
  // At 32 bits the fourth byte of a destination pixel is never written, neither by sampling nor by
  // the white fill.
  const int channels = bpp == 1 ? 1 : 3;

  // Unit square corners (0,0), (1,0), (1,1), (0,1) = destination top-left,
  // top-right, bottom-right, bottom-left = corners 4, 3, 1, 2.
  const double qx[4] = {static_cast<double>(corners[6]), static_cast<double>(corners[4]),
                        static_cast<double>(corners[0]), static_cast<double>(corners[2])};
  const double qy[4] = {static_cast<double>(corners[7]), static_cast<double>(corners[5]),
                        static_cast<double>(corners[1]), static_cast<double>(corners[3])};
  Projective t = Projective::SquareToQuad(qx, qy);
  // Dividing by size - 1 puts the last pixel exactly on the far corner: with dw = 23, j = 22 gives
  // u = 1. A size of 1 divides by 1 instead of 0.
  const double su = dw > 1 ? dw - 1 : 1;
  const double sv = dh > 1 ? dh - 1 : 1;
  // Folding the scale into the coefficients lets the loop use pixel indices directly; c and f are
  // constant terms and need none.
  t.a /= su, t.d /= su, t.g /= su;
  t.b /= sv, t.e /= sv, t.h /= sv;

  for (int i = 0; i < dh; ++i) {
    unsigned char* o = out + static_cast<ptrdiff_t>(i) * dStride;
    for (int j = 0; j < dw; ++j, o += bpp) {
      const double w = t.g * j + t.h * i + 1;
      const double sx = (t.a * j + t.b * i + t.c) / w;
      const double sy = (t.d * j + t.e * i + t.f) / w;
      // Written as a negation so that a NaN from a zero w also counts as outside. It must precede
      // the int conversions, which then only see values within the source.
      if (!(sx >= 0 && sy >= 0 && sx < sw && sy < sh)) {
        for (int c = 0; c < channels; ++c) o[c] = 255;
        continue;
      }
      const int ix = static_cast<int>(sx);
      const int iy = static_cast<int>(sy);
      // Weights run from 0 to 255: sx = 10.25 gives ix = 10 and fx = 64, so the left pixel weighs
      // 192 and the right one 64.
      const int fx = static_cast<int>((sx - ix) * 256);
      const int fy = static_cast<int>((sy - iy) * 256);
      const unsigned char* p00 = in + static_cast<ptrdiff_t>(iy) * sStride + static_cast<ptrdiff_t>(ix) * bpp;
      // sx may lie between sw - 1 and sw, where there is no right neighbour. The pointers then
      // fall back to existing pixels, so nothing past the row or the last row is read.
      const bool lastColumn = ix >= sw - 1;
      const bool lastRow = iy >= sh - 1;
      const unsigned char* p01 = lastColumn ? p00 : p00 + bpp;
      const unsigned char* p10 = lastRow ? p00 : p00 + sStride;
      const unsigned char* p11 = lastRow ? p01 : p01 + sStride;
      for (int c = 0; c < channels; ++c) {
        // One-axis blends divide by 256, the two-axis blend by 256 * 256. Its largest sum, 65536 *
        // 255, still fits an int.
        int v;
        if (lastColumn && lastRow)
          v = p00[c];
        else if (lastColumn)
          v = ((256 - fy) * p00[c] + fy * p10[c]) / 256;
        else if (lastRow)
          v = ((256 - fx) * p00[c] + fx * p01[c]) / 256;
        else
          v = ((256 - fy) * ((256 - fx) * p00[c] + fx * p01[c]) + fy * ((256 - fx) * p10[c] + fx * p11[c])) / 65536;
        o[c] = static_cast<unsigned char>(std::clamp(v, 0, 255));
      }
    }
  }
  return dst;
}
