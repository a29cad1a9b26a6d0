// The Office back-end's place in the dispatch (formats 26 to 32). The
// Office writers are not bound in this build: an Office job fails to start
// as when its writer library cannot be loaded, and a page or finish meets
// no bound entry.
#include "conv_ctrl.h"

namespace zqcnv {

int CConvCtrl::InitOOXMLConvert(const std::string& path, int fmt) { return ZQCNV_ERR_FORMAT_OR_LIBRARY; }

int CConvCtrl::ExecOOXMLConvert(const BITMAPINFOHEADER* image, _APL_REGN* regions, int page, int merge) {
  return ZQCNV_ERR_ENTRY;
}

int CConvCtrl::TermOOXMLConvert() { return ZQCNV_ERR_ENTRY; }

}  // namespace zqcnv
