// Reading of region records: the type and rectangle in front of a
// sub-record, the region of that type, and its sub-record.
#pragma once
#include <cstdio>

class CZqDocRegion;
class CZqDocRegionTableCell;

namespace zqdoc {
// A page's region; null when the head cannot be read or the type is
// unknown (the stream is then marked malformed).
CZqDocRegion* ReadRegion(FILE* fp);
// A table's cell (a region record of type 0 with the cell sub-record).
CZqDocRegionTableCell* ReadCell(FILE* fp);
}  // namespace zqdoc
