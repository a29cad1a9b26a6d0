// The display bookkeeping of an image object: display, source and
// destination rectangles, the region rectangle and its display, the image
// rectangles of the partial display, the magnified rectangle and the mapping
// of rectangles between zoom sizes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "dib_internal.h"
#include "last_error.h"
#include "wjimage/cdib.h"
#include "zoom_kernels.h"

using namespace wjimage;

namespace {
// The region display factors are kept in the two ints of m_ptRgnDisplay.
float IntBitsToFloat(LONG v) {
  // Copies the bit pattern instead of converting the value, so 1.5 comes back as 1.5 and not as 1.
  // LONG and float must both be four bytes wide.
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}
LONG FloatToIntBits(float f) {
  LONG v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}
}  // namespace

int CDIB::SetDisplayRect(int left, int top, int width, int height) {
  if (left < 0 || top < 0 || width < 0 || height < 0) return 0;
  // Here right and bottom hold the width and height, unlike in the source and destination
  // rectangles below. GetDisplayRect adds them back to the origin.
  m_rcDisplay = RECT{left, top, width, height};
  return 1;
}

CRect CDIB::GetDisplayRect() {
  return CRect(m_rcDisplay.left, m_rcDisplay.top, m_rcDisplay.left + m_rcDisplay.right,
               m_rcDisplay.top + m_rcDisplay.bottom);
}

int CDIB::SetSrcDisplayRect(int left, int top, int width, int height) {
  // Stored as edges. A negative width is accepted and puts right before left; the getters return
  // the absolute difference, so the reported width stays positive.
  m_rcSrcDisplay = RECT{left, top, left + width, top + height};
  return 1;
}

int CDIB::SetDstDisplayRect(int left, int top, int width, int height) {
  m_rcDstDisplay = RECT{left, top, left + width, top + height};
  return 1;
}

int CDIB::GetSrcDisplayLeft() { return m_rcSrcDisplay.left; }
int CDIB::GetSrcDisplayTop() { return m_rcSrcDisplay.top; }
int CDIB::GetSrcDisplayWidth() { return std::abs(m_rcSrcDisplay.right - m_rcSrcDisplay.left); }
int CDIB::GetSrcDisplayHeight() { return std::abs(m_rcSrcDisplay.bottom - m_rcSrcDisplay.top); }
int CDIB::GetDstDisplayLeft() { return m_rcDstDisplay.left; }
int CDIB::GetDstDisplayTop() { return m_rcDstDisplay.top; }
int CDIB::GetDstDisplayWidth() { return std::abs(m_rcDstDisplay.right - m_rcDstDisplay.left); }
int CDIB::GetDstDisplayHeight() { return std::abs(m_rcDstDisplay.bottom - m_rcDstDisplay.top); }

// Stores the region as left, top, width and height. Left and top both -1 select the whole image.
// Otherwise only the far edges are clipped: on a 100 by 80 image, (10, 10, 150, 60) becomes 10,
// 10, 90, 50.
void CDIB::SetRgnRect(CRect rect, int flag) {
  // Without an original image the last recorded size stands in.
  long w = m_pOrgDIB ? m_pOrgDIB->biWidth : m_sizeDIB.cx;
  long h = m_pOrgDIB ? std::labs(m_pOrgDIB->biHeight) : m_sizeDIB.cy;
  if (rect.left == -1 && rect.top == -1) {
    rect = CRect(0, 0, static_cast<LONG>(w), static_cast<LONG>(h));
  } else {
    rect.right = std::min<LONG>(rect.right, static_cast<LONG>(w));
    rect.bottom = std::min<LONG>(rect.bottom, static_cast<LONG>(h));
  }
  m_rcRgn[0] = rect.left;
  m_rcRgn[1] = rect.top;
  m_rcRgn[2] = rect.right - rect.left;
  m_rcRgn[3] = rect.bottom - rect.top;
  m_nRgnFlag = flag;
}

void CDIB::GetRgnRect(CRect& rect, int) {
  rect = CRect(m_rcRgn[0], m_rcRgn[1], m_rcRgn[0] + m_rcRgn[2], m_rcRgn[1] + m_rcRgn[3]);
}

