// The zoomed display copy: SetZoom, the reduction dispatch and the fit rules.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include "dib_internal.h"
#include "geometry_internal.h"
#include "last_error.h"
#include "wjimage/cdc.h"
#include "wjimage/cdib.h"
#include "zoom_kernels.h"

using namespace wjimage;

namespace {

long ImageWidth(const BITMAPINFOHEADER* image) { return image->biWidth; }
// A top-down bitmap stores a negative height, so the sign is dropped here; callers divide by this
// value and compare it with asked sizes.
long ImageHeight(const BITMAPINFOHEADER* image) { return std::labs(image->biHeight); }

// A resolution the fit rules can divide by: an unknown one counts as square.
void SquareWhenUnknown(int& x, int& y) {
  // One missing value discards both: 200 by 0 becomes 1 by 1, which sends the fit rules down their
  // equal-resolution branch. The callers pass their own by-value copies, so no stored resolution
  // changes.
  if (x <= 0 || y <= 0) x = y = 1;
}

// A side of a fitted size, truncated; one beyond what a LONG holds (from
// extreme windows, image sizes or resolutions) is held at its limit.
LONG Side(double v) {
  // NaN fails every comparison, so without this test it would come out as INT32_MAX below. The
  // limits come before the cast because converting an out-of-range double to LONG is undefined.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return v < static_cast<double>(INT32_MAX) ? static_cast<LONG>(v) : INT32_MAX;
}

// The size a fit to the width rw asks for.
CSize WidthFit(long rw, long w, long h, int x, int y) {
  SquareWhenUnknown(x, y);
  // The product is formed in 64 bits because LONG is 32 bits wide on Windows. A 1600 by 1200 image
  // fitted to width 800 gives 800 * 1200 / 1600 = 600; the division truncates.
  if (x == y) return CSize(rw, Side(static_cast<double>(static_cast<int64_t>(rw) * h / w)));
  double ch;
  if (x < y) {
    // Denser rows make the picture physically lower: 1000 by 1000 pixels at 100 by 200, fitted to
    // width 500, has divisor 2000 and height 250. The divisor is rounded to float, so the
    // truncated height can differ by a pixel from an all-double calculation.
    float divisor = static_cast<float>(static_cast<double>(w) * y / x);
    ch = static_cast<double>(rw) * h / divisor;
  } else {
    ch = static_cast<double>(rw) * h * x / (static_cast<double>(w) * y);
  }
  return CSize(rw, Side(ch));
}

// The size a fit to the height rh asks for.
CSize HeightFit(long rh, long w, long h, int x, int y) {
  SquareWhenUnknown(x, y);
  if (x == y) return CSize(Side(static_cast<double>(static_cast<int64_t>(rh) * w / h)), rh);
  // Inverse of the width rule: 1000 by 1000 pixels at 200 by 100, fitted to height 500, gives
  // width 250.
  return CSize(Side(static_cast<double>(rh) * w * y / (static_cast<double>(h) * x)), rh);
}

// True when the window rule fits the height (the width ratio is the larger).
bool WindowFitsHeight(long rw, long rh, long w, long h, int x, int y) {
  SquareWhenUnknown(x, y);
  float d, c;
  if (x <= y) {
    d = x == y ? static_cast<float>(rw) / static_cast<float>(w)
               : static_cast<float>(static_cast<double>(rw) * x / (static_cast<double>(w) * y));
    c = static_cast<float>(rh) / static_cast<float>(h);
  } else {
    d = static_cast<float>(rw) / static_cast<float>(w);
    c = static_cast<float>(static_cast<double>(rh) * y / (static_cast<double>(h) * x));
  }
  // The larger ratio belongs to the side with room to spare, so the other side sets the size. An
  // 800 by 600 window and a 1000 by 1000 square-pixel image give 0.8 > 0.6, hence a height fit of
  // 600 by 600. A tie goes to the width.
  return d > c;
}

}  // namespace

