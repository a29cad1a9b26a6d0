// Affine transforms (scale, rotation, shift) with nearest or bilinear
// sampling, their wrappers on the selected image, and the enclosing size of
// a rotation.
#include <algorithm>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "argument_checks.h"
#include "geometry_internal.h"
#include "last_error.h"
#include "wjimage/cdib.h"

namespace wjimage {
// Allocates an image with the depth, palette and resolution of src but its own width and height,
// or returns nullptr when AllocDIB does. TransformSelected relies on the copied palette:
// AffineNDIB moves raw palette indexes, which keep their colours only if both palettes agree.
BITMAPINFOHEADER* SameShapeDIB(const BITMAPINFOHEADER* src, int width, int height) {
  BITMAPINFOHEADER* dst = AllocDIB(src->biBitCount, width, height);
  if (!dst) return nullptr;
  if (src->biBitCount <= 8) {
    // No more entries are copied than the depth can index, 16 for a 4-bit image for example. A
    // biClrUsed above that count is cut to it, while 0 stays 0.
    unsigned count = std::min<unsigned>(PaletteCount(src), 1u << src->biBitCount);
    std::memcpy(DibColors(dst), DibColors(src), count * 4u);
    dst->biClrUsed = src->biClrUsed > count ? count : src->biClrUsed;
  }
  dst->biXPelsPerMeter = src->biXPelsPerMeter;
  dst->biYPelsPerMeter = src->biYPelsPerMeter;
  return dst;
}

namespace {
// The null test comes first because the other tests read the header. AffineNDIB, AffineLDIB and
// TransformSelected run this before they build a PixelGrid or read pixels.
bool Usable(const BITMAPINFOHEADER* img) {
  return img && img->biSize >= 40 && img->biCompression == BI_RGB && GeometryDepth(img->biBitCount);
}

// Blue, green and red of a pixel value: its colour entry for palette
// images, the 5-bit fields of a 16-bit word, the bytes of a 24-bit pixel.
void Channels(const BITMAPINFOHEADER* img, unsigned bits, uint32_t v, int out[3]) {
  if (bits <= 8) {
    // An index past the palette reads the last entry. GreyLevels fills its table by the same rule,
    // so both bilinear paths agree on such pixels.
    const RGBQUAD& c = DibColors(img)[std::min<uint32_t>(v, PaletteCount(img) ? PaletteCount(img) - 1u : 0u)];
    out[0] = c.rgbBlue;
    out[1] = c.rgbGreen;
    out[2] = c.rgbRed;
  } else if (bits == 16) {
    // The fields keep their range of 0 to 31 and are not widened to 8 bits: 0x7C00 gives 0, 0, 31.
    // AffineLDIB packs the blended values back with the same shifts.
    out[0] = static_cast<int>(v & 0x1F);
    out[1] = static_cast<int>((v >> 5) & 0x1F);
    out[2] = static_cast<int>((v >> 10) & 0x1F);
  } else {
    out[0] = static_cast<int>(v & 0xFF);
    out[1] = static_cast<int>((v >> 8) & 0xFF);
    out[2] = static_cast<int>((v >> 16) & 0xFF);
  }
}
}  // namespace

// Bilinear value at source position (xs, ys) in centred coordinates, the
// neighbours clamped to the grid; false outside the source (and for NaN).
bool BilinearSample(const PixelGrid& src, const BITMAPINFOHEADER* srcImg, float xs, float ys, int out[3]) {
  long hw = src.HalfW(), hh = src.HalfH();
  // Both ends are inclusive. With width 8 and hw 4, xs may run from -4 to 3. The test is written
  // as a negated "inside" because comparisons with NaN are false, which sends NaN to the outside
  // branch.
  if (!(xs >= static_cast<float>(-hw) && xs <= static_cast<float>(src.Width() - hw - 1) &&
        ys >= static_cast<float>(-hh) && ys <= static_cast<float>(src.Height() - hh - 1)))
    return false;
  long i = IntegerPart(xs), j = IntegerPart(ys);
  float fx = xs - static_cast<float>(i), fy = ys - static_cast<float>(j);
  // cx and cy turn centred coordinates into stored ones and clamp them, so the neighbour at i + 1
  // or j + 1 stays in the grid on the last column or row.
  auto cx = [&](long c) { return std::clamp(c + hw, 0L, src.Width() - 1); };
  auto cy = [&](long r) { return std::clamp(r + hh, 0L, src.Height() - 1); };
  int p00[3], p10[3], p01[3], p11[3];
  unsigned bits = src.Bits();
  Channels(srcImg, bits, src.Get(cx(i), cy(j)), p00);
  Channels(srcImg, bits, src.Get(cx(i + 1), cy(j)), p10);
  Channels(srcImg, bits, src.Get(cx(i), cy(j + 1)), p01);
  Channels(srcImg, bits, src.Get(cx(i + 1), cy(j + 1)), p11);
  for (int k = 0; k < 3; ++k) {
    // fx weighs the right-hand neighbours and fy those of row j + 1. With fx 0.25, fy 0.5, p00 0,
    // p10 100 and both others 200, v is 0.5 * 200 + 0.5 * 25 = 112.5, stored as 112 because the
    // cast truncates.
    float v = fy * (fx * static_cast<float>(p11[k]) + (1 - fx) * static_cast<float>(p01[k])) +
              (1 - fy) * (fx * static_cast<float>(p10[k]) + (1 - fx) * static_cast<float>(p00[k]));
    out[k] = std::clamp(static_cast<int>(v), 0, 255);
  }
  return true;
}
}  // namespace wjimage

