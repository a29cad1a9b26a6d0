// The OCR control's tests with the engine and driver of the build: the
// pages they draw as page images, and the build's libraries installed as
// the control's.
#pragma once
#include <cstdlib>
#include <string>

#include "device/qd_im_image.h"
#include "ocr/ocr_library.h"
#include "rendered_page.h"

namespace ocrtest {

// The rendered page (rows top first, 0 black) as an 8-bit page image,
// turned by quarter turns clockwise.
inline QD_IM_IMAGE* MakePage(const zqtest::RenderedPage& r, int turns, int dpi) {
  const bool quarter = turns % 2 == 1;
  const int w = quarter ? r.height : r.width, h = quarter ? r.width : r.height;
  QD_IM_IMAGE* image = QdIm_NewImage();
  if (QdIm_AllocImageFM(image, w, h, 8, dpi, dpi, 0) != 0 || QdIm_MappingViewImage(image, 0, 0) != 0) return image;
  const int32_t row = QdIm_RowBytes(w, 8);
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      int tx = x, ty = y;  // target column and row from the top
      if (turns == 1) tx = r.height - 1 - y, ty = x;
      if (turns == 2) tx = r.width - 1 - x, ty = r.height - 1 - y;
      if (turns == 3) tx = y, ty = r.width - 1 - x;
      image->data[(h - 1 - ty) * row + tx] = r.grey[static_cast<size_t>(y) * r.width + x];
    }
  }
  QdIm_UnmappingViewImage(image);
  return image;
}

// The engine and driver of the build for the control; false (with the
// reason) when they cannot serve it here.
inline bool UseBuildEngine(std::string* reason) {
  static std::string missing;
  static const OcrLibrary real = LoadOcrLibrary(std::string(std::getenv("TYR_BINARY_DIR")) + "/lib", &missing);
  if (!missing.empty()) {
    *reason = "the engine does not serve the OCR control yet:\n" + missing;
    return false;
  }
  void* probe = nullptr;
  const int made = real.GetEngine(&probe, TYR_LANG_JAPANESE, 0, nullptr, nullptr);
  if (probe != nullptr) real.ReleaseEngine(probe);
  if (made != 0) {
    *reason = "the engine cannot be created here: code " + std::to_string(made);
    return false;
  }
  SetOcrLibrary(&real);
  return true;
}

}  // namespace ocrtest
