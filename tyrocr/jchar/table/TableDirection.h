// The writing direction of a table cell from its character boxes.
#pragma once
#include "platform/export.h"
#include "preproc/mono/TYRLabel.h"
#include "velko/geometry/ITYRRect.h"

class IMem;

// 0 horizontal, 1 vertical, from the boxes (page coordinates) of a cell
// whose page rectangle is cell, with the skew as cosine and sine x 10000.
DLL_EXPORT int TestCellDirection(IMem* mem, const _OUTBOX* boxes, const TYR::ITYRRect& cell, int cosine, int sine);
