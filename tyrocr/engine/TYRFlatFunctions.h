// The flat functions of the engine by family: image input and geometry,
// layout and recognition, hand-written recognition, tables, character
// restrictions and language, user dictionaries, font sizes, memory and test
// hooks, result texts. Each takes the engine handle first (TYRFlat.h),
// answers 2 for a null handle or a null pointer it needs and turns engine
// exceptions into their code. Functions without a status swallow them (the
// thread's last error keeps the code, TYRGetLastExNo).
//
// As in TYRFlat.h: the functions callers find by "_Name@N" are extern "C";
// those callers bind by signature keep C++ linkage.
#pragma once
#include "engine/TYREngine.h"
#include "engine/TYRFlat.h"
#include "engine/TYRFlatRecords.h"

// Statuses of this family beyond those of TYRFlat.h.
constexpr int TYR_ERR_REFUSED_CHAR = 521;   // the engine refused a character of a target list
constexpr int TYR_ERR_WALK_END = 522;       // a dictionary walk has no (further) entry
constexpr int TYR_ERR_NO_DICTIONARY = 527;  // no user dictionary open for a walk

// Entry sizes of the user dictionary walks.
constexpr int kTYRPtnEntryBytes = 576;
constexpr int kTYRWordEntryBytes = 80;

extern "C" {
// Image input and geometry.
DLL_EXPORT int TYRSetBmp(void* handle, const BITMAPINFOHEADER* dib, const unsigned char* bits);
DLL_EXPORT int TYRSetBmpFile(void* handle, const char16_t* path, int page);
DLL_EXPORT int TYRFreeBmp(void* handle, BITMAPINFOHEADER* dib);
DLL_EXPORT int TYRDespeckle(void* handle, int size, _TYR_RECT* area);
DLL_EXPORT int TYRSaveImageToFile(void* handle, const char16_t* path, tagTYRImageFileType type);
DLL_EXPORT int TYRSaveBinaryToFile(void* handle, const char16_t* path, tagTYRImageFileType type);
DLL_EXPORT int TYRSkewManual(void* handle, double degrees);
DLL_EXPORT int TYRSkewAuto(void* handle, double* radians, int straighten);
DLL_EXPORT int TYRGetSkewedCopy(void* handle, BITMAPINFOHEADER** out, double radians);
DLL_EXPORT int TYRRotateManual(void* handle, tagTYRRotateDirection direction);
DLL_EXPORT int TYRRotateAuto(void* handle, int* direction, int rotate);
DLL_EXPORT int TYRGetRotatedCopy(void* handle, BITMAPINFOHEADER** out, tagTYRRotateDirection direction);
DLL_EXPORT int TYRPutTrapezoidParam(void* handle, void* params);
DLL_EXPORT int TYRDetectTrapezoid(void* handle, tagTYR_TrapeCoord* out);
DLL_EXPORT int TYRDeTrapezoid(void* handle, const tagTYR_TrapeCoord* corners, int width, int height);
DLL_EXPORT int TYRDeTrapezoidImage(void* handle, BITMAPINFOHEADER** out, const BITMAPINFOHEADER* dib,
                                   const tagTYR_TrapeCoord* corners, int width, int height);

// Layout and recognition.
DLL_EXPORT int TYRRecogLayout(void* handle, _TYR_RECT* area, _TYR_REGN** out, tagTYRLayoutMode mode);
DLL_EXPORT void TYRFreeRegion(void* handle, _TYR_REGN* list);
DLL_EXPORT int TYRRecogOne(void* handle, _TYR_CandInfW** out, _TYR_RECT* area);
DLL_EXPORT int TYRRecogLine(void* handle, _TYR_CandInfW** out, _TYR_RECT* area, int horizontal);
DLL_EXPORT int TYRProcChar(void* handle, _TYR_CandInfW** out, _TYR_RECT* area, int horizontal);
DLL_EXPORT int TYRRecogPartImage(void* handle, _TYR_CandInfW** out, _TYR_RECT* area, int horizontal,
                                 TYRProgressCallback progress);
// out receives the engine records themselves (TYRFreeRecogResult frees them).
DLL_EXPORT int TYRRecognize(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area, int detectRotation,
                            tagTYRRotateDirection* direction);
DLL_EXPORT int TYRInitPartCharRecog(void* handle, _TYR_RECT* area, int horizontal);
DLL_EXPORT int TYRPartCharRecog(void* handle, int* state);
DLL_EXPORT int TYRTermPartCharRecog(void* handle, _TYR_CandInfW** out);
DLL_EXPORT int TYRNameKanaRecog(void* handle, _TYR_CandInfW** out, _TYR_RECT* area, KanaType_e kana);

// Hand-written recognition.
DLL_EXPORT int TYRHandInitRecog(void* handle);
DLL_EXPORT int TYRHandSetTargetChar(void* handle, const char16_t* chars, int count);
DLL_EXPORT int TYRHandUnsetTargetChar(void* handle, const char16_t* chars, int count);
// The previous mask; 0 for a null handle or an engine exception.
DLL_EXPORT unsigned TYRHandSetClass(void* handle, unsigned mask);
DLL_EXPORT int TYRHandRecogOne(void* handle, _TYR_CandInfW** out, _TYR_RECT* area);
DLL_EXPORT int TYRHandRecognize(void* handle, _TYR_CandInfW** out, _TYR_RECT* area, int horizontal);

// Tables.
DLL_EXPORT int TYRRecogTblStructure(void* handle, _TYR_RECT* area, TYR_TABLECTL** out);
// Recognises a cell with the type (0..2) written into its direction field.
// out receives a copy of the result; the cell keeps its own list (freed
// with the table), so the caller frees out and the table independently.
DLL_EXPORT int TYRRecogCell(void* handle, TYR_Cell* cell, int type, _TYR_CandInfW** out);
DLL_EXPORT void TYRFreeTblInf(void* handle, TYR_TABLECTL* table);

// Character restrictions and language.
// The previous mask; -1 for a null handle or an engine exception.
DLL_EXPORT unsigned TYRSetClass(void* handle, unsigned mask);
DLL_EXPORT int TYRSetTargetChar(void* handle, const char16_t* chars, int count);
DLL_EXPORT int TYRUnsetTargetChar(void* handle, const char16_t* chars, int count);
// The engine's answer; -2 for a null handle, minus the code of an exception.
DLL_EXPORT int TYRIsInDictionary(void* handle, const char16_t* chars, int count);
// Native engines only; another class leaves 0x10000 as the last error.
DLL_EXPORT void TYRSetEngMode(void* handle, int english);

// User dictionaries; the walks copy 576-byte pattern and 80-byte word entries.
DLL_EXPORT int TYRSetUserPtn(void* handle, const char16_t* path);
DLL_EXPORT int TYRAddUserPtn(void* handle, _TYR_RECT* area, char16_t code);
DLL_EXPORT int TYRDelUserPtn(void* handle, int index);
DLL_EXPORT int TYRGetFirstPtnDic(void* handle, void* buffer, int flag);
DLL_EXPORT int TYRGetNextPtnDic(void* handle, void* buffer);
DLL_EXPORT int TYRSetWordDic(void* handle, const char16_t* path);
DLL_EXPORT int TYRAddWordDic(void* handle, const char16_t* word, int length, int wordClass);
DLL_EXPORT int TYRDelWordDic(void* handle, const char16_t* word, int length, int wordClass);
DLL_EXPORT int TYRGetFirstWordDic(void* handle, void* buffer, int flag);
DLL_EXPORT int TYRGetNextWordDic(void* handle, void* buffer);

// Result texts. TYRGetString takes a candidate line in place of a handle.
DLL_EXPORT char16_t* TYRGetString(ITYRCandLine* line, char16_t* buffer, int* length);
DLL_EXPORT void TYRFreeRecogResult(TYR::ITYRRect* result);
DLL_EXPORT void TYRFreeRecogResultStr(char16_t* text);
}

