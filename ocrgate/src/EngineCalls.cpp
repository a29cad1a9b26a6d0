// The engine's flat functions in the form Ocrgate calls them (EngineCalls.h).
#include "EngineCalls.h"

#include <climits>

#include "engine/IEngineFamily.h"
#include "engine/TYRFlatFunctions.h"
#include "jchar/table/ITYRTableEngine.h"
#include "preproc/pdf/PdfPreProc.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

namespace ocrgate::flat {
namespace {
constexpr int kArgument = 2;  // the engine's status for a null handle

// The handle is a TYREngine pointer kept as void*, so it must become a TYREngine* again before it
// converts to the base. A cast from void* straight to IEngineBase* would skip any pointer
// adjustment the class layout needs.
IEngineBase* Base(void* e) { return static_cast<IEngineBase*>(static_cast<TYR::TYREngine*>(e)); }
// The engine's functions take a plain pointer where this layer takes a const one. The const is
// dropped without a copy, so the engine works on the caller's own rectangle.
_TYR_RECT* Area(const _TYR_RECT* rect) { return const_cast<_TYR_RECT*>(rect); }

// An engine operation reached outside the flat functions: its exception
// becomes its code, as the flat functions answer.
template <class F>
int Call(void* e, F&& call) {
  // Checked before the operation runs, because the operations passed in use the handle at once.
  // Only ITYRException becomes a status; another exception goes on to the caller.
  if (e == nullptr) return kArgument;
  try {
    call();
    return 0;
  } catch (const TYR::ITYRException& ex) {
    return ex.No();
  }
}
}  // namespace

// Memory manager and test hooks.
int TYRMemAlloc(void* e, unsigned size, void** out) {
  *out = nullptr;
  // The engine takes a signed size, so a value above INT_MAX, such as 0x80000000, is refused
  // before the cast could make it negative. The output is already null at this point.
  if (e == nullptr || size > INT_MAX) return kArgument;
  *out = ::TYRMemAlloc(e, static_cast<int>(size));
  // The engine answers with a pointer and no reason, so a failed allocation gets the same status 2
  // as a null handle.
  return *out != nullptr ? 0 : kArgument;
}
int TYR2MemFree(void*, void* block) {
  ::TYR2MemFree(block);
  return 0;
}
// The engine returns the figure itself. The comma expression stores it and then yields 0, so this
// and the four size functions below need a valid out pointer and report success whenever they
// return.
int TYRMemSize(void* e, unsigned* out) { return *out = ::TYRMemSize(e), 0; }
int TYRMemSizeMax(void* e, unsigned* out) { return *out = ::TYRMemSizeMax(e), 0; }
int TYRMemSizeMaxUnit(void* e, unsigned* out) { return *out = ::TYRMemSizeMaxUnit(e), 0; }
int TYRMemUnitSize(void* e, unsigned* out) { return *out = ::TYRMemUnitSize(e), 0; }
int TYRMemRamSize(void* e, unsigned* out) { return *out = ::TYRMemRamSize(e), 0; }
int TYRMemInfo(void* e, int level, const char* text) {
  ::TYRMemInfo(e, level, text);
  return 0;
}
int TYRMemMode(void* e, int mode) {
  if (e == nullptr) return kArgument;  // the engine expects a live handle
  ::TYRMemMode(e, static_cast<unsigned>(mode));
  return 0;
}
int TYRDoMemAlloc(void* e, char** block, int size) { return ::TYRDoMemAlloc(e, block, size); }
int TYRDoHDException(void* e, unsigned* a, unsigned* b) {
  // The engine takes both pointers as one array, which lives only for the length of the call.
  unsigned* pair[2] = {a, b};
  return static_cast<int>(::TYRDoHDException(e, pair));
}
// TYRMemAlloc's blocks are cleared.
int GetMemoryBlock(void* e, unsigned size, void** out) { return TYRMemAlloc(e, size, out); }

// Modes.
int TYRSetPostProcMode(void* e, int mode) { return ::TYRSetPostProcMode(e, mode); }
int TYRSetEngMode(void* e, bool on) {
  ::TYRSetEngMode(e, on ? 1 : 0);
  // The engine's answer, if it has one, is not used in functions of this form: 0 says only that
  // the call came back.
  return 0;
}
int TYRSetCellPostMode(void* e, int mode) {
  ::TYRSetCellPostMode(e, mode);
  return 0;
}
int TYRSetBinarizeType(void* e, int type) { return ::TYRSetBinarizeType(e, type); }
int TYRSetRGBWeight(void* e, int r, int g, int b) { return ::TYRSetRGBWeight(e, r, g, b); }
int TYRSetFileName(void* e, const char16_t* name) { return ::TYRSetFileName(e, name); }

// Images.
int TYRSetBmp(void* e, const BITMAPINFOHEADER* dib, const unsigned char* bits) { return ::TYRSetBmp(e, dib, bits); }
// The type reaches the engine's enum by a plain cast without a range check in this layer, so an
// unknown number arrives there as it is.
int TYRSaveImageToFile(void* e, const char16_t* path, int type) {
  return ::TYRSaveImageToFile(e, path, static_cast<tagTYRImageFileType>(type));
}
int TYRSaveBinaryToFile(void* e, const char16_t* path, int type) {
  return ::TYRSaveBinaryToFile(e, path, static_cast<tagTYRImageFileType>(type));
}
int TYRDespeckle(void* e, int size, const _TYR_RECT* rect) { return ::TYRDespeckle(e, size, Area(rect)); }
int TYRRotateAuto(void* e, int* direction, int flag) { return ::TYRRotateAuto(e, direction, flag); }
int TYRGetRotatedCopy(void* e, int direction, BITMAPINFOHEADER** out) {
  // Out pointers come last in this layer but right after the handle in many engine functions, so
  // the arguments change places here and in several calls below.
  return ::TYRGetRotatedCopy(e, out, static_cast<tagTYRRotateDirection>(direction));
}
// Detection only: the engine's image stays as it is.
int TYRSkewAuto(void* e, double* radians) { return ::TYRSkewAuto(e, radians, 0); }
int TYRGetSkewedCopy(void* e, double radians, BITMAPINFOHEADER** out) { return ::TYRGetSkewedCopy(e, out, radians); }
int TYRPutTrapezoidParam(void* e, void* params) { return ::TYRPutTrapezoidParam(e, params); }
int TYRDetectTrapezoid(void* e, tagTYR_TrapeCoord* out) { return ::TYRDetectTrapezoid(e, out); }
int TYRDeTrapezoid(void* e, const tagTYR_TrapeCoord* coord, int width, int height) {
  return ::TYRDeTrapezoid(e, coord, width, height);
}
// A null DIB makes the engine rectify its current image.
int TYRDeTrapezoidImage(void* e, const tagTYR_TrapeCoord* coord, int width, int height, BITMAPINFOHEADER** out) {
  return ::TYRDeTrapezoidImage(e, out, nullptr, coord, width, height);
}
// The caller's variable is written only when the engine answers. A null handle or a thrown code
// leaves it as it was, so the status has to be looked at first.
int GetDPI(void* e, int* out) { return Call(e, [&] { *out = Base(e)->GetDPI(); }); }
int SetDPI(void* e, int dpi) { return Call(e, [&] { Base(e)->SetDPI(dpi); }); }
int TYRGetBgndImage(void* e, const _TYR_RECT* rect, BITMAPINFOHEADER** out) {
  *out = ::TYRGetBgndImage(e, Area(rect));
  // The engine hands back the image itself, so null is the only sign of failure and becomes status
  // 2.
  return *out != nullptr ? 0 : kArgument;
}
int TYRPdfPreProc0(void* e, BITMAPINFOHEADER* dib, _APL_REGN* regions, _TYR_MONO_IMAGE_DATA** out) {
  // The engine's memory manager is fetched through the handle in the next call, so a null handle
  // has to stop here.
  if (e == nullptr) return kArgument;
  ::TYRPdfPreProc0(Base(e)->GetMemory(), dib, regions, out);
  return 0;
}
int TYRFreeRegionImage0(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* images) {
  ::TYRFreeRegionImage0(regions, images);
  return 0;
}
int TYRLoadBinImageFile0(void* e, const char* path) { return ::TYRLoadBinImageFile0(e, path); }
int TYRSaveBinImageFile0(void* e, const char* path) { return ::TYRSaveBinImageFile0(e, path); }
int TYRFreeFigInf(void* e, void* figure) { return ::TYRFreeFigInf(e, static_cast<short*>(figure)); }

// Recognition. The region list handed out is the engine's flat region list.
int TYRRecogLayout(void* e, const _TYR_RECT* rect, TYR::tagTYRRegn** out, int mode) {
  return ::TYRRecogLayout(e, Area(rect), reinterpret_cast<_TYR_REGN**>(out), static_cast<tagTYRLayoutMode>(mode));
}
// Takes the list under the same type that TYRRecogLayout gives out and casts it back to the
// engine's own.
int TYRFreeRegion(void* e, TYR::tagTYRRegn* list) {
  ::TYRFreeRegion(e, reinterpret_cast<_TYR_REGN*>(list));
  return 0;
}
int TYRRecogTblStructure(void* e, const _TYR_RECT* rect, TYR_TABLECTL** out) {
  return ::TYRRecogTblStructure(e, Area(rect), out);
}
int TYRFreeTblInf(void* e, TYR_TABLECTL* table) {
  ::TYRFreeTblInf(e, table);
  return 0;
}
int TYRRecogCell(void* e, TYR_Cell* cell, int type, Cand** out) { return ::TYRRecogCell(e, cell, type, out); }
// The engine's flag is true for horizontal text.
int TYRRecogLine(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out) {
  return ::TYRRecogLine(e, out, Area(rect), horizontal ? 1 : 0);
}
int TYRInitPartCharRecog(void* e, const _TYR_RECT* rect, bool horizontal) {
  return ::TYRInitPartCharRecog(e, Area(rect), horizontal ? 1 : 0);
}
// Reports through the state only. Of the three part functions, TYRTermPartCharRecog is the one
// that hands out a candidate list.
int TYRPartCharRecog(void* e, int* state) { return ::TYRPartCharRecog(e, state); }
int TYRTermPartCharRecog(void* e, Cand** out) { return ::TYRTermPartCharRecog(e, out); }
int TYRProcChar(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out) {
  return ::TYRProcChar(e, out, Area(rect), horizontal ? 1 : 0);
}
int TYRRecogOne(void* e, const _TYR_RECT* rect, Cand** out) { return ::TYRRecogOne(e, out, Area(rect)); }
// Runs the call while one engine works on the other's image object. The object is borrowed, not
// copied, so the lending engine must stay alive and keep that object until the call is over.
int WithImageObjectOf(void* to, void* from, const std::function<int()>& call) {
  if (to == nullptr || from == nullptr) return kArgument;
  // Swapped in, and the engine's own object swapped back on every way out.
  void* held = nullptr;
  // The flag travels with the object: false goes in beside the borrowed one, and the swap leaves
  // the value that belongs to the engine's own object.
  bool owned = false;
  // Both steps run under Call, so an exception from either engine becomes a status. held and owned
  // are passed by address because the swap writes the engine's own object and flag back into them.
  const int lent = Call(to, [&] {
    held = Base(from)->GetImageObject();
    Base(to)->PushImageObject(&held, &owned);
  });
  // Returns before the guard object exists: after a failed swap there is nothing to give back, and
  // a second swap would push the wrong object.
  if (lent != 0) return lent;
  struct GiveBack {
    void* engine;
    // References, not copies, so the destructor hands over the values the first swap left and the
    // second swap can write to them again.
    void*& held;
    bool& owned;
    ~GiveBack() { Base(engine)->PushImageObject(&held, &owned); }
  } giveBack{to, held, owned};
  // The result is computed before giveBack is destroyed, so the whole call sees the borrowed
  // image. The destructor also runs when the call throws.
  return call();
}
int TYRNameKanaRecog(void* e, const _TYR_RECT* rect, int kana, Cand** out) {
  return ::TYRNameKanaRecog(e, out, Area(rect), static_cast<KanaType_e>(kana));
}
int TYRHandInitRecog(void* e) { return ::TYRHandInitRecog(e); }
int TYRHandSetTargetChar(void* e, const char16_t* chars, int count) { return ::TYRHandSetTargetChar(e, chars, count); }
int TYRHandSetClass(void* e, unsigned mask) {
  ::TYRHandSetClass(e, mask);
  return 0;
}
int TYRHandRecognize(void* e, const _TYR_RECT* rect, bool horizontal, Cand** out) {
  return ::TYRHandRecognize(e, out, Area(rect), horizontal ? 1 : 0);
}
int TYRHandRecogOne(void* e, const _TYR_RECT* rect, Cand** out) { return ::TYRHandRecogOne(e, out, Area(rect)); }
int TYRCalcFontSize(void* e, Cand* list, const _TYR_RECT* rect, bool horizontal) {
  return ::TYRCalcFontSize(e, list, Area(rect), horizontal);
}
int TYRCalcCellFontSize(void* e, Cand* list, const _TYR_RECT* rect, bool horizontal) {
  return ::TYRCalcCellFontSize(e, list, Area(rect), horizontal);
}
int TYRGetFontSize(void* e, int* a, int* b, int* c) { return ::TYRGetFontSize(e, a, b, c); }

// Classes and dictionaries.
int TYRSetClass(void* e, unsigned mask) {
  ::TYRSetClass(e, mask);
  return 0;
}
int TYRSetTargetChar(void* e, const char16_t* chars, int count) { return ::TYRSetTargetChar(e, chars, count); }
int TYRUnsetTargetChar(void* e, const char16_t* chars, int count) { return ::TYRUnsetTargetChar(e, chars, count); }
// The engine answers the position of the first character it lacks (0: it
// has all), or minus a status.
int TYRIsInDictionary(void* e, const char16_t* chars, int count, int* position) {
  const int answer = ::TYRIsInDictionary(e, chars, count);
  // An answer of -2 becomes status 2 and leaves the position untouched, while an answer of 3 gives
  // status 0 and position 3.
  if (answer < 0) return -answer;
  *position = answer;
  return 0;
}
int TYRAddUserPtn(void* e, const _TYR_RECT* rect, char16_t code) { return ::TYRAddUserPtn(e, Area(rect), code); }
int TYRDelUserPtn(void* e, int entry) { return ::TYRDelUserPtn(e, entry); }
// The date choice is made only at the start of an iteration. TYRGetNextPtnDic takes no such flag,
// and the word dictionary pair below works the same way.
int TYRGetFirstPtnDic(void* e, void* entry, bool withDate) { return ::TYRGetFirstPtnDic(e, entry, withDate ? 1 : 0); }
int TYRGetNextPtnDic(void* e, void* entry) { return ::TYRGetNextPtnDic(e, entry); }
int TYRSetUserPtn(void* e, const char16_t* path) { return ::TYRSetUserPtn(e, path); }
int TYRAddWordDic(void* e, const char16_t* word, int length, int wordClass) {
  return ::TYRAddWordDic(e, word, length, wordClass);
}
int TYRDelWordDic(void* e, const char16_t* word, int length, int wordClass) {
  return ::TYRDelWordDic(e, word, length, wordClass);
}
int TYRGetFirstWordDic(void* e, void* entry, bool withDate) {
  return ::TYRGetFirstWordDic(e, entry, withDate ? 1 : 0);
}
int TYRGetNextWordDic(void* e, void* entry) { return ::TYRGetNextWordDic(e, entry); }
int TYRSetWordDic(void* e, const char16_t* path) { return ::TYRSetWordDic(e, path); }

// Tables and rectangles. A ruled line is appended by the engine's table
// engine to the table handed to it, with the flag 1.
int AppendTableLine(void* e, TYR_TABLECTL* table, int x1, int y1, int x2, int y2) {
  // Kept apart from the code of a thrown exception, because the table engine can fail either way:
  // by its return value or by throwing.
  int status = 0;
  const int thrown = Call(e, [&] {
    ITYRTableEngine* tables = TYRTableEngineOf(static_cast<TYR::TYREngine*>(e), u"AppendTableLine")->GetTblEngine();
    // Has to come before the append, which takes only coordinates and a flag and so works on the
    // table set here.
    tables->SetTblInf(table);
    status = tables->AppendTableLine(x1, y1, x2, y2, 1);
  });
  // The thrown code goes first: an exception leaves status at its initial 0, which alone would
  // read as success.
  return thrown != 0 ? thrown : status;
}
int TYRSetTablePtr(void* e, TYR_TABLECTL* table) {
  ::TYRSetTablePtr(e, table);
  return 0;
}
int TYRSetTableRectChangeFlag(void* e, bool flag) {
  ::TYRSetTableRectChangeFlag(e, flag);
  return 0;
}
// Like the two deletions below, this passes the engine's own status through, unlike the table
// setters above, which answer 0.
int TYRAddRect(void* e, const _TYR_RECT* rect, int16_t kind) { return ::TYRAddRect(e, Area(rect), kind); }
int TYRDeleteRect(void* e, const _TYR_RECT* rect) { return ::TYRDeleteRect(e, Area(rect)); }
int TYRDeleteAllRect(void* e) { return ::TYRDeleteAllRect(e); }

}  // namespace ocrgate::flat
