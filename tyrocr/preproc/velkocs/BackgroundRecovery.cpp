// IVelkoCsImp::BackgroundRecovery: a copy of an area with the text painted
// over by the colour of the background around it, worked out on a 4x
// reduced copy.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "preproc/velkocs/BitFieldChannel.h"
#include "preproc/velkocs/IVelkoCsImp.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/CDib.h"
#include "velko/image/ITYRImage.h"
#include "velko/image/TYRDib.h"

namespace {
inline bool MaskBit(const tagTYR_IMAGE* m, int x, int y) {
  return (m->bits[static_cast<size_t>(y) * m->bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
}
struct Rgb {
  int b, g, r;
};
// A DIB's pixel (x, y from the top) as blue, green, red.
Rgb ReadPixel(const BITMAPINFOHEADER* d, const unsigned char* bits, int x, int y) {
  const int h = std::abs(d->biHeight);
  const size_t stride = TYRDibLineBytes(d);
  const unsigned char* row = bits + static_cast<size_t>(d->biHeight < 0 ? y : h - 1 - y) * stride;
  const RGBQUAD* t = GetDIBPalettePtr(d);
  switch (d->biBitCount) {
    case 4:
    case 8: {
      const unsigned idx = d->biBitCount == 8 ? row[x] : ((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4));
      if (t == nullptr || idx >= GetDIBColorEntries(d)) return {0, 0, 0};
      return {t[idx].rgbBlue, t[idx].rgbGreen, t[idx].rgbRed};
    }
    case 16: {
      const uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
      if (d->biCompression == BI_BITFIELDS) {
        uint32_t m[3];
        std::memcpy(m, t, 12);
        auto ch = [&](uint32_t mask) { return static_cast<int>(TYRBitFieldChannel16(v, mask)); };
        return {ch(m[2]), ch(m[1]), ch(m[0])};
      }
      return {static_cast<int>((v << 3) & 0xFF), static_cast<int>(((v >> 5) << 3) & 0xFF), static_cast<int>(((v >> 10) << 3) & 0xFF)};
    }
    case 24:
      return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    case 32:
      return {row[4 * x], row[4 * x + 1], row[4 * x + 2]};
    default:
      return {0, 0, 0};
  }
}
void WritePixel(BITMAPINFOHEADER* d, unsigned char* bits, int x, int y, const Rgb& c, int colours) {
  const int h = std::abs(d->biHeight);
  unsigned char* row = bits + static_cast<size_t>(d->biHeight < 0 ? y : h - 1 - y) * TYRDibLineBytes(d);
  switch (d->biBitCount) {
    case 4:
    case 8: {
      const RGBQUAD* t = GetDIBPalettePtr(d);
      const int n = std::min<int>(colours, static_cast<int>(GetDIBColorEntries(d)));
      int best = 0, bestD = 768;
      for (int i = 0; i < n && t != nullptr; ++i) {
        const int dd = std::abs(t[i].rgbRed - c.r) + std::abs(t[i].rgbGreen - c.g) + std::abs(t[i].rgbBlue - c.b);
        if (dd < bestD) bestD = dd, best = i;
      }
      if (d->biBitCount == 8) row[x] = static_cast<unsigned char>(best);
      else row[x >> 1] = static_cast<unsigned char>((x & 1) ? ((row[x >> 1] & 0xF0) | best) : ((row[x >> 1] & 0x0F) | (best << 4)));
      break;
    }
    case 16: {
      const uint32_t v = (c.b >> 3) | ((c.g >> 3) << 5) | ((c.r >> 3) << 10);
      row[2 * x] = static_cast<unsigned char>(v & 0xFF);
      row[2 * x + 1] = static_cast<unsigned char>(v >> 8);
      break;
    }
    case 24:
    case 32: {
      const int n = d->biBitCount / 8;
      row[n * x] = static_cast<unsigned char>(c.b), row[n * x + 1] = static_cast<unsigned char>(c.g),
              row[n * x + 2] = static_cast<unsigned char>(c.r);
      break;
    }
    default:
      break;
  }
}

// The masked pixel (x, y) of a w x h image takes the mean colour of the
// nearest unmasked pixels.
void UpdatePixel(BITMAPINFOHEADER* d, unsigned char* bits, const tagTYR_IMAGE* mask, int colours, int x, int y, int w,
                 int h) {
  int64_t sum[3] = {0, 0, 0};
  int count = 0;
  auto take = [&](int cx, int cy) {
    if (cx < 0 || cy < 0 || cx >= w || cy >= h || MaskBit(mask, cx, cy)) return;
    const Rgb c = ReadPixel(d, bits, cx, cy);
    sum[0] += c.b, sum[1] += c.g, sum[2] += c.r;
    ++count;
  };
  const int n = std::max({w - x, x, h - y, y});
  for (int k = 3; k <= n && count <= 7; ++k) {
    for (int cx = std::max(x - k + 1, 1); cx <= std::min(w, x + k) - 1; ++cx) {
      if (y - k >= 0) take(cx, y - k);
      if (y + k < h) take(cx, y + k);
    }
    for (int cy = std::max(y - k, 0); cy <= std::min(h - 1, y + k); ++cy) {
      if (x - k >= 0) take(x - k, cy);
      if (x + k < w) take(x + k, cy);
    }
  }
  if (count == 0)
    for (int cy = std::max(y - 2, 0); cy < std::min(y + 3, h); ++cy)
      for (int cx = std::max(x - 2, 0); cx < std::min(x + 3, w); ++cx) take(cx, cy);
  if (count == 0) return;
  WritePixel(d, bits, x, y, {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count), static_cast<int>(sum[2] / count)},
             colours);
}

// Each output pixel ORs 4 source columns and `factor` source rows.
tagTYR_IMAGE* OrReduce(IMem* mem, const tagTYR_IMAGE* src, int w, int h, int factor) {
  auto* out = static_cast<tagTYR_IMAGE*>(mem->MemAlloc(sizeof(tagTYR_IMAGE)));
  new (out) tagTYR_IMAGE();
  out->width = w;
  out->height = h;
  out->bytesPerRow = ((w + 31) >> 5) * 4;
  out->bits = static_cast<unsigned char*>(mem->MemAlloc(TYRDibBlockSize(static_cast<uint64_t>(out->bytesPerRow) * h)));
  for (int y = 0; y < src->height; ++y)
    for (int x = 0; x < src->width; ++x)
      if (MaskBit(src, x, y) && x / 4 < w && y / factor < h)
        out->bits[static_cast<size_t>(y / factor) * out->bytesPerRow + (x / 4) / 8] |= static_cast<unsigned char>(0x80 >> ((x / 4) % 8));
  return out;
}

// Nearest-sample 4x reduction of a 4- to 32-bit DIB (rows from the top).
BITMAPINFOHEADER* ReduceColor4(IMem* mem, const BITMAPINFOHEADER* d, const unsigned char* bits, int w, int h) {
  if (w <= 0 || h <= 0) return nullptr;
  const int bpp = d->biBitCount;
  BITMAPINFOHEADER* q = TYRCreateDIBArea(mem, w, h, bpp);
  TYRCopyDibFormat(q, d);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sy = std::abs(d->biHeight) - 1 - 4 * y;  // bottom-up source
      const unsigned char* srow = bits + static_cast<size_t>(d->biHeight < 0 ? 4 * y : sy) * TYRDibLineBytes(d);
      unsigned char* qrow = GetDIBBitsPtr(q) + static_cast<size_t>(h - 1 - y) * TYRDibLineBytes(q);
      const int sx = 4 * x;
      switch (bpp) {
        case 4: {
          const unsigned v = (sx & 1) ? (srow[sx >> 1] & 15) : (srow[sx >> 1] >> 4);
          qrow[x >> 1] = static_cast<unsigned char>((x & 1) ? ((qrow[x >> 1] & 0xF0) | v) : ((qrow[x >> 1] & 0x0F) | (v << 4)));
          break;
        }
        case 8: case 16: case 24: case 32:
          std::memcpy(qrow + static_cast<size_t>(x) * (bpp / 8), srow + static_cast<size_t>(sx) * (bpp / 8), bpp / 8);
          break;
        default: break;
      }
    }
  return q;
}
}  // namespace

