// The candidate lists a table's cells share with callers. Cell recognition
// hands the caller the very list its cell keeps, and the caller frees it
// once, either directly (TYRFreeCand) or with the table; this registry
// keeps the one owner straight, so that either way frees every list once:
// freeing a shared list directly takes it out of its cell, and a list the
// cell replaced while its caller still held it is freed with the table
// unless the caller frees it first.
#pragma once
#include "platform/export.h"
#include "velko/cand/TYRFreeCandInf.h"

struct TYR_Cell;

// Gives the cell a new list, shared with a caller.
DLL_EXPORT void TYRShareCellList(TYR_Cell* cell, _TYR_CandInfW* list);
// Frees a list handed out by cell recognition and takes it out of its cell;
// false (nothing done) for any other list.
DLL_EXPORT bool TYRFreeSharedCellList(_TYR_CandInfW* list);
// Frees the cell's list and every list it replaced that is still shared.
DLL_EXPORT void TYRFreeCellLists(TYR_Cell* cell);
