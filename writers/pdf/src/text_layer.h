// The text layer of a page: checks a page's region list and writes the
// text of its text regions and table cells (with the borders of mode 0)
// into the page's content stream.
#pragma once
#include <cstdint>
#include <string>

#include "pdf_page_writer.h"
#include "zq/apl_regn.h"
#include "zq/zqpdf.h"

namespace zqpdf {

// 0, or -1 when the list is invalid (the page call returns 103).
int ValidateRegionList(const _APL_REGN* regions);

struct TextLayerOptions {
  bool writeText = true;       // false: walk only (high-compression mode 3)
  uint32_t attributeMask = 0;
  bool hasOverride = false;    // the job has an override record
  std::string overrideFace;    // its face; empty: the regions' own faces
};

// Writes the regions in list order: 0, 100 or 103.
int WriteTextLayer(CPdfPageWriter& writer, const _APL_REGN* regions, const TextLayerOptions& options);

}  // namespace zqpdf