using namespace wjimage;

// Walks the target and maps each pixel back into the source, so the target gets no holes when the
// image is enlarged. The shift is undone first, then the rotation, then the scale. Coordinates
// count from the image centre, which is therefore the fixed point of rotation and scaling.
void CDIB::AffineNDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angle,
                      float shiftX, float shiftY) {
  if (!AllFinite({scaleX, scaleY, angle, shiftX, shiftY})) {
    SetLastError(kErrFormat);
    return;
  }
  // Pixel values are copied unconverted, so both images need the same depth. A zero factor is
  // refused because the mapping divides by it. These cases return without setting an error and
  // leave the target untouched.
  if (!Usable(source) || !Usable(target) || source->biBitCount != target->biBitCount || scaleX == 0 ||
      scaleY == 0)
    return;
  PixelGrid src(source), dst(target);
  float t = Radians(angle), c = std::cos(t), s = std::sin(t);
  for (long Y = -dst.HalfH(); Y < dst.Height() - dst.HalfH(); ++Y)
    for (long X = -dst.HalfW(); X < dst.Width() - dst.HalfW(); ++X) {
      float dx = static_cast<float>(X) - shiftX, dy = static_cast<float>(Y) - shiftY;
      // With scaleX 2 and no shift or rotation, target column 6 reads source column 3.
      long xs = RoundAway((dx * c - dy * s) / scaleX);
      long ys = RoundAway((dx * s + dy * c) / scaleY);
      // Positions outside the source store the value 0, which in a palette image is entry 0 and
      // not the background colour that AffineLDIB looks up.
      dst.Set(X, Y, src.Inside(xs, ys) ? src.At(xs, ys) : 0u);
    }
}

