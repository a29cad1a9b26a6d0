// The end of a document: the page work files are joined into the output
// file, then the fonts, the page tree, the outlines, the catalog, the
// encryption dictionary, the information dictionary, the cross-reference
// table and the trailer are written.
#pragma once
#include "pdf_document.h"
#include "zq/zqpdf.h"

namespace zqpdf {

// Finishes and closes the output file: 0, 120 (a work file is missing or
// cannot be read) or 123 (a write failed).
int FinishDocument(CPdfDocument& doc, const _PROPERTYINFO& properties);
// Closes the output file without finishing it and deletes every page work
// file the document may have left (pages 1 to `lastPage`).
void DiscardDocument(CPdfDocument& doc, int lastPage);

}  // namespace zqpdf
