// The flat records of the flat interface and their conversions.
//
// _TYR_CandInfW / _TYR_CandInf (zq/tyr_candinf.h): one recognised
// character; a list is a chain through next. Made from engine records on
// the memory manager that owns the engine record (cleared), handed to the
// caller, freed with TYRFreeCand / TYR2FreeCandInf(A) from any thread.
// Codes are the engine's UTF-16 codes; the Shift-JIS twin carries code
// page 932 codes. Value A, the face name and value C travel only from a
// flat record into an engine record.
//
// _TYR_REGN (zq/tyr_regn.h): one region of a flat region list. The records
// and their rectangles are blocks of the engine's memory manager, attached
// to the engine regions they were made from and freed with them
// (TYR2FreeRegionInf).
#pragma once
#include <cstdint>

#include "platform/export.h"
#include "velko/geometry/ITYRRect.h"  // _TYR_RECT
#include "zq/tyr_candinf.h"
#include "zq/tyr_regn.h"  // _TYR_REGN

namespace TYR {
class TYREngine;
class tagITYRCandInf;
struct tagTYRRegn;
}  // namespace TYR
class ITYRCandLine;

// Engine records to flat records. The list forms follow the engine list;
// an empty input gives null. The ToCandInf forms delete the engine records
// they converted; their records keep no pointer to them.
DLL_EXPORT _TYR_CandInfW* CreateCandInf(const TYR::tagITYRCandInf* record);
DLL_EXPORT _TYR_CandInfW* CreateCandInfList(const TYR::tagITYRCandInf* record);
DLL_EXPORT _TYR_CandInfW* ToCandInf(const TYR::tagITYRCandInf* record);
DLL_EXPORT _TYR_CandInfW* CreateCandInfList(ITYRCandLine* lines);
DLL_EXPORT _TYR_CandInfW* ToCandInf(ITYRCandLine* lines);
DLL_EXPORT _TYR_CandInf* CreateCandInfA(const TYR::tagITYRCandInf* record, bool keepUnicode);
DLL_EXPORT _TYR_CandInf* CreateCandInfListA(const TYR::tagITYRCandInf* record, bool keepUnicode);

// Flat records to engine records made by the engine's candidate factory.
DLL_EXPORT TYR::tagITYRCandInf* CreateCandInf(TYR::TYREngine* engine, _TYR_CandInfW* record);
DLL_EXPORT TYR::tagITYRCandInf* CreateCandInfList(TYR::TYREngine* engine, _TYR_CandInfW* list);
DLL_EXPORT TYR::tagITYRCandInf* CreateCandInfA(TYR::TYREngine* engine, _TYR_CandInf* record, bool keepCodes);
DLL_EXPORT TYR::tagITYRCandInf* CreateCandInfListA(TYR::TYREngine* engine, _TYR_CandInf* list, bool keepCodes);

// Cleared records from the engine's memory manager: one, or a chain of n.
DLL_EXPORT _TYR_CandInfW* TYRCreateCandInf(void* handle);
DLL_EXPORT _TYR_CandInfW* TYRCreateCandInfN(void* handle, int n);
extern "C" DLL_EXPORT void TYRFreeCand(void* handle, _TYR_CandInfW* list);

// The flat region list of an engine region list (one level of children),
// on the engine's memory manager; null for an empty list.
DLL_EXPORT _TYR_REGN* TYRMakeFlatRegions(TYR::TYREngine* engine, TYR::tagTYRRegn* list);
