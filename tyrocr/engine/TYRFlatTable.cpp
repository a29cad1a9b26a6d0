// The flat functions of tables: table structure, cell recognition, freeing
// the table and the table part's settings.
#include <cstring>

#include "engine/IEngineFamily.h"
#include "engine/TYRFlatFrame.h"
#include "engine/TYRFlatFunctions.h"
#include "jchar/table/TYRCellLists.h"
#include "jchar/table/TYRTableRecords.h"
#include "velko/core/IMem.h"
#include "velko/geometry/ITYRRect.h"

using namespace tyrflat;

extern "C" int TYRRecogTblStructure(void* handle, _TYR_RECT* area, TYR_TABLECTL** out) {
  TimeLine("RecogTblStructure", 30, 0);
  if (handle == nullptr || area == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  *out = nullptr;
  const TYR::ITYRRect rect(area);
  const int status = Guard([&] { *out = Engine(handle)->RecogTblStructure(&rect); });
  if (status == 0) TimeLine("RecogTblStructure", 30, 1);
  return status;
}

// The cell keeps the list of its last successful recognition and the caller
// gets the same list, to free once: directly or with the table
// (TYRCellLists keeps the one owner).
extern "C" int TYRRecogCell(void* handle, TYR_Cell* cell, int type, _TYR_CandInfW** out) {
  TimeLine("TYRCellCharRecog", 30, 0);
  if (handle == nullptr || cell == nullptr || out == nullptr || type < 0 || type > 2) return TYR_ERR_ARGUMENT;
  const int16_t keptType = cell->direction;
  cell->direction = static_cast<int16_t>(type);
  *out = nullptr;
  _TYR_CandInfW* flat = nullptr;
  const int status = Guard([&] {
    flat = ToCandInf(Base(handle)->RecogCell(cell));
    if (flat != nullptr) TYRShareCellList(cell, flat);
  });
  if (status != 0 || flat == nullptr) {
    TYR2FreeCandInf(flat);
    cell->direction = keptType;
    return status;
  }
  *out = flat;
  TimeLine("TYRCellCharRecog", 30, 1);
  return TYR_OK;
}

extern "C" void TYRFreeTblInf(void* handle, TYR_TABLECTL* table) {
  TimeLine("TYRFreeTableInf", 30, 0);
  if (handle == nullptr) return;
  if (Guard([&] { Engine(handle)->FreeTblInf(table); }) == 0) TimeLine("TYRFreeTableInf", 30, 1);
}

void TYRSetTablePtr(void* handle, TYR_TABLECTL* table) {
  if (handle == nullptr) return;
  Guard([&] { TYRTableEngineOf(Engine(handle), u"TYRSetTablePtr")->SetTblInf(table); });
}

void TYRSetTableRectChangeFlag(void* handle, bool flag) {
  if (handle == nullptr) return;
  Guard([&] { Base(handle)->ChangeTblRectFlag(flag); });
}

void TYRSetCellPostMode(void* handle, int mode) {
  if (handle == nullptr) return;
  Base(handle)->SetCellPostMode(mode);
}
