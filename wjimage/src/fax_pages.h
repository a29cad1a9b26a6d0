// Appending pages to a TIFF class F file whose chain end is known: a
// writer of many pages keeps the link between them and so appends each
// page in constant time.
#pragma once
#include <cstdint>
#include "tiff_ifd_writer.h"
#include "wj_file.h"
#include "wjimage/dib.h"

namespace wjimage {
// Writes img as the page after link.pages, its page-number tag saying
// `total` pages, with the document name and software when given, and
// moves link on to the new page. 1, or 0 with the last error set (the
// file's earlier pages stay reachable). A resolution of 0 becomes 200 dpi.
int AppendFaxPage(WjFile& file, BITMAPINFOHEADER* img, _RESOLUTION& res, const TextValue* doc,
                  const TextValue* software, TiffLink& link, uint32_t total);
}  // namespace wjimage
