// Editing of the table structure result and the rectangle list of the
// engine's image.
#include "EngineCalls.h"
#include "Guard.h"
#include "ocrgate/ocrgate.h"

using namespace ocrgate;

namespace {
void* ZeroBlock(int line, unsigned size) {
  return Guarded<void*>(kSarnoval, line, nullptr, [&]() -> void* {
    if (g_pEngine == nullptr) return nullptr;
    void* block = nullptr;
    return flat::GetMemoryBlock(g_pEngine, size, &block) == 0 ? block : nullptr;
  });
}
}  // namespace

extern "C" {
DLL_EXPORT int TYRAppendTableLine(TYR_TABLECTL* table, int x1, int y1, int x2, int y2) {
  return Guarded(kSarnoval, 901, kCaught, [&] {
    if (g_pEngine == nullptr) return kNoEngine;
    return flat::AppendTableLine(g_pEngine, table, x1, y1, x2, y2);
  });
}

// Line records for the table structure, freed with TYRMemFree.
DLL_EXPORT void* TYRTBF_AllocAloneline() { return ZeroBlock(902, 24); }
DLL_EXPORT void* TYRTBF_AllocHLINE() { return ZeroBlock(903, 32); }
DLL_EXPORT void* TYRTBF_InitAllocHLINE() { return nullptr; }
DLL_EXPORT void TYRTBF_SetHyoptr(void*) {}

// The handle goes to the engine unchecked (the engine answers a null one).
DLL_EXPORT void TYRSetTablePtr(TYR_TABLECTL* table) {
  GuardedVoid(kSarnoval, 904, [&] { flat::TYRSetTablePtr(g_pEngine, table); });
}

DLL_EXPORT void TYRSetTableRectChangeFlag(int flag) {
  GuardedVoid(kSarnoval, 905, [&] {
    if (g_pEngine != nullptr) flat::TYRSetTableRectChangeFlag(g_pEngine, flag != 0);
  });
}

DLL_EXPORT int TYRAddRect(_TYR_RECT* rect, int16_t kind) {
  return Guarded(kSarnoval, 906, kCaught, [&] { return flat::TYRAddRect(g_pEngine, rect, kind); });
}

DLL_EXPORT int TYRDeleteRect(_TYR_RECT* rect) {
  return Guarded(kSarnoval, 907, kCaught, [&] { return flat::TYRDeleteRect(g_pEngine, rect); });
}

DLL_EXPORT int TYRDeleteAllRect() {
  return Guarded(kSarnoval, 908, kCaught, [&] { return flat::TYRDeleteAllRect(g_pEngine); });
}
}