void CDIB::SetRgnFlag(int flag) { m_nRgnFlag = flag; }

void CDIB::SetRgnStyle(int style) {
  m_nRgnStyle = style;
  // Style 0 switches the region off: its display corner goes to -1 and the flag is cleared, while
  // the region rectangle itself stays.
  if (style == 0) {
    m_rcRgnDisplay.left = m_rcRgnDisplay.top = -1;
    m_nRgnFlag = 0;
  }
}

void CDIB::SetRgnDisplayType(int type) { m_nRgnDisplayType = type; }

// Takes a rectangle in display pixels and stores it as a region in image pixels. The zoom of this
// moment is kept with it, so GetRgnDisplay maps back by the same factors even if the zoom has
// changed since. At zoom 0.5, display columns 50 to 100 become image columns 100 to 200 and return
// as 50 to 100. Fractions are cut off, so other values may come back slightly smaller.
void CDIB::SetRgnDisplay(CRect rect) {
  m_ptRgnDisplay.x = FloatToIntBits(m_fXZoom);
  m_ptRgnDisplay.y = FloatToIntBits(m_fYZoom);
  // A zoom of zero gives the factor 0 and so an empty region, instead of a division by zero.
  const float ix = m_fXZoom != 0 ? 1.0f / m_fXZoom : 0.0f, iy = m_fYZoom != 0 ? 1.0f / m_fYZoom : 0.0f;
  SetRgnRect(CRect(static_cast<LONG>(static_cast<float>(rect.left) * ix), static_cast<LONG>(static_cast<float>(rect.top) * iy),
                   static_cast<LONG>(static_cast<float>(rect.right) * ix), static_cast<LONG>(static_cast<float>(rect.bottom) * iy)),
             0);
}

void CDIB::GetRgnDisplay(CRect& rect) {
  const float zx = IntBitsToFloat(m_ptRgnDisplay.x), zy = IntBitsToFloat(m_ptRgnDisplay.y);
  rect = CRect(static_cast<LONG>(static_cast<float>(m_rcRgn[0]) * zx), static_cast<LONG>(static_cast<float>(m_rcRgn[1]) * zy),
               static_cast<LONG>(static_cast<float>(m_rcRgn[0] + m_rcRgn[2]) * zx),
               static_cast<LONG>(static_cast<float>(m_rcRgn[1] + m_rcRgn[3]) * zy));
}

// The four values are passed on as stored, so right and bottom of the result carry the width and
// height. Callers must not take them for edges. Any other selector gives an empty rectangle.
void CDIB::GetRectImage(CRect& rect, int which) {
  if (which == 0)
    rect = CRect(m_rcImage[0], m_rcImage[1], m_rcImage[2], m_rcImage[3]);
  else if (which == 1)
    rect = CRect(m_rcRectImage.left, m_rcRectImage.top, m_rcRectImage.right, m_rcRectImage.bottom);
  else
    rect = CRect();
}

// The common first step of both SetRectImage forms: brings the display copy to the wanted size. It
// fails only when no image is selected.
bool CDIB::ZoomForRectImage(CSize size) {
  if (!SelectedSlot()) {
    ErrorMessage(kErrNoImage);
    return false;
  }
  const float ow = static_cast<float>(m_sizeDIB.cx), oh = static_cast<float>(m_sizeDIB.cy);
  // An empty image gives the factor 0 instead of a division by zero.
  const float zx = ow > 0 ? static_cast<float>(size.cx) / ow : 0, zy = oh > 0 ? static_cast<float>(size.cy) / oh : 0;
  // A zoom that fails leaves the display copy as it was; the rectangles are set all the same.
  if (!m_pZoomDIB || m_nShowFlag == 0 || zx != m_fRgnXZoom || zy != m_fRgnYZoom) SetZoom(size);
  return true;
}

