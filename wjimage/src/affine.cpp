// Affine transforms (scale, rotation, shift) with nearest or bilinear
// sampling, their wrappers on the selected image, and the enclosing size of
// a rotation.
#include <algorithm>
#include <cstring>
#include "geometry_internal.h"
#include "last_error.h"
#include "wjimage/cdib.h"

namespace wjimage {
BITMAPINFOHEADER* SameShapeDIB(const BITMAPINFOHEADER* src, int width, int height) {
  BITMAPINFOHEADER* dst = AllocDIB(src->biBitCount, width, height);
  if (!dst) return nullptr;
  if (src->biBitCount <= 8) {
    unsigned count = std::min<unsigned>(PaletteCount(src), 1u << src->biBitCount);
    std::memcpy(DibColors(dst), DibColors(src), count * 4u);
    dst->biClrUsed = src->biClrUsed > count ? count : src->biClrUsed;
  }
  dst->biXPelsPerMeter = src->biXPelsPerMeter;
  dst->biYPelsPerMeter = src->biYPelsPerMeter;
  return dst;
}

namespace {
bool Usable(const BITMAPINFOHEADER* img) {
  return img && img->biSize >= 40 && img->biCompression == BI_RGB && GeometryDepth(img->biBitCount);
}

// Blue, green and red of a pixel value: its colour entry for palette
// images, the 5-bit fields of a 16-bit word, the bytes of a 24-bit pixel.
void Channels(const BITMAPINFOHEADER* img, unsigned bits, uint32_t v, int out[3]) {
  if (bits <= 8) {
    const RGBQUAD& c = DibColors(img)[std::min<uint32_t>(v, PaletteCount(img) ? PaletteCount(img) - 1u : 0u)];
    out[0] = c.rgbBlue;
    out[1] = c.rgbGreen;
    out[2] = c.rgbRed;
  } else if (bits == 16) {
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
// neighbours clamped to the grid; false outside the source.
bool BilinearSample(const PixelGrid& src, const BITMAPINFOHEADER* srcImg, float xs, float ys, int out[3]) {
  long hw = src.HalfW(), hh = src.HalfH();
  if (xs < static_cast<float>(-hw) || xs > static_cast<float>(src.Width() - hw - 1) ||
      ys < static_cast<float>(-hh) || ys > static_cast<float>(src.Height() - hh - 1))
    return false;
  long i = IntegerPart(xs), j = IntegerPart(ys);
  float fx = xs - static_cast<float>(i), fy = ys - static_cast<float>(j);
  auto cx = [&](long c) { return std::clamp(c + hw, 0L, src.Width() - 1); };
  auto cy = [&](long r) { return std::clamp(r + hh, 0L, src.Height() - 1); };
  int p00[3], p10[3], p01[3], p11[3];
  unsigned bits = src.Bits();
  Channels(srcImg, bits, src.Get(cx(i), cy(j)), p00);
  Channels(srcImg, bits, src.Get(cx(i + 1), cy(j)), p10);
  Channels(srcImg, bits, src.Get(cx(i), cy(j + 1)), p01);
  Channels(srcImg, bits, src.Get(cx(i + 1), cy(j + 1)), p11);
  for (int k = 0; k < 3; ++k) {
    float v = fy * (fx * static_cast<float>(p11[k]) + (1 - fx) * static_cast<float>(p01[k])) +
              (1 - fy) * (fx * static_cast<float>(p10[k]) + (1 - fx) * static_cast<float>(p00[k]));
    out[k] = std::clamp(static_cast<int>(v), 0, 255);
  }
  return true;
}
}  // namespace wjimage

using namespace wjimage;

void CDIB::AffineNDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angle,
                      float shiftX, float shiftY) {
  if (!Usable(source) || !Usable(target) || source->biBitCount != target->biBitCount || scaleX == 0 ||
      scaleY == 0)
    return;
  PixelGrid src(source), dst(target);
  float t = Radians(angle), c = std::cos(t), s = std::sin(t);
  for (long Y = -dst.HalfH(); Y < dst.Height() - dst.HalfH(); ++Y)
    for (long X = -dst.HalfW(); X < dst.Width() - dst.HalfW(); ++X) {
      float dx = static_cast<float>(X) - shiftX, dy = static_cast<float>(Y) - shiftY;
      long xs = RoundAway((dx * c - dy * s) / scaleX);
      long ys = RoundAway((dx * s + dy * c) / scaleY);
      dst.Set(X, Y, src.Inside(xs, ys) ? src.At(xs, ys) : 0u);
    }
}

namespace {
// Grey levels of the colour entries of a palette image whose entries are
// all grey (blue, green and red equal), indexed as the bilinear sampler
// reads them; false for any other image.
bool GreyLevels(const BITMAPINFOHEADER* img, BYTE levels[256]) {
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
  if constexpr (Bits == 8) return row[c];
  else if constexpr (Bits == 4) return (c & 1) ? (row[c >> 1] & 0x0Fu) : (row[c >> 1] >> 4);
  else return (row[c >> 3] >> (7 - (c & 7))) & 1u;
}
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
// looked up once.
template <unsigned Bits>
void GreyAffine(const PixelGrid& src, const PixelGrid& dst, const BYTE levels[256], const BYTE nearest[256],
                BYTE outside, float scaleX, float scaleY, float c, float s, float shiftX, float shiftY) {
  long hw = src.HalfW(), hh = src.HalfH(), sw = src.Width(), sh = src.Height();
  float minX = static_cast<float>(-hw), maxX = static_cast<float>(sw - hw - 1);
  float minY = static_cast<float>(-hh), maxY = static_cast<float>(sh - hh - 1);
  bool unitScale = scaleX == 1.0f && scaleY == 1.0f;
  for (long Y = -dst.HalfH(); Y < dst.Height() - dst.HalfH(); ++Y) {
    BYTE* out = dst.Row(Y + dst.HalfH());
    float dy = static_cast<float>(Y) - shiftY;
    for (long X = -dst.HalfW(); X < dst.Width() - dst.HalfW(); ++X) {
      float dx = static_cast<float>(X) - shiftX;
      float xs = dx * c - dy * s, ys = dx * s + dy * c;
      if (!unitScale) xs /= scaleX, ys /= scaleY;
      long col = X + dst.HalfW();
      if (xs < minX || xs > maxX || ys < minY || ys > maxY) {
        PutIndex<Bits>(out, col, outside);
        continue;
      }
      long i = IntegerPart(xs), j = IntegerPart(ys);
      float fx = xs - static_cast<float>(i), fy = ys - static_cast<float>(j);
      long c0 = std::clamp(i + hw, 0L, sw - 1), c1 = std::clamp(i + 1 + hw, 0L, sw - 1);
      const BYTE* r0 = src.Row(std::clamp(j + hh, 0L, sh - 1));
      const BYTE* r1 = src.Row(std::clamp(j + 1 + hh, 0L, sh - 1));
      float p00 = levels[IndexAt<Bits>(r0, c0)], p10 = levels[IndexAt<Bits>(r0, c1)];
      float p01 = levels[IndexAt<Bits>(r1, c0)], p11 = levels[IndexAt<Bits>(r1, c1)];
      float v = fy * (fx * p11 + (1 - fx) * p01) + (1 - fy) * (fx * p10 + (1 - fx) * p00);
      PutIndex<Bits>(out, col, nearest[std::clamp(static_cast<int>(v), 0, 255)]);
    }
  }
}
}  // namespace

void CDIB::AffineLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angle,
                      float shiftX, float shiftY) {
  if (!Usable(source) || !Usable(target) || source->biBitCount != target->biBitCount || scaleX == 0 ||
      scaleY == 0)
    return;
  PixelGrid src(source), dst(target);
  unsigned bits = src.Bits();
  uint32_t outside = 0;
  if (bits <= 8)
    outside = static_cast<uint32_t>(FindNearRGB(target, GetRValue(m_crBackColor), GetGValue(m_crBackColor),
                                                GetBValue(m_crBackColor)));
  float t = Radians(angle), c = std::cos(t), s = std::sin(t);
  BYTE levels[256];
  if (bits <= 8 && GreyLevels(source, levels)) {
    BYTE nearest[256];
    for (int v = 0; v < 256; ++v) {
      BYTE g = static_cast<BYTE>(v);
      nearest[v] = static_cast<BYTE>(FindNearRGB(target, g, g, g));
    }
    BYTE out = static_cast<BYTE>(outside);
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

int CDIB::RotationSize(BITMAPINFOHEADER* image, float angle, int* width, int* height) {
  if (!image) return 0;
  float a = static_cast<float>(DibWidth(image) / 2), b = static_cast<float>(std::labs(DibHeight(image)) / 2);
  float t = Radians(angle), c = std::cos(t), s = std::sin(t);
  long e = RoundAway(b * s + a * c), g = RoundAway(b * s - a * c);
  long f = RoundAway(b * c - a * s), h = RoundAway(b * c + a * s);
  if (width) *width = static_cast<int>(2 * std::max(std::labs(e), std::labs(g)));
  if (height) *height = static_cast<int>(2 * std::max(std::labs(f), std::labs(h)));
  return 1;
}

int CDIB::TransformSelected(bool bilinear, float scaleX, float scaleY, float angle, float shiftX, float shiftY,
                            int width, int height) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!Usable(img)) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  if (width <= 0) width = static_cast<int>(img->biWidth);
  if (height <= 0) height = static_cast<int>(std::labs(img->biHeight));
  BITMAPINFOHEADER* target = SameShapeDIB(img, width, height);
  if (!target) {
    ErrorMessage(kErrNoMemory);
    return 0;
  }
  if (bilinear)
    AffineLDIB(img, target, scaleX, scaleY, angle, shiftX, shiftY);
  else
    AffineNDIB(img, target, scaleX, scaleY, angle, shiftX, shiftY);
  ReplaceSelected(target);
  return 1;
}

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
int CDIB::ShiftLDIB(float dx, float dy) { return TransformSelected(true, 1, 1, 0, dx, dy, 0, 0); }
int CDIB::ShiftNDIB(float dx, float dy) { return TransformSelected(false, 1, 1, 0, dx, dy, 0, 0); }
int CDIB::ScaleLDIB(float scaleX, float scaleY) { return TransformSelected(true, scaleX, scaleY, 0, 0, 0, 0, 0); }
int CDIB::ScaleNDIB(float scaleX, float scaleY) { return TransformSelected(false, scaleX, scaleY, 0, 0, 0, 0, 0); }
