// Stand-ins for the engine calls the dispatcher tests do not drive: the
// ones they drive record their calls (fake_seam.h); every other one throws,
// which the guards report as a caught failure.
#include <stdexcept>

#include "EngineCalls.h"

namespace ocrgate::flat {
// std::logic_error derives from std::exception, so a handler for the base class catches it, and
// what() gives the name of the function that was reached. missing_seam.cpp defines almost the same
// set with the same signatures, so only one of the two can be linked into a program.
int TYRMemAlloc(void* e, unsigned size, void** out) { throw std::logic_error("TYRMemAlloc"); }
int TYR2MemFree(void* e, void* block) { throw std::logic_error("TYR2MemFree"); }
int TYRMemSize(void* e, unsigned* out) { throw std::logic_error("TYRMemSize"); }
int TYRMemSizeMax(void* e, unsigned* out) { throw std::logic_error("TYRMemSizeMax"); }
// The size is not written before the throw. A caller that reads its variable afterwards sees only
// what it put there itself.
int TYRMemSizeMaxUnit(void* e, unsigned* out) { throw std::logic_error("TYRMemSizeMaxUnit"); }
int TYRMemUnitSize(void* e, unsigned* out) { throw std::logic_error("TYRMemUnitSize"); }
int TYRMemRamSize(void* e, unsigned* out) { throw std::logic_error("TYRMemRamSize"); }
int TYRMemInfo(void* e, int level, const char* text) { throw std::logic_error("TYRMemInfo"); }
int TYRMemMode(void* e, int mode) { throw std::logic_error("TYRMemMode"); }
int TYRDoMemAlloc(void* e, char** block, int size) { throw std::logic_error("TYRDoMemAlloc"); }
// Both out values stay as they were, since the exception leaves before any assignment.
int TYRDoHDException(void* e, unsigned* a, unsigned* b) { throw std::logic_error("TYRDoHDException"); }
int GetMemoryBlock(void* e, unsigned size, void** out) { throw std::logic_error("GetMemoryBlock"); }
int TYRSetPostProcMode(void* e, int mode) { throw std::logic_error("TYRSetPostProcMode"); }
int TYRSetEngMode(void* e, bool on) { throw std::logic_error("TYRSetEngMode"); }
int TYRSetCellPostMode(void* e, int mode) { throw std::logic_error("TYRSetCellPostMode"); }
int TYRSetBinarizeType(void* e, int type) { throw std::logic_error("TYRSetBinarizeType"); }
int TYRSetRGBWeight(void* e, int r, int g, int b) { throw std::logic_error("TYRSetRGBWeight"); }
int TYRSetFileName(void* e, const char16_t* name) { throw std::logic_error("TYRSetFileName"); }
// Neither the header nor the bits are read, so even a malformed bitmap gives the same exception
// here.
int TYRSetBmp(void* e, const BITMAPINFOHEADER* dib, const unsigned char* bits) { throw std::logic_error("TYRSetBmp"); }
int TYRSaveImageToFile(void* e, const char16_t* path, int type) { throw std::logic_error("TYRSaveImageToFile"); }
int TYRSaveBinaryToFile(void* e, const char16_t* path, int type) { throw std::logic_error("TYRSaveBinaryToFile"); }
int TYRDespeckle(void* e, int size, const _TYR_RECT* rect) { throw std::logic_error("TYRDespeckle"); }
int TYRRotateAuto(void* e, int* direction, int flag) { throw std::logic_error("TYRRotateAuto"); }
// The copy is not made, and the caller's pointer keeps its earlier value. It should start as null
// if cleanup code tests it.
int TYRGetRotatedCopy(void* e, int direction, BITMAPINFOHEADER** out) { throw std::logic_error("TYRGetRotatedCopy"); }
int TYRSkewAuto(void* e, double* radians) { throw std::logic_error("TYRSkewAuto"); }
int TYRGetSkewedCopy(void* e, double radians, BITMAPINFOHEADER** out) { throw std::logic_error("TYRGetSkewedCopy"); }
int TYRPutTrapezoidParam(void* e, void* params) { throw std::logic_error("TYRPutTrapezoidParam"); }
int TYRDetectTrapezoid(void* e, tagTYR_TrapeCoord* out) { throw std::logic_error("TYRDetectTrapezoid"); }
int TYRDeTrapezoid(void* e, const tagTYR_TrapeCoord* coord, int width, int height) { throw std::logic_error("TYRDeTrapezoid"); }
int TYRDeTrapezoidImage(void* e, const tagTYR_TrapeCoord* coord, int width, int height, BITMAPINFOHEADER** out) { throw std::logic_error("TYRDeTrapezoidImage"); }
int GetDPI(void* e, int* out) { throw std::logic_error("GetDPI"); }
// The value is not stored anywhere, so a resolution cannot be set here and read back through
// GetDPI, which throws too.
int SetDPI(void* e, int dpi) { throw std::logic_error("SetDPI"); }
int TYRGetBgndImage(void* e, const _TYR_RECT* rect, BITMAPINFOHEADER** out) { throw std::logic_error("TYRGetBgndImage"); }
int TYRPdfPreProc0(void* e, BITMAPINFOHEADER* dib, _APL_REGN* regions, _TYR_MONO_IMAGE_DATA** out) { throw std::logic_error("TYRPdfPreProc0"); }
// The regions and images stay with the caller: the throw comes before anything is released.
int TYRFreeRegionImage0(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* images) { throw std::logic_error("TYRFreeRegionImage0"); }
int TYRLoadBinImageFile0(void* e, const char* path) { throw std::logic_error("TYRLoadBinImageFile0"); }
int TYRSaveBinImageFile0(void* e, const char* path) { throw std::logic_error("TYRSaveBinImageFile0"); }
int TYRFreeFigInf(void* e, void* figure) { throw std::logic_error("TYRFreeFigInf"); }
int TYRRecogLayout(void* e, const _TYR_RECT* rect, TYR::tagTYRRegn** out, int mode) { throw std::logic_error("TYRRecogLayout"); }
// Cleanup that calls this while another exception is unwinding must catch the new one itself. If
// it escapes from a destructor at that point, the program ends through std::terminate.
int TYRFreeRegion(void* e, TYR::tagTYRRegn* list) { throw std::logic_error("TYRFreeRegion"); }
int TYRRecogTblStructure(void* e, const _TYR_RECT* rect, TYR_TABLECTL** out) { throw std::logic_error("TYRRecogTblStructure"); }
int TYRFreeTblInf(void* e, TYR_TABLECTL* table) { throw std::logic_error("TYRFreeTblInf"); }
// Takes a cell instead of a rectangle, so it could not simply be forwarded to Recognise in
// fake_seam.cpp, which records a _TYR_RECT.
int TYRRecogCell(void* e, TYR_Cell* cell, int type, Cand** out) { throw std::logic_error("TYRRecogCell"); }
int TYRRecogLine(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out) { throw std::logic_error("TYRRecogLine"); }
// Recognition in parts takes three functions, and all three throw. A caller that begins with this
// one leaves before it has any state to continue or to end.
int TYRInitPartCharRecog(void* e, const _TYR_RECT* rect, bool horizontal) { throw std::logic_error("TYRInitPartCharRecog"); }
int TYRPartCharRecog(void* e, int* state) { throw std::logic_error("TYRPartCharRecog"); }
int TYRTermPartCharRecog(void* e, Cand** out) { throw std::logic_error("TYRTermPartCharRecog"); }
int WithImageObjectOf(void*, void*, const std::function<int()>&) { throw std::logic_error("WithImageObjectOf"); }
int TYRNameKanaRecog(void* e, const _TYR_RECT* rect, int kana, Cand** out) { throw std::logic_error("TYRNameKanaRecog"); }
int TYRHandInitRecog(void* e) { throw std::logic_error("TYRHandInitRecog"); }
// The candidate list is not changed, so the records keep the values they had before the call.
int TYRCalcFontSize(void* e, Cand* list, const _TYR_RECT* rect, bool horizontal) { throw std::logic_error("TYRCalcFontSize"); }
int TYRCalcCellFontSize(void* e, Cand* list, const _TYR_RECT* rect, bool horizontal) { throw std::logic_error("TYRCalcCellFontSize"); }
int TYRGetFontSize(void* e, int* a, int* b, int* c) { throw std::logic_error("TYRGetFontSize"); }
int TYRUnsetTargetChar(void* e, const char16_t* chars, int count) { throw std::logic_error("TYRUnsetTargetChar"); }
// The position is not written, and the exception must not be taken for the answer that the
// characters are absent.
int TYRIsInDictionary(void* e, const char16_t* chars, int count, int* position) { throw std::logic_error("TYRIsInDictionary"); }
int TYRAddUserPtn(void* e, const _TYR_RECT* rect, char16_t code) { throw std::logic_error("TYRAddUserPtn"); }
// Removing an entry from the scripted pattern dictionary is done on Calls::dictionary directly, as
// the iteration test does with clear(). This call does not reach that list.
int TYRDelUserPtn(void* e, int entry) { throw std::logic_error("TYRDelUserPtn"); }
int TYRSetUserPtn(void* e, const char16_t* path) { throw std::logic_error("TYRSetUserPtn"); }
int TYRAddWordDic(void* e, const char16_t* word, int length, int wordClass) { throw std::logic_error("TYRAddWordDic"); }
int TYRDelWordDic(void* e, const char16_t* word, int length, int wordClass) { throw std::logic_error("TYRDelWordDic"); }
int TYRGetFirstWordDic(void* e, void* entry, bool withDate) { throw std::logic_error("TYRGetFirstWordDic"); }
// Throws whether or not an iteration was started, since no cursor is kept for words. The cursor in
// Calls serves the pattern dictionary only.
int TYRGetNextWordDic(void* e, void* entry) { throw std::logic_error("TYRGetNextWordDic"); }
int TYRSetWordDic(void* e, const char16_t* path) { throw std::logic_error("TYRSetWordDic"); }
int AppendTableLine(void* e, TYR_TABLECTL* table, int x1, int y1, int x2, int y2) { throw std::logic_error("AppendTableLine"); }
// The table pointer is not kept, so ownership does not change and the caller can still release the
// table by its own means.
int TYRSetTablePtr(void* e, TYR_TABLECTL* table) { throw std::logic_error("TYRSetTablePtr"); }
int TYRSetTableRectChangeFlag(void* e, bool flag) { throw std::logic_error("TYRSetTableRectChangeFlag"); }
int TYRAddRect(void* e, const _TYR_RECT* rect, int16_t kind) { throw std::logic_error("TYRAddRect"); }
int TYRDeleteRect(void* e, const _TYR_RECT* rect) { throw std::logic_error("TYRDeleteRect"); }
// A new function declared in EngineCalls.h and used by the linked code needs a definition either
// here or in fake_seam.cpp, otherwise the test program does not link. Put it here when reaching it
// should count as a failure, and there when a test has to script its result.
int TYRDeleteAllRect(void* e) { throw std::logic_error("TYRDeleteAllRect"); }
}  // namespace ocrgate::flat
