// Exchange of raw 1-bit rows between a CDIB and a caller's buffer, and the
// saved header and colour table they rely on.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "platform/global_memory.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {
// Rounds a row of one-bit pixels up to the alignment, which is given in bits, and returns bytes. A
// width of 100 gives 13 bytes at 8, 14 at 16 and 16 at 32.
size_t BufferRow(int width, int align) { return static_cast<size_t>((width + align - 1) / align) * (align / 8); }
// Picks the first 1-bit image of the two, so the original wins over the binary copy when both
// qualify. The result is borrowed and must not be freed.
BITMAPINFOHEADER* Mono(BITMAPINFOHEADER* a, BITMAPINFOHEADER* b) {
  if (a && BitCount(a) == 1) return a;
  if (b && BitCount(b) == 1) return b;
  return nullptr;
}
}  // namespace

// Keeps the header and colour table of slot 0 (original), 1 (zoomed) or 2 (binary) as a template
// for SetImageToDIBObject. Whatever the source header, the template has a 40-byte header and
// four-byte colours, so its users need not handle core headers.
int CDIB::SaveBIHPalette(int slot) {
  BITMAPINFOHEADER* img = slot == 0 ? m_pOrgDIB : slot == 1 ? m_pZoomDIB : slot == 2 ? m_pBinaryDIB : nullptr;
  if (!img) {
    SetLastError(kErrNoImage);
    return 0;
  }
  size_t size = 40 + static_cast<size_t>(PaletteCount(img)) * 4;
  HGLOBAL mem = GlobalAlloc(GHND, size);
  auto* saved = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
  if (!saved) {
    GlobalFree(mem);
    SetLastError(kErrNoMemory);
    return 0;
  }
  // Copies no more than the source header holds; of a longer header only the first 40 bytes are
  // kept, which is why biSize is set again afterwards.
  std::memcpy(saved, img, std::min<size_t>(40, img->biSize));
  saved->biSize = 40;
  if (img->biSize < 40) {
    // A core header: rebuild the info header's fields.
    saved->biWidth = DibWidth(img);
    saved->biHeight = DibHeight(img);
    saved->biPlanes = 1;
    saved->biBitCount = static_cast<WORD>(BitCount(img));
    saved->biCompression = BI_RGB;
    saved->biSizeImage = saved->biXPelsPerMeter = saved->biYPelsPerMeter = 0;
    saved->biClrUsed = saved->biClrImportant = 0;
    const BYTE* core = reinterpret_cast<const BYTE*>(img) + img->biSize;
    for (unsigned i = 0; i < PaletteCount(img); ++i)
      DibColors(saved)[i] = RGBQUAD{core[i * 3], core[i * 3 + 1], core[i * 3 + 2], 0};
  } else {
    std::memcpy(DibColors(saved), DibColors(img), PaletteCount(img) * 4u);
  }
  // The old template goes only after the new one is complete, so a failed call leaves the previous
  // one usable.
  FreeDIB(m_pSaveBIHPalette);
  m_pSaveBIHPalette = saved;
  return 1;
}