// Any value is stored; the range 0 to 3 is checked only when a two-colour image is reduced. A copy
// already made is not rebuilt.
void CDIB::SetZoomMode(int mode) { m_nZoomMode = mode; }

// The object keeps ownership: the next SetZoom that installs a copy frees this one. Zooms shown
// without a copy leave the old pointer in place, so read it together with m_nShowFlag.
BITMAPINFOHEADER* CDIB::GetZoomDIBAddress() { return m_pZoomDIB; }

// Failures are left in the last error without a message, which SetZoom then raises itself. The
// zoom mode matters to two-colour images only; others keep the first pixel of each source block.
BITMAPINFOHEADER* CDIB::ReduceDIB(BITMAPINFOHEADER* image, CSize size) {
  if (!image || size.cx <= 0 || size.cy <= 0) {
    SetLastError(kErrFormat);
    return nullptr;
  }
  if (IsMonoImage(image)) return ReduceMono(image, size.cx, size.cy, m_nZoomMode);
  return ReduceOther(image, size.cx, size.cy);
}

BITMAPINFOHEADER* CDIB::GetReduceDIB(BITMAPINFOHEADER* image, int width, int height) {
  return ReduceDIB(image, CSize(width, height));
}

int CDIB::SetZoom(CSize& size) {
  BITMAPINFOHEADER* image = SelectedSlot();
  if (!image) {
    ErrorMessage(kErrNoImage);
    return 0;
  }
  return SetZoom(image, size);
}

// Records a zoom that needs no new copy: flag 1 at equal size, 3 when drawing does the stretching.
// m_pZoomDIB is left untouched.
void CDIB::ShowAtOwnPixels(int flag, long w, long h, CSize size) {
  m_nShowFlag = flag;
  m_sizeShowDIB = size;
  m_fRgnXZoom = m_fXZoom = static_cast<float>(size.cx) / static_cast<float>(w);
  m_fRgnYZoom = m_fYZoom = static_cast<float>(size.cy) / static_cast<float>(h);
  FollowZoomWithAnnotations();
}

