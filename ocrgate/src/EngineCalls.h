// The engine's flat functions as Ocrgate calls them: each takes the engine
// handle first, answers the engine's status (0 success) and gives its
// results through out-pointers. Where the engine's own function has another
// form (a result in place of a status, other argument order, an enum type)
// the body here adapts it; the operations the flat interface does not
// export (resolution, the shared image object, table line appending, the
// memory manager) are reached through the engine object. The dispatcher
// tests link stand-ins in place of this file.
#pragma once
#include <functional>
#include <cstdint>

#include "platform/bitmap.h"

struct _TYR_RECT;
struct _TYR_CandInf;
struct _APL_REGN;
struct _TYR_MONO_IMAGE_DATA;
struct TYR_TABLECTL;
struct TYR_Cell;
struct tagTYR_TrapeCoord;
namespace TYR {
struct tagTYRRegn;
}

namespace ocrgate {

namespace flat {
using Cand = _TYR_CandInf;  // the engine's UTF-16 list (_TYR_CandInfW)

// Memory manager and test hooks.
int TYRMemAlloc(void* e, unsigned size, void** out);
int TYR2MemFree(void* e, void* block);
int TYRMemSize(void* e, unsigned* out);
int TYRMemSizeMax(void* e, unsigned* out);
int TYRMemSizeMaxUnit(void* e, unsigned* out);
int TYRMemUnitSize(void* e, unsigned* out);
int TYRMemRamSize(void* e, unsigned* out);
int TYRMemInfo(void* e, int level, const char* text);
int TYRMemMode(void* e, int mode);
int TYRDoMemAlloc(void* e, char** block, int size);
int TYRDoHDException(void* e, unsigned* a, unsigned* b);
int GetMemoryBlock(void* e, unsigned size, void** out);  // zero-filled, from GetMemory()

// Modes.
int TYRSetPostProcMode(void* e, int mode);
int TYRSetEngMode(void* e, bool on);
int TYRSetCellPostMode(void* e, int mode);
int TYRSetBinarizeType(void* e, int type);
int TYRSetRGBWeight(void* e, int r, int g, int b);
int TYRSetFileName(void* e, const char16_t* name);

// Images.
int TYRSetBmp(void* e, const BITMAPINFOHEADER* dib, const unsigned char* bits);
int TYRSaveImageToFile(void* e, const char16_t* path, int type);
int TYRSaveBinaryToFile(void* e, const char16_t* path, int type);
int TYRDespeckle(void* e, int size, const _TYR_RECT* rect);
int TYRRotateAuto(void* e, int* direction, int flag);
int TYRGetRotatedCopy(void* e, int direction, BITMAPINFOHEADER** out);
int TYRSkewAuto(void* e, double* radians);
int TYRGetSkewedCopy(void* e, double radians, BITMAPINFOHEADER** out);
int TYRPutTrapezoidParam(void* e, void* params);
int TYRDetectTrapezoid(void* e, tagTYR_TrapeCoord* out);
int TYRDeTrapezoid(void* e, const tagTYR_TrapeCoord* coord, int width, int height);
int TYRDeTrapezoidImage(void* e, const tagTYR_TrapeCoord* coord, int width, int height, BITMAPINFOHEADER** out);
int GetDPI(void* e, int* out);
int SetDPI(void* e, int dpi);
int TYRGetBgndImage(void* e, const _TYR_RECT* rect, BITMAPINFOHEADER** out);
int TYRPdfPreProc0(void* e, BITMAPINFOHEADER* dib, _APL_REGN* regions, _TYR_MONO_IMAGE_DATA** out);
int TYRFreeRegionImage0(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* images);
int TYRLoadBinImageFile0(void* e, const char* path);
int TYRSaveBinImageFile0(void* e, const char* path);
int TYRFreeFigInf(void* e, void* figure);

// Recognition.
int TYRRecogLayout(void* e, const _TYR_RECT* rect, TYR::tagTYRRegn** out, int mode);
int TYRFreeRegion(void* e, TYR::tagTYRRegn* list);
int TYRRecogTblStructure(void* e, const _TYR_RECT* rect, TYR_TABLECTL** out);
int TYRFreeTblInf(void* e, TYR_TABLECTL* table);
int TYRRecogCell(void* e, TYR_Cell* cell, int type, Cand** out);
int TYRRecogLine(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out);
int TYRInitPartCharRecog(void* e, const _TYR_RECT* rect, bool horizontal);
int TYRPartCharRecog(void* e, int* state);
int TYRTermPartCharRecog(void* e, Cand** out);
int TYRProcChar(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out);
int TYRRecogOne(void* e, const _TYR_RECT* rect, Cand** out);
// Runs `call` on engine `to` over the image object of engine `from`, lent
// for the call only: `to` gets its own object back afterwards, so either
// engine may be released or re-created first.
int WithImageObjectOf(void* to, void* from, const std::function<int()>& call);
int TYRNameKanaRecog(void* e, const _TYR_RECT* rect, int kana, Cand** out);
int TYRHandInitRecog(void* e);
int TYRHandSetTargetChar(void* e, const char16_t* chars, int count);
int TYRHandSetClass(void* e, unsigned mask);
int TYRHandRecognize(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out);
int TYRHandRecogOne(void* e, const _TYR_RECT* rect, Cand** out);
int TYRCalcFontSize(void* e, Cand* list, const _TYR_RECT* rect, bool horizontal);
int TYRCalcCellFontSize(void* e, Cand* list, const _TYR_RECT* rect, bool horizontal);
int TYRGetFontSize(void* e, int* a, int* b, int* c);

// Classes and dictionaries.
int TYRSetClass(void* e, unsigned mask);
int TYRSetTargetChar(void* e, const char16_t* chars, int count);
int TYRUnsetTargetChar(void* e, const char16_t* chars, int count);
int TYRIsInDictionary(void* e, const char16_t* chars, int count, int* position);
int TYRAddUserPtn(void* e, const _TYR_RECT* rect, char16_t code);
int TYRDelUserPtn(void* e, int entry);
int TYRGetFirstPtnDic(void* e, void* entry, bool withDate);
int TYRGetNextPtnDic(void* e, void* entry);
int TYRSetUserPtn(void* e, const char16_t* path);
int TYRAddWordDic(void* e, const char16_t* word, int length, int wordClass);
int TYRDelWordDic(void* e, const char16_t* word, int length, int wordClass);
int TYRGetFirstWordDic(void* e, void* entry, bool withDate);
int TYRGetNextWordDic(void* e, void* entry);
int TYRSetWordDic(void* e, const char16_t* path);

// Tables and rectangles.
int AppendTableLine(void* e, TYR_TABLECTL* table, int x1, int y1, int x2, int y2);
int TYRSetTablePtr(void* e, TYR_TABLECTL* table);
int TYRSetTableRectChangeFlag(void* e, bool flag);
int TYRAddRect(void* e, const _TYR_RECT* rect, int16_t kind);
int TYRDeleteRect(void* e, const _TYR_RECT* rect);
int TYRDeleteAllRect(void* e);

}  // namespace flat
}  // namespace ocrgate
