// The device-context stand-in over a Qt painter, and the conversions
// between packed DIBs and Qt images.
#include "wjimage/cdc.h"
#include <QImage>
#include <QPainter>
#include <cstring>
#include <new>
#include "dib_internal.h"
#include "last_error.h"
#include "pixel_ops.h"
#include "platform/global_memory.h"
#include "qimage_bridge.h"

using namespace wjimage;

// Returns a top-down copy that no longer depends on the DIB's memory, or a null image for a
// header, size or depth it does not take.
QImage wjimage::DibToQImage(const BITMAPINFOHEADER* dib) {
  if (!IsPlainImage(dib)) return {};
  const long w = dib->biWidth, h = std::labs(dib->biHeight);
  if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return {};
  const unsigned bits = dib->biBitCount;
  QImage::Format format;
  switch (bits) {
    case 1: format = QImage::Format_Mono; break;
    case 4:
    case 8: format = QImage::Format_Indexed8; break;
    case 16: format = QImage::Format_RGB555; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: return {};
  }
  QImage out(static_cast<int>(w), static_cast<int>(h), format);
  if (out.isNull()) return {};
  if (bits <= 8) {
    const unsigned count = std::min<unsigned>(PaletteCount(dib), 1u << bits);
    // The table has an entry for every index the depth can hold, black where the DIB's palette is
    // shorter, so no pixel points outside it.
    QList<QRgb> table(1 << bits, qRgb(0, 0, 0));
    const RGBQUAD* pal = DibColors(dib);
    for (unsigned i = 0; i < count; ++i) table[i] = qRgb(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
    out.setColorTable(table);
  }
  const uint32_t stride = RowBytes(bits, w);
  const BYTE* pixels = DibBits(dib);
  for (long y = 0; y < h; ++y) {
    // Qt's rows run from the top, while a DIB with positive height stores the bottom row first: of
    // 10 rows, y = 0 then reads stored row 9.
    const BYTE* s = pixels + static_cast<size_t>(dib->biHeight < 0 ? y : h - 1 - y) * stride;
    uchar* d = out.scanLine(static_cast<int>(y));
    if (bits == 4) {
      // Qt has no 4-bit indexed format, so each nibble becomes a byte; the high nibble is the left
      // pixel.
      for (long x = 0; x < w; ++x) d[x] = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
    } else if (bits == 32) {
      // The fourth byte is unused in a DIB; Qt wants it opaque.
      for (long x = 0; x < w; ++x) reinterpret_cast<QRgb*>(d)[x] = 0xFF000000u | (reinterpret_cast<const uint32_t*>(s)[x] & 0xFFFFFFu);
    } else {
      std::memcpy(d, s, std::min<size_t>(stride, static_cast<size_t>(out.bytesPerLine())));
    }
  }
  return out;
}

namespace {

// The source rectangle of a drawing call in top-down image coordinates.
QRect SourceRect(const BITMAPINFOHEADER* dib, int xSrc, int ySrc, int w, int h) {
  const long height = std::labs(dib->biHeight);
  // For a bottom-up DIB, ySrc counts from the bottom edge: with height 100, ySrc 10 and h 30, the
  // top is 100 - 10 - 30 = 60.
  const long top = dib->biHeight < 0 ? ySrc : height - static_cast<long>(ySrc) - h;
  return QRect(xSrc, static_cast<int>(top), w, h);
}

}  // namespace

// The painter may be null: GetDeviceCaps still answers, and the drawing methods return without
// drawing.
CDC::CDC(QPainter* painter, int width, int height, int dpiX, int dpiY, bool printing)
    : m_pPainter(painter), m_nWidth(width), m_nHeight(height), m_nDpiX(dpiX), m_nDpiY(dpiY), m_bPrinting(printing) {}

int CDC::GetDeviceCaps(int index) const {
  switch (index) {
    case HORZRES: return m_nWidth;
    case VERTRES: return m_nHeight;
    case LOGPIXELSX: return m_nDpiX;
    case LOGPIXELSY: return m_nDpiY;
    default: return 0;
  }
}

// Like the other setters here, hands back the previous value so that a caller can restore it
// later.
int CDC::SetMapMode(int mode) {
  int previous = m_nMapMode;
  m_nMapMode = mode;
  return previous;
}

int CDC::SetStretchBltMode(int mode) {
  int previous = m_nStretchMode;
  m_nStretchMode = mode;
  return previous;
}

HPALETTE CDC::SelectPalette(HPALETTE palette, BOOL) {
  HPALETTE previous = m_hPalette;
  m_hPalette = palette;
  return previous;
}

// No entries are ever remapped: drawing takes its colours from the DIB's own table, not from the
// selected palette.
UINT CDC::RealizePalette() { return 0; }

// The separate pixel pointer is ignored. Pixels are read from behind the header, so info must be
// the start of a packed DIB.
int CDC::SetDIBitsToDevice(int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT, UINT lines,
                           const void*, const BITMAPINFO* info, UINT) {
  if (!m_pPainter || !info || !w || !h) return 0;
  const BITMAPINFOHEADER* dib = &info->bmiHeader;
  QImage image = DibToQImage(dib);
  if (image.isNull()) return 0;
  // Only the part that lies inside the image is drawn.
  QRect src = SourceRect(dib, xSrc, ySrc, static_cast<int>(w), static_cast<int>(h));
  QRect inside = src.intersected(image.rect());
  if (inside.isEmpty()) return 0;
  // The target moves by as much as was cut off at the left and top: with xSrc -5, drawing starts 5
  // further right, so the visible part keeps its place.
  m_pPainter->drawImage(QPoint(xDest + inside.left() - src.left(), yDest + inside.top() - src.top()), image, inside);
  // Reports the caller's line count, even when clipping drew fewer rows.
  return static_cast<int>(lines);
}

// Needs a packed DIB for the same reason as SetDIBitsToDevice. Success returns the source height,
// not the drawn height.
int CDC::StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                       const void*, const BITMAPINFO* info, UINT, DWORD) {
  if (!m_pPainter || !info || !wDest || !hDest || !wSrc || !hSrc) return 0;
  const BITMAPINFOHEADER* dib = &info->bmiHeader;
  QImage image = DibToQImage(dib);
  if (image.isNull()) return 0;
  QRect src = SourceRect(dib, xSrc, ySrc, wSrc, hSrc);
  // Sampling, never smoothing: what the library's own kernels would show.
  m_pPainter->save();
  // The hint belongs to the shared painter; the surrounding save and restore put the caller's
  // setting back.
  m_pPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  m_pPainter->drawImage(QRectF(xDest, yDest, wDest, hDest), image, QRectF(src));
  m_pPainter->restore();
  return hSrc;
}