// Builds a new image from the caller's rows and puts it into the slot. Depth and colours come from
// the template, so SaveBIHPalette must have succeeded before. The caller's buffer is only read,
// and must hold BufferRow bytes for each row.
int CDIB::SetImageToDIBObject(int slot, int align, char* data, int bottomUp, int width, int height,
                              _RESOLUTION res) {
  if (slot < 0 || slot > 2) return 0;
  if (!m_pSaveBIHPalette) {
    SetLastError(kErrNoImage);
    return 0;
  }
  unsigned bits = m_pSaveBIHPalette->biBitCount;
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24) || (align != 8 && align != 16 && align != 32) ||
      width <= 0 || height <= 0 || !data)
    return 0;
  BITMAPINFOHEADER* img = AllocDIB(static_cast<int>(bits), width, height);
  if (!img) return 0;
  // The template takes the new sides before its 40 bytes are copied over the new header; otherwise
  // the old image's sides would come back. They are read from the image because AllocDIB may
  // narrow them.
  m_pSaveBIHPalette->biWidth = img->biWidth;
  m_pSaveBIHPalette->biHeight = img->biHeight;
  m_pSaveBIHPalette->biBitCount = static_cast<WORD>(bits);
  // Set aside because the header copy below would replace it with the byte count of the image the
  // template came from.
  DWORD sizeImage = img->biSizeImage;
  std::memcpy(img, m_pSaveBIHPalette, 40);
  img->biSizeImage = sizeImage;
  if (bits != 24) {
    // AllocDIB left space for this many colours and no more, and none at 16 bits. A larger
    // biClrUsed is lowered too, since the pixel rows are located behind the number of colours it
    // names.
    unsigned room = bits <= 8 ? (1u << bits) : 0;
    unsigned count = std::min<unsigned>(PaletteCount(m_pSaveBIHPalette), room);
    if (img->biClrUsed > room) img->biClrUsed = room;
    std::memcpy(DibColors(img), DibColors(m_pSaveBIHPalette), count * 4u);
  }
  long w = img->biWidth, h = img->biHeight;
  size_t bufRow = BufferRow(static_cast<int>(w), align);
  size_t imgRow = RowBytes(1, w);  // rows are taken as one bit per pixel
  for (long r = 0; r < h; ++r) {
    // With bottomUp set, buffer row 0 is the top row of the picture; otherwise it is row 0 as
    // DibRow counts.
    BYTE* row = bottomUp ? DibRowFromTop(img, r) : DibRow(img, r);
    row[imgRow - 1] = 0;
    // The shorter row decides. At width 100 and alignment 8 the buffer row has 13 bytes and the
    // image row 16; the last three stay zero from AllocDIB.
    std::memcpy(row, data + static_cast<size_t>(r) * bufRow, std::min(bufRow, imgRow));
  }
  BITMAPINFOHEADER*& target = slot == 0 ? m_pOrgDIB : slot == 1 ? m_pZoomDIB : m_pBinaryDIB;
  // The old image is released only now, when nothing can fail any more.
  FreeDIB(target);
  target = img;
  _RESOLUTION r = res;
  NormalizeResolution(r);
  m_Resolution = r;
  m_dwDocumentLen = 0;
  m_nShowFlag = 0;
  // Size and region follow the original, whichever slot was filled, so loading a zoomed or binary
  // image does not change them to that image's sides.
  if (m_pOrgDIB) {
    m_sizeDIB = CSize(DibWidth(m_pOrgDIB), std::labs(DibHeight(m_pOrgDIB)));
    m_rcRgn[0] = m_rcRgn[1] = 0;
    m_rcRgn[2] = m_sizeDIB.cx;
    m_rcRgn[3] = m_sizeDIB.cy;
  }
  return 1;
}

// With a null buffer only the sides and the resolution are returned, so a caller can ask for the
// size first and call again with a buffer of BufferRow times height bytes.
int CDIB::GetImageFromDIBObject(int slot, int align, char* data, int bottomUp, int* width, int* height,
                                _RESOLUTION* res) {
  if (slot < 0 || slot > 2 || (align != 8 && align != 16 && align != 32)) return 0;
  BITMAPINFOHEADER* img = slot == 0 ? m_pOrgDIB : slot == 1 ? m_pZoomDIB : m_pBinaryDIB;
  // The fields are read straight from an info header below, so a core header is refused.
  if (!img || img->biSize < 40) return 0;
  long w = img->biWidth, h = std::labs(img->biHeight);
  size_t bufRow = BufferRow(static_cast<int>(w), align);
  size_t imgRow = RowBytes(1, w);
  if (data) {
    for (long r = 0; r < h; ++r) {
      BYTE* row = bottomUp ? DibRowFromTop(img, r) : DibRow(img, r);
      BYTE* out = reinterpret_cast<BYTE*>(data) + static_cast<size_t>(r) * bufRow;
      size_t n = std::min(bufRow, imgRow);
      std::memcpy(out, row, n);
      if (n < bufRow) std::memset(out + n, 0, bufRow - n);
    }
  }
  if (width) *width = static_cast<int>(w);
  if (height) *height = static_cast<int>(h);
  if (res) *res = m_Resolution;
  return 1;
}

