// The masks of a high-compression page: their placement in the content
// stream and their G4-coded image objects at the end of the page.
#pragma once
#include "pdf_page_writer.h"
#include "zq/tyr_mono_image.h"

namespace zqpdf {

// Reserves one object per mask entry and writes its placement. 0 or 100.
int PlaceMasks(CPdfPageWriter& writer, const _TYR_MONO_IMAGE_DATA* masks);
// Writes the mask objects reserved by PlaceMasks: 0, 100, 120 or 123.
int WriteMaskObjects(CPdfPageWriter& writer);

}  // namespace zqpdf
