/*
 * Turns the driver's linked region list into a flat vector of nodes in the same order, translating
 * each region's kind and testing text regions for light on dark against the binarised page.
 */
#include "preproc/pdf/PdfRegions.h"

#include <algorithm>

#include "preproc/velkocs/VelkoReverse.h"
#include "velko/core/TYRException.h"

namespace TYRPdf {

std::vector<RegionNode> BuildRegionNodes(const _APL_REGN* regions, const tagTYR_IMAGE& binary) {
  std::vector<RegionNode> nodes;
  for (const _APL_REGN* r = regions; r != nullptr; r = r->next) {
    if (nodes.size() >= 100000) TYR_THROW(2, u"TYRPdfPreProc0");
    RegionNode n;
    n.x = r->rect.x;
    n.y = r->rect.y;
    n.width = r->rect.width;
    n.height = r->rect.height;
    switch (r->attr.kind) {
      case APL_KIND_TABLE: n.kind = 3; break;
      case APL_KIND_PICTURE: n.kind = 2; break;
      case APL_KIND_FIGURE: n.kind = 4; break;
      default: n.kind = r->attr.direction == 2 ? 1 : 0; break;
    }
    const _TYR_RECT rect{n.x, n.y, n.width, n.height};
    // Pictures, tables and figures are not tested. Vertical text (1) judged light on dark becomes
    // 0x81, and masking with 0x7F gives 1 back.
    if ((n.kind == 0 || n.kind == 1) && JudgeReverseRect(&binary, &rect))
      n.kind = static_cast<int16_t>(n.kind + kKindReversed);
    nodes.push_back(n);
  }
  return nodes;
}

}  // namespace TYRPdf
