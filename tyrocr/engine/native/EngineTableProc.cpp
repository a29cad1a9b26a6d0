// The table road of page recognition: a table region's structure, then its
// cells read one by one in the order of the horizontal line table (row by
// row, left to right). A cell that fails is skipped; a stop request (code
// 525 or the progress call-back) ends the loops with what was read.
#include <cstdio>

#include "engine/IEngineFamily.h"
#include "engine/TYRCandLine.h"
#include "jchar/table/ITYRTableEngine.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"

namespace {
constexpr int kStopCode = 525;

// Calls read(cell) for every cell of the table in order until it answers
// false.
template <class Read>
void ForEachCell(TYR_TABLECTL* table, Read read) {
  if (table == nullptr || table->hLines == nullptr) return;
  for (int i = 0; i < std::min<int>(table->hLines->count, kTYRMaxLines); ++i) {
    _TYR_lineTable* group = table->hLines->line[i];
    if (group == nullptr) continue;
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("Cl : %d\n", group->count);
    for (int j = 0; j < std::min<int>(group->count, kTYRMaxSegments); ++j) {
      TYR_Cell* cell = group->seg[j] != nullptr ? group->seg[j]->cell : nullptr;
      if (cell == nullptr) continue;
      if (!read(cell, i, j)) return;
    }
  }
}
}  // namespace

// The table loop shared by both forms: the structure of the region, then
// each cell's chain handed to take(chain, cell). The table is freed on
// every way out; code 514 ends the loop quietly.
template <class Take>
void IEngineRcg::TableLoop(const TYR::ITYRRect* region, bool decide, Take take) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("** TyrTableProc\n");
  if (IsEngineMode1()) std::fprintf(stderr, "Detecting table structure ...\n");
  TYR_TABLECTL* table = RecogTblStructure(region);
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("RecogTblStructure End\n");
  if (IsEngineMode1()) std::fprintf(stderr, "Recognizing the cell...\n");
  try {
    if (ITYRDebug* log = TYRLoggerAbove(1))
      log->FLog("Tbl(%d)\n", table != nullptr && table->hLines != nullptr ? table->hLines->count : 0);
    m_bCancel = false;
    ForEachCell(table, [&](TYR_Cell* cell, int i, int j) {
      if (IsEngineMode1())
        std::printf("Cell: (%4d, %4d)-(%4d, %4d)\n", table->x + cell->x, table->y + cell->y,
                    table->x + cell->x + cell->width, table->y + cell->y + cell->height);
      cell->direction = static_cast<int16_t>(decide ? 2 : 0);
      TYR::tagITYRCandInf* cellChain = nullptr;
      int code = 0;
      try {
        cellChain = RecogCell(cell);
      } catch (const TYR::ITYRException& e) {
        TYRRethrowMemoryFailure();  // a cell that could not be read for want of memory ends the table
        code = e.No();
      }
      if (ITYRDebug* log = TYRLoggerAbove(2)) log->FLog("Cell(%d,%d) : %d\n", i, j, code);
      if (code != 0 && code != kStopCode) return true;
      if (code == kStopCode) m_bCancel = true;
      take(cellChain, cell);
      return !m_bCancel && CheckCallBack();
    });
  } catch (const TYR::ITYRException& e) {
    FreeTblInf(table);
    if (e.No() == 514) return;
    throw;
  } catch (...) {
    FreeTblInf(table);
    throw;
  }
  FreeTblInf(table);
}

TYR::tagITYRCandInf* IEngineRcg::TableProc(const TYR::ITYRRect* region, bool decide) {
  _TYRCandInf* chain = nullptr;
  try {
    TableLoop(region, decide, [&](TYR::tagITYRCandInf* cellChain, TYR_Cell*) {
      if (auto* records = dynamic_cast<_TYRCandInf*>(cellChain))
        chain = static_cast<_TYRCandInf*>(IListElm::Append(chain, records));
    });
  } catch (...) {
    TYR2FreeCandInf(chain);
    throw;
  }
  return chain;
}

TYRCandLine* IEngineRcg::TableProcToLine(const TYR::ITYRRect* region, bool decide) {
  IListElm* first = nullptr;
  IListElm* last = nullptr;
  try {
    TableLoop(region, decide, [&](TYR::tagITYRCandInf* cellChain, TYR_Cell* cell) {
      if (cellChain == nullptr) return;
      IListElm* head = nullptr;
      IListElm* tail = CutIntoLines(&head, cellChain, cell->direction == 1 ? 1 : 0);
      if (head == nullptr) return;
      if (first == nullptr) first = head;
      else last->Append(head);
      last = tail;
    });
  } catch (...) {
    while (first != nullptr) {
      IListElm* next = first->GetNext();
      delete static_cast<TYRCandLine*>(first);
      first = next;
    }
    throw;
  }
  return static_cast<TYRCandLine*>(first);
}
