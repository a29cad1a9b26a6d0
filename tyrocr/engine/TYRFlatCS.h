// The engine's interface for callers in managed runtimes: the functions
// whose names end in CS. They pass only handles, numbers, strings and
// caller-owned records: the caller keeps the current page image in a
// variable the image functions replace (a packed DIB in the engine's
// memory), angles are degrees both ways, recognition results stay engine
// records read one character at a time into a _TYR_RECOGINF, and the "Ex"
// recognitions take their settings in a _TYR_RECOG_PARAM that also receives
// the error text. Statuses as the flat functions (TYRFlatFunctions.h).
#pragma once
#include <cstdint>

#include "engine/TYRFlatFunctions.h"
#include "velko/core/TYRException.h"

// Recognition settings of the "Ex" functions; message receives the text of
// the engine exception that ended the call, always terminated.
struct _TYR_RECOG_PARAM {
  int32_t classMask;
  const char16_t* targets;
  int32_t targetCount;
  const char16_t* untargets;
  int32_t untargetCount;
  char16_t message[255];
};
constexpr int kTYRRecogMessageUnits = 255;

// One character of an engine result.
struct _TYR_RECOGINF {
  TYR::tagITYRCandInf* record;
  int32_t x, y, width, height;
  int32_t flags;  // the record's 16-bit flag word
  int32_t colour;
  int32_t fontSize;
  int32_t effects;
};

extern "C" {
// Life cycle.
DLL_EXPORT int TYRGetEngineCS(void** out, tagTYRLanguageID lang);
DLL_EXPORT int TYRReleaseEngineCS(void* handle);
DLL_EXPORT void TYRTerminateCS(void** engine, _TYR_REGN** regions, BITMAPINFOHEADER** image);
DLL_EXPORT int TYRGetDefProcessModeCS(tagTYRProcMode* mode);
DLL_EXPORT int TYRGetProcessModeCS(tagTYRProcMode* mode);
DLL_EXPORT int TYRSetProcessModeCS(tagTYRProcMode* mode);
DLL_EXPORT int TYRSetLowResolutionCS(void* handle, int value);
DLL_EXPORT int TYRSetSpeedModeCS(void* handle, int value);
DLL_EXPORT int TYRSetItalicCS(void* handle, int value);
DLL_EXPORT int TYRSetRubyCS(void* handle, int value);
DLL_EXPORT int TYRSetCancelLineCS(void* handle, int value);
DLL_EXPORT int TYRSetClassCS(void* handle, unsigned mask, unsigned* previous);
DLL_EXPORT int TYRMemSizeInfoCS(void* handle, unsigned* size, unsigned* peak, unsigned* third);

// Images; image is the caller-held page image.
DLL_EXPORT int TYRSetImageCS(void* handle, BITMAPINFOHEADER** image, const BITMAPINFOHEADER* dib);
DLL_EXPORT int TYRSetImage2CS(void* handle, BITMAPINFOHEADER** image, const BITMAPINFOHEADER* header,
                              const unsigned char* bits);
DLL_EXPORT int TYRLoadImageFileCS(void* handle, BITMAPINFOHEADER** image, const char16_t* path, int page,
                                  int* pageCount);
DLL_EXPORT int TYRSaveImageToFileCS(void* handle, const char16_t* path, tagTYRImageFileType type);
DLL_EXPORT int TYRFreeImageCS(void* handle, BITMAPINFOHEADER** image);
DLL_EXPORT void TYRFreeBmpCS(void* handle, BITMAPINFOHEADER** image);
DLL_EXPORT int TYRGetImageRectCS(const BITMAPINFOHEADER* dib, _TYR_RECT* out);
DLL_EXPORT int TYRSkewManualOldCS(void* handle, double degrees);
DLL_EXPORT int TYRSkewManualCS(void* handle, double degrees, BITMAPINFOHEADER** image);
DLL_EXPORT int TYRSkewAutoCS(void* handle, double* degrees, BITMAPINFOHEADER** image);
DLL_EXPORT int TYRDetectSkewCS(void* handle, double* degrees);
DLL_EXPORT int TYRRotateManualOldCS(void* handle, tagTYRRotateDirection direction);
DLL_EXPORT int TYRRotateManualCS(void* handle, tagTYRRotateDirection direction, BITMAPINFOHEADER** image);
DLL_EXPORT int TYRRotateAutoCS(void* handle, int* direction, BITMAPINFOHEADER** image);
DLL_EXPORT int TYRRotateAutoCopyCS(void* handle, int* direction, BITMAPINFOHEADER** image);
DLL_EXPORT int TYRDetectRotateCS(void* handle, int* direction);
DLL_EXPORT int TYRDeTrapezoidCS(void* handle, const tagTYR_TrapeCoord* corners, BITMAPINFOHEADER** image, int width,
                                int height);
DLL_EXPORT int TYRDespeckleCS(void* handle, int size, _TYR_RECT* area);
DLL_EXPORT int TYRGetRotatedCopyCS(void* handle, BITMAPINFOHEADER** out, tagTYRRotateDirection direction);
DLL_EXPORT int TYRGetSkewedCopyCS(void* handle, BITMAPINFOHEADER** out, double radians);
DLL_EXPORT int TYRDetectTrapezoidCS(void* handle, tagTYR_TrapeCoord* out);
DLL_EXPORT int TYRDeTrapezoidImageCS(void* handle, BITMAPINFOHEADER** out, const BITMAPINFOHEADER* dib,
                                     const tagTYR_TrapeCoord* corners, int width, int height);

// Layout and tables.
DLL_EXPORT int TYRRecogLayoutCS(void* handle, _TYR_REGN** out, _TYR_RECT* area, tagTYRLayoutMode mode);
DLL_EXPORT void TYRFreeRegionCS(void* handle, _TYR_REGN* list);
// Kind: 6 for text (vertical 1 for vertical text), 2..5 as they are, -1
// for any other kind.
DLL_EXPORT int TYRLayoutIteratorCS(void* handle, _TYR_REGN** cursor, int* rect, int* kind, int* vertical);
DLL_EXPORT int TYRRecogTblStructureCS(void* handle, int* rows, TYR_TABLECTL** table, _TYR_RECT* area);
DLL_EXPORT int TYRColorTableColCS(int* count, TYR_TABLECTL* table, int row);
DLL_EXPORT int TYRFreeTblInfCS(void* handle, TYR_TABLECTL* table);
DLL_EXPORT int TYRRecogCellCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* cellRect, int* type,
                              TYR_TABLECTL* table, int row, int column);
