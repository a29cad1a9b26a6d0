// CAccessAPL_REGN_PDF: the region walker as the PDF text layer uses it: no
// line separator, colours kept, page mode and attribute mask "not set"
// until the page call sets them. Lives for one page call.
#pragma once
#include "access_apl_regn.h"

namespace zqpdf {

class CAccessAPL_REGN_PDF : public CAccessAPL_REGN {
 public:
  explicit CAccessAPL_REGN_PDF(ITextSink* sink) : CAccessAPL_REGN(sink) {
    lineSeparator_.clear();
    pageMode_ = -1;
    attrMask_ = -1;
  }
};

}  // namespace zqpdf
