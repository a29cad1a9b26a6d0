// The common colour converter implementation.
#include "preproc/velkocs/IVelkoCsImp.h"

#include <cstdlib>
#include <cstring>

#include "jchar/layout/TYRRegn.h"
#include "preproc/velkocs/BitFieldChannel.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/ITYRImage.h"
#include "velko/image/TYRDib.h"

// Turns an area of a DIB page into one byte per pixel and builds the 8-bit grey page and the text
// image on top of that. SetImage reads the page's layout, and SetRect derives the clipped area and
// the block-rounded work area that ConvertArea then walks. m_nStage guards the order of calls:
// SetRect, GetGray and TextSegmentation need stage 1, which SetImage gives, and the conversions
// need stage 3. Reverse-text boxes are kept apart from this, in m_box.
IVelkoCs::~IVelkoCs() = default;
IVelkoCs10::~IVelkoCs10() = default;

void IVelkoCs::Delete(IVelkoCs* cs) {
  if (cs == nullptr) return;
  try {
    delete cs;
  } catch (const TYRException&) {
  }
}

IVelkoCsImp::IVelkoCsImp() = default;
IVelkoCsImp::~IVelkoCsImp() { m_box.RemoveAll(); }

// The weights add up to 1024, so the shift by 10 keeps the result in a byte: white gives 255, and
// pure red gives 255 x 306 >> 10 = 76.
unsigned char IVelkoCsImp::Convert1Pix(unsigned char red, unsigned char green, unsigned char blue) const {
  return static_cast<unsigned char>((red * 306 + green * 601 + blue * 117) >> 10);
}

void IVelkoCsImp::ProcessText(unsigned char*, unsigned) {}

// A real change of size calls Terminate. The work area and the block counts are not recomputed
// here; they take the new size at the next SetRect.
void IVelkoCsImp::SetBlockSize(unsigned size) {
  if (size == m_nBlockSize) return;
  m_nBlockSize = size;
  Terminate(true);
}

void IVelkoCsImp::SetImage(const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  if (dib == nullptr) TYR_THROW(2, u"IVelkoCsImp::SetImage");
  m_bTopDown = dib->biHeight < 0;
  m_nImageHeight = static_cast<int32_t>(std::llabs(static_cast<long long>(dib->biHeight)));
  m_nImageWidth = dib->biWidth;
  const int bpp = dib->biBitCount;
  int colors = static_cast<int>(dib->biClrUsed);
  // A count of 0 stands for the full table of a palette page, so an 8-bit page gets 256 entries.
  if (colors == 0 && (bpp == 1 || bpp == 4 || bpp == 8)) colors = 1 << bpp;
  // The three 4-byte masks lie where a colour table would. Counting them as three colours makes
  // the pixel offset below step over their 12 bytes.
  if (bpp == 16 && dib->biCompression == BI_BITFIELDS) colors = 3;
  // The colour table is always kept; an identity grey ramp is a flag of its
  // own (an 8-bit page of 256 colours keeps its table).
  m_nColors = colors;
  // Without a separate pointer the pixels follow the header and the table: a 40-byte header with
  // 256 colours puts them at byte 1064.
  if (bits == nullptr)
    bits = reinterpret_cast<const unsigned char*>(dib) + dib->biSize + 4 * static_cast<size_t>(colors);
  const int64_t planes = dib->biPlanes == 0 ? 1 : dib->biPlanes;
  const int64_t h = m_nImageHeight;
  int64_t stride = 0;
  // The header's image size is believed only if it divides evenly into rows that are long enough.
  // A 24-bit page 10 wide and 5 high with a size of 160 gives 32 bytes a row, and at least 30 are
  // needed.
  if (dib->biSizeImage != 0 && h != 0) {
    const int64_t s = dib->biSizeImage / (planes * h);
    if (planes * s * h == dib->biSizeImage && planes * s >= (static_cast<int64_t>(bpp) * m_nImageWidth + 7) / 8) stride = s;
  }
  // With no size in the header the row is padded to 4 bytes: 10 pixels of 24 bits are 240 bits,
  // and (240 + 31) / 32 x 4 = 32.
  if (stride == 0) {
    const int64_t b = static_cast<int64_t>(bpp) * m_nImageWidth / planes;
    if (dib->biSizeImage != 0 && h != 0 && static_cast<int64_t>(dib->biSizeImage) * 8 == planes * h * b)
      stride = b / 8;
    else
      stride = ((b + 31) / 32) * 4;
  }
  m_nStride = static_cast<int32_t>(stride);
  // A negative bit count marks a page of three planes, so ConvertArea can turn it away with a
  // single test.
  m_nBitCount = dib->biPlanes == 3 ? -bpp : bpp;
  m_pColors = colors != 0 ? reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(dib) + dib->biSize) : nullptr;
  m_nCompression = dib->biCompression;
  m_pBits = bits;
  m_pDib = dib;
  const uint32_t* table = nullptr;
  if (dib->biCompression == BI_BITFIELDS) {
    if (bpp == 16) table = reinterpret_cast<const uint32_t*>(m_pColors);
    else if (bpp == 32 && dib->biSize >= 52) table = reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(dib) + 40);
  }
  if (table != nullptr) {
    std::memcpy(m_bitFields, table, sizeof m_bitFields);
  } else {
    // Pages without masks of their own get those of 8-bit blue, green, red order, so m_bitFields
    // never keeps the masks of an earlier page.
    m_bitFields[0] = 0xFF0000, m_bitFields[1] = 0xFF00, m_bitFields[2] = 0xFF;
  }
  m_bGrayRamp = false;
  if (bpp == 8 && colors == 256 && m_pColors != nullptr) {
    m_bGrayRamp = true;
    for (int i = 0; i < 256 && m_bGrayRamp; ++i)
      m_bGrayRamp = m_pColors[i].rgbRed == i && m_pColors[i].rgbGreen == i && m_pColors[i].rgbBlue == i;
  }
  // A stage above 3 drops to 3 because it belonged to the previous page, and stage 0 becomes 1 so
  // that SetRect accepts the new one.
  LowerStage(3);
  RaiseStage(1);
}

