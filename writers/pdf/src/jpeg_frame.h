// The frame check of a JPEG page image: the file is walked marker by marker
// up to its baseline frame header (FF C0), which gives the image size and
// component count. JPEG data is copied into the PDF unchanged.
#pragma once
#include <string>

#include "pdf_document.h"

namespace zqpdf {

// 0, 121 (cannot be opened) or 124 (too short, unreadable, no baseline
// frame, zero size, or a component count other than 1, 3 or 4).
int CheckJpegFrame(const std::string& path, JpegFrame* frame);

}  // namespace zqpdf
