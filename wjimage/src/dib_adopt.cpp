// Taking images into a CDIB (by copy or by adopting the caller's block)
// and handing copies out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "platform/global_memory.h"
#include "rle.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {

// Counts the block as uncompressed: header, colour table, then row bytes times height. The
// absolute height is taken because a top-down image stores it negative. For an RLE image this is
// the size after expansion, which is what SetDIBObject allocates.
size_t PlainSize(const BITMAPINFOHEADER* image) {
  return image->biSize + PaletteSize(image) +
         static_cast<size_t>(RowBytes(BitCount(image), DibWidth(image))) * std::labs(DibHeight(image));
}
}  // namespace

// The result is the locked pointer of a new moveable block that belongs to the caller. FreeDIB
// releases it; GetDIB turns it into an unlocked handle instead.
char* CDIB::CopyDIB(BITMAPINFOHEADER* image) {
  if (!image) {
    ErrorMessage(kErrNoImage);
    return nullptr;
  }
  size_t size = PlainSize(image);
  // Row arithmetic cannot tell how long a compressed stream is, so the header's own byte count
  // replaces it.
  if (image->biSize >= 40 && image->biCompression != BI_RGB && image->biCompression != BI_BITFIELDS)
    size = image->biSize + PaletteSize(image) + image->biSizeImage;
  if (image->biSize >= 40 && image->biCompression == BI_BITFIELDS) size += 12;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
  char* p = static_cast<char*>(GlobalLock(mem));
  // This one test covers both a failed allocation and a failed lock.
  if (!p) {
    GlobalFree(mem);
    ErrorMessage(kErrNoMemory);
    return nullptr;
  }
  // A caller's image need not be a global block of its own (a page buffer
  // may hold it), so nothing is read in front of it: its header tells the size.
  std::memcpy(p, image, size);
  return p;
}

char* CDIB::GetCopyOrgDIB() { return CopyDIB(SelectedSlot()); }

void* CDIB::GetDIB() {
  char* p = GetCopyOrgDIB();
  if (!p) return nullptr;
  // The handle is found again from the locked pointer, and the unlock undoes the lock CopyDIB
  // took. The caller then owns an unlocked handle, not a pointer.
  HGLOBAL mem = GlobalHandle(p);
  GlobalUnlock(mem);
  return mem;
}

void CDIB::SetDIBResolution(_RESOLUTION& res) {
  // Works on a local copy so that the caller's structure keeps its own unit.
  _RESOLUTION r = res;
  NormalizeResolution(r);
  m_Resolution = r;
}

// Takes ownership of the image and resets size, image rectangle and region to cover it whole. Both
// setters end here, after every step that can fail.
void CDIB::AdoptOriginal(BITMAPINFOHEADER* image, const _RESOLUTION& res, bool resetDocument,
                         bool recordBitCount) {
  _RESOLUTION r = res;
  NormalizeResolution(r);
  // The new image may be one of the object's own copies: it is kept.
  if (m_pOrgDIB != image) FreeDIB(m_pOrgDIB);
  if (m_pBinaryDIB != image) FreeDIB(m_pBinaryDIB);
  // Cleared even when the new image was this very copy: m_pOrgDIB owns it from here, and a second
  // pointer to it would lead to a double free.
  m_pBinaryDIB = nullptr;
  if (m_pZoomDIB != image) FreeDIB(m_pZoomDIB);
  m_pZoomDIB = nullptr;
  m_pOrgDIB = image;
  m_Resolution = r;
  if (resetDocument) m_dwDocumentLen = 0;
  long w = DibWidth(image), h = std::labs(DibHeight(image));
  m_sizeDIB = CSize(w, h);
  m_nShowFlag = 0;
  InitRgnStatus();
  m_rcImage[0] = m_rcImage[1] = 0;
  m_rcImage[2] = w;
  m_rcImage[3] = h;
  m_nSrcDIB = 0;
  InitLabel();
  m_rcRgn[0] = m_rcRgn[1] = 0;
  m_rcRgn[2] = w;
  m_rcRgn[3] = h;
  if (recordBitCount) m_nOrgBitCount = static_cast<int>(BitCount(image));
  m_sizeShowDIB = CSize(1, 1);
}

// Stores a copy and leaves the caller's block with the caller. 16 and 32 bits become 24, RLE is
// expanded, other compressions are refused. The old images are replaced only once the new one is
// complete.
int CDIB::SetDIBObject(BITMAPINFOHEADER* image, _RESOLUTION& res) {
  if (!image) {
    SetLastError(kErrNoImage);
    return 0;
  }
  unsigned bits = BitCount(image);
  BITMAPINFOHEADER* copy = nullptr;
  if (bits == 16 || bits == 32) {
    copy = ConvertDIBTo24(image);
    if (!copy) return 0;
  } else {
    bool compressed = image->biSize >= 40 && image->biCompression != BI_RGB;
    if (!compressed) {
      copy = reinterpret_cast<BITMAPINFOHEADER*>(CopyDIB(image));
      if (!copy) return 0;
    } else {
      if (image->biCompression != BI_RLE8 && image->biCompression != BI_RLE4) {
        SetLastError(kErrFormat);
        return 0;
      }
      size_t size = PlainSize(image);
      // Zero-filled, so the rows hold index 0 before ExpandRLE starts.
      HGLOBAL mem = GlobalAlloc(GHND, size);
      copy = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
      if (!copy) {
        GlobalFree(mem);
        ErrorMessage(kErrNoMemory);
        return 0;
      }
      size_t head = image->biSize + PaletteSize(image);
      std::memcpy(copy, image, head);
      // The copied header still names the RLE form. The rows about to be written are plain, so
      // ExpandRLE gets the compression from the source header instead.
      copy->biCompression = BI_RGB;
      const BYTE* data = reinterpret_cast<const BYTE*>(image) + head;
      if (!ExpandRLE(data, image->biSizeImage, copy, image->biCompression)) {
        FreeDIB(copy);
        return 0;
      }
      // The copied value counted compressed bytes; zero is allowed for BI_RGB.
      copy->biSizeImage = 0;
    }
  }
  AdoptOriginal(copy, res, true, true);
  return 1;
}

// Adopts the block itself, without a copy, so it must be a locked global block that FreeDIB can
// release, and the caller must not free it after success. For 16 and 32 bits the converted 24-bit
// image is adopted instead.
int CDIB::SetDIBPointer(BITMAPINFOHEADER* image, _RESOLUTION& res) {
  if (!image) {
    SetLastError(kErrNoImage);
    return 0;
  }
  unsigned bits = BitCount(image);
  BITMAPINFOHEADER* adopted = image;
  if (bits == 16 || bits == 32) {
    adopted = ConvertDIBTo24(image);
    if (!adopted) return 0;
  }
  AdoptOriginal(adopted, res, true, true);
  return 1;
}