void CDC::DrawFocusRect(const RECT* rect) {
  if (!m_pPainter || !rect) return;
  m_pPainter->save();
  // Exclusive-or with white inverts what lies beneath, so drawing the same rectangle again removes
  // it.
  m_pPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPen pen(Qt::white, 1, Qt::DotLine);
  m_pPainter->setPen(pen);
  m_pPainter->setBrush(Qt::NoBrush);
  m_pPainter->drawRect(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
  m_pPainter->restore();
}

// Returns a new bottom-up 24-bit DIB in a global memory block that the caller must free. Null
// means an empty or oversized bitmap, which sets no error code here, or a lack of memory, which
// does.
HGLOBAL DDBToDIB(HBITMAP bitmap) {
  if (!bitmap || bitmap->isNull()) return nullptr;
  const int w = bitmap->width(), h = bitmap->height();
  if (w > 0xFFFF || h > 0xFFFF) return nullptr;
  QImage rgb;
  try {  // a C function: Qt's failed allocation stays inside
    rgb = bitmap->convertToFormat(QImage::Format_BGR888);
  } catch (const std::bad_alloc&) {
    wjimage::SetLastError(wjimage::kErrNoMemory);
    return nullptr;
  }
  // The copy of a valid image, or the block, can fail only for memory.
  if (rgb.isNull()) {
    wjimage::SetLastError(wjimage::kErrNoMemory);
    return nullptr;
  }
  const uint32_t stride = RowBytes(24, w);
  // Multiplies in size_t because stride times height can pass 32 bits at the largest sizes allowed
  // above.
  const size_t size = sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride) * static_cast<size_t>(h);
  // GHND clears the block, so the header fields not set below, such as the palette count, and the
  // padding at the end of each row are zero.
  HGLOBAL mem = GlobalAlloc(GHND, size);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
  if (!header) {
    GlobalFree(mem);
    wjimage::SetLastError(wjimage::kErrNoMemory);
    return nullptr;
  }
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = w;
  header->biHeight = h;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = stride * static_cast<uint32_t>(h);
  BYTE* pixels = reinterpret_cast<BYTE*>(header) + sizeof(BITMAPINFOHEADER);
  // Turns the rows over for the positive biHeight and copies only the pixel bytes: with a width of
  // 5, that is 15 bytes of a 16-byte row.
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels + static_cast<size_t>(h - 1 - y) * stride, rgb.constScanLine(y), static_cast<size_t>(w) * 3);
  // The block goes back unlocked, so the caller has to lock it to reach the header.
  GlobalUnlock(mem);
  return mem;
}