void IVelkoCsImp::SetPlaneWidth(int width) {
  if (width < 0) TYR_THROW(2, u"specivied nOffset is too large.");
  m_nPlaneWidth = width;
}

void IVelkoCsImp::SetCenterRGB(const _TYR_DROPCOLOR& color) {
  // Only a different colour lowers the stage; setting the same one again leaves later stages
  // standing.
  if (std::memcmp(&color, &m_center, sizeof color) != 0) LowerStage(3);
  m_center = color;
}

// Null selects the whole page. An area wholly left of or above the page raises an exception, while
// one that starts past the right or bottom edge ends up empty.
void IVelkoCsImp::SetRect(const TYR::ITYRRect* area) {
  if (m_nStage < 1) TYR_THROW(2, u"IVelkoCsImp::SetRect, image has not been setted, yet.");
  TYR::ITYRRect r = area != nullptr ? *area : TYR::ITYRRect(0, 0, m_nImageWidth, m_nImageHeight);
  if (r.Width() < 0 || r.Height() < 0 || r.Right() <= 0 || r.Bottom() <= 0) TYR_THROW(2, u"IVelkoCsImp::SetRect");
  int left = r.Left(), top = r.Top(), right = r.Right(), bottom = r.Bottom();
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > m_nImageWidth) right = m_nImageWidth;
  if (bottom > m_nImageHeight) bottom = m_nImageHeight;
  // On a page 100 wide, an area from 120 to 150 has its right side cut to 100. Moving it back to
  // 120 gives width 0 instead of a negative width.
  if (right < left) right = left;
  if (bottom < top) bottom = top;
  m_clip = TYR::ITYRRect(left, top, right, bottom);
  // Block size 0 counts as 1, which avoids a division by zero and leaves the work area equal to
  // the clipped one.
  const int bs = m_nBlockSize == 0 ? 1 : static_cast<int>(m_nBlockSize);
  // Sides round up to whole blocks: a width of 100 with blocks of 8 gives 104, or 13 blocks. The
  // work area may therefore reach past the page, and ConvertArea fills that part by repetition.
  const int w = (m_clip.Width() + bs - 1) / bs * bs, h = (m_clip.Height() + bs - 1) / bs * bs;
  m_work = TYR::ITYRRect(left, top, left + w, top + h);
  m_nBlocksX = w / bs;
  m_nBlocksY = h / bs;
  RaiseStage(2);
}


