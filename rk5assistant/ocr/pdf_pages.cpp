// The page-loop steps of a scan run that writes PDF: one document per page
// or one per run.
#include <filesystem>

#include "ocr/ocr_ctrl.h"

namespace {

void RemoveTempFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

int32_t SaveSinglePagePdf(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* page, const std::string& tempPath, int extract,
                          int autoRotate, int quality) {
  int32_t rc = COcrCtrl::InitSavePDF(context, tempPath, quality);
  if (rc != 0) return rc;
  if (page != nullptr && COcrCtrl::SavePDF(context, page, extract, autoRotate, 0) == 0) {
    return COcrCtrl::TerminateSavePDF(context) == 0 ? 0 : OCR_STS_ROTATE_FAILED;
  }
  COcrCtrl::TerminateSavePDF(context);
  RemoveTempFile(tempPath);
  return OCR_STS_ROTATE_FAILED;
}

int32_t AddPdfPage(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* page, const std::string& tempPath, int extract,
                   int autoRotate, int pageNumber, int quality) {
  if (COcrCtrl::ConvertUsers() < 1) {
    const int32_t rc = COcrCtrl::InitSavePDF(context, tempPath, quality);
    if (rc != 0) return rc;
  }
  const int32_t rc = page != nullptr ? COcrCtrl::SavePDF(context, page, extract, autoRotate, pageNumber) : -1;
  if (rc == 0) return 0;
  COcrCtrl::TerminateSavePDF(context);
  RemoveTempFile(tempPath);
  return rc;
}