BITMAPINFOHEADER* IVelkoCsImp::BackgroundRecovery(const tagTYR_IMAGE*, const tagTYR_IMAGE* current,
                                                  const TYR::ITYRRect* area, const BITMAPINFOHEADER* dib,
                                                  const unsigned char* bits,
                                                  int (*expand)(tagTYR_IMAGE*, const TYR::ITYRRect*, int)) {
  if (area == nullptr || dib == nullptr) TYR_THROW(2, u"VelkoCs::BackgroundRecovery");
  IMem* mem = GetMemory();
  SetImage(dib, bits);
  SetRect(nullptr);
  m_dSegRatio = 1.2;
  m_nSegColors = 64;
  if (bits == nullptr) bits = GetDIBBitsPtr(dib);
  if (dib->biBitCount == 1) {
    BITMAPINFOHEADER* p = GetRectDIB(dib, bits, *area);
    if (p == nullptr) TYR_THROW(1, u"VelkoCs::BackgroundRecovery 5");
    // Every pixel takes the lighter of the two colours: the background of a
    // 1-bit page is white whatever the palette order.
    const RGBQUAD* t = GetDIBPalettePtr(dib);
    const bool oneIsLighter = t != nullptr && GetDIBColorEntries(dib) >= 2 && TYRIsDarker(t[0], t[1]);
    std::memset(GetDIBBitsPtr(p), oneIsLighter ? 0xFF : 0x00, GetDIBImageSize(p));
    return p;
  }
  if (current == nullptr) TYR_THROW(2, u"VelkoCs::BackgroundRecovery");
  tagTYR_IMAGE* mask = ITYRImage::GetPartBinary(mem, current, area, 4);
  BITMAPINFOHEADER* p = nullptr;
  tagTYR_IMAGE* small = nullptr;
  BITMAPINFOHEADER* q = nullptr;
  try {
    if (expand != nullptr) {
      const TYR::ITYRRect whole(0, 0, mask->width, mask->height);
      expand(mask, &whole, 2);
    }
    if (ITYRDebugEx* log = static_cast<ITYRDebugEx*>(TYRLoggerAbove(1)))
      if (log->GetLevel() & 0x20) log->Save2(mem, "BB00", mask);
    p = GetRectDIB(dib, bits, *area);
    if (p == nullptr) TYR_THROW(1, u"VelkoCs::BackgroundRecovery 1");
    const int w4 = (area->Width() + 3) / 4, h4 = (area->Height() + 3) / 4;
    small = OrReduce(mem, mask, w4, h4, 4);
    ITYRImage::FreeCopy(mask);
    mask = nullptr;
    bool any = false;
    for (int y = 0; y < h4 && !any; ++y)
      for (int x = 0; x < w4 && !any; ++x) any = !MaskBit(small, x, y);
    if (!any) {
      ITYRImage::FreeCopy(small);
      return p;
    }
    q = ReduceColor4(mem, p, GetDIBBitsPtr(p), w4, h4);
    if (q == nullptr) TYR_THROW(1, u"VelkoCs::BackgroundRecovery 4");
    const int colours = q->biBitCount <= 8 ? 1 << q->biBitCount : 0;
    for (int y = 0; y < h4; ++y)
      for (int x = 0; x < w4; ++x)
        if (MaskBit(small, x, y)) UpdatePixel(q, GetDIBBitsPtr(q), small, colours, x, y, w4, h4);
    const int bpp = p->biBitCount;
    if (bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) {
      const int pw = p->biWidth, ph = std::abs(p->biHeight);
      const size_t ps = TYRDibLineBytes(p), qs = TYRDibLineBytes(q);
      for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
          if (!MaskBit(small, x / 4, y / 4)) continue;
          unsigned char* prow = GetDIBBitsPtr(p) + static_cast<size_t>(ph - 1 - y) * ps;
          const unsigned char* qrow = GetDIBBitsPtr(q) + static_cast<size_t>(h4 - 1 - y / 4) * qs;
          const int qx = x / 4;
          if (bpp == 4) {
            const unsigned v = (qx & 1) ? (qrow[qx >> 1] & 15) : (qrow[qx >> 1] >> 4);
            prow[x >> 1] = static_cast<unsigned char>((x & 1) ? ((prow[x >> 1] & 0xF0) | v) : ((prow[x >> 1] & 0x0F) | (v << 4)));
          } else {
            std::memcpy(prow + static_cast<size_t>(x) * (bpp / 8), qrow + static_cast<size_t>(qx) * (bpp / 8), bpp / 8);
          }
        }
    }
  } catch (...) {
    ITYRImage::FreeCopy(mask);
    ITYRImage::FreeCopy(small);
    TYR2MemFree(q);
    TYR2MemFree(p);
    throw;
  }
  ITYRImage::FreeCopy(small);
  TYR2MemFree(q);
  return p;
}
