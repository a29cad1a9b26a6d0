// Freeing chains of candidate records: the engine's records (with their
// sub-lists) and the flat records of the flat interface. Each does nothing
// for null and never reports; a failure on the way ends the walk.
#pragma once
#include "platform/export.h"
#include "velko/cand/tagITYRCandInf.h"

// The flat candidate records (one layout for the UTF-16 and the code page
// 932 twin), defined by the flat interface; freed here by their next link.
struct _TYR_CandInf;
using _TYR_CandInfW = _TYR_CandInf;

DLL_EXPORT void TYR2FreeCandInf(TYR::tagITYRCandInf* chain);
DLL_EXPORT void TYR2FreeCandInf(_TYR_CandInfW* chain);
extern "C" DLL_EXPORT void TYR2FreeCandInfA(_TYR_CandInf* chain);

namespace velko {
// Byte offset of the next pointer in a flat candidate record: the 76 bytes
// of 16-bit fields before it, rounded up to the pointer's alignment.
constexpr unsigned kFlatCandNextOffset = (76 + alignof(void*) - 1) / alignof(void*) * alignof(void*);
}  // namespace velko