namespace {
// Grey levels of the colour entries of a palette image whose entries are
// all grey (blue, green and red equal), indexed as the bilinear sampler
// reads them; false for any other image.
bool GreyLevels(const BITMAPINFOHEADER* img, BYTE levels[256]) {
  // One coloured entry is enough to refuse the shortcut, even if no pixel uses it. On false,
  // levels may be partly filled and must not be used.
  unsigned count = PaletteCount(img);
  if (img->biBitCount > 8 || count == 0 || count > 256) return false;
  const RGBQUAD* pal = DibColors(img);
  for (unsigned i = 0; i < 256; ++i) {
    const RGBQUAD& c = pal[std::min(i, count - 1)];
    if (c.rgbBlue != c.rgbGreen || c.rgbBlue != c.rgbRed) return false;
    levels[i] = c.rgbBlue;
  }
  return true;
}

// A pixel of a palette image of depth Bits in a row.
template <unsigned Bits>
inline unsigned IndexAt(const BYTE* row, long c) {
  // The leftmost pixel sits in the highest bits of its byte: in a 1-bit row, column 10 is bit 5 of
  // byte 1.
  if constexpr (Bits == 8) return row[c];
  else if constexpr (Bits == 4) return (c & 1) ? (row[c >> 1] & 0x0Fu) : (row[c >> 1] >> 4);
  else return (row[c >> 3] >> (7 - (c & 7))) & 1u;
}
// Counterpart of IndexAt. Below 8 bits it rewrites just the pixel's own bits and keeps its
// neighbours in the same byte. For 1 bit, a nonzero v sets the pixel.
template <unsigned Bits>
inline void PutIndex(BYTE* row, long c, unsigned v) {
  if constexpr (Bits == 8) {
    row[c] = static_cast<BYTE>(v);
  } else if constexpr (Bits == 4) {
    row[c >> 1] = static_cast<BYTE>((c & 1) ? ((row[c >> 1] & 0xF0) | (v & 0x0F)) : ((row[c >> 1] & 0x0F) | ((v & 0x0F) << 4)));
  } else {
    BYTE m = static_cast<BYTE>(0x80 >> (c & 7));
    row[c >> 3] = static_cast<BYTE>(v ? (row[c >> 3] | m) : (row[c >> 3] & ~m));
  }
}

// Bilinear transform of a grey palette image: the three channels of the
// neighbours are equal, so one is interpolated (with the general sampler's
// float steps) and the nearest target entry of each of the 256 levels is
// looked up once. A row goes in passes over small arrays: positions and
// fractions, the four neighbours, their blend, the stores.
template <unsigned Bits>
void GreyAffine(const PixelGrid& src, const PixelGrid& dst, const BYTE levels[256], const BYTE nearest[256],
                BYTE outside, float scaleX, float scaleY, float c, float s, float shiftX, float shiftY) {
  long hw = src.HalfW(), hh = src.HalfH(), sw = src.Width(), sh = src.Height();
  float minX = static_cast<float>(-hw), maxX = static_cast<float>(sw - hw - 1);
  float minY = static_cast<float>(-hh), maxY = static_cast<float>(sh - hh - 1);
  // Dividing by 1 changes nothing, so the divisions can be skipped without altering a result.
  bool unitScale = scaleX == 1.0f && scaleY == 1.0f;
  long w = dst.Width();
  // One block holds eight slices of w elements: two of fractions, four of neighbours, and col and
  // row as 32-bit integers. It is allocated once and reused for each row, so slices carry values
  // over from the row before.
  std::vector<float> work(static_cast<size_t>(w) * 8);
  float *fx = work.data(), *fy = fx + w, *p00 = fy + w, *p10 = p00 + w, *p01 = p10 + w, *p11 = p01 + w;
  int32_t* col = reinterpret_cast<int32_t*>(p11 + w);
  int32_t* row = col + w;
  std::vector<BYTE> inside(static_cast<size_t>(w));
  float grey[256];
  for (int v = 0; v < 256; ++v) grey[v] = levels[v];
  // Stored row r of the source starts at origin + r * step.
  const BYTE* origin = src.Row(0);
  // The step is signed, so it serves whichever way the rows lie in memory. A source of one row has
  // no Row(1) to measure from; its step of 0 is enough because its row numbers are clamped to 0.
  ptrdiff_t step = sh > 1 ? src.Row(1) - src.Row(0) : 0;
  for (long Y = -dst.HalfH(); Y < dst.Height() - dst.HalfH(); ++Y) {
    BYTE* out = dst.Row(Y + dst.HalfH());
    float dy = static_cast<float>(Y) - shiftY;
    float dys = dy * s, dyc = dy * c;
    long k = 0;
#ifdef __SSE2__
    // Four positions at a time; the same float steps in the same order.
    const __m128 vc = _mm_set1_ps(c), vs = _mm_set1_ps(s), vdys = _mm_set1_ps(dys), vdyc = _mm_set1_ps(dyc);
    const __m128 lo[2] = {_mm_set1_ps(minX), _mm_set1_ps(minY)};
    const __m128 hi[2] = {_mm_set1_ps(maxX), _mm_set1_ps(maxY)}, one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128i half[2] = {_mm_set1_epi32(static_cast<int>(hw)), _mm_set1_epi32(static_cast<int>(hh))};
    // Handles full groups of four and leaves k at the first column not done. For w = 10 this loop
    // covers 0 to 7 and the scalar loop below takes 8 and 9.
    for (; k + 4 <= w; k += 4) {
      __m128i X = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(k - dst.HalfW())), _mm_set_epi32(3, 2, 1, 0));
      __m128 dx = _mm_sub_ps(_mm_cvtepi32_ps(X), _mm_set1_ps(shiftX));
      __m128 v[2] = {_mm_sub_ps(_mm_mul_ps(dx, vc), vdys), _mm_add_ps(_mm_mul_ps(dx, vs), vdyc)};
      if (!unitScale) v[0] = _mm_div_ps(v[0], _mm_set1_ps(scaleX)), v[1] = _mm_div_ps(v[1], _mm_set1_ps(scaleY));
      __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(v[0], lo[0]), _mm_cmple_ps(v[0], hi[0])),
                             _mm_and_ps(_mm_cmpge_ps(v[1], lo[1]), _mm_cmple_ps(v[1], hi[1])));
      int bitsIn = _mm_movemask_ps(in);
      // Bit q of the mask belongs to lane q, which is column k + q, since _mm_set_epi32 above
      // lists its lanes from the highest down.
      for (int q = 0; q < 4; ++q) inside[k + q] = static_cast<BYTE>((bitsIn >> q) & 1);
      float* fracs[2] = {fx + k, fy + k};
      int32_t* cells[2] = {col + k, row + k};
      for (int a = 0; a < 2; ++a) {
        // Clipping to one step beyond the grid keeps the conversion to int in range for far-off
        // positions. The outside flag has already been taken from the unclipped value.
        __m128 t = _mm_min_ps(_mm_max_ps(v[a], _mm_sub_ps(lo[a], one)), _mm_add_ps(hi[a], one));
        __m128 pos = _mm_cmpgt_ps(t, zero);
        // Picks t where it is above 0 and t - 1 elsewhere, so that truncation gives the cell
        // before the position. For t = -1.25 this is -2.25, cell -2, fraction 0.75; for t = 0 it
        // is cell -1, fraction 1, which still lands fully on column 0.
        __m128 adj = _mm_or_ps(_mm_and_ps(pos, t), _mm_andnot_ps(pos, _mm_sub_ps(t, one)));
        __m128i n = _mm_cvttps_epi32(adj);
        _mm_storeu_ps(fracs[a], _mm_sub_ps(t, _mm_cvtepi32_ps(n)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells[a]), _mm_add_epi32(n, half[a]));
      }
    }
