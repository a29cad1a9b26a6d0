// The table engine's debug images: at debug level 4 and above with image
// saving on (bit 0x20 of the level word), a recognised table is saved as
// two numbered images in the private log folder: "TblImg", the table's
// part of the page, and "TblLin", its ruled lines (grid segments and
// stray lines) drawn on white at their thickness. Below that level, or
// with image saving off, nothing is made or written.
#pragma once
#include "jchar/table/TYRTableRecords.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class IMem;

namespace tbl {
void SaveTableDebugImages(IMem* mem, const TYR::tagTYR_IMAGE& page, const TYR_TABLECTL* table);
}  // namespace tbl
