// The page-loop steps of a scan run that writes PDF: one document per page
// or one per run.
#include <unistd.h>

#include <new>

#include "ocr/ocr_ctrl.h"
#include "scan/rk5_progress.h"

namespace {

void RemoveTempFile(const std::string& path) { ::unlink(path.c_str()); }

// Memory that ran short in the control's own work (a name, a log line)
// fails the page as memory, as the engine's answer 1 does: the document
// and the engine are closed and the page is mapped no more.
int32_t PageOutOfMemory(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* page, const std::string& tempPath) {
  while (COcrCtrl::ConvertUsers() > 0) COcrCtrl::TerminateSavePDF(context);
  COcrCtrl::Terminate(context);
  if (page != nullptr && page->data != nullptr) QdIm_UnmappingViewImage(page);
  RemoveTempFile(tempPath);
  Rk5_SetError(QDIM_STS_MEMORY_ERR, context);
  return QDIM_STS_MEMORY_ERR;
}

}  // namespace

int32_t SaveSinglePagePdf(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* page, const std::string& tempPath, int extract,
                          int autoRotate, int quality) {
  try {
    int32_t rc = COcrCtrl::InitSavePDF(context, tempPath, quality);
    if (rc != 0) return rc;
    if (page != nullptr && COcrCtrl::SavePDF(context, page, extract, autoRotate, 0) == 0) {
      return COcrCtrl::TerminateSavePDF(context) == 0 ? 0 : OCR_STS_ROTATE_FAILED;
    }
    COcrCtrl::TerminateSavePDF(context);
    RemoveTempFile(tempPath);
    return OCR_STS_ROTATE_FAILED;
  } catch (const std::bad_alloc&) {
    return PageOutOfMemory(context, page, tempPath);
  }
}

int32_t AddPdfPage(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* page, const std::string& tempPath, int extract,
                   int autoRotate, int pageNumber, int quality) {
  try {
    if (COcrCtrl::ConvertUsers() < 1) {
      const int32_t rc = COcrCtrl::InitSavePDF(context, tempPath, quality);
      if (rc != 0) return rc;
    }
    const int32_t rc = page != nullptr ? COcrCtrl::SavePDF(context, page, extract, autoRotate, pageNumber) : -1;
    if (rc == 0) return 0;
    COcrCtrl::TerminateSavePDF(context);
    RemoveTempFile(tempPath);
    return rc;
  } catch (const std::bad_alloc&) {
    return PageOutOfMemory(context, page, tempPath);
  }
}