// Image input and geometry, bound by signature.
DLL_EXPORT BITMAPINFOHEADER* TYRGetBgndImage(void* handle, _TYR_RECT* area);
DLL_EXPORT int TYRSetRGBWeight(void* handle, int r, int g, int b);
// Types 1..6: 1 and 2 the default binarisation, 3 HSV, 4 the second colour
// converter, 5 background, 6 background with hue bands.
DLL_EXPORT int TYRSetBinarizeType(void* handle, int type);
DLL_EXPORT int TYRLoadBinImageFile0(void* handle, const char* path);
DLL_EXPORT int TYRSaveBinImageFile0(void* handle, const char* path);
DLL_EXPORT int TYRDeleteAllRect(void* handle);
DLL_EXPORT int TYRAddRect(void* handle, _TYR_RECT* area, short kind);
DLL_EXPORT int TYRDeleteRect(void* handle, _TYR_RECT* area);
DLL_EXPORT int TYRClearNoise(void* handle, TYR::tagTYR_IMAGE* image, int sizeLimit);
DLL_EXPORT int TYRCountBlack(void* handle, const unsigned char* bits, int stride, int x, int width, int rows);
DLL_EXPORT int TyrMeshFeat49(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* rect, unsigned char* out);

// Layout and recognition, tables, language.
DLL_EXPORT int TYRFreeFigInf(void* handle, short* figure);
// Every engine class with a table part; another leaves 0x10000 as the last error.
DLL_EXPORT void TYRSetTablePtr(void* handle, TYR_TABLECTL* table);
DLL_EXPORT void TYRSetTableRectChangeFlag(void* handle, bool flag);
DLL_EXPORT void TYRSetCellPostMode(void* handle, int mode);
DLL_EXPORT int TYRSetPostProcMode(void* handle, int mode);