int CDIB::SetZoom(BITMAPINFOHEADER* image, CSize& size) {
  if (!image || image->biSize < 40) {
    ErrorMessage(kErrNoImage);
    return 0;
  }
  const long W = size.cx, w = ImageWidth(image), h = ImageHeight(image);
  // A zero width counts as success and changes nothing.
  if (W == 0) return 1;
  // A fit can truncate to zero, as 1000 by 5 fitted to width 100 does, so one row is kept. The
  // caller's size is changed too.
  if (size.cy == 0) size.cy = 1;
  const long H = size.cy;
  if (W < 0 || H < 0 || W > 0xFFFF || H > 0xFFFF || w <= 0 || h <= 0) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  if (!m_bFitZoom) {
    m_fRgnXZoom = static_cast<float>(W) / static_cast<float>(w);
    m_fRgnYZoom = static_cast<float>(H) / static_cast<float>(h);
  }
  m_bFitZoom = 0;
  const unsigned bits = image->biBitCount;
  BITMAPINFOHEADER* made = nullptr;
  if ((W > w && H < h) || (W < w && H > h)) {
    // One side grows, the other shrinks: two-colour images only, through a
    // copy enlarged along the growing side.
    if (bits != 1) return 0;
    if (m_nZoomMode < 0 || m_nZoomMode > 3) {
      ErrorMessage(1001);
      return 0;
    }
    // Each kernel refuses a size that goes against its direction, so two passes are needed: 1000
    // by 100 asked as 500 by 200 is first enlarged to 1000 by 200, then reduced.
    const DibHolder wide(W < w ? EnlargeMono(image, static_cast<int>(w), static_cast<int>(H))
                               : EnlargeMono(image, static_cast<int>(W), static_cast<int>(h)));
    if (wide) made = ReduceMono(wide.get(), static_cast<int>(W), static_cast<int>(H), m_nZoomMode);
    if (!made) {
      ErrorMessage(LastError());
      return 0;
    }
  } else if (W == w && H == h) {
    // At equal size a copy is made only so that the Dither call at the end has one; otherwise the
    // image is shown as it is.
    if (bits != 1 && m_bIs256Color) {
      made = reinterpret_cast<BITMAPINFOHEADER*>(CopyDIB(image));
      if (!made) return 0;
    } else {
      ShowAtOwnPixels(1, w, h, CSize(W, H));
      return 1;
    }
  } else if (W <= w && H <= h) {
    made = ReduceDIB(image, CSize(W, H));
    if (!made) {
      ErrorMessage(LastError());
      return 0;
    }
  } else {
    if (!m_bFlagMagnifyMemory || bits == 16 || bits == 32) {
      // Stretched when drawn.
      ShowAtOwnPixels(3, w, h, CSize(W, H));
      return 1;
    }
    made = bits == 1 ? EnlargeMono(image, static_cast<int>(W), static_cast<int>(H))
                     : EnlargeOther(image, static_cast<int>(W), static_cast<int>(H));
    if (!made) {
      ErrorMessage(LastError());
      return 0;
    }
  }
  // Install the new display copy (the image may have been the old copy itself).
  FreeDIB(m_pZoomDIB);
  // From here on only w, h and bits describe the source, since image may point to the memory just
  // freed.
  m_pZoomDIB = made;
  m_nShowFlag = 2;
  const long nw = ImageWidth(made), nh = ImageHeight(made);
  m_sizeShowDIB = CSize(nw, nh);
  // Region factors relate to the loaded size, display factors to the image passed in. With
  // m_sizeDIB 2000 wide, an image 1000 wide and W of 500, they are 0.25 and 0.5.
  const long ow = m_sizeDIB.cx > 0 ? m_sizeDIB.cx : w, oh = m_sizeDIB.cy > 0 ? m_sizeDIB.cy : h;
  m_fRgnXZoom = static_cast<float>(W) / static_cast<float>(ow);
  m_fRgnYZoom = static_cast<float>(H) / static_cast<float>(oh);
  m_fXZoom = static_cast<float>(nw) / static_cast<float>(w);
  m_fYZoom = static_cast<float>(nh) / static_cast<float>(h);
  FollowZoomWithAnnotations();
  const float X = m_fXZoom, Y = m_fYZoom;
  m_rcRectImage.left = static_cast<LONG>(static_cast<float>(m_rcImage[0]) * X);
  // Turns a position counted from the bottom into one from the top: h 100, offset 10 and extent 20
  // give 69, or 34 at factor 0.5. The right and bottom fields receive scaled extents, without left
  // or top added.
  m_rcRectImage.top = static_cast<LONG>(static_cast<float>(h - m_rcImage[1] - m_rcImage[3] - 1) * Y);
  m_rcRectImage.right = static_cast<LONG>(static_cast<float>(m_rcImage[2]) * X);
  m_rcRectImage.bottom = static_cast<LONG>(static_cast<float>(m_rcImage[3]) * Y);
  if (bits != 1 && m_bIs256Color == 1) Dither();
  return 1;
}

// Removes sizes where one side grows while the other shrinks by holding the shrinking side at the
// image's: 1200 by 80 asked of 1000 by 100 becomes 1200 by 100.
CSize CDIB::GetSetZoomSize(CSize asked, CSize image) {
  if (asked.cx == 0 && asked.cy == 0) return image;
  if (asked.cx > image.cx && asked.cy < image.cy) return CSize(asked.cx, image.cy);
  if (asked.cy > image.cy && asked.cx < image.cx) return CSize(image.cx, asked.cy);
  return asked;
}

CSize CDIB::GetFitWidthSize(CRect rect, CSize image, _RESOLUTION res) {
  if (image.cx <= 0 || image.cy <= 0) return CSize();
  return GetSetZoomSize(WidthFit(rect.Width(), image.cx, image.cy, res.x, res.y), image);
}

CSize CDIB::GetFitHeightSize(CRect rect, CSize image, _RESOLUTION res) {
  if (image.cx <= 0 || image.cy <= 0) return CSize();
  return GetSetZoomSize(HeightFit(rect.Height(), image.cx, image.cy, res.x, res.y), image);
}

