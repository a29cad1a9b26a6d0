// The image files of Office pages: region pictures, the background of
// format 31 and the halved page of format 32.
#include <cstdlib>
#include <mutex>

#include "cnv_engine.h"
#include "job_table.h"
#include "page_image.h"
#include "platform/global_memory.h"
#include "wjimage/cdib.h"

namespace zqcnv {
namespace {

// Turns packed DIBs into image files at half size, each method returning 0 for success and 1 for
// failure. SavePicture and SaveHalfPage finish in SaveReduced, which loads its result into image_
// and clears it again; MakeOfficeBackground does that loading and saving itself. SetResolution
// must come first, because xDpi_ and yDpi_ go with the image into every load.
constexpr int kPngFileType = 42;
constexpr int kBackgroundQuality = 63;

// biHeight is negative for a top-down DIB, so sizes are worked out from its absolute value.
int Height(const BITMAPINFOHEADER* dib) { return std::abs(dib->biHeight); }

}  // namespace

int CPageImage::SavePicture(const BITMAPINFOHEADER* page, int left, int top, int right, int bottom,
                            const char* path) {
  _RESOLUTION res{xDpi_, yDpi_, 2};
  if (page == nullptr || !image_.SetDIBObject(const_cast<BITMAPINFOHEADER*>(page), res)) return 1;
  CRect rect(left, top, right, bottom);
  BITMAPINFOHEADER* crop = image_.GetRectDIB(rect);
  // Clearing before the null check leaves the object empty on the failure path too.
  image_.ClearDIBObject();
  if (crop == nullptr) return 1;
  // Rounding up turns 101 pixels into 51 and keeps a one-pixel side at 1 instead of 0.
  const int saved = SaveReduced(crop, path, kPngFileType, xDpi_, yDpi_, 2, (crop->biWidth + 1) / 2,
                                (Height(crop) + 1) / 2);
  FreeLockedDIB(crop);
  return saved == 1 ? 0 : 1;
}

int CPageImage::MakeOfficeBackground(const BITMAPINFOHEADER* page, const std::vector<_TYR_RECT>& areas,
                                     const char* path) {
  _RESOLUTION res{xDpi_, yDpi_, 2};
  if (page == nullptr || !image_.SetDIBObject(const_cast<BITMAPINFOHEADER*>(page), res)) return 1;
  BITMAPINFOHEADER* working = LockedDIB();
  if (working == nullptr) return 1;
  ICnvEngine& ocr = CnvEngine();
  TYR::TYREngine* engine = ThreadEngine();
  {
    // The engine estimates the background of this page, whichever it
    // recognised last.
    std::lock_guard<platform::CriticalSection> lock(EngineCallLock());
    ocr.SetOriginalImage(engine, working, xDpi_, yDpi_);
    for (_TYR_RECT area : areas) {
      BITMAPINFOHEADER* background = nullptr;
      try {
        background = ocr.GetBgndImage(engine, &area);
      } catch (...) {
        background = nullptr;  // the area keeps its pixels
      }
      if (background == nullptr) continue;
      image_.CombineDIB(working, area.x, area.y, area.width, area.height, background, 0);
      ocr.FreeMemory(background);
    }
    // The engine must let go of working before FreeLockedDIB releases that memory below.
    ocr.SetOriginalImage(engine, nullptr, 0, 0);
  }
  // Odd sides lose their remainder here, 2481 becoming 1240, unlike in SavePicture.
  BITMAPINFOHEADER* half = image_.GetReduceDIB(working, working->biWidth / 2, Height(working) / 2);
  image_.ClearDIBObject();
  FreeLockedDIB(working);
  if (half == nullptr) return 1;
  const int taken = image_.SetDIBObject(half, res);
  FreeLockedDIB(half);
  if (!taken) return 1;
  if (image_.GetDIBitCount() != 24) image_.ColorChangeDIB(24);
  const int saved = image_.Save(const_cast<char*>(path), kJpegFileType, kBackgroundQuality, 0);
  image_.ClearDIBObject();
  return saved == 1 ? 0 : 1;
}

int CPageImage::SaveHalfPage(const BITMAPINFOHEADER* page, const char* path) {
  if (page == nullptr) return 1;
  const int width = page->biWidth / 2;
  const int height = Height(page) / 2;
  if (page->biBitCount != 1)
    return SaveReduced(const_cast<BITMAPINFOHEADER*>(page), path, kJpegFileType, xDpi_, yDpi_, 2, width, height) == 1
               ? 0
               : 1;
  // A separate object does the colour change, since SaveReduced loads image_ with the reduced
  // page.
  CDIB colour;
  _RESOLUTION res{xDpi_, yDpi_, 2};
  if (!colour.SetDIBObject(const_cast<BITMAPINFOHEADER*>(page), res) || colour.ColorChangeDIB(24) != 1) return 1;
  void* handle = colour.GetDIB();
  // LockedDIB serves only image_, so the handle is locked here; FreeLockedDIB later unlocks and
  // frees it.
  auto* copy = handle != nullptr ? static_cast<BITMAPINFOHEADER*>(::GlobalLock(handle)) : nullptr;
  if (copy == nullptr) return 1;
  const int saved = SaveReduced(copy, path, kJpegFileType, xDpi_, yDpi_, 2, width, height);
  FreeLockedDIB(copy);
  return saved == 1 ? 0 : 1;
}

}  // namespace zqcnv