// Mode 0 sets the image rectangle (the caller sets its zoomed twin), mode 1
// the zoomed image rectangle alone, any other mode both to the same values.
void CDIB::StoreRectImage(const RECT& plain, int mode) {
  // Copies the four values in the order left, top, width, height, so m_rcImage must match RECT in
  // layout.
  if (mode != 1) std::memcpy(m_rcImage, &plain, sizeof m_rcImage);
  if (mode != 0) m_rcRectImage = plain;
}

// Records a rectangle of the image and, in mode 0, its place in the zoomed picture. The zoom must
// be settled first, because m_fXZoom and m_fYZoom are read after it.
int CDIB::SetRectImage(CRect rect, CSize size, int mode) {
  if (!ZoomForRectImage(size)) return 0;
  // Right and bottom hold the width and height from here on; the formulas below depend on that.
  const RECT plain{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  StoreRectImage(plain, mode);
  if (mode == 0) {
    const float X = m_fXZoom, Y = m_fYZoom;
    m_rcRectImage.left = static_cast<LONG>(static_cast<float>(plain.left) * X);
    // Turns the vertical position round to count from the opposite edge. For an image 100 high,
    // top 20 and height 30 give 100 - 30 - 20 - 1 = 49; at zoom 2 that is 98.5 and is stored as
    // 98.
    m_rcRectImage.top = static_cast<LONG>(static_cast<float>(m_sizeDIB.cy - plain.bottom - plain.top - 1) * Y + 0.5f);
    m_rcRectImage.right = static_cast<LONG>(static_cast<float>(plain.right) * X);
    m_rcRectImage.bottom = static_cast<LONG>(static_cast<float>(plain.bottom) * Y);
  }
  // The rectangles are already stored when this returns 0; it reports that both zoom factors are
  // above 100.
  return (m_fRgnXZoom > 100 && m_fRgnYZoom > 100) ? 0 : 1;
}

// Works like the form above, but scales by the caller's factor instead of the object's zoom.
int CDIB::SetRectImage(CRect rect, CSize size, float zoom, int mode) {
  if (!ZoomForRectImage(size)) return 0;
  const RECT plain{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  StoreRectImage(plain, mode);
  if (mode == 0) {
    m_rcRectImage.left = static_cast<LONG>(static_cast<float>(plain.left) * zoom);
    // Here the far edge is subtracted without the extra 1 and the result is cut off, not rounded:
    // for an image 100 high, a bottom of 50 at zoom 2 gives 100.
    m_rcRectImage.top = static_cast<LONG>(static_cast<float>(m_sizeDIB.cy - rect.bottom) * zoom);
    m_rcRectImage.right = static_cast<LONG>(static_cast<float>(plain.right) * zoom + 0.5f);
    m_rcRectImage.bottom = static_cast<LONG>(static_cast<float>(plain.bottom) * zoom + 0.5f);
  }
  return zoom > 100 ? 0 : 1;
}

// Replaces the display copy by an enlarged piece of the selected image. An empty target size
// counts as success with nothing done.
int CDIB::MagnifyRectDIB(CRect rect, CSize size) {
  if (size.cx == 0 || size.cy == 0) return 1;
  if (!SelectedSlot()) {
    SetLastError(kErrNoImage);
    return 0;
  }
  const LONG rw = rect.Width(), rh = rect.Height();
  // Only enlargements: the kernels cannot shrink one side while growing the other.
  if (rw <= 0 || rh <= 0 || size.cx < rw || size.cy < rh || (size.cx == rw && size.cy == rh)) return 0;
  BITMAPINFOHEADER* cut = GetRectDIB(rect);
  if (!cut) return 0;
  m_rcImage[0] = rect.left;
  m_rcImage[1] = rect.top;
  m_rcImage[2] = rw;
  m_rcImage[3] = rh;
  // 1-bit pieces have their own enlarging routine. The cut piece is temporary and is freed whether
  // or not this succeeds.
  BITMAPINFOHEADER* big = IsMonoImage(cut) ? EnlargeMono(cut, size.cx, size.cy) : EnlargeOther(cut, size.cx, size.cy);
  FreeDIB(cut);
  if (!big) return 0;
  // The old display copy goes only once the new one exists, so a failed enlargement leaves it in
  // place.
  FreeDIB(m_pZoomDIB);
  m_pZoomDIB = big;
  m_ptMagnify[0] = rect.left;
  m_ptMagnify[1] = rect.top;
  // The offset of the left edge within a group of eight pixels: left = 13 gives 5.
  m_ptMagnify[2] = rect.left % 8;
  m_sizeShowDIB = size;
  m_nShowFlag = 4;
  // The magnified picture holds nothing but the piece, so its rectangle starts at zero.
  m_rcRectImage = RECT{0, 0, size.cx, size.cy};
  // The factors relate to the piece, not the whole image: 50 columns shown on 200 give 4.
  m_fRgnXZoom = static_cast<float>(size.cx) / static_cast<float>(rw);
  m_fRgnYZoom = static_cast<float>(size.cy) / static_cast<float>(rh);
  return 1;
}

// Maps a rectangle in place from one zoom size to another. Right and bottom are lowered by 2
// before the lookup and raised by 2 at the end, so that margin is not scaled. Equal sizes leave
// the rectangle untouched.
void CDIB::SetZoomRect(CSize from, CSize to, CRect& rect) {
  if (from.cx == to.cx && from.cy == to.cy) return;
  rect.right -= 2;
  rect.bottom -= 2;
  if (to.cx <= 0 || to.cy <= 0 || from.cx <= 0 || from.cy <= 0) return;
  // An edge that lies in no block keeps -1.
  LONG left = -1, right = -1, top = -1, bottom = -1;
  if (to.cx < from.cx && to.cy < from.cy) {
    // Which target column's block holds the source column; rows with both
    // block ends counted, the later block winning.
    std::vector<uint32_t> cols = SpreadBlocks(static_cast<uint32_t>(from.cx), static_cast<uint32_t>(to.cx));
    for (uint32_t i = 0, start = 0; i < cols.size(); start += cols[i], ++i) {
      // Shrinking 10 columns to 5 in blocks of two, column 5 lies in the block from 4 up to but
      // not including 6, so it maps to column 2.
      if (rect.left >= static_cast<LONG>(start) && rect.left < static_cast<LONG>(start + cols[i])) left = static_cast<LONG>(i);
      if (rect.right >= static_cast<LONG>(start) && rect.right < static_cast<LONG>(start + cols[i])) right = static_cast<LONG>(i);
    }
    std::vector<uint32_t> rows = SpreadBlocks(static_cast<uint32_t>(from.cy), static_cast<uint32_t>(to.cy));
    for (uint32_t i = 0, start = 0; i < rows.size(); start += rows[i], ++i) {
      if (rect.top >= static_cast<LONG>(start) && rect.top <= static_cast<LONG>(start + rows[i])) top = static_cast<LONG>(i);
      if (rect.bottom >= static_cast<LONG>(start) && rect.bottom <= static_cast<LONG>(start + rows[i])) bottom = static_cast<LONG>(i);
    }
  } else {
    // The first target column of the source column's block.
    std::vector<uint32_t> cols = SpreadBlocks(static_cast<uint32_t>(to.cx), static_cast<uint32_t>(from.cx));
    for (uint32_t i = 0, start = 0; i < cols.size(); start += cols[i], ++i) {
      // Enlarging 5 columns to 10 in blocks of two, column 3 maps to 6, the start of its block.
      if (rect.left == static_cast<LONG>(i)) left = static_cast<LONG>(start);
      if (rect.right == static_cast<LONG>(i)) right = static_cast<LONG>(start);
    }
    std::vector<uint32_t> rows = SpreadBlocks(static_cast<uint32_t>(to.cy), static_cast<uint32_t>(from.cy));
    for (uint32_t i = 0, start = 0; i < rows.size(); start += rows[i], ++i) {
      if (rect.top == static_cast<LONG>(i)) top = static_cast<LONG>(start);
      if (rect.bottom == static_cast<LONG>(i)) bottom = static_cast<LONG>(start);
    }
  }
  rect = CRect(left, top, right + 2, bottom + 2);
}