// Chooses as FitWindow does, but only calculates and leaves the object unchanged.
CSize CDIB::GetFitSize(CRect rect, CSize image, _RESOLUTION res) {
  if (image.cx <= 0 || image.cy <= 0) return CSize();
  if (WindowFitsHeight(rect.Width(), rect.Height(), image.cx, image.cy, res.x, res.y))
    return GetFitHeightSize(rect, image, res);
  return GetFitWidthSize(rect, image, res);
}

int CDIB::FitWidth(CRect& rect) { return FitWidth(SelectedSlot(), m_Resolution, rect); }
int CDIB::FitHeight(CRect& rect) { return FitHeight(SelectedSlot(), m_Resolution, rect); }
int CDIB::FitWidth(BITMAPINFOHEADER* image, _RESOLUTION res, CRect& rect) { return FitSide(image, res, rect, false); }
int CDIB::FitHeight(BITMAPINFOHEADER* image, _RESOLUTION res, CRect& rect) { return FitSide(image, res, rect, true); }

// The fitted size goes to SetZoom without GetSetZoomSize, so a mixed grow and shrink result
// succeeds only for two-colour images.
int CDIB::FitSide(BITMAPINFOHEADER* image, const _RESOLUTION& res, const CRect& rect, bool height) {
  if (!image) {
    ErrorMessage(kErrNoImage);
    return 0;
  }
  const long w = ImageWidth(image), h = ImageHeight(image);
  if (w <= 0 || h <= 0) return 0;
  // The asked factors are stored before the zoom, which then keeps them.
  m_fRgnXZoom = static_cast<float>(rect.Width()) / static_cast<float>(w);
  m_fRgnYZoom = static_cast<float>(rect.Height()) / static_cast<float>(h);
  m_bFitZoom = 1;
  CSize size = height ? HeightFit(rect.Height(), w, h, res.x, res.y) : WidthFit(rect.Width(), w, h, res.x, res.y);
  return SetZoom(image, size);
}

int CDIB::FitWindow(CRect& rect) { return FitWindow(SelectedSlot(), m_Resolution, rect); }

int CDIB::FitWindow(BITMAPINFOHEADER* image, _RESOLUTION res, CRect& rect) {
  if (!image) {
    ErrorMessage(kErrNoImage);
    return 0;
  }
  const long w = ImageWidth(image), h = ImageHeight(image);
  // Must precede WindowFitsHeight, which divides by both sides.
  if (w <= 0 || h <= 0) return 0;
  if (WindowFitsHeight(rect.Width(), rect.Height(), w, h, res.x, res.y)) return FitHeight(image, res, rect);
  return FitWidth(image, res, rect);
}

int CDIB::FitActual(CDC* dc) { return FitActual(SelectedSlot(), dc); }

int CDIB::FitActual(BITMAPINFOHEADER* image, CDC* dc) {
  if (!image || !dc) return 0;
  // The device is asked in MM_TEXT, and the caller's mapping mode is put back before anything else
  // happens.
  int previous = dc->SetMapMode(MM_TEXT);
  const int dpiX = dc->GetDeviceCaps(LOGPIXELSX), dpiY = dc->GetDeviceCaps(LOGPIXELSY);
  dc->SetMapMode(previous);
  const long w = ImageWidth(image), h = ImageHeight(image);
  CSize size(w, h);
  // Scales to physical size only for unit 2 with both resolutions known: 1700 pixels at 200 on a
  // 96 dpi device become 816. Otherwise one image pixel maps to one device pixel.
  if (m_Resolution.unit == 2 && m_Resolution.x > 0 && m_Resolution.y > 0)
    size = CSize(static_cast<LONG>(static_cast<int64_t>(w) * dpiX / m_Resolution.x),
                 static_cast<LONG>(static_cast<int64_t>(h) * dpiY / m_Resolution.y));
  return SetZoom(image, size);
}