#endif
    for (; k < w; ++k) {
      float dx = static_cast<float>(k - dst.HalfW()) - shiftX;
      float xs = dx * c - dys, ys = dx * s + dyc;
      if (!unitScale) xs /= scaleX, ys /= scaleY;
      inside[k] = !(xs < minX || xs > maxX || ys < minY || ys > maxY);
      // Integer parts: trunc(v) above 0, else trunc(v - 1); outside
      // positions are clipped so that they stay small.
      xs = std::clamp(xs, minX - 1, maxX + 1);
      ys = std::clamp(ys, minY - 1, maxY + 1);
      int32_t i = static_cast<int32_t>(xs > 0 ? xs : xs - 1.0f), j = static_cast<int32_t>(ys > 0 ? ys : ys - 1.0f);
      fx[k] = xs - static_cast<float>(i);
      fy[k] = ys - static_cast<float>(j);
      // Adding the half size turns the centred cell into a stored column, which can be -1 on the
      // first one. The neighbour pass below deals with that.
      col[k] = i + static_cast<int32_t>(hw);
      row[k] = j + static_cast<int32_t>(hh);
    }
    for (k = 0; k < w; ++k) {
      // Skipped columns keep old neighbour values. The blend still runs over them, but the store
      // pass ignores the result because inside is 0.
      if (!inside[k]) continue;
      // Away from the edges all four neighbours lie in the grid.
      if (static_cast<unsigned long>(col[k]) < static_cast<unsigned long>(sw - 1) &&
          static_cast<unsigned long>(row[k]) < static_cast<unsigned long>(sh - 1)) {
        const BYTE* top = origin + row[k] * step;
        p00[k] = grey[IndexAt<Bits>(top, col[k])];
        p10[k] = grey[IndexAt<Bits>(top, col[k] + 1)];
        p01[k] = grey[IndexAt<Bits>(top + step, col[k])];
        p11[k] = grey[IndexAt<Bits>(top + step, col[k] + 1)];
        continue;
      }
      // Neighbours are clamped to the grid (a position on the first column
      // or row has its integer part one before it).
      long c0 = std::clamp<long>(col[k], 0, sw - 1), c1 = std::clamp<long>(col[k] + 1, 0, sw - 1);
      const BYTE* top = origin + std::clamp<long>(row[k], 0, sh - 1) * step;
      const BYTE* below = origin + std::clamp<long>(row[k] + 1, 0, sh - 1) * step;
      p00[k] = grey[IndexAt<Bits>(top, c0)];
      p10[k] = grey[IndexAt<Bits>(top, c1)];
      p01[k] = grey[IndexAt<Bits>(below, c0)];
      p11[k] = grey[IndexAt<Bits>(below, c1)];
    }
    k = 0;
