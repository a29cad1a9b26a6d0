// IVelkoCsImp::BackgroundRecovery: a copy of an area with the text painted
// over by the colour of the background around it, worked out on a 4x
// reduced copy, and the reductions and pixel helpers it uses.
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
// Bits run from the most significant down, and row 0 is the first row in memory: x = 10 reads byte
// 1, bit 5. Nothing is clipped here, so callers must keep x and y inside the mask.
inline bool MaskBit(const unsigned char* bits, int stride, int x, int y) {
  return (bits[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1;
}
inline bool MaskBit(const tagTYR_IMAGE* m, int x, int y) { return MaskBit(m->bits, m->bytesPerRow, x, y); }

// A new bottom-up DIB of w x h with the source's header (masks of a long
// header included) and colour table; every fourth pixel of every fourth row
// of the source is copied by copy(source row, source x, out row, out x).
template <class Copy>
BITMAPINFOHEADER* Sample4(IMem* mem, const BITMAPINFOHEADER* d, int w, int h, int bitCount, Copy copy) {
  const uint32_t head = d->biSize + GetDIBPaletteSize(d);
  // Rows are padded to 32 bits: 5 pixels at 24 bits give (120 + 31) / 32 = 4 words, 16 bytes. The
  // sum is done in 64 bits so that a wide row times its depth cannot overflow.
  const uint64_t stride = ((static_cast<uint64_t>(w) * bitCount + 31) / 32) * 4;
  // The 1-bit copy only sets bits and some depths copy nothing, so both count on this block
  // starting out zeroed.
  auto* q = static_cast<BITMAPINFOHEADER*>(mem->MemAlloc(TYRDibBlockSize(head + stride * h)));
  std::memcpy(q, d, head);
  q->biWidth = w;
  // A positive height makes the result bottom-up even when the source is top-down; the two row
  // computations below do the turning.
  q->biHeight = h;
  q->biBitCount = static_cast<uint16_t>(bitCount);
  q->biSizeImage = static_cast<uint32_t>(stride * h);
  const unsigned char* sbits = GetDIBBitsPtr(d);
  const size_t sstride = TYRDibLineBytes(d);
  const int sh = std::abs(d->biHeight);
  unsigned char* qbits = GetDIBBitsPtr(q);
  // The second bound stops at the end of the source when the caller asks for more rows than a
  // quarter of it; the rows beyond are not written.
  for (int y = 0; y < h && 4 * y < sh; ++y) {
    // y counts from the top of the picture. With sh = 10 and y = 2, picture row 8 is stored row 8
    // of a top-down source but stored row 1 of a bottom-up one.
    const unsigned char* srow = sbits + static_cast<size_t>(d->biHeight < 0 ? 4 * y : sh - 1 - 4 * y) * sstride;
    unsigned char* qrow = qbits + static_cast<size_t>(h - 1 - y) * stride;
    for (int x = 0; x < w && 4 * x < d->biWidth; ++x) copy(srow, 4 * x, qrow, x);
  }
  return q;
}
}  // namespace

// Takes one pixel out of each 4x4 cell, so a thin stroke between the sampled pixels disappears;
// OrReduce is the reduction that keeps it. The source is read as 1 bit per pixel without a check
// of its depth. Null comes back for a null source or a zero size.
BITMAPINFOHEADER* IVelkoCsImp::Reduce4(const BITMAPINFOHEADER* dib, unsigned short width, unsigned short height) {
  if (dib == nullptr || width == 0 || height == 0) return nullptr;
  return Sample4(GetMemory(), dib, width, height, 1, [](const unsigned char* s, int sx, unsigned char* q, int x) {
    if ((s[sx >> 3] >> (7 - (sx & 7))) & 1) q[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
  });
}

// Pixels are moved as raw palette indices or pixel words, without averaging. That is why the
// copied colour table still fits them and bit-field pixels need no decoding here.
BITMAPINFOHEADER* IVelkoCsImp::ReduceColor4(const BITMAPINFOHEADER* dib, unsigned short width,
                                            unsigned short height) {
  if (dib == nullptr || width == 0 || height == 0) return nullptr;
  const int bpp = dib->biBitCount;
  const bool known = bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  return Sample4(GetMemory(), dib, width, height, bpp, [bpp, known](const unsigned char* s, int sx, unsigned char* q, int x) {
    if (!known) return;  // other depths stay zeroed
    if (bpp == 4) {
      const unsigned v = (sx & 1) ? (s[sx >> 1] & 15) : (s[sx >> 1] >> 4);
      // Two output pixels share a byte, the even one in the high half, so the other half has to be
      // kept.
      q[x >> 1] = static_cast<unsigned char>((x & 1) ? ((q[x >> 1] & 0xF0) | v) : ((q[x >> 1] & 0x0F) | (v << 4)));
    } else {
      std::memcpy(q + static_cast<size_t>(x) * (bpp / 8), s + static_cast<size_t>(sx) * (bpp / 8), bpp / 8);
    }
  });
}

// A cell 4 pixels wide and factor rows high becomes set as soon as one of its pixels is set, so no
// text inside w x h cells is lost. With factor 4 the pixel (13, 6) sets cell (3, 1). The bits of
// out are allocated here and the caller frees them; an earlier block in out is not released.
void IVelkoCsImp::OrReduce(tagTYR_IMAGE* src, tagTYR_IMAGE* out, unsigned short w, unsigned short h, int factor) {
  IMem* mem = GetMemory();
  out->width = w;
  out->height = h;
  out->bytesPerRow = ((w + 31) >> 5) * 4;
  out->bits = static_cast<unsigned char*>(mem->MemAlloc(TYRDibBlockSize(static_cast<uint64_t>(out->bytesPerRow) * h)));
  // The row is divided by factor below. For zero or less the output stays unmarked, but it is
  // already allocated, so the caller frees it as usual.
  if (factor <= 0) return;
  for (int y = 0; y < src->height; ++y)
    for (int x = 0; x < src->width; ++x)
      if (MaskBit(src, x, y) && x / 4 < w && y / factor < h)
        out->bits[static_cast<size_t>(y / factor) * out->bytesPerRow + (x / 4) / 8] |=
            static_cast<unsigned char>(0x80 >> ((x / 4) % 8));
}

// The row is the stored one, counted from the start of bits; callers turn picture rows round
// first. Up to 8 bits per pixel the result is a palette index and channel is ignored. Above that,
// channel 0 is blue, 1 green and 2 red. Depth and stride come from the caller, but the compression
// and masks come from the members, so SetImage must have set up the matching image.
int IVelkoCsImp::GetValueFromImage(const unsigned char* bits, int bitCount, int row, int column, int stride,
                                   int channel) const {
  const unsigned char* r = bits + static_cast<size_t>(row) * stride;
  switch (bitCount) {
    case 1: return (r[column >> 3] >> (7 - (column & 7))) & 1;
    case 4: return (column & 1) ? (r[column >> 1] & 15) : (r[column >> 1] >> 4);
    case 8: return r[column];
    case 16: {
      const uint32_t v = r[2 * column] | (r[2 * column + 1] << 8);
      // The masks are stored red, green, blue, the reverse of the channel order, hence 2 -
      // channel.
      if (m_nCompression == BI_BITFIELDS) return TYRBitFieldChannel16(v, m_bitFields[2 - channel]);
      // The 5 bits move to the top of a byte, and 0xF8 drops the bits of the higher channels. Full
      // red, 0x7C00 with channel 2, gives 31 << 3 = 248, not 255.
      return ((v >> (5 * channel)) << 3) & 0xF8;
    }
    case 24: return r[3 * column + channel];
    case 32: {
      const unsigned char* p = r + 4 * static_cast<size_t>(column);
      if (m_nCompression != BI_BITFIELDS) return p[channel];
      const uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
      return TYRBitFieldChannel(v, m_bitFields[2 - channel]);
    }
    default: return 0;
  }
}

// The counterpart of GetValueFromImage for 4, 8, 24 and 32 bits; other depths are left unchanged.
// UpdatePixel writes 16-bit pixels itself.
void IVelkoCsImp::SetValueFromImage(unsigned char* bits, int bitCount, int row, int column, int stride, int channel,
                                    int value) const {
  unsigned char* r = bits + static_cast<size_t>(row) * stride;
  const auto v = static_cast<unsigned char>(value);
  switch (bitCount) {
    case 4:
      r[column >> 1] = static_cast<unsigned char>((column & 1) ? ((r[column >> 1] & 0xF0) | (v & 15))
                                                               : ((r[column >> 1] & 0x0F) | (v << 4)));
      break;
    case 8: r[column] = v; break;
    case 24: r[3 * column + channel] = v; break;
    case 32: {
      unsigned char* p = r + 4 * static_cast<size_t>(column);
      if (m_nCompression != BI_BITFIELDS) {
        p[channel] = v;
        break;
      }
      const uint32_t mask = m_bitFields[2 - channel];
      uint32_t px = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
      // Only the bits of this channel are replaced, so three calls in a row build up the colour
      // and bits outside the masks survive.
      px = (px & ~mask) | TYRBitFieldValue(v, mask);
      for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(px >> (8 * k));
      break;
    }
    default: break;
  }
}

// Averages unmasked pixels on growing square rings around (x, y) and writes the mean over that
// pixel. x, y, w and h are relative to the area, whose corner in the image is (left, top). The
// caller passes masked pixels only, while samples are unmasked only, so a repainted pixel is never
// sampled and the order of the calls does not matter.
void IVelkoCsImp::UpdatePixel(int colours, const unsigned char* maskBits, int maskStride, unsigned char* bits,
                              int stride, int y, int x, int w, int h, int left, int top) {
  const int bpp = m_nBitCount;
  int64_t sum[3] = {0, 0, 0};
  int count = 0;
  auto take = [&](int cx, int cy) {
    if (cx < 0 || cy < 0 || cx >= w || cy >= h || MaskBit(maskBits, maskStride, cx, cy)) return;
    // Area rows count from the top and the image is stored bottom-up: with an image height of 100,
    // top = 10 and cy = 5, the stored row is 84.
    const int row = m_nImageHeight - 1 - (top + cy), col = left + cx;
    if (bpp == 4 || bpp == 8) {
      const int idx = GetValueFromImage(bits, bpp, row, col, stride, 0);
      if (m_pColors == nullptr || idx >= m_nColors) {
        ++count;  // an entry outside the table counts as black
        return;
      }
      sum[0] += m_pColors[idx].rgbBlue, sum[1] += m_pColors[idx].rgbGreen, sum[2] += m_pColors[idx].rgbRed;
    } else {
      for (int c = 0; c < 3; ++c) sum[c] += GetValueFromImage(bits, bpp, row, col, stride, c);
    }
    ++count;
  };
  // The distance to the farthest side of the area; larger rings would lie wholly outside it.
  const int n = std::max({w - x, x, h - y, y});
  // The count is tested between rings, so a ring once begun is finished and the mean may rest on
  // more than 8 pixels. Distances below 3 are left to the fallback further down.
  for (int k = 3; k <= n && count <= 7; ++k) {
    // The corners belong to the vertical sides, so they are not counted twice: for x = 10 and k =
    // 3 this loop covers columns 8 to 12, and the next one takes columns 7 and 13 with the
    // corners.
    for (int cx = std::max(x - k + 1, 1); cx <= std::min(w, x + k) - 1; ++cx) {
      if (y - k >= 0) take(cx, y - k);
      if (y + k < h) take(cx, y + k);
    }
    for (int cy = std::max(y - k, 0); cy <= std::min(h - 1, y + k); ++cy) {
      if (x - k >= 0) take(x - k, cy);
      if (x + k < w) take(x + k, cy);
    }
  }
  // The rings found nothing, so the 5x5 square they skipped is tried. The pixel itself lies in it
  // but is masked, and take rejects it.
  if (count == 0)
    for (int cy = std::max(y - 2, 0); cy < std::min(y + 3, h); ++cy)
      for (int cx = std::max(x - 2, 0); cx < std::min(x + 3, w); ++cx) take(cx, cy);
  // Without a sample the pixel keeps its colour, and the division below is not reached with zero.
  if (count == 0) return;
  const int b = static_cast<int>(sum[0] / count), g = static_cast<int>(sum[1] / count),
            r = static_cast<int>(sum[2] / count);
  const int row = m_nImageHeight - 1 - (top + y), col = left + x;
  switch (bpp) {
    case 4:
    case 8: {
      const int entries = std::min(colours, m_pColors != nullptr ? m_nColors : 0);
      // 768 is above the largest possible distance, 3 * 255 = 765, so the first entry is accepted
      // at once. On a tie the lower index wins; with no table, index 0 is written.
      int best = 0, bestD = 768;
      for (int i = 0; i < entries; ++i) {
        const int d = std::abs(m_pColors[i].rgbRed - r) + std::abs(m_pColors[i].rgbGreen - g) +
                      std::abs(m_pColors[i].rgbBlue - b);
        if (d < bestD) bestD = d, best = i;
      }
      SetValueFromImage(bits, bpp, row, col, stride, 0, best);
      break;
    }
    case 16: {  // written whole, as 5-5-5
      const uint32_t v = (b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10);
      unsigned char* p = bits + static_cast<size_t>(row) * stride + 2 * static_cast<size_t>(col);
      p[0] = static_cast<unsigned char>(v & 0xFF), p[1] = static_cast<unsigned char>(v >> 8);
      break;
    }
    case 24:
    case 32:
      SetValueFromImage(bits, bpp, row, col, stride, 0, b);
      SetValueFromImage(bits, bpp, row, col, stride, 1, g);
      SetValueFromImage(bits, bpp, row, col, stride, 2, r);
      break;
    default: break;
  }
}

// Repaints the masked pixels of the area in place. Depth, height and colour table are read from
// the members, so SetImage must have been called for the image that owns bits. The mask's corner
// lies on the area's corner, and area pixels beyond the mask are not repainted.
void IVelkoCsImp::BackgroundRecovery(const TYR::ITYRRect* area, const tagTYR_IMAGE* mask, unsigned char* bits,
                                     int stride, int colours) {
  if (area == nullptr || mask == nullptr || mask->bits == nullptr || bits == nullptr)
    TYR_THROW(2, u"VelkoCs::BackgroundRecovery");
  // With two colours there is nothing to average: the whole image, not just the area, is filled
  // with one index.
  if (m_nBitCount == 1) {
    const bool oneIsLighter = m_pColors != nullptr && m_nColors >= 2 && TYRIsDarker(m_pColors[0], m_pColors[1]);
    std::memset(bits, oneIsLighter ? 0xFF : 0x00, static_cast<size_t>(stride) * m_nImageHeight);
    return;
  }
  const int w = area->Width(), h = area->Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < mask->width && y < mask->height && MaskBit(mask, x, y))
        UpdatePixel(colours, mask->bits, mask->bytesPerRow, bits, stride, y, x, w, h, area->Left(), area->Top());
}

// Returns a new DIB of the area, owned by the caller. The part is copied at full size, its mask
// and colours are reduced by 4, the overload above paints the small copy, and the painted cells
// are enlarged back into the part. On an exception the working blocks are freed and it is passed
// on.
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
  // The part copy keeps the page's pixel values but not a long header's
  // bit-field masks: the reduced copy is read with the page's.
  const uint32_t compression = m_nCompression;
  uint32_t fields[3];
  std::memcpy(fields, m_bitFields, sizeof fields);
  // A separate copy of the mask, so expand may change it without touching current. It is released
  // with FreeCopy, unlike the blocks that go to TYR2MemFree.
  tagTYR_IMAGE* mask = ITYRImage::GetPartBinary(mem, current, area, 4);
  BITMAPINFOHEADER* p = nullptr;
  // Declared outside the try so that the catch block can release them; that block counts on a new
  // tagTYR_IMAGE holding no bits.
  tagTYR_IMAGE small;
  BITMAPINFOHEADER* q = nullptr;
  auto restore = [&] { SetImage(dib, bits); };
  try {
    if (expand != nullptr) {
      const TYR::ITYRRect whole(0, 0, mask->width, mask->height);
      expand(mask, &whole, 2);
    }
    if (ITYRDebugEx* log = static_cast<ITYRDebugEx*>(TYRLoggerAbove(1)))
      if (log->GetLevel() & 0x20) log->Save2(mem, "BB00", mask);
    p = GetRectDIB(dib, bits, *area);
    if (p == nullptr) TYR_THROW(1, u"VelkoCs::BackgroundRecovery 1");
    // Rounded up so that the last columns and rows get a cell too: a width of 10 gives 3 cells,
    // the third covering pixels 8 and 9.
    const int w4 = (area->Width() + 3) / 4, h4 = (area->Height() + 3) / 4;
    OrReduce(mask, &small, static_cast<unsigned short>(w4), static_cast<unsigned short>(h4), 4);
    ITYRImage::FreeCopy(mask);
    // Cleared so that a later exception does not free the mask twice.
    mask = nullptr;
    bool any = false;
    for (int y = 0; y < h4 && !any; ++y)
      for (int x = 0; x < w4 && !any; ++x) any = !MaskBit(&small, x, y);
    // With text in each cell there is no background colour to sample, so the part is returned as
    // copied. The converter still points at the page here and needs no restoring.
    if (!any) {
      TYR2MemFree(small.bits);
      return p;
    }
    // The colour of a cell is that of its top left pixel. Because OrReduce marks a cell for a
    // single text pixel, an unmarked cell is sure to hold a colour from outside the mask.
    q = ReduceColor4(p, static_cast<unsigned short>(w4), static_cast<unsigned short>(h4));
    if (q == nullptr) TYR_THROW(1, u"VelkoCs::BackgroundRecovery 4");
    // From here to restore the members describe the reduced copy, which UpdatePixel needs for its
    // depth, height and colour table.
    SetImage(q, nullptr);
    SetRect(nullptr);
    if (q->biBitCount == 32 && compression == BI_BITFIELDS) {
      m_nCompression = compression;
      std::memcpy(m_bitFields, fields, sizeof fields);
    }
    const TYR::ITYRRect reduced(0, 0, w4, h4);
    // The number of indices the depth can hold, 16 for 4 bits and 256 for 8. At 32 bits the shift
    // would overflow, and the value is used for palette depths only.
    BackgroundRecovery(&reduced, &small, GetDIBBitsPtr(q), static_cast<int>(TYRDibLineBytes(q)),
                       q->biBitCount < 31 ? 1 << q->biBitCount : 0);
    const int bpp = p->biBitCount;
    if (bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) {
      const int pw = p->biWidth, ph = std::abs(p->biHeight);
      const size_t ps = TYRDibLineBytes(p), qs = TYRDibLineBytes(q);
      for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
          // The whole cell is painted, unmasked pixels included: one text pixel at (5, 5) repaints
          // columns 4 to 7 of rows 4 to 7. Unmarked cells keep their full resolution.
          if (!MaskBit(&small, x / 4, y / 4)) continue;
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
    // Which of these exist depends on the step that threw; the others are still null. The
    // converter goes back to the page before the exception leaves, since q may be the image it was
    // set to.
    ITYRImage::FreeCopy(mask);
    TYR2MemFree(small.bits);
    TYR2MemFree(q);
    TYR2MemFree(p);
    restore();
    throw;
  }
  TYR2MemFree(small.bits);
  TYR2MemFree(q);
  // The converter is left on the page, not on the freed reduced copy.
  restore();
  return p;
}