DLL_EXPORT int TYRRecogCellExCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* cellRect, int* type,
                                TYR_TABLECTL* table, int row, int column, _TYR_RECOG_PARAM* params);

// Recognition and results.
DLL_EXPORT int TYRRecogPartImageCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area, int unused, int flag);
DLL_EXPORT int TYRRecogPartImageExCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area, int unused, int flag,
                                     _TYR_RECOG_PARAM* params);
DLL_EXPORT int TYRHandRecogOneCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area);
DLL_EXPORT int TYRHandRecogLineCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area, int flag);
DLL_EXPORT int TYRHandRecogLineExCS(void* handle, TYR::tagITYRCandInf** out, _TYR_RECT* area, int flag,
                                    _TYR_RECOG_PARAM* params);
DLL_EXPORT int TYRFreeCandCS(void* handle, TYR::tagITYRCandInf* records);
DLL_EXPORT int TYRCreateRecogCS(_TYR_RECOGINF* out, TYR::tagITYRCandInf* record);
DLL_EXPORT int TYRCreateRecogNextCS(_TYR_RECOGINF* out, TYR::tagITYRCandInf* record, TYR::tagITYRCandInf** next);
DLL_EXPORT int TYRGetnThNominieeCS(uint16_t* out, TYR::tagITYRCandInf* record, int index);

// Character restrictions and dictionaries.
DLL_EXPORT int TYRSetTargetCharCS(void* handle, const char16_t* chars, int* count);
DLL_EXPORT int TYRUnsetTargetCharCS(void* handle, const char16_t* chars, int* count);
DLL_EXPORT int TYRHandSetTargetCharCS(void* handle, const char16_t* chars, int count);
DLL_EXPORT int TYRHandUnsetTargetCharCS(void* handle, const char16_t* chars, int count);
DLL_EXPORT int TYRHandSetClassCS(void* handle, unsigned mask);
DLL_EXPORT int TYRHandInitRecogCS(void* handle);
DLL_EXPORT int TYRIsInDictionaryCS(void* handle, const char16_t* chars, int count);
DLL_EXPORT int TYRSetUserPtnCS(void* handle, const char16_t* path);
DLL_EXPORT int TYRAddUserPtnCS(void* handle, _TYR_RECT* area, char16_t code);
DLL_EXPORT int TYRDelUserPtnCS(void* handle, int index);
DLL_EXPORT int TYRGetFirstPtnDicCS(void* handle, void* buffer, int flag);
DLL_EXPORT int TYRGetNextPtnDicCS(void* handle, void* buffer);
DLL_EXPORT int TYRSetWordDicCS(void* handle, const char16_t* path);
DLL_EXPORT int TYRAddWordDicCS(void* handle, const char16_t* word, int length, int wordClass);
DLL_EXPORT int TYRDelWordDicCS(void* handle, const char16_t* word, int length, int wordClass);
DLL_EXPORT int TYRGetFirstWordDicCS(void* handle, void* buffer, int flag);
DLL_EXPORT int TYRGetNextWordDicCS(void* handle, void* buffer);
}

namespace tyrflat {
// The size of a packed DIB: header, colour table and pixel rows.
DLL_EXPORT size_t PackedDibSize(const BITMAPINFOHEADER* header);
// The exception's text into the parameters' message: at most 254 units and
// a terminator, the rest zeros.
DLL_EXPORT void CopyRecogMessage(_TYR_RECOG_PARAM* params, const TYR::ITYRException& e);
}  // namespace tyrflat