#ifdef __SSE2__
    for (const __m128 one = _mm_set1_ps(1.0f); k + 4 <= w; k += 4) {
      __m128 a = _mm_loadu_ps(fx + k), b = _mm_loadu_ps(fy + k), na = _mm_sub_ps(one, a);
      // "top" blends the neighbours of row j + 1 and is weighted by the fraction fy; "bottom"
      // blends row j and gets the rest.
      __m128 top = _mm_add_ps(_mm_mul_ps(a, _mm_loadu_ps(p11 + k)), _mm_mul_ps(na, _mm_loadu_ps(p01 + k)));
      __m128 bottom = _mm_add_ps(_mm_mul_ps(a, _mm_loadu_ps(p10 + k)), _mm_mul_ps(na, _mm_loadu_ps(p00 + k)));
      __m128 v = _mm_add_ps(_mm_mul_ps(b, top), _mm_mul_ps(_mm_sub_ps(one, b), bottom));
      // From here col holds blended grey levels instead of columns. The neighbour pass must
      // therefore be finished for the whole row first.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(col + k), _mm_cvttps_epi32(v));
    }
#endif
    for (; k < w; ++k) {
      float a = fx[k], b = fy[k];
      float v = b * (a * p11[k] + (1 - a) * p01[k]) + (1 - b) * (a * p10[k] + (1 - a) * p00[k]);
      col[k] = static_cast<int32_t>(v);
    }
    // The clamp keeps the level within the 256-entry table. Columns outside the source take the
    // background index.
    for (k = 0; k < w; ++k) PutIndex<Bits>(out, k, inside[k] ? nearest[std::clamp(col[k], 0, 255)] : outside);
  }
}
}  // namespace