// Font sizes.
DLL_EXPORT int TYRCalcFontSize(void* handle, _TYR_CandInfW* chars, _TYR_RECT* area, bool vertical);
DLL_EXPORT int TYRCalcCellFontSize(void* handle, _TYR_CandInfW* chars, _TYR_RECT* area, bool vertical);
DLL_EXPORT int TYRCalcFontSizeA(void* handle, _TYR_CandInf* chars, _TYR_RECT* area, bool vertical);
DLL_EXPORT int TYRCalcCellFontSizeA(void* handle, _TYR_CandInf* chars, _TYR_RECT* area, bool vertical);
DLL_EXPORT int TYRGetFontSize(void* handle, int* a, int* b, int* c);

// Memory. The figures answer 0xFFFFFFFF for a null handle.
DLL_EXPORT void* TYRMemAlloc(void* handle, int size);
DLL_EXPORT unsigned TYRMemSize(void* handle);
DLL_EXPORT unsigned TYRMemSizeMax(void* handle);
DLL_EXPORT unsigned TYRMemSizeMaxUnit(void* handle);
DLL_EXPORT unsigned TYRMemUnitSize(void* handle);
DLL_EXPORT unsigned TYRMemRamSize(void* handle);
DLL_EXPORT void TYRMemInfo(void* handle, int level, const char* text);
DLL_EXPORT void TYRMemMode(void* handle, unsigned mode);
// Test hooks: served by test builds only; a release library answers
// 0x10000 (unsupported).
DLL_EXPORT unsigned TYRDoHDException(void* handle, unsigned** pair);
DLL_EXPORT int TYRDoMemAlloc(void* handle, char** out, int size);

// Result files.
DLL_EXPORT void TYRSetTrailerOfResult(void* handle, char* trailer);
DLL_EXPORT int TYRSetFileName(void* handle, const char16_t* name);

namespace tyrflat {
// The row length in bytes of a loaded DIB header: packed to bytes when its
// image size says so, else padded to 4 bytes.
DLL_EXPORT int RowBytes(const BITMAPINFOHEADER* header);
}  // namespace tyrflat
