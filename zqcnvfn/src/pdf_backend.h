// Helpers of the PDF back-end that its tests reach: the reading order of a
// page's records and the name of a page's JPEG work file.
#pragma once
#include <filesystem>
#include <vector>

#include "zq/apl_regn.h"

namespace zqcnv {

// A page whose horizontal text area is at least its vertical text area is
// put in reading order (stable by y, then x) and *head updated; a page of
// mostly vertical text keeps the engine's order. Returns the records in
// the order they came, for putting them back with Relink.
std::vector<_APL_REGN*> OrderRegions(_APL_REGN** head);
// Links the records in the given order. Allocates nothing: it puts a
// page's records back while the page unwinds from a failed allocation.
void Relink(const std::vector<_APL_REGN*>& order);

// "PDFTemp%04d_%03d.jpg" of a job's page in a folder.
std::filesystem::path PdfPageFile(const std::filesystem::path& folder, int handle, int page);

}  // namespace zqcnv
