// Page margins (millimetres and their pixels), added around the image or
// made by reducing the image inside the page.
#include <cstring>
#include "argument_checks.h"
#include "geometry_internal.h"
#include "last_error.h"
#include "wjimage/cdib.h"

using namespace wjimage;

namespace {
// Keeps page margins in millimetres and pixels, and builds bordered copies of the selected image.
// SetMarginDIB has to come first, since ReplaceWithMargins reads the pixel values it stored. From
// there one path grows the page around the picture and the other shrinks the picture inside the
// page. Both put the palette order right, clear the border bands, copy the picture in and return a
// new bitmap, which then takes the selected image's place.
bool TwoColour(const BITMAPINFOHEADER* img) {
  return img->biClrUsed == 2 || (img->biClrUsed == 0 && BitCount(img) == 1);
}
long Height(const BITMAPINFOHEADER* img) { return std::labs(img->biHeight); }
}  // namespace

int CDIB::SetMarginDIB(_RESOLUTION res, int left, int right, int top, int bottom) {
  // Four zeros succeed but leave the earlier margins in force.
  if (!left && !right && !top && !bottom) return 1;
  NormalizeResolution(res);
  // Whole pixels per millimetre, rounded down: 300 dots per inch give 3000 / 254 = 11, so 10 mm
  // become 110 pixels. 64 bits keep the products from overflowing.
  int64_t kx = int64_t{res.x} * 10 / 254, ky = int64_t{res.y} * 10 / 254;
  const int64_t pixels[4] = {left * kx, right * kx, top * ky, bottom * ky};
  // No page is wider or higher than the 16-bit sides of an image: a margin
  // beyond them is refused and the margins stay as they were.
  for (int64_t v : pixels)
    if (v < -kMaxImageSide || v > kMaxImageSide) {
      SetLastError(kErrFormat);
      return 0;
    }
  int mm[4] = {left, right, top, bottom};
  std::memcpy(m_nMargin, mm, sizeof mm);
  for (int k = 0; k < 4; ++k) m_nMarginPixel[k] = static_cast<int>(pixels[k]);
  return 1;
}

void CDIB::GetMarginDIB(int& left, int& right, int& top, int& bottom) {
  left = m_nMargin[0];
  right = m_nMargin[1];
  top = m_nMargin[2];
  bottom = m_nMargin[3];
}

int CDIB::ClearMarginDIB(BITMAPINFOHEADER* image, int left, int right, int top, int bottom) {
  if (!image) return 0;
  LONG w = image->biWidth, h = static_cast<LONG>(Height(image));
  // The bands overlap at the corners, which are simply cleared twice; a zero margin gives an empty
  // band, skipped below.
  const CRect bands[4] = {CRect(0, 0, w, top), CRect(0, 0, left, h), CRect(w - right, 0, w, h),
                          CRect(0, h - bottom, w, h)};
  bool mono = TwoColour(image) && image->biBitCount == 1;
  int ok = 1;
  for (const CRect& band : bands) {
    if (band.Width() <= 0 || band.Height() <= 0) continue;
    // A failed band is remembered but does not stop the others.
    if (!(mono ? ClearDIBMono(image, band) : ClearDIBColor(image, band))) ok = 0;
  }
  return ok;
}

// Swapping the two colours and inverting the pixels together keeps the picture looking the same.
// Only the blue byte of entry 0 decides, and the change is made in the image passed in.
void CDIB::MakeWhiteFirst(BITMAPINFOHEADER* image) {
  if (!TwoColour(image) || image->biBitCount != 1 || DibColors(image)[0].rgbBlue != 0) return;
  std::swap(DibColors(image)[0], DibColors(image)[1]);
  NegaPosiDIBMono(image, CRect(0, 0, image->biWidth, static_cast<LONG>(Height(image))));
}

