// The grid rebuild of a spreadsheet page without cell merging: the page's
// text and table regions, laid out on one grid of rows and columns, become
// the single table that carries the whole page in the document model.
#pragma once
#include "zq/apl_regn.h"
#include "zqaplrgn/zq_aplrgn.h"

class CZqDocDocument;

namespace zqcnv {
namespace grid {
class TYRETable;
}

// Builds the grid of `regions` and writes it over the text and table
// regions of the document's last page (images and figures stay, the
// table goes in front of them). 0 success, 1 failure. The page size is
// not used.
int ConvertPageToGridTable(CZqDocDocument* document, _APL_REGN* regions, int pageWidth, int pageHeight,
                           _TYR_ConvInf* settings);
// Writes a built grid as above: 0, or 1 for a null argument, a document
// without a page or a failed model call (the regions already removed stay
// removed).
int WriteGridTable(CZqDocDocument* document, grid::TYRETable* table, int pageWidth, int pageHeight,
                   const _TYR_ConvInf* settings);

}  // namespace zqcnv