// Overwrites the pixels of the existing 1-bit image in place. The image keeps its own size and
// colours; width and height describe the buffer, whose rows are padded to 16 bits.
int CDIB::LoadBuffImage(unsigned char* data, int width, int height, int setRect) {
  BITMAPINFOHEADER* img = Mono(m_pOrgDIB, m_pBinaryDIB);
  if (!img || img->biSize < 40) {
    ErrorMessage(kErrNeedMono);
    return 0;
  }
  if (!data || width <= 0 || height <= 0) return 0;
  long iw = img->biWidth, ih = std::labs(img->biHeight);
  if (iw <= 0 || ih <= 0) return 0;
  // Width 100 gives (115 / 16) * 2 = 14 bytes, while the image's own row has 16.
  size_t bufRow = static_cast<size_t>((width + 15) / 16) * 2;
  size_t imgRow = RowBytes(1, iw);
  for (long y = 0; y < ih; ++y) {
    BYTE* row = DibRowFromTop(img, y);
    if (width == iw && height == ih) {
      std::memcpy(row, data + y * bufRow, std::min(bufRow, imgRow));
    } else if (ih < height && height / ih == 2) {
      if (2 * y >= height) break;
      std::memcpy(row, data + 2 * y * bufRow, std::min(bufRow, imgRow));
    } else if (iw < width && width / iw == 2) {
      if (y >= height) break;
      const unsigned char* src = data + y * bufRow;
      for (size_t k = 0; k < imgRow && 2 * k < bufRow; ++k) row[k] = src[2 * k];
    } else {
      // Stops at the end of a buffer that is lower than the image, so nothing is read past it.
      if (y >= height) break;
      std::memcpy(row, data + y * bufRow, std::min(bufRow, imgRow));
    }
  }
  const RGBQUAD& c0 = DibColors(img)[0];
  // When entry 0 is black the bits are flipped, so a 0 bit of the buffer ends up as index 1. A
  // biClrUsed of 0 or 2 both mean the full two-colour table.
  if ((img->biClrUsed == 0 || img->biClrUsed == 2) && c0.rgbBlue == 0 && c0.rgbGreen == 0 && c0.rgbRed == 0) {
    BYTE* p = DibBits(img);
    for (size_t k = 0, n = imgRow * ih; k < n; ++k) p[k] = static_cast<BYTE>(~p[k]);
  }
  if (setRect) {
    m_nShowFlag = 0;
    m_rcImage[0] = m_rcImage[1] = 0;
    m_rcImage[2] = iw;
    m_rcImage[3] = ih;
  }
  return 1;
}

// The counterpart of LoadBuffImage, with the same 16-bit row padding, but the bits go out as
// stored, without a flip. A null buffer asks for the sides only. A 16-bit padded row is never
// longer than the image's 32-bit padded one, so the copy stays inside the row.
int CDIB::SaveBuffImage(unsigned char* data, int* width, int* height) {
  BITMAPINFOHEADER* img = Mono(m_pOrgDIB, m_pBinaryDIB);
  if (!img || img->biSize < 40) return 0;
  long iw = img->biWidth, ih = std::labs(img->biHeight);
  size_t bufRow = static_cast<size_t>((iw + 15) / 16) * 2;
  if (data)
    for (long y = 0; y < ih; ++y) std::memcpy(data + y * bufRow, DibRowFromTop(img, y), bufRow);
  if (width) *width = static_cast<int>(iw);
  if (height) *height = static_cast<int>(ih);
  return 1;
}