// Bilinear counterpart of AffineNDIB with the same backward mapping. Grey palette sources go
// through GreyAffine; the rest are sampled pixel by pixel with BilinearSample. Blended palette
// colours are matched to the target's palette, so the two palettes may differ here.
void CDIB::AffineLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angle,
                      float shiftX, float shiftY) {
  if (!AllFinite({scaleX, scaleY, angle, shiftX, shiftY})) {
    SetLastError(kErrFormat);
    return;
  }
  if (!Usable(source) || !Usable(target) || source->biBitCount != target->biBitCount || scaleX == 0 ||
      scaleY == 0)
    return;
  PixelGrid src(source), dst(target);
  unsigned bits = src.Bits();
  // In 16-bit and 24-bit images uncovered pixels stay 0, which is black; the background colour is
  // used for palette images.
  uint32_t outside = 0;
  if (bits <= 8)
    outside = static_cast<uint32_t>(FindNearRGB(target, GetRValue(m_crBackColor), GetGValue(m_crBackColor),
                                                GetBValue(m_crBackColor)));
  float t = Radians(angle), c = std::cos(t), s = std::sin(t);
  BYTE levels[256];
  // Blending equal channels gives equal channels, so a grey source can yield at most 256 different
  // colours. Their nearest entries are found up front instead of during the pixel loop.
  if (bits <= 8 && GreyLevels(source, levels)) {
    BYTE nearest[256];
    for (int v = 0; v < 256; ++v) {
      BYTE g = static_cast<BYTE>(v);
      nearest[v] = static_cast<BYTE>(FindNearRGB(target, g, g, g));
    }
    BYTE out = static_cast<BYTE>(outside);
    // The last branch treats a palette depth other than 8 or 4 as 1 bit. If GeometryDepth admits
    // another one, it needs a branch here and in IndexAt and PutIndex.
    if (bits == 8) GreyAffine<8>(src, dst, levels, nearest, out, scaleX, scaleY, c, s, shiftX, shiftY);
    else if (bits == 4) GreyAffine<4>(src, dst, levels, nearest, out, scaleX, scaleY, c, s, shiftX, shiftY);
    else GreyAffine<1>(src, dst, levels, nearest, out, scaleX, scaleY, c, s, shiftX, shiftY);
    return;
  }
  // Palette look-ups repeat along flat areas: keep the last one.
  int lastBgr[3] = {-1, -1, -1};
  uint32_t lastIndex = 0;
  for (long Y = -dst.HalfH(); Y < dst.Height() - dst.HalfH(); ++Y)
    for (long X = -dst.HalfW(); X < dst.Width() - dst.HalfW(); ++X) {
      float dx = static_cast<float>(X) - shiftX, dy = static_cast<float>(Y) - shiftY;
      float xs = (dx * c - dy * s) / scaleX;
      float ys = (dx * s + dy * c) / scaleY;
      int v[3];
      if (!BilinearSample(src, source, xs, ys, v)) {
        dst.Set(X, Y, outside);
        continue;
      }
      uint32_t out;
      if (bits <= 8) {
        if (v[0] != lastBgr[0] || v[1] != lastBgr[1] || v[2] != lastBgr[2]) {
          // v is ordered blue, green, red, while FindNearRGB takes red first.
          lastIndex = static_cast<uint32_t>(FindNearRGB(target, static_cast<unsigned char>(v[2]),
                                                        static_cast<unsigned char>(v[1]),
                                                        static_cast<unsigned char>(v[0])));
          std::memcpy(lastBgr, v, sizeof v);
        }
        out = lastIndex;
      } else if (bits == 16) {
        out = static_cast<uint32_t>((v[0] & 0x1F) | ((v[1] & 0x1F) << 5) | ((v[2] & 0x1F) << 10));
      } else {
        out = static_cast<uint32_t>(v[0] | (v[1] << 8) | (v[2] << 16));
      }
      dst.Set(X, Y, out);
    }
}

