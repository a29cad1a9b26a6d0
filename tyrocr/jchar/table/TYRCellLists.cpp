#include "jchar/table/TYRCellLists.h"

#include <map>
#include <mutex>

#include "jchar/table/TYRTableRecords.h"

namespace {
// Shared lists and the cell each belongs to; engines on several threads
// use it.
std::mutex g_lock;
std::map<const _TYR_CandInfW*, TYR_Cell*>& Shared() {
  static auto* shared = new std::map<const _TYR_CandInfW*, TYR_Cell*>();  // outlives every engine
  return *shared;
}
}  // namespace

void TYRShareCellList(TYR_Cell* cell, _TYR_CandInfW* list) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Registered first: a failed allocation leaves the cell as it was.
  if (list != nullptr) Shared()[list] = cell;
  _TYR_CandInfW* old = cell->candidates;
  // An old list its caller still holds stays registered to the cell (freed
  // with it or by the caller); one the caller never had goes now.
  if (old != nullptr && old != list && Shared().count(old) == 0) TYR2FreeCandInf(old);
  cell->candidates = list;
}

bool TYRFreeSharedCellList(_TYR_CandInfW* list) {
  if (list == nullptr) return false;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Shared().find(list);
    if (it == Shared().end()) return false;
    if (it->second->candidates == list) it->second->candidates = nullptr;
    Shared().erase(it);
  }
  TYR2FreeCandInf(list);
  return true;
}

void TYRFreeCellLists(TYR_Cell* cell) {
  if (cell == nullptr) return;
  std::lock_guard<std::mutex> hold(g_lock);
  bool ownFreed = false;
  for (auto it = Shared().begin(); it != Shared().end();) {
    if (it->second != cell) {
      ++it;
      continue;
    }
    ownFreed = ownFreed || it->first == cell->candidates;
    TYR2FreeCandInf(const_cast<_TYR_CandInfW*>(it->first));
    it = Shared().erase(it);
  }
  if (!ownFreed && cell->candidates != nullptr) TYR2FreeCandInf(cell->candidates);
  cell->candidates = nullptr;
}
