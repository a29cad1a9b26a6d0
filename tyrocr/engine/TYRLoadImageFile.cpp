/*
 * Loads one page of an image file through the engine and reports failures as return codes. All
 * three entry points share one path: TYRLoadImageEx runs the engine's loader under Guard, and the
 * other two call it without an extra record or with a local one.
 */
#include "engine/TYRLoadImageFile.h"

#include "engine/TYRFlatFrame.h"
#include "velko/core/TYRException.h"

int TYRLoadImageEx(void* engine, const char16_t* path, int page, BITMAPINFOHEADER** out, tagTYR_IMGEXTRA* extra) {
  if (engine == nullptr || out == nullptr) return 2;
  *out = nullptr;
  int count = 0;
  // An engine exception gives its code, a failed allocation anywhere the
  // memory code.
  const int status = tyrflat::Guard([&] { *out = static_cast<TYR::TYREngine*>(engine)->LoadImageA(path, page, &count); });
  if (status != 0) return status;
  if (*out != nullptr && extra != nullptr) {
    // Pixels per metre become dots per centimetre, rounded to the nearest: 11811 gives 11861 / 100
    // = 118.
    extra->xResolution = ((*out)->biXPelsPerMeter + 50) / 100;
    extra->yResolution = ((*out)->biYPelsPerMeter + 50) / 100;
    extra->resolutionUnit = 3;
    extra->pageCount = static_cast<int16_t>(count);
    extra->page = static_cast<int16_t>(count > 1 ? page : 1);
  }
  return 0;
}

int TYRLoadImageFile(void* engine, const char16_t* path, int page, BITMAPINFOHEADER** out) {
  return TYRLoadImageEx(engine, path, page, out, nullptr);
}

int TYRLoadImageFileEx(void* engine, const char16_t* path, int page, BITMAPINFOHEADER** out, int* pageCount) {
  // Zeroed because a failed load returns before filling it, yet the count is read below.
  tagTYR_IMGEXTRA extra{};
  extra.resolutionUnit = 0;
  const int result = TYRLoadImageEx(engine, path, page, out, &extra);
  if (pageCount != nullptr) *pageCount = extra.pageCount;
  return result;
}
