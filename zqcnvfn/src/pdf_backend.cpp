// The PDF back-end's place in the dispatch (formats 9, 10, 11 and 25). The
// PDF writer is not bound in this build: a PDF job fails to start as when
// the writer library cannot be loaded, and a page or finish meets no bound
// entry.
#include "conv_ctrl.h"

namespace zqcnv {

int CConvCtrl::InitPDFConvert(const std::string& path, int fmt, const char* password) {
  return ZQCNV_ERR_FORMAT_OR_LIBRARY;
}

int CConvCtrl::ExecPDFConvert(const BITMAPINFOHEADER* image, _APL_REGN* regions, int page, int x, int y) {
  return ZQCNV_ERR_ENTRY;
}

int CConvCtrl::TermPDFConvert() { return ZQCNV_ERR_ENTRY; }

}  // namespace zqcnv
