// Generated stand-ins for the engine seam in the dispatcher tests: the
// functions the tests drive record their calls (fake_seam.h); every other
// one fails as the real seam does.
#include "EngineSeam.h"

namespace ocrgate::flat {
// The throw is the whole body, so no return value is needed and the out pointer is left unwritten.
// The text repeats the function's name by hand and has to follow it when it is renamed. A changed
// parameter type would make this a new overload and leave the declared function without a
// definition.
int TYRMemAlloc(void* e, unsigned size, void** out) { throw MissingEngineFunction("TYRMemAlloc"); }
int TYR2MemFree(void* e, void* block) { throw MissingEngineFunction("TYR2MemFree"); }
int TYRMemSize(void* e, unsigned* out) { throw MissingEngineFunction("TYRMemSize"); }
int TYRMemSizeMax(void* e, unsigned* out) { throw MissingEngineFunction("TYRMemSizeMax"); }
int TYRMemSizeMaxUnit(void* e, unsigned* out) { throw MissingEngineFunction("TYRMemSizeMaxUnit"); }
int TYRMemUnitSize(void* e, unsigned* out) { throw MissingEngineFunction("TYRMemUnitSize"); }
// A caller's variable keeps the value it had before the call, so nothing may be read from it after
// the exception.
int TYRMemRamSize(void* e, unsigned* out) { throw MissingEngineFunction("TYRMemRamSize"); }
int TYRMemInfo(void* e, int level, const char* text) { throw MissingEngineFunction("TYRMemInfo"); }
int TYRMemMode(void* e, int mode) { throw MissingEngineFunction("TYRMemMode"); }
int TYRDoMemAlloc(void* e, char** block, int size) { throw MissingEngineFunction("TYRDoMemAlloc"); }
int TYRDoHDException(void* e, unsigned* a, unsigned* b) { throw MissingEngineFunction("TYRDoHDException"); }
// The records of the fake recognitions are requested through TYRCreateCandInf in fake_seam.cpp,
// not through a direct call to this function.
int GetMemoryBlock(void* e, unsigned size, void** out) { throw MissingEngineFunction("GetMemoryBlock"); }
int TYRSetPostProcMode(void* e, int mode) { throw MissingEngineFunction("TYRSetPostProcMode"); }
int TYRSetEngMode(void* e, bool on) { throw MissingEngineFunction("TYRSetEngMode"); }
int TYRSetCellPostMode(void* e, int mode) { throw MissingEngineFunction("TYRSetCellPostMode"); }
int TYRSetBinarizeType(void* e, int type) { throw MissingEngineFunction("TYRSetBinarizeType"); }
int TYRSetRGBWeight(void* e, int r, int g, int b) { throw MissingEngineFunction("TYRSetRGBWeight"); }
int TYRSetFileName(void* e, const char16_t* name) { throw MissingEngineFunction("TYRSetFileName"); }
// No image can be set through this call. The fake recognitions look only at the rectangle, so the
// tests can use areas such as 10, 20, 103, 40 without a page behind them.
int TYRSetBmp(void* e, const BITMAPINFOHEADER* dib, const unsigned char* bits) { throw MissingEngineFunction("TYRSetBmp"); }
int TYRSaveImageToFile(void* e, const char16_t* path, int type) { throw MissingEngineFunction("TYRSaveImageToFile"); }
int TYRSaveBinaryToFile(void* e, const char16_t* path, int type) { throw MissingEngineFunction("TYRSaveBinaryToFile"); }
int TYRDespeckle(void* e, int size, const _TYR_RECT* rect) { throw MissingEngineFunction("TYRDespeckle"); }
int TYRRotateAuto(void* e, int* direction, int flag) { throw MissingEngineFunction("TYRRotateAuto"); }
// No header is handed out here, so there is no bitmap for the caller to release after the failure.
int TYRGetRotatedCopy(void* e, int direction, BITMAPINFOHEADER** out) { throw MissingEngineFunction("TYRGetRotatedCopy"); }
int TYRSkewAuto(void* e, double* radians) { throw MissingEngineFunction("TYRSkewAuto"); }
int TYRGetSkewedCopy(void* e, double radians, BITMAPINFOHEADER** out) { throw MissingEngineFunction("TYRGetSkewedCopy"); }
int TYRPutTrapezoidParam(void* e, void* params) { throw MissingEngineFunction("TYRPutTrapezoidParam"); }
int TYRDetectTrapezoid(void* e, tagTYR_TrapeCoord* out) { throw MissingEngineFunction("TYRDetectTrapezoid"); }
int TYRDeTrapezoid(void* e, const tagTYR_TrapeCoord* coord, int width, int height) { throw MissingEngineFunction("TYRDeTrapezoid"); }
int TYRDeTrapezoidImage(void* e, const tagTYR_TrapeCoord* coord, int width, int height, BITMAPINFOHEADER** out) { throw MissingEngineFunction("TYRDeTrapezoidImage"); }
// This name and a few others lack the TYR prefix. The enclosing namespace keeps them apart from
// global functions of the same name.
int GetDPI(void* e, int* out) { throw MissingEngineFunction("GetDPI"); }
int SetDPI(void* e, int dpi) { throw MissingEngineFunction("SetDPI"); }
int TYRGetBgndImage(void* e, const _TYR_RECT* rect, BITMAPINFOHEADER** out) { throw MissingEngineFunction("TYRGetBgndImage"); }
int TYRPdfPreProc0(void* e, BITMAPINFOHEADER* dib, _APL_REGN* regions, _TYR_MONO_IMAGE_DATA** out) { throw MissingEngineFunction("TYRPdfPreProc0"); }
// Unlike its neighbours this one takes no engine, so the argument list must not be filled in by
// analogy with them.
int TYRFreeRegionImage0(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* images) { throw MissingEngineFunction("TYRFreeRegionImage0"); }
int TYRLoadBinImageFile0(void* e, const char* path) { throw MissingEngineFunction("TYRLoadBinImageFile0"); }
int TYRSaveBinImageFile0(void* e, const char* path) { throw MissingEngineFunction("TYRSaveBinImageFile0"); }
int TYRFreeFigInf(void* e, void* figure) { throw MissingEngineFunction("TYRFreeFigInf"); }
int TYRRecogLayout(void* e, const _TYR_RECT* rect, TYR::tagTYRRegn** out, int mode) { throw MissingEngineFunction("TYRRecogLayout"); }
// The release functions throw as well. Calling one from a destructor would end the program through
// std::terminate, as destructors are noexcept unless declared otherwise.
int TYRFreeRegion(void* e, TYR::tagTYRRegn* list) { throw MissingEngineFunction("TYRFreeRegion"); }
int TYRRecogTblStructure(void* e, const _TYR_RECT* rect, TYR_TABLECTL** out) { throw MissingEngineFunction("TYRRecogTblStructure"); }
int TYRFreeTblInf(void* e, TYR_TABLECTL* table) { throw MissingEngineFunction("TYRFreeTblInf"); }
int TYRRecogCell(void* e, TYR_Cell* cell, int type, Cand** out) { throw MissingEngineFunction("TYRRecogCell"); }
// The parameters match those of TYRProcChar in fake_seam.cpp, but this call records no rectangle
// and takes no code or status. A request sent here by mistake fails at once and leaves the queues
// as they were.
int TYRRecogLine(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out) { throw MissingEngineFunction("TYRRecogLine"); }
int TYRInitPartCharRecog(void* e, const _TYR_RECT* rect, bool horizontal) { throw MissingEngineFunction("TYRInitPartCharRecog"); }
int TYRPartCharRecog(void* e, int* state) { throw MissingEngineFunction("TYRPartCharRecog"); }
int TYRTermPartCharRecog(void* e, Cand** out) { throw MissingEngineFunction("TYRTermPartCharRecog"); }
// Neither engine is touched before the throw, so the two remain as separate as they were.
int ShareImageObject(void* to, void* from) { throw MissingEngineFunction("ShareImageObject"); }
int TYRNameKanaRecog(void* e, const _TYR_RECT* rect, int kana, Cand** out) { throw MissingEngineFunction("TYRNameKanaRecog"); }
// Hand recognition itself is scripted in fake_seam.cpp, but this preparation step is not. A hand
// request can only give its queued status if its path does not depend on this call succeeding.
int TYRHandInitRecog(void* e) { throw MissingEngineFunction("TYRHandInitRecog"); }
int TYRCalcFontSize(void* e, Cand* list, const _TYR_RECT* rect, bool horizontal) { throw MissingEngineFunction("TYRCalcFontSize"); }
int TYRCalcCellFontSize(void* e, Cand* list, const _TYR_RECT* rect, bool horizontal) { throw MissingEngineFunction("TYRCalcCellFontSize"); }
int TYRGetFontSize(void* e, int* a, int* b, int* c) { throw MissingEngineFunction("TYRGetFontSize"); }
// Only setting target characters is recorded. Code that clears them through this call gets the
// exception, and targetCounts gains no entry.
int TYRUnsetTargetChar(void* e, const char16_t* chars, int count) { throw MissingEngineFunction("TYRUnsetTargetChar"); }
int TYRIsInDictionary(void* e, const char16_t* chars, int count, int* position) { throw MissingEngineFunction("TYRIsInDictionary"); }
// The pattern entries are put straight into Calls::dictionary by the test, so the iteration can be
// tested without adding a pattern through the engine.
int TYRAddUserPtn(void* e, const _TYR_RECT* rect, char16_t code) { throw MissingEngineFunction("TYRAddUserPtn"); }
int TYRDelUserPtn(void* e, int entry) { throw MissingEngineFunction("TYRDelUserPtn"); }
int TYRSetUserPtn(void* e, const char16_t* path) { throw MissingEngineFunction("TYRSetUserPtn"); }
int TYRAddWordDic(void* e, const char16_t* word, int length, int wordClass) { throw MissingEngineFunction("TYRAddWordDic"); }
int TYRDelWordDic(void* e, const char16_t* word, int length, int wordClass) { throw MissingEngineFunction("TYRDelWordDic"); }
// The word dictionary has no scripted entries, in contrast to the pattern dictionary, whose first
// and next calls read Calls::dictionary. An iteration over words therefore fails on its first
// step, not with the end code 522.
int TYRGetFirstWordDic(void* e, void* entry, bool withDate) { throw MissingEngineFunction("TYRGetFirstWordDic"); }
int TYRGetNextWordDic(void* e, void* entry) { throw MissingEngineFunction("TYRGetNextWordDic"); }
int TYRSetWordDic(void* e, const char16_t* path) { throw MissingEngineFunction("TYRSetWordDic"); }
int AppendTableLine(void* e, TYR_TABLECTL* table, int x1, int y1, int x2, int y2) { throw MissingEngineFunction("AppendTableLine"); }
int TYRSetTablePtr(void* e, TYR_TABLECTL* table) { throw MissingEngineFunction("TYRSetTablePtr"); }
int TYRSetTableRectChangeFlag(void* e, bool flag) { throw MissingEngineFunction("TYRSetTableRectChangeFlag"); }
int TYRAddRect(void* e, const _TYR_RECT* rect, int16_t kind) { throw MissingEngineFunction("TYRAddRect"); }
int TYRDeleteRect(void* e, const _TYR_RECT* rect) { throw MissingEngineFunction("TYRDeleteRect"); }
// To let a test drive one of these functions, move its definition to fake_seam.cpp and delete it
// here. Two definitions of the same signature in one program break the link, which is why the ten
// functions defined there do not appear in this list.
int TYRDeleteAllRect(void* e) { throw MissingEngineFunction("TYRDeleteAllRect"); }
}  // namespace ocrgate::flat
