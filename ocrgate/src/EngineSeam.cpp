// ENGINE SEAM: the stand-ins for the engine's flat functions that the
// engine library does not offer yet (see EngineSeam.h).
#include "EngineSeam.h"

namespace ocrgate::flat {
namespace {
// Every function here throws MissingEngineFunction with its own name, so the library links and a
// gap shows only when a call reaches it. No out-pointer is written and no state changes before the
// throw, which travels up to the guard of the calling export. Each signature must match its
// declaration in EngineCalls.h exactly; a differing parameter would define another overload and
// leave the declared function undefined. Being marked noreturn, the helper lets the int functions
// end without a return statement.
[[noreturn]] void Missing(const char* name) { throw MissingEngineFunction(name); }
}  // namespace

// The exported TYRMemAlloc takes only a size, so callers write flat:: to reach this one. Its guard
// turns the throw into a null block.
int TYRMemAlloc(void* e, unsigned size, void** out) { Missing("TYRMemAlloc"); }
// TYRDoMemFree has already deleted block[2] when this throws, while block[0] and block[1] keep
// their values.
int TYR2MemFree(void* e, void* block) { Missing("TYR2MemFree"); }
// MemValue calls this and the figures below through a pointer; the throw becomes its -1.
int TYRMemSize(void* e, unsigned* out) { Missing("TYRMemSize"); }
int TYRMemSizeMax(void* e, unsigned* out) { Missing("TYRMemSizeMax"); }
int TYRMemSizeMaxUnit(void* e, unsigned* out) { Missing("TYRMemSizeMaxUnit"); }
int TYRMemUnitSize(void* e, unsigned* out) { Missing("TYRMemUnitSize"); }
int TYRMemRamSize(void* e, unsigned* out) { Missing("TYRMemRamSize"); }
int TYRMemInfo(void* e, int level, const char* text) { Missing("TYRMemInfo"); }
int TYRMemMode(void* e, int mode) { Missing("TYRMemMode"); }
// The export fills block[2] before calling this, so that block stays allocated after the throw and
// TYRDoMemFree deletes it.
int TYRDoMemAlloc(void* e, char** block, int size) { Missing("TYRDoMemAlloc"); }
// Both test hooks swallow this throw on the spot and still answer their hook codes.
int TYRDoHDException(void* e, unsigned* a, unsigned* b) { Missing("TYRDoHDException"); }
int GetMemoryBlock(void* e, unsigned size, void** out) { Missing("GetMemoryBlock"); }
// InitEngine also comes here when a mode is pending. The new handle is already stored by then, so
// the throw leaves the engine open.
int TYRSetPostProcMode(void* e, int mode) { Missing("TYRSetPostProcMode"); }
// TYRSetLanguage ignores a status from here but not an exception: the throw skips its return of 0.
int TYRSetEngMode(void* e, bool on) { Missing("TYRSetEngMode"); }
int TYRSetCellPostMode(void* e, int mode) { Missing("TYRSetCellPostMode"); }
int TYRSetBinarizeType(void* e, int type) { Missing("TYRSetBinarizeType"); }
int TYRSetRGBWeight(void* e, int r, int g, int b) { Missing("TYRSetRGBWeight"); }
int TYRSetFileName(void* e, const char16_t* name) { Missing("TYRSetFileName"); }
// TYRSetOriginalImage may already have written the resolution into the caller's header when this
// throws.
int TYRSetBmp(void* e, const BITMAPINFOHEADER* dib, const unsigned char* bits) { Missing("TYRSetBmp"); }
int TYRSaveImageToFile(void* e, const char16_t* path, int type) { Missing("TYRSaveImageToFile"); }
int TYRSaveBinaryToFile(void* e, const char16_t* path, int type) { Missing("TYRSaveBinaryToFile"); }
int TYRDespeckle(void* e, int size, const _TYR_RECT* rect) { Missing("TYRDespeckle"); }
// The throw skips the caller's callback, and *direction keeps the 0 it was given first.
int TYRRotateAuto(void* e, int* direction, int flag) { Missing("TYRRotateAuto"); }
int TYRGetRotatedCopy(void* e, int direction, BITMAPINFOHEADER** out) { Missing("TYRGetRotatedCopy"); }
// The shared last angle was set to 0 just before the call, so it reads 0 after the throw.
int TYRSkewAuto(void* e, double* radians) { Missing("TYRSkewAuto"); }
int TYRGetSkewedCopy(void* e, double radians, BITMAPINFOHEADER** out) { Missing("TYRGetSkewedCopy"); }
int TYRPutTrapezoidParam(void* e, void* params) { Missing("TYRPutTrapezoidParam"); }
int TYRDetectTrapezoid(void* e, tagTYR_TrapeCoord* out) { Missing("TYRDetectTrapezoid"); }
int TYRDeTrapezoid(void* e, const tagTYR_TrapeCoord* coord, int width, int height) { Missing("TYRDeTrapezoid"); }
int TYRDeTrapezoidImage(void* e, const tagTYR_TrapeCoord* coord, int width, int height, BITMAPINFOHEADER** out) { Missing("TYRDeTrapezoidImage"); }
int GetDPI(void* e, int* out) { Missing("GetDPI"); }
// TYRLayoutSetResolution has no answer, so there the throw ends in the guard without a status for
// the caller.
int SetDPI(void* e, int dpi) { Missing("SetDPI"); }
int TYRGetBgndImage(void* e, const _TYR_RECT* rect, BITMAPINFOHEADER** out) { Missing("TYRGetBgndImage"); }
// TYRPdfPreProc drops the status of this call, yet the throw still reaches its guard and replaces
// the 0.
int TYRPdfPreProc0(void* e, BITMAPINFOHEADER* dib, _APL_REGN* regions, _TYR_MONO_IMAGE_DATA** out) { Missing("TYRPdfPreProc0"); }
// The one function here without an engine handle, which is why its export does not test for one.
int TYRFreeRegionImage0(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* images) { Missing("TYRFreeRegionImage0"); }
// The export passes its handle on without a null test, so the throw comes with or without an
// engine.
int TYRLoadBinImageFile0(void* e, const char* path) { Missing("TYRLoadBinImageFile0"); }
int TYRSaveBinImageFile0(void* e, const char* path) { Missing("TYRSaveBinImageFile0"); }
int TYRFreeFigInf(void* e, void* figure) { Missing("TYRFreeFigInf"); }
// Throws before *out is set, so a caller that started with a null list has nothing to give to
// TYRFreeRegion.
int TYRRecogLayout(void* e, const _TYR_RECT* rect, TYR::tagTYRRegn** out, int mode) { Missing("TYRRecogLayout"); }
int TYRFreeRegion(void* e, TYR::tagTYRRegn* list) { Missing("TYRFreeRegion"); }
int TYRRecogTblStructure(void* e, const _TYR_RECT* rect, TYR_TABLECTL** out) { Missing("TYRRecogTblStructure"); }
int TYRFreeTblInf(void* e, TYR_TABLECTL* table) { Missing("TYRFreeTblInf"); }
int TYRRecogCell(void* e, TYR_Cell* cell, int type, Cand** out) { Missing("TYRRecogCell"); }
int TYRRecogLine(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out) { Missing("TYRRecogLine"); }
// The start, step and end of partial recognition throw separately, so the name in the exception
// tells which of them was called.
int TYRInitPartCharRecog(void* e, const _TYR_RECT* rect, bool horizontal) { Missing("TYRInitPartCharRecog"); }
int TYRPartCharRecog(void* e, int* state) { Missing("TYRPartCharRecog"); }
int TYRTermPartCharRecog(void* e, Cand** out) { Missing("TYRTermPartCharRecog"); }
int TYRProcChar(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out) { Missing("TYRProcChar"); }
int TYRRecogOne(void* e, const _TYR_RECT* rect, Cand** out) { Missing("TYRRecogOne"); }
int ShareImageObject(void* to, void* from) { Missing("ShareImageObject"); }
int TYRNameKanaRecog(void* e, const _TYR_RECT* rect, int kana, Cand** out) { Missing("TYRNameKanaRecog"); }
int TYRHandInitRecog(void* e) { Missing("TYRHandInitRecog"); }
int TYRHandSetTargetChar(void* e, const char16_t* chars, int count) { Missing("TYRHandSetTargetChar"); }
int TYRHandSetClass(void* e, unsigned mask) { Missing("TYRHandSetClass"); }
int TYRHandRecognize(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out) { Missing("TYRHandRecognize"); }
int TYRHandRecogOne(void* e, const _TYR_RECT* rect, Cand** out) { Missing("TYRHandRecogOne"); }
int TYRCalcFontSize(void* e, Cand* list, const _TYR_RECT* rect, bool horizontal) { Missing("TYRCalcFontSize"); }
int TYRCalcCellFontSize(void* e, Cand* list, const _TYR_RECT* rect, bool horizontal) { Missing("TYRCalcCellFontSize"); }
int TYRGetFontSize(void* e, int* a, int* b, int* c) { Missing("TYRGetFontSize"); }
int TYRSetClass(void* e, unsigned mask) { Missing("TYRSetClass"); }
int TYRSetTargetChar(void* e, const char16_t* chars, int count) { Missing("TYRSetTargetChar"); }
int TYRUnsetTargetChar(void* e, const char16_t* chars, int count) { Missing("TYRUnsetTargetChar"); }
int TYRIsInDictionary(void* e, const char16_t* chars, int count, int* position) { Missing("TYRIsInDictionary"); }
int TYRAddUserPtn(void* e, const _TYR_RECT* rect, char16_t code) { Missing("TYRAddUserPtn"); }
int TYRDelUserPtn(void* e, int entry) { Missing("TYRDelUserPtn"); }
// The entry is an untyped record of the caller's and is left as it was.
int TYRGetFirstPtnDic(void* e, void* entry, bool withDate) { Missing("TYRGetFirstPtnDic"); }
int TYRGetNextPtnDic(void* e, void* entry) { Missing("TYRGetNextPtnDic"); }
int TYRSetUserPtn(void* e, const char16_t* path) { Missing("TYRSetUserPtn"); }
int TYRAddWordDic(void* e, const char16_t* word, int length, int wordClass) { Missing("TYRAddWordDic"); }
int TYRDelWordDic(void* e, const char16_t* word, int length, int wordClass) { Missing("TYRDelWordDic"); }
int TYRGetFirstWordDic(void* e, void* entry, bool withDate) { Missing("TYRGetFirstWordDic"); }
int TYRGetNextWordDic(void* e, void* entry) { Missing("TYRGetNextWordDic"); }
int TYRSetWordDic(void* e, const char16_t* path) { Missing("TYRSetWordDic"); }
// Declared among the functions that reach through the engine object, but here it throws like the
// rest.
int AppendTableLine(void* e, TYR_TABLECTL* table, int x1, int y1, int x2, int y2) { Missing("AppendTableLine"); }
int TYRSetTablePtr(void* e, TYR_TABLECTL* table) { Missing("TYRSetTablePtr"); }
int TYRSetTableRectChangeFlag(void* e, bool flag) { Missing("TYRSetTableRectChangeFlag"); }
int TYRAddRect(void* e, const _TYR_RECT* rect, int16_t kind) { Missing("TYRAddRect"); }
int TYRDeleteRect(void* e, const _TYR_RECT* rect) { Missing("TYRDeleteRect"); }
int TYRDeleteAllRect(void* e) { Missing("TYRDeleteAllRect"); }

}  // namespace ocrgate::flat
