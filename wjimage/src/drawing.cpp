// Drawing the image and its annotations into a device context: at a
// point, through the display rectangle, a part of it, and printing.
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <new>
#include "ann_draw_scope.h"
#include "ann_objects.h"
#include "dib_internal.h"
#include "last_error.h"
#include "wjimage/cdc.h"
#include "wjimage/cdib.h"

using namespace wjimage;

namespace {

// The colour table is read straight behind the header, so the image must be one contiguous block.
const BITMAPINFO* Info(const BITMAPINFOHEADER* image) { return reinterpret_cast<const BITMAPINFO*>(image); }
// A top-down DIB stores its height as a negative number; sizes and row arithmetic here need the
// row count alone.
long Height(const BITMAPINFOHEADER* image) { return std::labs(image->biHeight); }

// Text mapping mode and the object's palette for one drawing call; the
// mapping mode is restored unless the caller keeps it.
class DrawingScope {
 public:
  // Mapping mode and palette are changed before any drawing, since the coordinates passed later
  // are device pixels. A null palette leaves the one selected in the dc alone.
  DrawingScope(CDC* dc, HPALETTE palette, bool restoreMode) : dc_(dc), restore_(restoreMode) {
    mode_ = dc->GetMapMode();
    if (mode_ != MM_TEXT) dc->SetMapMode(MM_TEXT);
    if (palette) {
      oldPalette_ = dc->SelectPalette(palette, FALSE);
      dc->RealizePalette();
      selected_ = true;
    }
  }
  // The palette goes back in either case; restoreMode governs the mapping mode only. The object
  // therefore has to live until the last drawing call, and early returns need no cleanup of their
  // own.
  ~DrawingScope() {
    if (selected_) dc_->SelectPalette(oldPalette_, FALSE);
    if (restore_ && mode_ != MM_TEXT) dc_->SetMapMode(mode_);
  }
  // A copy would restore the same dc a second time.
  DrawingScope(const DrawingScope&) = delete;
  DrawingScope& operator=(const DrawingScope&) = delete;