// Writes one byte per pixel for each row of the work area, calling conv with red, green, blue. The
// buffer must hold offset plus work height x bytesPerRow bytes, since every row is filled to its
// full stride.
template <class Conv>
void IVelkoCsImp::ConvertArea(tagTYR_IMAGE* out, int offset, Conv conv, bool lastImageRow) {
  if (m_nBitCount < 0) return;  // planar three-plane pages are not converted
  const int bpp = m_nBitCount;
  uint32_t masks[3] = {0, 0, 0};
  if (bpp == 16 && m_nCompression == BI_BITFIELDS && m_pColors != nullptr)
    std::memcpy(masks, m_pColors, 12);
  const int left = m_clip.Left(), cw = m_clip.Width(), ch = m_clip.Height();
  const int rows = m_work.Height();
  const int stride = out->bytesPerRow;
  for (int y = 0; y < rows; ++y) {
    // Rows below the clipped area repeat its last row: with 10 clipped rows and 16 work rows, rows
    // 10 to 15 read row 9.
    int src = m_clip.Top() + (y < ch ? y : ch - 1);
    if (y >= ch && lastImageRow) src = m_nImageHeight - 1;
    unsigned char* d = out->bits + offset + static_cast<size_t>(y) * stride;
    unsigned char last = 0;
    if (ch > 0 && (bpp == 24 || bpp == 32)) {
      // The common depths without a test of the depth a pixel.
      const int n = bpp / 8;
      const unsigned char* p = ImageRow(src) + static_cast<size_t>(left) * n;
      for (int i = 0; i < cw; ++i, p += n) d[i] = conv(p[2], p[1], p[0]);
      if (cw > 0) last = d[cw - 1];
    } else if (ch > 0) {
      const unsigned char* row = ImageRow(src);
      for (int i = 0; i < cw; ++i) {
        const int x = left + i;
        unsigned char r = 0, g = 0, b = 0;
        switch (bpp) {
          case 1:
          case 4:
          case 8: {
            // The leftmost pixel sits in the high bits: 1-bit pixel 10 is bit 5 of byte 1, and an
            // odd 4-bit pixel is the low half of its byte.
            unsigned idx = bpp == 8 ? row[x] : bpp == 4 ? ((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4))
                                                        : ((row[x >> 3] >> (7 - (x & 7))) & 1);
            // An index beyond the colour table stays black instead of reading past the table's
            // end.
            if (m_pColors != nullptr && static_cast<int>(idx) < m_nColors) {
              r = m_pColors[idx].rgbRed, g = m_pColors[idx].rgbGreen, b = m_pColors[idx].rgbBlue;
            }
            break;
          }
          case 16: {
            const uint32_t p = row[2 * x] | (row[2 * x + 1] << 8);
            if (m_nCompression == BI_BITFIELDS) {
              r = TYRBitFieldChannel16(p, masks[0]), g = TYRBitFieldChannel16(p, masks[1]),
              b = TYRBitFieldChannel16(p, masks[2]);
            } else {
              // Without masks the pixel holds five bits a channel, shifted up by 3, so the
              // brightest level is 248 and not 255.
              r = static_cast<unsigned char>(((p >> 10) & 31) << 3);
              g = static_cast<unsigned char>(((p >> 5) & 31) << 3);
              b = static_cast<unsigned char>((p & 31) << 3);
            }
            break;
          }
          case 24: b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2]; break;
          case 32: b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2]; break;
          default: break;
        }
        last = conv(r, g, b);
        d[i] = last;
      }
    }
    // Repeating the last pixel up to the stride extends the edge evenly through the rounded-up
    // blocks; an empty area fills with 0.
    if (stride > cw) std::memset(d + cw, last, static_cast<size_t>(stride - cw));
  }
}

void IVelkoCsImp::Conv2SingleCh(tagTYR_IMAGE* out, int offset) {
  if (out == nullptr || m_nStage < 3) TYR_THROW(2, u"IVelkoCsImp::Conv2SingleCh");
  // Convert1Pix is virtual, so a subclass's own conversion is used here, whereas ConvertLuminance
  // keeps the fixed weights.
  ConvertArea(out, offset, [this](unsigned char r, unsigned char g, unsigned char b) { return Convert1Pix(r, g, b); },
              false);
}

void IVelkoCsImp::ConvertLuminance(tagTYR_IMAGE* out, int offset, bool lastImageRow) {
  if (out == nullptr || m_nStage < 3) TYR_THROW(2, u"IVelkoCsImp::Conv2SingleCh");
  ConvertArea(
      out, offset,
      [](unsigned char r, unsigned char g, unsigned char b) {
        return static_cast<unsigned char>((r * 306 + g * 601 + b * 117) >> 10);
      },
      lastImageRow);
}

void IVelkoCsImp::ColorSegmentation(const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  ColorSegmentation(&m_box, dib, bits);
}

void IVelkoCsImp::SetRegion(const TYR::tagTYRRegn* regions) { m_box.SetRegion(regions); }

