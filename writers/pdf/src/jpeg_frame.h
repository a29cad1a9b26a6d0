// The frame check of a JPEG page image: the file is walked marker by marker
// up to its baseline frame header (FF C0), which gives the image size and
// component count. JPEG data is copied into the PDF unchanged.
#pragma once
#include <string>

#include "pdf_document.h"

namespace zqpdf {

// 0, 121 (cannot be opened, or not a regular file) or 124 (too short,
// unreadable, no baseline frame, zero size, or a component count other than
// 1, 3 or 4). An APP14 "Adobe" segment before the frame sets frame->adobe.
int CheckJpegFrame(const std::string& path, JpegFrame* frame);

// The frame check over JPEG bytes in memory (what the file check reads).
int CheckJpegFrame(const unsigned char* data, size_t size, JpegFrame* frame);

// Opens a page image for reading: only a regular file, opened without
// blocking (a FIFO or a device named as the image never stalls the call).
// Null when it cannot be opened or is not a regular file.
std::FILE* OpenRegularFile(const std::string& path);

}  // namespace zqpdf