char* CDIB::MagnifyMargin(BITMAPINFOHEADER* image, int left, int right, int top, int bottom, int width) {
  // No margins means no new page and no error message, so ReplaceWithMargins returns 0.
  if (!left && !right && !top && !bottom) return nullptr;
  if (!image || image->biSize < 40 || left < 0 || right < 0 || top < 0 || bottom < 0) {
    ErrorMessage(kErrFormat);
    return nullptr;
  }
  BITMAPINFOHEADER* inner = image;
  long w = image->biWidth, h = Height(image);
  // The width is the whole page's: a 1000 x 1400 picture with 50 at each side and width 600 gets
  // 500 pixels, factor 0.5, height 700.
  if (width && width < w + left + right) {
    const int64_t iw = int64_t{width} - left - right;
    if (iw <= 0) {
      ErrorMessage(kErrFormat);
      return nullptr;
    }
    // Scaled through the display copy (a reduction: the page is narrower).
    float factor = static_cast<float>(iw) / static_cast<float>(w);
    // A very flat picture still keeps one row.
    CSize size(static_cast<LONG>(iw), static_cast<LONG>(std::max(1L, static_cast<long>(factor * static_cast<float>(h) + 0.5f))));
    if (!SetZoom(image, size) || m_nShowFlag != 2 || !m_pZoomDIB) {
      ErrorMessage(kErrNoMemory);
      return nullptr;
    }
    // Borrowed: the member still points to the zoom copy, so it must not be freed here.
    inner = m_pZoomDIB;
  }
  // The page with its margins has 16-bit sides too.
  long iw = inner->biWidth, ih = Height(inner);
  if (iw + left + right > kMaxImageSide || ih + top + bottom > kMaxImageSide) {
    ErrorMessage(kErrFormat);
    return nullptr;
  }
  MakeWhiteFirst(inner);
  BITMAPINFOHEADER* page = SameShapeDIB(inner, static_cast<int>(iw + left + right), static_cast<int>(ih + top + bottom));
  if (!page) {
    ErrorMessage(kErrNoMemory);
    return nullptr;
  }
  ClearMarginDIB(page, left, right, top, bottom);
  CombineDIB(page, left, top, static_cast<int>(iw), static_cast<int>(ih), inner, 0);
  return reinterpret_cast<char*>(page);
}

// Without a narrower width the page keeps its size: 1000 x 1400 with margins of 50 holds a 900 x
// 1300 picture, so the proportions can shift.
char* CDIB::ReduceMargin(BITMAPINFOHEADER* image, int left, int right, int top, int bottom, int width) {
  if (!left && !right && !top && !bottom) return nullptr;
  if (!image || image->biSize < 40 || left < 0 || right < 0 || top < 0 || bottom < 0) {
    ErrorMessage(kErrFormat);
    return nullptr;
  }
  long w = image->biWidth, h = Height(image);
  long iw = w - left - right, ih = h - top - bottom;
  long ow = w, oh = h;
  if (width && width < iw) {
    // The whole picture fitted to the narrower width.
    const int64_t fw = int64_t{width} - left - right;
    if (fw <= 0) {
      ErrorMessage(kErrFormat);
      return nullptr;
    }
    CSize fit = GetFitWidthSize(CRect(0, 0, static_cast<LONG>(fw), static_cast<LONG>(ih)), CSize(w, h), m_Resolution);
    iw = fit.cx;
    ih = std::min<long>(fit.cy, h);
    // The page shrinks to the fitted picture plus its margins.
    ow = iw + left + right;
    oh = ih + top + bottom;
  }
  if (iw <= 0 || ih <= 0) {
    ErrorMessage(kErrFormat);
    return nullptr;
  }
  MakeWhiteFirst(image);
  BITMAPINFOHEADER* page = SameShapeDIB(image, static_cast<int>(ow), static_cast<int>(oh));
  DibHolder reduced(ReduceDIB(image, CSize(static_cast<LONG>(iw), static_cast<LONG>(ih))));
  if (!page || !reduced) {
    // The page is a plain pointer and must be freed by hand; the reduced copy is released by its
    // holder.
    FreeDIB(page);
    ErrorMessage(kErrNoMemory);
    return nullptr;
  }
  ClearMarginDIB(page, left, right, top, bottom);
  CombineDIB(page, left, top, static_cast<int>(iw), static_cast<int>(ih), reduced.get(), 0);
  return reinterpret_cast<char*>(page);
}

int CDIB::ReplaceWithMargins(bool magnify, int width) {
  BITMAPINFOHEADER* img = SelectedSlot();
  // The display copy is made from the image; it takes no margins itself.
  // A page width is 0 (none) or a width: a negative one is refused.
  if (!img || m_nSrcDIB == 1 || width < 0) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  const int* m = m_nMarginPixel;
  char* made = magnify ? MagnifyMargin(img, m[0], m[1], m[2], m[3], width)
                       : ReduceMargin(img, m[0], m[1], m[2], m[3], width);
  // On failure the selected image stays in its slot.
  if (!made) return 0;
  ReplaceSelected(reinterpret_cast<BITMAPINFOHEADER*>(made));
  return 1;
}

int CDIB::MagnifyMarginDIB(int width) { return ReplaceWithMargins(true, width); }
int CDIB::ReduceMarginDIB(int width) { return ReplaceWithMargins(false, width); }