 private:
  CDC* dc_;
  bool restore_;
  int mode_;
  HPALETTE oldPalette_ = nullptr;
  // A flag of its own, so that a null oldPalette_ is not mistaken for "nothing was selected".
  bool selected_ = false;
};

// Draws a whole image 1:1 with its source origin at (xSrc, ySrc) from the lower left.
void DrawOneToOne(CDC* dc, const BITMAPINFOHEADER* image, int x, int y, DWORD w, DWORD h, int xSrc, int ySrc) {
  dc->SetDIBitsToDevice(x, y, w, h, xSrc, ySrc, 0, static_cast<UINT>(Height(image)), nullptr, Info(image),
                        DIB_RGB_COLORS);
}

void Stretch(CDC* dc, const BITMAPINFOHEADER* image, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc,
             int hSrc) {
  // COLORONCOLOR drops surplus rows and columns instead of combining them. DrawingScope does not
  // put the former stretch mode back.
  dc->SetStretchBltMode(COLORONCOLOR);
  dc->StretchDIBits(x, y, w, h, xSrc, ySrc, wSrc, hSrc, nullptr, Info(image), DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

// With show flag 0 the zoom is set from an empty size first, and the flag is read again
// afterwards, so a mode set by that call takes effect at once. A missing image is reported for
// flags 1 to 3 only; with other flags the result may be null without a message, and callers must
// not dereference it.
BITMAPINFOHEADER* CDIB::ImageToShow() {
  if (m_nShowFlag == 0) {
    CSize none;
    SetZoom(none);
  }
  BITMAPINFOHEADER* image = m_nShowFlag == 2 ? m_pZoomDIB : SelectedSlot();
  if ((m_nShowFlag >= 1 && m_nShowFlag <= 3) && !image) ErrorMessage(kErrNoImage);
  return image;
}

void CDIB::ShowDIB(CDC* dc, CPoint& point) {
  if (!dc) return;
  DrawingScope scope(dc, m_hPalette, true);
  BITMAPINFOHEADER* image = ImageToShow();
  if ((m_nShowFlag >= 1 && m_nShowFlag <= 3) && !image) return;
  switch (m_nShowFlag) {
    case 1:
    case 2:
      DrawOneToOne(dc, image, point.x, point.y, static_cast<DWORD>(image->biWidth), static_cast<DWORD>(Height(image)), 0, 0);
      break;
    case 3:
      Stretch(dc, image, point.x, point.y, m_sizeShowDIB.cx, m_sizeShowDIB.cy, 0, 0, image->biWidth,
              static_cast<int>(Height(image)));
      break;
    default:
      ErrorMessage(1001);
      break;
  }
  // Image first, then annotations, then the region frame, so that each lies over the one before.
  DrawAnnObjects(dc, 0);
  // A left and top of -1 mark "no region". The corners may be stored in either order: left 80 and
  // right 20 give a frame from 20 to 80.
  if (m_nRgnDisplayType && !(m_rcRgnDisplay.left == -1 && m_rcRgnDisplay.top == -1)) {
    RECT r{std::min(m_rcRgnDisplay.left, m_rcRgnDisplay.right), std::min(m_rcRgnDisplay.top, m_rcRgnDisplay.bottom),
           std::max(m_rcRgnDisplay.left, m_rcRgnDisplay.right), std::max(m_rcRgnDisplay.top, m_rcRgnDisplay.bottom)};
    dc->DrawFocusRect(&r);
  }
}

void CDIB::ShowImage(CDC* dc, CPoint point) {
  if (!dc) return;
  DrawingScope scope(dc, m_hPalette, true);
  BITMAPINFOHEADER* image = ImageToShow();
  if ((m_nShowFlag >= 1 && m_nShowFlag <= 3) && !image) return;
  const RECT& d = m_rcDisplay;  // left, top, width, height
  switch (m_nShowFlag) {
    case 1:
    case 2:
      // The source origin counts from the lower edge, so scrolling down means a negative value:
      // with 100 rows and a top of 40 the source covers rows -40 to 59 from the bottom, which puts
      // row 40 from the top at point.y.
      DrawOneToOne(dc, image, point.x, point.y, static_cast<DWORD>(image->biWidth), static_cast<DWORD>(Height(image)),
                   d.left, -d.top);
      break;
    case 3:
      Stretch(dc, image, point.x, point.y, d.right, d.bottom, d.left, d.top, image->biWidth, static_cast<int>(Height(image)));
      break;
    default:
      ErrorMessage(1001);
      break;
  }
  DrawAnnObjects(dc, 1);
  // The -1 marker is tested before the origin is subtracted, because a scrolled region can
  // properly end up at -1 in client coordinates.
  if (m_nRgnDisplayType && !(m_rcRgnDisplay.left == -1 && m_rcRgnDisplay.top == -1)) {
    // Document to client coordinates: the display origin is subtracted.
    RECT r{std::min(m_rcRgnDisplay.left, m_rcRgnDisplay.right) - d.left,
           std::min(m_rcRgnDisplay.top, m_rcRgnDisplay.bottom) - d.top,
           std::max(m_rcRgnDisplay.left, m_rcRgnDisplay.right) - d.left,
           std::max(m_rcRgnDisplay.top, m_rcRgnDisplay.bottom) - d.top};
    dc->DrawFocusRect(&r);
  }
}

// Unlike the two methods above, this one never sets the zoom, so flag 0 draws nothing. The
// selected image must exist even in modes 2 and 4, which draw the zoomed one.
void CDIB::ShowRgnRectDIB(CDC* dc, int x, int y, int width, int height) {
  if (!dc) return;
  BITMAPINFOHEADER* selected = SelectedSlot();
  if (!selected) {
    ErrorMessage(kErrNoImage);
    return;
  }
  DrawingScope scope(dc, m_hPalette, true);
  const int* r = m_rcImage;  // x, y, width, height of the original's part
  const long h = Height(selected);
  switch (m_nShowFlag) {
    case 1:
      DrawOneToOne(dc, selected, x, y, static_cast<DWORD>(r[2]), static_cast<DWORD>(r[3]), r[0],
                   static_cast<int>(h - r[1] - r[3] - 1));
      break;
    case 2:
      // m_rcRectImage holds a width and height in right and bottom; its top is passed on unchanged
      // as a distance from the lower edge.
      if (m_pZoomDIB)
        DrawOneToOne(dc, m_pZoomDIB, x, y, static_cast<DWORD>(m_rcRectImage.right), static_cast<DWORD>(m_rcRectImage.bottom),
                     m_rcRectImage.left, m_rcRectImage.top);
      break;
    case 3:
      // The part's last row and column are included, hence the + 1. With h 100, r[1] 10 and r[3]
      // 20 the source starts 69 rows from the bottom and takes 21, which are rows 10 to 30 from
      // the top.
      Stretch(dc, selected, x, y, width, height, r[0], static_cast<int>(h - r[1] - r[3] - 1), r[2] + 1, r[3] + 1);
      break;
    case 4:
      // The position x, y is not used here. A negative source column shifts the image right:
      // m_ptMagnify[2] 200 at zoom 4 gives -50, so column 0 lands at 50. The zoom is a divisor and
      // must not be 0.
      if (m_pZoomDIB && m_fRgnXZoom != 0)
        DrawOneToOne(dc, m_pZoomDIB, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height),
                     -static_cast<int>(static_cast<float>(m_ptMagnify[2]) / m_fRgnXZoom), 0);
      break;
    default:
      break;
  }
}

// Returns 0 only without a dc or image; trouble with the annotations still gives 1. The dc is left
// in MM_TEXT. The rectangle x1 to y2 counts only when fit is set.
int CDIB::PrintDIB(CDC* dc, int fit, int x1, int y1, int x2, int y2) {
  BITMAPINFOHEADER* image = SelectedSlot();
  if (!dc || !image) {
    ErrorMessage(kErrNoImage);
    return 0;
  }
  DrawingScope scope(dc, m_hPalette, false);
  const long H = dc->GetDeviceCaps(HORZRES), V = dc->GetDeviceCaps(VERTRES);
  const int dpiX = dc->GetDeviceCaps(LOGPIXELSX), dpiY = dc->GetDeviceCaps(LOGPIXELSY);
  const long w = image->biWidth, ih = Height(image);
  long x = m_Resolution.x, y = m_Resolution.y;
  // Where the image lands on the page: x, y, width, height.
  long px = 0, py = 0, pw = w, ph = ih;
  if (fit) {
    const long orgHeight = m_pOrgDIB ? Height(m_pOrgDIB) : ih;
    // Height corrected for device dots that are not square: 1000 rows at 600 by 300 dpi become
    // 500.
    long g = dpiX > 0 ? static_cast<long>(static_cast<float>(dpiY) / static_cast<float>(dpiX) * static_cast<float>(orgHeight)) : orgHeight;
    // g is a divisor below, and a small image could round it to 0.
    g = std::max(1L, g);
    if (x <= 0 || y <= 0) x = y = 1;  // an unknown resolution counts as square
    long sw, sh;
    if (x == y) {
      // The tighter direction decides. A 2400 by 3000 page with w 1000 and g 2000 has ratios 2.4
      // and 1.5, so the height fills the page and the width becomes 1500.
      if (static_cast<float>(H) / static_cast<float>(w) > static_cast<float>(V) / static_cast<float>(g)) {
        sw = w * V / g, sh = V;
      } else {
        sw = H, sh = g * H / w;
      }
    } else if (x < y) {
      if (static_cast<float>(y * H) / static_cast<float>(w * x) > static_cast<float>(V) / static_cast<float>(g)) {
        sw = w * y * V / x / g, sh = V;
      } else {
        sw = H, sh = g * H / std::max(1L, w * y / x);
      }
    } else {
      if (static_cast<float>(H) / static_cast<float>(w) > static_cast<float>(x * V) / static_cast<float>(y * g)) {
        // With x above y the rows lie further apart, so the height counts as g * x / y: 1000 rows
        // at 200 by 100 count as 2000.
        sw = w * V / std::max(1L, g * x / y), sh = V;
      } else {
        sw = H, sh = x * g * H / y / w;
      }
    }
    // Each axis is overridden separately; a pair of zeros keeps the fitted size for that axis.
    if (x1 || x2) sw = x2 - x1;
    if (y1 || y2) sh = y2 - y1;
    px = x1, py = y1, pw = sw, ph = sh;
    Stretch(dc, image, x1, y1, static_cast<int>(sw), static_cast<int>(sh), 0, 0, static_cast<int>(w), static_cast<int>(ih));
  } else if (x > 0 && y > 0) {
    // Physical size: 1000 columns at resolution 200 take 3000 dots on a 600 dpi device.
    // Multiplying before the integer division keeps the precision.
    pw = w * dpiX / x, ph = ih * dpiY / y;
    Stretch(dc, image, 0, 0, static_cast<int>(pw), static_cast<int>(ph), 0, 0, static_cast<int>(w),
            static_cast<int>(ih));
  } else {
    DrawOneToOne(dc, image, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(ih), 0, 0);
  }
  // The annotations over the image as they would be burnt in: the painter
  // maps original image pixels onto the part of the page the image took.
  // Text objects print with their print drawing, the others with their
  // normal drawing, each at zoom 1.
  QPainter* painter = dc->Painter();
  const long ow = m_pOrgDIB ? m_pOrgDIB->biWidth : w, oh = m_pOrgDIB ? Height(m_pOrgDIB) : ih;
  // A page size of 0 would collapse the painter's scale, and the original's size is a divisor.
  if (painter && !m_Objects.empty() && pw && ph && ow > 0 && oh > 0) {
    painter->save();
    painter->translate(static_cast<double>(px), static_cast<double>(py));
    painter->scale(static_cast<double>(pw) / static_cast<double>(ow), static_cast<double>(ph) / static_cast<double>(oh));
    try {
      wjimage::AnnDrawScope scope(m_Objects, wjimage::AnnDrawScope::DevicePixels(dc));
      for (CAnnDrawObj* o : m_Objects) {
        if (scope.Spent()) break;
        if (dynamic_cast<CAnnDrawText*>(o))
          o->PrintShape(dc, 0);
        else
          o->AtZoomOne([&] { o->DrawShape(dc, 0); });
      }
    } catch (const std::bad_alloc&) {
      // Caught here so that the painter's state is still restored; the image itself is already
      // drawn.
      SetLastError(kErrNoMemory);
    }
    painter->restore();
  }
  return 1;
}