// Rotates two neighbouring corners about the centre and doubles the larger reach on each axis; the
// other two corners are their mirror images. A 200 by 100 image at 90 degrees has half sides 100
// and 50, giving 100 by 200. Either output pointer may be null, and on a return of 0 neither is
// written.
int CDIB::RotationSize(BITMAPINFOHEADER* image, float angle, int* width, int* height) {
  if (!image || !std::isfinite(angle)) return 0;
  float a = static_cast<float>(DibWidth(image) / 2), b = static_cast<float>(std::labs(DibHeight(image)) / 2);
  float t = Radians(angle), c = std::cos(t), s = std::sin(t);
  long e = RoundAway(b * s + a * c), g = RoundAway(b * s - a * c);
  long f = RoundAway(b * c - a * s), h = RoundAway(b * c + a * s);
  if (width) *width = static_cast<int>(2 * std::max(std::labs(e), std::labs(g)));
  if (height) *height = static_cast<int>(2 * std::max(std::labs(f), std::labs(h)));
  return 1;
}

// Shared path of the rotation, shift and scale wrappers: transforms the selected image into a new
// one and puts that in its place. The checks and the allocation come first, so a return of 0
// leaves the selected image as it was.
int CDIB::TransformSelected(bool bilinear, float scaleX, float scaleY, float angle, float shiftX, float shiftY,
                            int width, int height) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!Usable(img) || !AllFinite({scaleX, scaleY, angle, shiftX, shiftY})) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  // A size of 0 or less means keeping the image's own. The height is taken without its sign, which
  // a DIB header uses for the row order.
  if (width <= 0) width = static_cast<int>(img->biWidth);
  if (height <= 0) height = static_cast<int>(std::labs(img->biHeight));
  // An enlarged rotation of a large image may need sides beyond 16 bits.
  if (width > kMaxImageSide || height > kMaxImageSide) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  BITMAPINFOHEADER* target = SameShapeDIB(img, width, height);
  if (!target) {
    ErrorMessage(kErrNoMemory);
    return 0;
  }
  if (bilinear)
    AffineLDIB(img, target, scaleX, scaleY, angle, shiftX, shiftY);
  else
    AffineNDIB(img, target, scaleX, scaleY, angle, shiftX, shiftY);
  // This has to come last, since the transform reads the selected image until it is done.
  ReplaceSelected(target);
  return 1;
}

// With enlarge 0, w and h stay 0, so the image keeps its size and corners turned past the edge are
// cut off. They also stay 0 when RotationSize refuses its input, which TransformSelected then
// reports.
int CDIB::RotationLDIB(float angle, int enlarge) {
  int w = 0, h = 0;
  if (enlarge) RotationSize(SelectedSlot(), angle, &w, &h);
  return TransformSelected(true, 1, 1, angle, 0, 0, w, h);
}
int CDIB::RotationNDIB(float angle, int enlarge) {
  int w = 0, h = 0;
  if (enlarge) RotationSize(SelectedSlot(), angle, &w, &h);
  return TransformSelected(false, 1, 1, angle, 0, 0, w, h);
}
// A positive dx moves the content towards higher columns: target column dx shows what was at
// column 0. The size is kept, so what leaves the frame is lost.
int CDIB::ShiftLDIB(float dx, float dy) { return TransformSelected(true, 1, 1, 0, dx, dy, 0, 0); }
int CDIB::ShiftNDIB(float dx, float dy) { return TransformSelected(false, 1, 1, 0, dx, dy, 0, 0); }
// Scales the content about the centre inside an unchanged frame. A factor of 2 shows the middle
// half enlarged, and 0.5 leaves a border of outside pixels.
int CDIB::ScaleLDIB(float scaleX, float scaleY) { return TransformSelected(true, scaleX, scaleY, 0, 0, 0, 0, 0); }
int CDIB::ScaleNDIB(float scaleX, float scaleY) { return TransformSelected(false, scaleX, scaleY, 0, 0, 0, 0, 0); }