void IVelkoCsImp::GetGray(BITMAPINFOHEADER* out, unsigned char* bits) {
  if (m_nStage < 1) TYR_THROW(2, u"IVelkoCsImp::GetGray()");
  if (out == nullptr) TYR_THROW(2, u"IVelkoCsImp::GetGray()");
  // This replaces any area set before, and the whole page stays selected after the call.
  SetRect(nullptr);
  SetBitmapInfo(out, m_nImageWidth, m_nImageHeight, 8, 11811, nullptr);
  if (bits == nullptr) bits = GetDIBBitsPtr(out);
  tagTYR_IMAGE view;
  view.bits = bits;
  view.width = m_nImageWidth;
  view.height = m_nImageHeight;
  view.bytesPerRow = static_cast<int32_t>(TYRDibLineBytes(out));
  // The work area may be taller than the page (block rounding): convert
  // only the page's rows.
  const TYR::ITYRRect work = m_work;
  // Widening the area to the output's row length matches the padded rows of the grey page.
  m_work = TYR::ITYRRect(m_clip.Left(), m_clip.Top(), m_clip.Left() + view.bytesPerRow, m_clip.Bottom());
  const int stage = m_nStage;
  // Conv2SingleCh refuses to run below stage 3, so the stage is raised for this one call and put
  // back afterwards, also when an exception passes through.
  RaiseStage(3);
  try {
    Conv2SingleCh(&view, 0);
  } catch (...) {
    m_work = work;
    m_nStage = stage;
    throw;
  }
  m_work = work;
  m_nStage = stage;
  out->biClrUsed = 256;
  // Rows were converted in storage order, so a top-down page must yield a top-down grey page,
  // marked by a negative height.
  if (m_bTopDown) out->biHeight = -out->biHeight;
  if (ITYRDebugEx* log = static_cast<ITYRDebugEx*>(TYRLoggerAbove(3)))
    if (log->GetLevel() & 0x20) log->Save2(GetMemory(), "GetGry", out, bits);
}

void IVelkoCsImp::TextSegmentation(tagTYR_IMAGE* out, const TYR::ITYRRect* area) {
  if (m_nStage < 1) TYR_THROW(2, u"IVelkoCsImp::TextSegmentation()");
  if (out == nullptr) TYR_THROW(2, u"IVelkoCsImp::TextSegmentation()");
  SetRect(area);
  // Work goes on in a copy, so the caller's descriptor changes only after ProcessText has
  // succeeded.
  tagTYR_IMAGE result = *out;
  unsigned char* allocated = nullptr;
  if (result.bits == nullptr) {
    result.width = m_clip.Width();
    result.height = m_clip.Height();
    // One bit a pixel, padded to 4 bytes: a width of 100 gives 131 / 32 x 4 = 16 bytes.
    result.bytesPerRow = ((result.width + 31) / 32) * 4;
    const uint64_t bytes = static_cast<uint64_t>(result.bytesPerRow) * static_cast<uint64_t>(result.height);
    allocated = static_cast<unsigned char*>(GetMemory()->MemAlloc(TYRDibBlockSize(bytes)));
    result.bits = allocated;
  }
  try {
    ProcessText(result.bits, static_cast<unsigned>(result.bytesPerRow));
  } catch (...) {
    // Only a buffer made here is released; for a buffer the caller supplied, allocated is still
    // null. On success the new buffer passes to the caller through out.
    TYR2MemFree(allocated);
    throw;
  }
  *out = result;
}

void IVelkoCsImp::AddToHead(const TYR::ITYRRect* r, int kind, bool check) {
  if (r != nullptr) m_box.AddToHead(*r, kind, check);
}
void IVelkoCsImp::AddToTail(const TYR::ITYRRect* r, int kind, bool check) {
  if (r != nullptr) m_box.AddToTail(*r, kind, check);
}
// A null rectangle removes nothing and returns 2.
int IVelkoCsImp::RemoveBoxAt(const TYR::ITYRRect* r) { return r != nullptr ? m_box.RemoveBoxAt(*r) : 2; }

void IVelkoCsImp::SetParameter(double ratio, int colors, double) {
  m_dSegRatio = ratio;
  m_nSegColors = colors;
}

BITMAPINFOHEADER* IVelkoCsImp::GetRectDIB(const BITMAPINFOHEADER* dib, const unsigned char* bits,
                                          const TYR::ITYRRect& rect) {
  if (dib == nullptr || rect.Width() <= 0 || rect.Height() <= 0) return nullptr;
  // The absolute height lets top-down pages through; a rectangle reaching past the right or bottom
  // edge gives null, not a clipped part.
  if (dib->biWidth < rect.Right() || std::llabs(static_cast<long long>(dib->biHeight)) < rect.Bottom()) return nullptr;
  return ITYRImage::GetPartImage(GetMemory(), dib, bits, &rect);
}
