// Recognition of the text and table regions of one page, and the release
// of what it left in the region list.
#include <algorithm>

#include "jchar/table/TYRTableRecords.h"
#include "ocr/ocr_ctrl.h"

namespace {

// Calls visit(cell) for every cell of the table, row by row, until it
// answers non-zero; that answer, or 0.
template <class Visit>
int ForEachTableCell(TYR_TABLECTL* table, Visit visit) {
  const _TYR_lineList* rows = table->hLines;
  if (rows == nullptr) return 0;
  for (int i = 0; i < std::min<int>(rows->count, kTYRMaxLines); ++i) {
    const _TYR_lineTable* row = rows->line[i];
    if (row == nullptr) continue;
    for (int j = 0; j < std::min<int>(row->count, kTYRMaxSegments); ++j) {
      TYR_Cell* cell = row->seg[j] != nullptr ? row->seg[j]->cell : nullptr;
      if (cell == nullptr) continue;
      if (const int rc = visit(cell); rc != 0) return rc;
    }
  }
  return 0;
}

}  // namespace

int ProcessTextRegion(const OcrLibrary& ocr, void* engine, _TYR_FlatRegn* region) {
  _TYR_CandInfW* list = nullptr;
  const int rc = CallOcr(ocr.ProcChar, engine, &list, region->rect, region->kind == 0 ? 1 : 0);
  if (rc == 0) region->data = list;
  else if (list != nullptr) CallOcr(ocr.FreeCand, engine, list);
  return rc;
}

int ProcessTableRegion(const OcrLibrary& ocr, void* engine, _TYR_FlatRegn* region) {
  TYR_TABLECTL* table = nullptr;
  const int rc = CallOcr(ocr.RecogTblStructure, engine, region->rect, &table);
  if (rc != 0 || table == nullptr) return rc;
  region->data = table;
  // The cell keeps a candidate list. An engine that already keeps its own
  // there hands out a copy, which goes back at once: writing it over the
  // engine's would lose that one.
  return ForEachTableCell(table, [&](TYR_Cell* cell) {
    _TYR_CandInfW* list = nullptr;
    const int cellRc = CallOcr(ocr.RecogCell, engine, cell, 0, &list);
    if (cellRc != 0 || list == nullptr || list == cell->candidates) return cellRc;
    if (cell->candidates == nullptr) cell->candidates = list;
    else CallOcr(ocr.FreeCand, engine, list);
    return 0;
  });
}

void FreeRegionResults(const OcrLibrary& ocr, void* engine, _TYR_FlatRegn* list) {
  for (_TYR_FlatRegn* r = list; r != nullptr; r = r->next) {
    if (r->data == nullptr) continue;
    if (r->kind == 0 || r->kind == 1) {
      CallOcr(ocr.FreeCand, engine, static_cast<_TYR_CandInfW*>(r->data));
    } else if (r->kind == 3) {
      auto* table = static_cast<TYR_TABLECTL*>(r->data);
      ForEachTableCell(table, [&](TYR_Cell* cell) {
        if (cell->candidates != nullptr) CallOcr(ocr.FreeCand, engine, cell->candidates);
        cell->candidates = nullptr;
        return 0;
      });
      CallOcr(ocr.FreeTblInf, engine, table);
    }
    r->data = nullptr;
  }
}
