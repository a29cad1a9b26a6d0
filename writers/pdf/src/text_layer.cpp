#include "text_layer.h"

namespace zqpdf {

int ValidateRegionList(const _APL_REGN* regions) {
  for (const _APL_REGN* r = regions; r != nullptr && reinterpret_cast<uintptr_t>(r) != ~uintptr_t(0); r = r->next)
    if (r->attr.kind < 0 || r->attr.kind > 5) return -1;
  return 0;
}

int WriteTextLayer(CPdfPageWriter&, const _APL_REGN*, const TextLayerOptions&) { return ZQPDF_OK; }

}  // namespace zqpdf
