// The flat region list made from the engine's region list after a layout.
// Each flat record (and its rectangle) is attached to the engine region it
// was made from, so releasing the engine list releases the flat one.
#include "engine/IEngineImp.h"
#include "engine/TYRFlatRecords.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/core/IMem.h"

namespace {
_TYR_REGN* MakeRegion(IMem* mem, TYR::tagTYRRegn* region) {
  auto* flat = static_cast<_TYR_REGN*>(mem->MemAlloc(sizeof(_TYR_REGN)));
  if (region->flat != nullptr) {  // a list made before: its blocks go
    TYR2MemFree(static_cast<void**>(region->flat)[1]);
    TYR2MemFree(region->flat);
  }
  region->flat = flat;
  auto* rect = static_cast<_TYR_RECT*>(mem->MemAllocNoInit(sizeof(_TYR_RECT)));
  *rect = _TYR_RECT{static_cast<int16_t>(region->Left()), static_cast<int16_t>(region->Top()),
                    static_cast<int16_t>(region->Width()), static_cast<int16_t>(region->Height())};
  flat->rect = rect;
  flat->kind = region->kind;
  // The engine parent for now; the second pass turns it into its flat record.
  flat->parent = reinterpret_cast<_TYR_REGN*>(region->parent);
  return flat;
}

_TYR_REGN* FlatOf(_TYR_REGN* engineParent) {
  auto* parent = reinterpret_cast<TYR::tagTYRRegn*>(engineParent);
  return parent != nullptr ? static_cast<_TYR_REGN*>(parent->flat) : nullptr;
}
}  // namespace

_TYR_REGN* TYRMakeFlatRegions(TYR::TYREngine* engine, TYR::tagTYRRegn* list) {
  if (engine == nullptr || list == nullptr) return nullptr;
  IMem* mem = static_cast<IEngineBase*>(engine)->GetMemory();
  _TYR_REGN* head = nullptr;
  _TYR_REGN* tail = nullptr;
  for (TYR::tagTYRRegn* region = list; region != nullptr; region = region->next) {
    _TYR_REGN* top = MakeRegion(mem, region);
    top->engineList = region;
    (tail != nullptr ? tail->next : head) = top;
    tail = top;
    _TYR_REGN* lastChild = nullptr;
    for (TYR::tagTYRRegn* child = region->child; child != nullptr; child = child->next) {
      _TYR_REGN* flat = MakeRegion(mem, child);
      (lastChild != nullptr ? lastChild->next : top->child) = flat;
      lastChild = flat;
    }
  }
  for (_TYR_REGN* top = head; top != nullptr; top = top->next) {
    for (_TYR_REGN* child = top->child; child != nullptr; child = child->next) child->parent = FlatOf(child->parent);
    top->parent = FlatOf(top->parent);
  }
  return head;
}
