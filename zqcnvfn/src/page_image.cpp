// The page image object and the preparation of a page for the PDF writer:
// background fill of text and table areas (mode 0), the unchanged page
// (mode 1), or the engine's masks with a cleaned, halved background
// (modes 2 and 3); then the page JPEG, unless the page is bi-level.
#include "page_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "cnv_engine.h"
#include "job_table.h"
#include "platform/global_memory.h"
#include "wjimage/cdib.h"

namespace zqcnv {
namespace {

// Frees a packed DIB handed out locked in global memory.
void FreeLocked(BITMAPINFOHEADER* dib) {
  if (dib == nullptr) return;
  HGLOBAL handle = ::GlobalHandle(dib);
  ::GlobalUnlock(handle);
  ::GlobalFree(handle);
}

bool KeepsDepth(int bits) { return bits == 24 || bits == 1; }

}  // namespace

CPageImage::CPageImage() : object_(std::make_unique<CDIB>()), image_(*object_) {}
CPageImage::~CPageImage() = default;

BITMAPINFOHEADER* CPageImage::SourceDIB() { return image_.GetSrcDIBPointer(); }
void CPageImage::Clear() { image_.ClearDIBObject(); }

void CPageImage::SetResolution(int x, int y) {
  xDpi_ = static_cast<int16_t>(x);
  yDpi_ = static_cast<int16_t>(y);
}

void CPageImage::SetQuality(int quality) { quality_ = static_cast<int16_t>(std::clamp(quality, 2, 255)); }

BITMAPINFOHEADER* CPageImage::LockedDIB() {
  void* handle = image_.GetDIB();
  return handle != nullptr ? static_cast<BITMAPINFOHEADER*>(::GlobalLock(handle)) : nullptr;
}

void CPageImage::FreeLockedDIB(BITMAPINFOHEADER* dib) { FreeLocked(dib); }

int CPageImage::SaveReduced(BITMAPINFOHEADER* page, const char* path, int fileType, int xRes, int yRes, int unit,
                            int width, int height) {
  BITMAPINFOHEADER* reduced = image_.GetReduceDIB(page, width, height);
  if (reduced == nullptr) return 0;
  _RESOLUTION res{xRes, yRes, unit};
  const int taken = image_.SetDIBObject(reduced, res);
  FreeLocked(reduced);
  if (!taken) return 0;
  const int saved = image_.Save(const_cast<char*>(path), fileType, quality_, 0);
  image_.ClearDIBObject();
  return saved == 1 ? 1 : 0;
}

int CPageImage::PreparePdfPage(const BITMAPINFOHEADER* page, _APL_REGN* regions, const char* jpegPath, int mode,
                               _TYR_MONO_IMAGE_DATA** masks) {
  _RESOLUTION res{xDpi_, yDpi_, 2};
  // The image object copies the page; the caller's page is never changed.
  if (!image_.SetDIBObject(const_cast<BITMAPINFOHEADER*>(page), res)) return 1;
  bitCount_ = image_.GetDIBitCount();

  if (mode == 0) {
    if (int r = FillBackgrounds(regions, res); r != 0) return r;
  } else if (mode == 1) {
    if (!KeepsDepth(bitCount_)) image_.ColorChangeDIB(24);
  } else if (mode == 2 || mode == 3) {
    if (int r = HighCompress(regions, masks, res); r != 0) return r;
  }

  if (bitCount_ == 1) return 0;  // the bi-level page goes to the writer as an image
  if (image_.Save(const_cast<char*>(jpegPath), kJpegFileType, quality_, 0) != 1) return 1;
  image_.ClearDIBObject();
  return 0;
}

// Mode 0: each text and table area of a working copy is overwritten with
// the engine's estimate of the page background there. The engine is given
// the working copy once, so one analysis of the page serves every region,
// and always lets it go before the copy is freed.
int CPageImage::FillBackgrounds(_APL_REGN* regions, const _RESOLUTION& res) {
  BITMAPINFOHEADER* working = LockedDIB();
  if (working == nullptr) return 1;
  TYR::TYREngine* engine = ThreadEngine();
  ICnvEngine& ocr = CnvEngine();
  bool given = false;
  for (_APL_REGN* r = regions; r != nullptr; r = r->next) {
    if (r->attr.kind == APL_KIND_PICTURE || r->attr.kind == APL_KIND_FIGURE) continue;
    std::lock_guard<platform::CriticalSection> lock(EngineCallLock());
    if (!given) ocr.SetOriginalImage(engine, working, xDpi_, yDpi_);
    given = true;
    _TYR_RECT rect;
    std::memcpy(&rect, &r->rect, sizeof rect);
    BITMAPINFOHEADER* background = nullptr;
    try {
      background = ocr.GetBgndImage(engine, &rect);
    } catch (...) {
      background = nullptr;  // the area keeps its pixels
    }
    if (background != nullptr) {
      image_.CombineDIB(working, r->rect.x, r->rect.y, r->rect.width, r->rect.height, background, 0);
      ocr.FreeMemory(background);
    }
  }
  if (given) {
    std::lock_guard<platform::CriticalSection> lock(EngineCallLock());
    ocr.SetOriginalImage(engine, nullptr, 0, 0);
  }
  const int taken = image_.SetDIBObject(working, const_cast<_RESOLUTION&>(res));
  FreeLocked(working);
  if (!taken) return 1;
  if (!KeepsDepth(bitCount_)) image_.ColorChangeDIB(24);
  return 0;
}

// Modes 2 and 3: the engine makes the masks and repaints the region areas
// of the object's image; a page that is not bi-level is then halved, each
// side dropping its remainder, keeping the full page's resolution.
int CPageImage::HighCompress(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA** masks, const _RESOLUTION& res) {
  if (!KeepsDepth(bitCount_)) image_.ColorChangeDIB(24);
  BITMAPINFOHEADER* image = image_.GetSrcDIBPointer();
  {
    std::lock_guard<platform::CriticalSection> lock(EngineCallLock());
    try {
      CnvEngine().PdfPreProc(ThreadEngine(), image, regions, masks);
    } catch (...) {
      image_.ClearDIBObject();
      return kPrepareEngineFailure;
    }
  }
  if (image_.GetDIBitCount() == 1) return 0;
  image = image_.GetSrcDIBPointer();
  BITMAPINFOHEADER* half = image_.GetReduceDIB(image, image->biWidth / 2, std::abs(image->biHeight) / 2);
  if (half == nullptr) return 1;
  image_.ClearDIBObject();
  const int taken = image_.SetDIBObject(half, const_cast<_RESOLUTION&>(res));
  FreeLocked(half);
  return taken ? 0 : 1;
}

}  // namespace zqcnv
