// Resampling the image to a new resolution (optionally within fax page
// size) and writing thumbnails.
#include <cctype>
#include <cstring>
#include <string>
#include "argument_checks.h"
#include "geometry_internal.h"
#include "last_error.h"
#include "wjimage/cdib.h"

using namespace wjimage;

namespace {
constexpr long kFaxWidth = 1728;
constexpr long kFaxHeight = 2338;
}  // namespace

// Makes the display copy of the selected image at size (zoom is the fit
// rule to use: 0 the plain zoom, 1 the fit to the width) and adopts it in
// place of the selected image with the new resolution.
int CDIB::Resample(int width, int height, const _RESOLUTION& res) {
  BITMAPINFOHEADER* img = SelectedSlot();
  const bool sameSize = width == img->biWidth && height == std::labs(img->biHeight);
  if (!sameSize) {
    int saved = m_bFlagMagnifyMemory;
    m_bFlagMagnifyMemory = 1;
    CSize size(width, height);
    int zoomed = SetZoom(img, size);
    m_bFlagMagnifyMemory = saved;
    if (!zoomed || m_nShowFlag != 2 || !m_pZoomDIB) {
      ErrorMessage(kErrNoMemory);
      return 0;
    }
    return AdoptScaled(res);
  }
  m_Resolution = res;
  return 1;
}

int CDIB::AdoptScaled(const _RESOLUTION& res) {
  BITMAPINFOHEADER* scaled = m_pZoomDIB;
  m_pZoomDIB = nullptr;
  m_sizeShowDIB = CSize(1, 1);
  ReplaceSelected(scaled);
  m_Resolution = res;
  if (m_pOrgDIB) {
    long w = m_pOrgDIB->biWidth, h = std::labs(m_pOrgDIB->biHeight);
    m_sizeDIB = CSize(w, h);
    int rect[4] = {0, 0, static_cast<int>(w), static_cast<int>(h)};
    std::memcpy(m_rcImage, rect, sizeof rect);
    std::memcpy(m_rcRgn, rect, sizeof rect);
  }
  return 1;
}

int CDIB::ChangeResolutionDIB(_RESOLUTION res, int faxLimit) {
  NormalizeResolution(res);
  _RESOLUTION cur = m_Resolution;
  NormalizeResolution(cur);
  if (cur.x <= 0 || cur.y <= 0 || res.x <= 0 || res.y <= 0) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  float fx = static_cast<float>(res.x) / static_cast<float>(cur.x);
  float fy = static_cast<float>(res.y) / static_cast<float>(cur.y);
  if (fx == 1 && fy == 1) return 1;
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img || m_nSrcDIB == 1) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  long w = static_cast<long>(fx * static_cast<float>(img->biWidth) + 0.5f);
  long h = static_cast<long>(fy * static_cast<float>(std::labs(img->biHeight)) + 0.5f);
  if (faxLimit && w > kFaxWidth && h > kFaxHeight) {
    if (h < w) {
      h = h * kFaxWidth / w;
      w = kFaxWidth;
    } else {
      w = w * kFaxHeight / h;
      h = kFaxHeight;
    }
  }
  // The new image has 16-bit sides too.
  if (w > kMaxImageSide || h > kMaxImageSide) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  return Resample(static_cast<int>(std::max(1L, w)), static_cast<int>(std::max(1L, h)),
                  _RESOLUTION{res.x, res.y, 2});
}

int CDIB::ChangeResolution(_RESOLUTION res, CSize) {
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img || m_nSrcDIB == 1 || m_Resolution.x <= 0 || m_Resolution.y <= 0 || res.x <= 0 || res.y <= 0) {
    ErrorMessage(kErrFormat);
    return 0;
  }
  long w = static_cast<long>(static_cast<float>(res.x) / static_cast<float>(m_Resolution.x) * static_cast<float>(img->biWidth));
  long h = static_cast<long>(static_cast<float>(res.y) / static_cast<float>(m_Resolution.y) *
                             static_cast<float>(std::labs(img->biHeight)));
  if (w == img->biWidth && h == std::labs(img->biHeight)) {
    m_Resolution = res;
    return 1;
  }
  CRect rect(0, 0, static_cast<LONG>(std::max(1L, w)), static_cast<LONG>(std::max(1L, h)));
  if (!FitWidth(img, m_Resolution, rect) || m_nShowFlag != 2 || !m_pZoomDIB) {
    ErrorMessage(kErrNoMemory);
    return 0;
  }
  return AdoptScaled(res);
}

int CDIB::CreateThumbFile(char* path, CRect& rect) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  if (rect.Width() == 0 || rect.Height() == 0) rect = CRect(0, 0, 64, 64);
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img || !path || img->biSize < 40) {
    ErrorMessage(kErrNoImage);
    return 0;
  }
  m_nZoomMode = 3;
  if (!FitWindow(rect)) return 0;
  // A picture that already fits is shown as it is: then it is the thumbnail.
  BITMAPINFOHEADER* thumb = m_nShowFlag == 2 && m_pZoomDIB ? m_pZoomDIB : img;
  CDIB temp;
  _RESOLUTION res = m_Resolution;
  if (!temp.SetDIBObject(thumb, res)) return 0;
  std::string name(path);
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".jpg") return temp.StoreJPEGFile(path, 75);
  if (ext == ".pcx") return temp.StorePCXFile(path);
  if (ext == ".dcx") return temp.StoreDCXFile(path);
  if (ext == ".bmp") return temp.StoreBMPFile(path);
  // ".tif", no extension and any other extension: TIFF under the given path.
  return temp.StoreDIBObject(path);
}
