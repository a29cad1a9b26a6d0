// Every exported function of the engine (flat and managed-caller) and of
// Ocrgate meets a failed allocation and answers it with the memory code:
// a status function answers 1, the others their failure value (a pointer
// null), and the thread's last error is 1; nothing leaves as an exception.
// The program links the libraries as callers do and replaces the run-time's
// operator new (FailingAllocators.h), so that the chosen allocation fails
// wherever it is made, in a container or in the engine's memory manager
// alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "DrawnPage.h"
#include "OcrgateLib.h"
#include "engine/TYRFlat.h"
#include "engine/TYRFlatCS.h"
#include "engine/TYRFlatFunctions.h"
#include "jchar/table/TYRTableRecords.h"
#include "ocrgate/ocrgate.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "velko/core/IMem.h"
#include "velko/core/MemFaultInjection.h"
#include "zq/tyr_candinf.h"

namespace {
using drawnpage::kGothic;

// Pairs each exported function with the answer it owes when an allocation fails, and runs all the
// pairs through one fixture. The row tables hold the calls, and Ctx holds their arguments and
// receives their results. Check runs a row unarmed to learn its allocation count, then arms single
// failures and compares the result and the thread's last error with the row's Answer. Ctx::Clean
// follows each call, frees what came back and puts the page back as the current image. The engine
// tests work on the flat engine in e; the Ocrgate tests call Gates first, which gives that engine
// up for the library's own.
constexpr int kWidth = 760, kHeight = 600;

// What a function answers a failed allocation with.
enum Answer {
  // Check requires both the result and the thread's last error to be 1.
  kStatus,   // 1
  // The pointer arrives in Check converted to an integer, so the comparison is with 0; the last
  // error must be 1 as well.
  kNull,     // a null pointer
  kNothing,  // no result
  // The values differ from function to function, so Check compares only the last error for these
  // rows and leaves the result alone.
  kValue,    // its failure value (a count, a mask, a size)
  // No failure is armed for such a row. Check only requires the unarmed run to count 0
  // allocations, so the result is not compared either.
  kNone,     // it allocates nothing with these arguments
  // Neither the result nor the last error is compared. The row passes when the armed call comes
  // back at all, since an exception that left the library would end the test.
  kHook,     // a test hook of the exception handling, whose answer is fixed
};

// The engines, the page and what the calls take and give.
struct Ctx {
  // A thread holds two engines at most: the flat interface's and a spare,
  // or Ocrgate's two.
  void* e = nullptr;  // the flat interface's engine
  // Decides which library Page and Clean work through. Gates sets it once, after releasing e, and
  // nothing sets it back, so a test is either an engine test or an Ocrgate test to its end.
  bool gates = false;  // Ocrgate's Japanese engine is kept
  drawnpage::Page page;
  // This and bits are obtained from page in SetUp. They are not results, so Clean does not free
  // them.
  BITMAPINFOHEADER* dib = nullptr;
  const uint8_t* bits = nullptr;
  // The order is x, y, width, height. line covers x 60 to 660 and y 40 to 130, and glyph, x 75 to
  // 135 and y 40 to 120, lies inside it. table reaches x 730 and y 595, just within the 760 by 600
  // page.
  _TYR_RECT whole{0, 0, kWidth, kHeight}, line{60, 40, 600, 90}, table{30, 375, 700, 220}, glyph{75, 40, 60, 80};
  // A page file, its binary image, a file to write and user dictionaries
  // (made before the calls, which allocate nothing of their own).
  std::string dir, bmp, binary, saved, ptn, words;
  // Wide copies of the paths above, since the flat functions take char16_t. They are kept here
  // because converting a path inside a row's call would itself allocate through operator new and
  // be counted against the function.
  std::u16string bmp16, binary16, saved16, ptn16, words16;
  std::u16string otherPtn16, otherWords16;  // second dictionaries, opened anew
  // SetUp fills in its size field before the mode functions see it; the same goes for gateMode.
  tagTYRProcMode mode{};
  _TYR_PROCMODE gateMode{};
  tagTYR_TrapeCoord corners{100, 100, 1100, 100, 1100, 600, 100, 600};
  _TYR_RECOG_PARAM params{};
  char16_t u16buffer[512] = {};
  // Raw room for one dictionary record, shared by the rows that read the first or next entry. Its
  // contents are never compared.
  unsigned char entry[576] = {};
  // The rows pass a length of 2 or 1 along with the pointer, so the closing 0 is not counted. A
  // length of 1 takes the first character alone.
  uint16_t sjisChars[3] = {0x938C, 0x8B9E, 0};  // "東京" as the callers store it (lead byte first)
  // Input for the font size functions, made by the test and not by a library. Only the first entry
  // is filled in SetUp; the second stays zero. Clean must not free it.
  _TYR_CandInf gateList[2] = {};
  // Shared by many rows as an output and by some as an input. A row whose function reads it sets
  // it first, because an earlier row may have left another value there.
  int integer = 0;
  int16_t state = 0;
  unsigned unsignedValue = 0;
  double real = 0;
  float single = 0;
  // Results, given back after each call.
  _TYR_CandInfW* flat = nullptr;
  // Each result type has a slot of its own because each goes back through a different function in
  // Clean. A row that stores a result in the wrong slot would hand it to the wrong one.
  TYR::tagITYRCandInf* records = nullptr;
  _TYR_REGN* regions = nullptr;
  TYR_TABLECTL* tables = nullptr;
  BITMAPINFOHEADER* copy = nullptr;
  // The image a managed caller holds. Rows pass its address, so the call can replace it, and it is
  // freed last, after the engine has been given the page again.
  BITMAPINFOHEADER* held = nullptr;
  char16_t* text = nullptr;
  // An engine besides e, used by the rows that create or release one, so that e survives the whole
  // table.
  void* spare = nullptr;
  void* block = nullptr;
  ITYRUnitTest* unitTest = nullptr;
  // Filled by the TYRDoMemAlloc rows of both libraries. Clean gives it back differently for each:
  // Ocrgate's function takes the whole array, the engine's blocks go back one by one.
  char* memBlock[3] = {};
  _TYR_CandInf* gate = nullptr;
  TYR::tagTYRRegn* gateRegions = nullptr;
  TYR_TABLECTL* gateTable = nullptr;
  BITMAPINFOHEADER* gateImage = nullptr;
  // Comes from TYRPdfPreProc, which is called without regions; that is why Clean passes a null
  // region list when it frees this.
  _TYR_MONO_IMAGE_DATA* monoImages = nullptr;

  template <class F>
  F* G(const char* name) const {
    // F is whatever function type the caller writes. The name is only a run-time string, so the
    // compiler cannot compare the two: a wrong type still compiles and then calls the function
    // with the wrong arguments.
    return Lib().Fn<F>(name);
  }
  // The page as the current image of both engines (Ocrgate's made anew
  // where a call ended it).
  void Page() {
    // Skipped in the Ocrgate tests, where Gates has set e to null.
    if (e != nullptr) TYRSetBmp(e, dib, bits);
    if (!gates) return;
    // The rows that terminate the Japanese engine leave none behind. Starting it again here, on
    // the way through Clean, is what lets the next row find an engine.
    if (Lib().Engine() == nullptr) G<int(int)>("TYRInitJCharRecog")(0);
    G<int(BITMAPINFOHEADER*, int, int)>("TYRSetOriginalImage")(dib, 300, 300);
  }
  // A caller-held image (managed callers) made the current one.
  void Held() {
    // The page is set first, so that the held image is the last one given to the engine and
    // therefore the one the row works on. Rows use this as their before step, which keeps its
    // allocations out of the count.
    Page();
    TYRSetImageCS(e, &held, dib);
  }
  // Gives the first cell of the first table row, recognising the table only when none is there
  // yet. The rows that need a cell call it in before, so that the later use inside the armed call
  // merely follows pointers and the failure meets the function under test.
  TYR_Cell* Cell() {
    if (tables == nullptr) TYRRecogTblStructure(e, &table, &tables);
    // Both the table and its row list may be missing or empty when nothing was recognised; the
    // answer is then null rather than a read through a null pointer.
    if (tables == nullptr || tables->hLines == nullptr || tables->hLines->count == 0) return nullptr;
    // An entry of the row list can be null on its own, so it is checked separately from the list
    // before its count and first segment are read.
    const _TYR_lineTable* row = tables->hLines->line[0];
    return row != nullptr && row->count > 0 && row->seg[0] != nullptr ? row->seg[0]->cell : nullptr;
  }
  // Runs after each call of a row, failed or not, and once more from TearDown. It must be called
  // with no failure armed, since restoring the page may allocate. Only slots that were filled are
  // given back, which is why a row may leave its slot null when its call fails.
  void Clean() {
    if (flat != nullptr) TYRFreeCand(e, flat);  // the flat rows' results: e is there
    if (records != nullptr) TYRFreeCandCS(e, records);
    if (regions != nullptr) TYRFreeRegion(e, regions);
    if (tables != nullptr) TYRFreeTblInf(e, tables);
    if (copy != nullptr) TYRFreeBmp(e, copy);
    if (text != nullptr) TYRFreeRecogResultStr(text);
    // A thread can hold only two engines, so a spare left over from one run would be in the way of
    // the next row that makes one.
    if (spare != nullptr) TYRReleaseEngine(spare);
    // Used for the blocks of both libraries: the rows for TYRMemAlloc and for the table line
    // allocators all store their pointer in this slot.
    if (block != nullptr) TYR2MemFree(block);
    // Ocrgate's own function frees the array as a unit, so one call is made if the first or the
    // last slot was filled.
    if (gates && (memBlock[0] != nullptr || memBlock[2] != nullptr)) G<void(char**)>("_Z12TYRDoMemFreePPc")(memBlock);
    // In an engine test the slots are passed as they are, null included, after every row.
    if (!gates) TYR2MemFree(memBlock[0]), TYR2MemFree(memBlock[1]);
    if (gate != nullptr) G<int(_TYR_CandInf*)>("TYRFreeCandInf")(gate);
    if (gateRegions != nullptr) G<int(TYR::tagTYRRegn*)>("TYRFreeRegionInf")(gateRegions);
    if (gateTable != nullptr) G<int(TYR_TABLECTL*)>("TYRFreeTableInf")(gateTable);
    if (gateImage != nullptr) G<int(BITMAPINFOHEADER*)>("TYRFreeImage")(gateImage);
    if (unitTest != nullptr) G<void(ITYRUnitTest*)>("_Z14IDebugTestTermP12ITYRUnitTest")(unitTest);
    // The regions argument is null here as it was in the TYRPdfPreProc call that made the images.
    if (monoImages != nullptr) G<void(_APL_REGN*, _TYR_MONO_IMAGE_DATA*)>("TYRFreeRegionImage")(nullptr, monoImages);
    // Clean runs again after the next call and in TearDown, so a pointer left in its slot would be
    // freed twice.
    flat = nullptr, records = nullptr, regions = nullptr, tables = nullptr, copy = nullptr, text = nullptr;
    spare = nullptr, block = nullptr, gate = nullptr, gateRegions = nullptr, gateTable = nullptr;
    gateImage = nullptr, monoImages = nullptr, unitTest = nullptr;
    memBlock[0] = memBlock[1] = memBlock[2] = nullptr;
    Page();  // the engines leave a caller-held image before it goes
    // Only engine rows fill held, so e is not null whenever this call is made.
    if (held != nullptr) TYRFreeImageCS(e, &held);
    // All rows of a test share one engine. A class mask, a character restriction or a rectangle
    // left by one row would change what the later ones recognise, and with it the allocations they
    // make.
    if (e != nullptr) {  // the settings the calls change, as they were
      // The TYRSetBinarizeType row chooses 3; this goes back to 1.
      TYRSetBinarizeType(e, 1);
      // All 32 bits set, which undoes a narrower mask; the hand-written classes get the same
      // below, after rows that set them to 4.
      TYRSetClass(e, 0xFFFFFFFFu);
      TYRSetTargetChar(e, nullptr, 0);
      TYRHandSetClass(e, 0xFFFFFFFFu);
      TYRHandSetTargetChar(e, nullptr, 0);
      // Removes the rectangle that the TYRAddRect row adds, so that repeated runs of it do not
      // pile up.
      TYRDeleteAllRect(e);
    }
  }
};

// One function under test: its name for the failure messages, the answer expected of it and the
// call itself. before prepares what the call needs and runs ahead of every run of the row, three
// armed ones included; the allocation count starts after it, so what it allocates is neither
// counted nor made to fail.
struct Row {
  const char* name;
  Answer answer;
  // Returns an integer wide enough for a pointer, so that statuses, pointers and sizes all fit one
  // signature. The results that need freeing go into Ctx, not through this value.
  std::function<intptr_t(Ctx&)> call;
  std::function<void(Ctx&)> before = nullptr;  // unarmed, before each call
  // Most of its allocations are Tesseract's, which leaks what it had when
  // one fails and answers its own failure (an initialisation error): only
  // the first allocation, the engine's, is made to fail.
  bool tesseract = false;
};

// Takes statuses, counts and enumerators. For a double, as TYR_GetLastAngle returns, the cast
// drops the fraction, which does no harm because that row's result is not compared.
template <class T>
intptr_t I(T value) {
  return static_cast<intptr_t>(value);
}
// For pointer arguments overload resolution prefers this one as the more specialised template. A
// null pointer becomes 0, the value Check looks for under kNull.
template <class T>
intptr_t I(T* value) {
  return reinterpret_cast<intptr_t>(value);
}
// Stands in for the result of a function that returns void, joined to the call by a comma in the
// rows.
intptr_t Done() { return 0; }
// Installed as the engine's retry sleep, so that a retry costs no waiting time. The SetRetrySleep
// row installs this same function, and so leaves the setting as SetUp made it.
void NoSleep(int) {}

// The part recognition under way.
void PartStarted(Ctx& c) { TYRInitPartCharRecog(c.e, &c.line, 1); }
// Opens the user pattern file and enters the page's first glyph, so that the rows that delete or
// read a pattern find an entry. It runs before every run of such a row, on the same file, so the
// entry may already be there from the run before.
void UserPatterns(Ctx& c) {
  TYRSetUserPtn(c.e, c.ptn16.c_str());
  TYRAddUserPtn(c.e, &c.glyph, u'東');
}
// The word counterpart of UserPatterns: opens the word file and enters one word of two characters
// for the delete and read rows to find.
void UserWords(Ctx& c) {
  TYRSetWordDic(c.e, c.words16.c_str());
  TYRAddWordDic(c.e, u"東京", 2, 1);
}
// Rows that release an engine release this one. Releasing e instead would leave the rest of the
// table without an engine.
void Spare(Ctx& c) { TYRGetEngine(&c.spare, TYR_LANG_JAPANESE, 0, nullptr, nullptr); }

// The engine's life cycle, settings, memory and logs.
std::vector<Row> EngineRows() {
  // A row that obtains something lets the function write straight into a Ctx slot, so Clean finds
  // it whatever the status was. The releasing rows do the reverse: std::exchange empties the spare
  // slot before the call, so Clean does not release the same engine a second time.
  return {
      // Life cycle, modes, versions, memory figures and logs.
      {"TYRGetEngine", kStatus, [](Ctx& c) { return I(TYRGetEngine(&c.spare, TYR_LANG_JAPANESE, 0, nullptr, nullptr)); }},
      {"TYRGetEngineCS", kStatus, [](Ctx& c) { return I(TYRGetEngineCS(&c.spare, TYR_LANG_JAPANESE)); }},
      {"TYRResetEngine", kNone, [](Ctx& c) { return I(TYRResetEngine(c.e)); }},
      {"TYRReleaseEngine", kNone, [](Ctx& c) { return I(TYRReleaseEngine(std::exchange(c.spare, nullptr))); }, Spare},
      {"TYRReleaseEngine(memory)", kNone,
       [](Ctx& c) { return I(TYRReleaseEngine(std::exchange(c.spare, nullptr), &c.unsignedValue)); }, Spare},
      {"TYRReleaseEngineCS", kNone, [](Ctx& c) { return I(TYRReleaseEngineCS(std::exchange(c.spare, nullptr))); }, Spare},
      {"TYRTerminateCS", kNone,
       [](Ctx& c) {
         // The region list and the image are passed as null, so the only thing handed over to be
         // ended is the spare engine.
         _TYR_REGN* none = nullptr;
         BITMAPINFOHEADER* image = nullptr;
         TYRTerminateCS(&c.spare, &none, &image);
         // Emptied here whatever the call did with the address it was given, so that Clean cannot
         // release the engine again.
         c.spare = nullptr;
         return Done();
       },
       Spare},
      {"TYRGetLangID", kNone, [](Ctx& c) { return I(TYRGetLangID(c.e, &c.integer)); }},
      {"TYRGetDefProcessMode", kNone, [](Ctx& c) { return I(TYRGetDefProcessMode(&c.mode)); }},
      {"TYRGetProcessMode", kNone, [](Ctx& c) { return I(TYRGetProcessMode(&c.mode)); }},
      {"TYRSetProcessMode", kNone, [](Ctx& c) { return I(TYRSetProcessMode(&c.mode)); }},
      {"TYRGetDefProcessModeCS", kNone, [](Ctx& c) { return I(TYRGetDefProcessModeCS(&c.mode)); }},
      {"TYRGetProcessModeCS", kNone, [](Ctx& c) { return I(TYRGetProcessModeCS(&c.mode)); }},
      {"TYRSetProcessModeCS", kNone, [](Ctx& c) { return I(TYRSetProcessModeCS(&c.mode)); }},
      {"TYRGetVersion", kNone, [](Ctx&) { return I(TYRGetVersion()); }},
      {"TYRGetIFVersion", kNone, [](Ctx&) { return I(TYRGetIFVersion()); }},
      {"TYRGetGlobalMemSize", kNone, [](Ctx&) { return I(TYRGetGlobalMemSize()); }},
      {"TYRGetGlobalMemSizeMax", kNone, [](Ctx&) { return I(TYRGetGlobalMemSizeMax()); }},
      {"TYRGetLastExNo", kNone, [](Ctx&) { return I(TYRGetLastExNo(nullptr)); }},
      {"TYRResetLastExNo", kNone, [](Ctx&) { return TYRResetLastExNo(nullptr), Done(); }},
      {"TYRSetLogLevel", kNone, [](Ctx& c) { return TYRSetLogLevel(c.e, 0), Done(); }},
      {"TYRSetLogOutput", kNone, [](Ctx& c) { return TYRSetLogOutput(c.e, nullptr), Done(); }},
      {"TYRSetLogFile", kNone, [](Ctx& c) { return TYRSetLogFile(c.e, nullptr), Done(); }},
      {"SetRetrySleep", kNone, [](Ctx&) { return tyrflat::SetRetrySleep(NoSleep), Done(); }},
      {"TYRSetLowResolutionCS", kNone, [](Ctx& c) { return I(TYRSetLowResolutionCS(c.e, 0)); }},
      {"TYRSetSpeedModeCS", kNone, [](Ctx& c) { return I(TYRSetSpeedModeCS(c.e, 0)); }},
      {"TYRSetItalicCS", kNone, [](Ctx& c) { return I(TYRSetItalicCS(c.e, 0)); }},
      {"TYRSetRubyCS", kNone, [](Ctx& c) { return I(TYRSetRubyCS(c.e, 0)); }},
      {"TYRSetCancelLineCS", kNone, [](Ctx& c) { return I(TYRSetCancelLineCS(c.e, 0)); }},
      {"TYRSetClassCS", kNone, [](Ctx& c) { return I(TYRSetClassCS(c.e, 0xFFFFFFFFu, &c.unsignedValue)); }},
      {"TYRMemSizeInfoCS", kNone,
       [](Ctx& c) { return I(TYRMemSizeInfoCS(c.e, &c.unsignedValue, &c.unsignedValue, &c.unsignedValue)); }},
      {"TYRMemAlloc", kNull, [](Ctx& c) { return I(c.block = TYRMemAlloc(c.e, 64)); }},
      {"TYRMemSize", kNone, [](Ctx& c) { return I(TYRMemSize(c.e)); }},
      {"TYRMemSizeMax", kNone, [](Ctx& c) { return I(TYRMemSizeMax(c.e)); }},
      {"TYRMemSizeMaxUnit", kNone, [](Ctx& c) { return I(TYRMemSizeMaxUnit(c.e)); }},
      {"TYRMemUnitSize", kNone, [](Ctx& c) { return I(TYRMemUnitSize(c.e)); }},
      {"TYRMemRamSize", kNone, [](Ctx& c) { return I(TYRMemRamSize(c.e)); }},
      {"TYRMemInfo", kNone, [](Ctx& c) { return TYRMemInfo(c.e, 0, nullptr), Done(); }},
      {"TYRMemMode", kNone, [](Ctx& c) { return TYRMemMode(c.e, 0), Done(); }},
      {"TYRDoHDException", kNone, [](Ctx& c) { return I(TYRDoHDException(nullptr, nullptr)); }},
      {"TYRDoMemAlloc", kStatus, [](Ctx& c) { return I(TYRDoMemAlloc(c.e, c.memBlock, 16)); }},
      {"TYRSetTrailerOfResult", kNone, [](Ctx& c) { return TYRSetTrailerOfResult(c.e, const_cast<char*>("\r\n")), Done(); }},
      {"TYRSetFileName", kStatus, [](Ctx& c) { return I(TYRSetFileName(c.e, u"result")); }},
  };
}

// The engine's images and geometry.
std::vector<Row> EngineImageRows() {
  // Rows that turn, skew or replace the current image do not undo it themselves, since Clean sets
  // the page again after each run. The rows of managed callers that take &c.held prepare it with
  // Held in before. The image save rows write over page.bmp, the same file the load rows read, and
  // the current image at that time is the page itself.
  return {
      // Images and geometry.
      {"TYRSetBmp", kStatus, [](Ctx& c) { return I(TYRSetBmp(c.e, c.dib, c.bits)); }},
      {"TYRSetBmpFile", kStatus, [](Ctx& c) { return I(TYRSetBmpFile(c.e, c.bmp16.c_str(), 0)); }},
      {"TYRFreeBmp", kNone, [](Ctx& c) { return I(TYRFreeBmp(c.e, nullptr)); }},
      {"TYRDespeckle", kStatus, [](Ctx& c) { return I(TYRDespeckle(c.e, 2, &c.line)); }},
      {"TYRSaveImageToFile", kStatus, [](Ctx& c) { return I(TYRSaveImageToFile(c.e, c.bmp16.c_str(), TYR_IMAGE_BMP)); }},
      {"TYRSaveBinaryToFile", kStatus,
       [](Ctx& c) { return I(TYRSaveBinaryToFile(c.e, c.binary16.c_str(), TYR_IMAGE_BMP)); }},
      {"TYRSkewManual", kStatus, [](Ctx& c) { return I(TYRSkewManual(c.e, 0.5)); }},
      {"TYRSkewAuto", kStatus, [](Ctx& c) { return I(TYRSkewAuto(c.e, &c.real, 0)); }},
      {"TYRGetSkewedCopy", kStatus, [](Ctx& c) { return I(TYRGetSkewedCopy(c.e, &c.copy, 0.01)); }},
      {"TYRRotateManual", kStatus, [](Ctx& c) { return I(TYRRotateManual(c.e, TYR_ROTATE_180)); }},
      {"TYRRotateAuto", kStatus, [](Ctx& c) { return I(TYRRotateAuto(c.e, &c.integer, 0)); }},
      {"TYRGetRotatedCopy", kStatus, [](Ctx& c) { return I(TYRGetRotatedCopy(c.e, &c.copy, TYR_ROTATE_90)); }},
      {"TYRPutTrapezoidParam", kNone, [](Ctx& c) { return I(TYRPutTrapezoidParam(c.e, nullptr)); }},
      {"TYRDetectTrapezoid", kStatus, [](Ctx& c) { return I(TYRDetectTrapezoid(c.e, &c.corners)); }},
      {"TYRDeTrapezoid", kStatus, [](Ctx& c) { return I(TYRDeTrapezoid(c.e, &c.corners, 600, 300)); }},
      {"TYRDeTrapezoidImage", kStatus,
       [](Ctx& c) { return I(TYRDeTrapezoidImage(c.e, &c.copy, c.dib, &c.corners, 600, 300)); }},
      {"TYRGetBgndImage", kNull, [](Ctx& c) { return I(c.copy = TYRGetBgndImage(c.e, &c.line)); }},
      {"TYRSetRGBWeight", kNone, [](Ctx& c) { return I(TYRSetRGBWeight(c.e, 1, 1, 1)); }},
      {"TYRSetBinarizeType", kStatus, [](Ctx& c) { return I(TYRSetBinarizeType(c.e, 3)); }},
      {"TYRLoadBinImageFile0", kNone, [](Ctx& c) { return I(TYRLoadBinImageFile0(c.e, c.binary.c_str())); },
       [](Ctx& c) { TYRSaveBinaryToFile(c.e, c.binary16.c_str(), TYR_IMAGE_BMP); }},
      {"TYRSaveBinImageFile0", kStatus, [](Ctx& c) { return I(TYRSaveBinImageFile0(c.e, c.saved.c_str())); }},
      {"TYRDeleteAllRect", kNone, [](Ctx& c) { return I(TYRDeleteAllRect(c.e)); }},
      {"TYRAddRect", kStatus, [](Ctx& c) { return I(TYRAddRect(c.e, &c.line, 1)); }},
      {"TYRDeleteRect", kNone, [](Ctx& c) { return I(TYRDeleteRect(c.e, &c.line)); }},
      {"TYRClearNoise", kNone, [](Ctx& c) { return I(TYRClearNoise(c.e, nullptr, 2)); }},
      {"TYRCountBlack", kNone, [](Ctx& c) { return I(TYRCountBlack(c.e, c.bits, 1200, 0, 8, 1)); }},
      {"TyrMeshFeat49", kNone, [](Ctx& c) { return I(TyrMeshFeat49(nullptr, nullptr, c.entry)); }},
      {"TYRSetImageCS", kStatus, [](Ctx& c) { return I(TYRSetImageCS(c.e, &c.held, c.dib)); }},
      {"TYRSetImage2CS", kStatus, [](Ctx& c) { return I(TYRSetImage2CS(c.e, &c.held, c.dib, c.bits)); }},
      {"TYRLoadImageFileCS", kStatus,
       [](Ctx& c) { return I(TYRLoadImageFileCS(c.e, &c.held, c.bmp16.c_str(), 0, &c.integer)); }},
      {"TYRSaveImageToFileCS", kStatus,
       [](Ctx& c) { return I(TYRSaveImageToFileCS(c.e, c.bmp16.c_str(), TYR_IMAGE_BMP)); }},
      {"TYRFreeImageCS", kNone, [](Ctx& c) { return I(TYRFreeImageCS(c.e, &c.held)); }},
      {"TYRFreeBmpCS", kNone, [](Ctx& c) { return TYRFreeBmpCS(c.e, &c.copy), Done(); }},
      {"TYRGetImageRectCS", kNone, [](Ctx& c) { return I(TYRGetImageRectCS(c.dib, &c.line)); }},
      {"TYRSkewManualOldCS", kStatus, [](Ctx& c) { return I(TYRSkewManualOldCS(c.e, 0.5)); }},
      {"TYRSkewManualCS", kStatus, [](Ctx& c) { return I(TYRSkewManualCS(c.e, 0.5, &c.held)); }, [](Ctx& c) { c.Held(); }},
      {"TYRSkewAutoCS", kStatus, [](Ctx& c) { return I(TYRSkewAutoCS(c.e, &c.real, &c.held)); }, [](Ctx& c) { c.Held(); }},
      {"TYRDetectSkewCS", kStatus, [](Ctx& c) { return I(TYRDetectSkewCS(c.e, &c.real)); }},
      {"TYRRotateManualOldCS", kStatus, [](Ctx& c) { return I(TYRRotateManualOldCS(c.e, TYR_ROTATE_180)); }},
      {"TYRRotateManualCS", kStatus, [](Ctx& c) { return I(TYRRotateManualCS(c.e, TYR_ROTATE_90, &c.held)); },
       [](Ctx& c) { c.Held(); }},
      {"TYRRotateAutoCS", kStatus, [](Ctx& c) { return I(TYRRotateAutoCS(c.e, &c.integer, &c.held)); },
       [](Ctx& c) { c.Held(); }},
      {"TYRRotateAutoCopyCS", kStatus, [](Ctx& c) { return I(TYRRotateAutoCopyCS(c.e, &c.integer, &c.held)); },
       [](Ctx& c) { c.Held(); }},
      {"TYRDetectRotateCS", kStatus, [](Ctx& c) { return I(TYRDetectRotateCS(c.e, &c.integer)); }},
      {"TYRDeTrapezoidCS", kStatus, [](Ctx& c) { return I(TYRDeTrapezoidCS(c.e, &c.corners, &c.held, 600, 300)); },
       [](Ctx& c) { c.Held(); }},
      {"TYRDespeckleCS", kStatus, [](Ctx& c) { return I(TYRDespeckleCS(c.e, 2, &c.line)); }},
      {"TYRGetRotatedCopyCS", kStatus, [](Ctx& c) { return I(TYRGetRotatedCopyCS(c.e, &c.copy, TYR_ROTATE_90)); }},
      {"TYRGetSkewedCopyCS", kStatus, [](Ctx& c) { return I(TYRGetSkewedCopyCS(c.e, &c.copy, 0.01)); }},
      {"TYRDetectTrapezoidCS", kStatus, [](Ctx& c) { return I(TYRDetectTrapezoidCS(c.e, &c.corners)); }},
      {"TYRDeTrapezoidImageCS", kStatus,
       [](Ctx& c) { return I(TYRDeTrapezoidImageCS(c.e, &c.copy, c.dib, &c.corners, 600, 300)); }},

  };
}

// The engine's recognition.
std::vector<Row> EngineRecognitionRows() {
  // The part recognition functions form a sequence: init, recognise, terminate. Each of their rows
  // performs the earlier steps in before, unarmed, so that the failure falls in the one step being
  // tested. The two font size rows that take a recognised line follow the same pattern and read
  // c.flat, which before has just filled.
  return {
      // Layout and recognition.
      {"TYRRecogLayout", kStatus, [](Ctx& c) { return I(TYRRecogLayout(c.e, &c.whole, &c.regions, tagTYRLayoutMode{})); }},
      {"TYRRecogLayoutCS", kStatus,
       [](Ctx& c) { return I(TYRRecogLayoutCS(c.e, &c.regions, &c.whole, tagTYRLayoutMode{})); }},
      {"TYRFreeRegion", kNone, [](Ctx& c) { return TYRFreeRegion(c.e, nullptr), Done(); }},
      {"TYRFreeRegionCS", kNone, [](Ctx& c) { return TYRFreeRegionCS(c.e, nullptr), Done(); }},
      {"TYRLayoutIteratorCS", kNone,
       [](Ctx& c) {
         // The walk starts from a null cursor and no layout is recognised first, so the row covers
         // the iterator without regions to step through.
         _TYR_REGN* cursor = nullptr;
         int rect[2];
         return I(TYRLayoutIteratorCS(c.e, &cursor, rect, &c.integer, &c.integer));
       }},
      {"TYRRecogOne", kStatus, [](Ctx& c) { return I(TYRRecogOne(c.e, &c.flat, &c.glyph)); }},
      {"TYRRecogLine", kStatus, [](Ctx& c) { return I(TYRRecogLine(c.e, &c.flat, &c.line, 1)); }},
      {"TYRProcChar", kStatus, [](Ctx& c) { return I(TYRProcChar(c.e, &c.flat, &c.line, 1)); }},
      {"TYRRecogPartImage", kStatus, [](Ctx& c) { return I(TYRRecogPartImage(c.e, &c.flat, &c.line, 1, nullptr)); }},
      {"TYRRecognize", kStatus,
       [](Ctx& c) {
         // The direction is a local that the call may write to and nobody reads; the recognised
         // records go to the Ctx slot, where Clean can free them.
         tagTYRRotateDirection direction{};
         return I(TYRRecognize(c.e, &c.records, &c.whole, 0, &direction));
       }},
      {"TYRInitPartCharRecog", kStatus, [](Ctx& c) { return I(TYRInitPartCharRecog(c.e, &c.line, 1)); }},
      {"TYRPartCharRecog", kStatus, [](Ctx& c) { return I(TYRPartCharRecog(c.e, &c.integer)); }, PartStarted},
      {"TYRTermPartCharRecog", kNone, [](Ctx& c) { return I(TYRTermPartCharRecog(c.e, &c.flat)); },
       [](Ctx& c) {
         // Terminating needs a recognition that has been both started and advanced, so both
         // earlier steps are done here without a failure armed.
         PartStarted(c);
         TYRPartCharRecog(c.e, &c.integer);
       }},
      {"TYRNameKanaRecog", kStatus, [](Ctx& c) { return I(TYRNameKanaRecog(c.e, &c.flat, &c.line, TYR_KANA_KATAKANA)); }},
      {"TYRRecogPartImageCS", kStatus, [](Ctx& c) { return I(TYRRecogPartImageCS(c.e, &c.records, &c.line, 0, 0)); }},
      {"TYRRecogPartImageExCS", kStatus,
       [](Ctx& c) { return I(TYRRecogPartImageExCS(c.e, &c.records, &c.line, 0, 0, &c.params)); }},
      {"TYRFreeCandCS", kNone, [](Ctx& c) { return I(TYRFreeCandCS(c.e, nullptr)); }},
      {"TYRCreateRecogCS", kNone, [](Ctx& c) { return I(TYRCreateRecogCS(nullptr, nullptr)); }},
      {"TYRCreateRecogNextCS", kNone, [](Ctx& c) { return I(TYRCreateRecogNextCS(nullptr, nullptr, nullptr)); }},
      {"TYRGetnThNominieeCS", kNone, [](Ctx& c) { return I(TYRGetnThNominieeCS(nullptr, nullptr, 0)); }},
      {"TYRGetString", kNone, [](Ctx& c) { return I(TYRGetString(nullptr, c.u16buffer, &c.integer)); }},
      {"TYRFreeRecogResult", kNone, [](Ctx&) { return TYRFreeRecogResult(nullptr), Done(); }},
      {"TYRFreeRecogResultStr", kNone, [](Ctx&) { return TYRFreeRecogResultStr(nullptr), Done(); }},
      {"TYRFreeCand", kNone, [](Ctx& c) { return TYRFreeCand(c.e, nullptr), Done(); }},
      {"TYRFreeFigInf", kNone, [](Ctx& c) { return I(TYRFreeFigInf(c.e, nullptr)); }},
      {"TYRCalcFontSize", kValue, [](Ctx& c) { return I(TYRCalcFontSize(c.e, c.flat, &c.line, false)); },
       [](Ctx& c) { TYRRecogLine(c.e, &c.flat, &c.line, 1); }},
      {"TYRCalcCellFontSize", kValue, [](Ctx& c) { return I(TYRCalcCellFontSize(c.e, c.flat, &c.line, false)); },
       [](Ctx& c) { TYRRecogLine(c.e, &c.flat, &c.line, 1); }},
      {"TYRCalcFontSizeA", kValue,
       [](Ctx& c) { return I(TYRCalcFontSizeA(c.e, reinterpret_cast<_TYR_CandInf*>(c.gateList), &c.line, false)); }},
      {"TYRCalcCellFontSizeA", kValue,
       [](Ctx& c) { return I(TYRCalcCellFontSizeA(c.e, reinterpret_cast<_TYR_CandInf*>(c.gateList), &c.line, false)); }},
      {"TYRGetFontSize", kNone, [](Ctx& c) { return I(TYRGetFontSize(c.e, &c.integer, &c.integer, &c.integer)); }},

      // Hand-written recognition.
      {"TYRHandInitRecog", kNone, [](Ctx& c) { return I(TYRHandInitRecog(c.e)); }},
      {"TYRHandSetTargetChar", kNone, [](Ctx& c) { return I(TYRHandSetTargetChar(c.e, u"0123", 4)); }},
      {"TYRHandUnsetTargetChar", kNone, [](Ctx& c) { return I(TYRHandUnsetTargetChar(c.e, u"0", 1)); }},
      {"TYRHandSetClass", kNone, [](Ctx& c) { return I(TYRHandSetClass(c.e, 4)); }},
      {"TYRHandRecogOne", kStatus, [](Ctx& c) { return I(TYRHandRecogOne(c.e, &c.flat, &c.glyph)); }},
      {"TYRHandRecognize", kStatus, [](Ctx& c) { return I(TYRHandRecognize(c.e, &c.flat, &c.line, 1)); }},
      {"TYRHandRecogOneCS", kStatus, [](Ctx& c) { return I(TYRHandRecogOneCS(c.e, &c.records, &c.glyph)); }},
      {"TYRHandRecogLineCS", kStatus, [](Ctx& c) { return I(TYRHandRecogLineCS(c.e, &c.records, &c.line, 1)); }},
      {"TYRHandRecogLineExCS", kStatus,
       [](Ctx& c) { return I(TYRHandRecogLineExCS(c.e, &c.records, &c.line, 1, &c.params)); }},
      {"TYRHandSetTargetCharCS", kNone, [](Ctx& c) { return I(TYRHandSetTargetCharCS(c.e, u"0123", 4)); }},
      {"TYRHandUnsetTargetCharCS", kNone, [](Ctx& c) { return I(TYRHandUnsetTargetCharCS(c.e, u"0", 1)); }},
      {"TYRHandSetClassCS", kNone, [](Ctx& c) { return I(TYRHandSetClassCS(c.e, 4)); }},
      {"TYRHandInitRecogCS", kNone, [](Ctx& c) { return I(TYRHandInitRecogCS(c.e)); }},

  };
}

// The engine's tables, restrictions and user dictionaries.
std::vector<Row> EngineTableAndDictionaryRows() {
  // The cell rows recognise the table in before, through Ctx::Cell, and then use c.tables or the
  // cell inside the call. The dictionary rows open their file and add entries in before. That
  // leaves the reading, adding or deleting call alone under the armed failure.
  return {
      // Tables.
      {"TYRRecogTblStructure", kStatus, [](Ctx& c) { return I(TYRRecogTblStructure(c.e, &c.table, &c.tables)); }},
      {"TYRRecogTblStructureCS", kStatus,
       [](Ctx& c) { return I(TYRRecogTblStructureCS(c.e, &c.integer, &c.tables, &c.table)); }},
      {"TYRRecogCell", kStatus, [](Ctx& c) { return I(TYRRecogCell(c.e, c.Cell(), 0, &c.flat)); },
       [](Ctx& c) { c.Cell(); }},
      {"TYRRecogCellCS", kStatus,
       [](Ctx& c) {
         // Only room for the cell's rectangle. It is a plain local, so a failed call leaves
         // nothing to free here.
         _TYR_RECT cell{};
         return I(TYRRecogCellCS(c.e, &c.records, &cell, &c.integer, c.tables, 0, 0));
       },
       [](Ctx& c) { c.Cell(); }},
      {"TYRRecogCellExCS", kStatus,
       [](Ctx& c) {
         // As in the row above, the rectangle is discarded; what differs is the extra parameter
         // record, whose class mask SetUp sets to all bits.
         _TYR_RECT cell{};
         return I(TYRRecogCellExCS(c.e, &c.records, &cell, &c.integer, c.tables, 0, 0, &c.params));
       },
       [](Ctx& c) { c.Cell(); }},
      {"TYRColorTableColCS", kNone, [](Ctx& c) { return I(TYRColorTableColCS(&c.integer, c.tables, 0)); },
       [](Ctx& c) { c.Cell(); }},
      {"TYRFreeTblInf", kNone, [](Ctx& c) { return TYRFreeTblInf(c.e, nullptr), Done(); }},
      {"TYRFreeTblInfCS", kNone, [](Ctx& c) { return I(TYRFreeTblInfCS(c.e, nullptr)); }},
      {"TYRSetTablePtr", kNone, [](Ctx& c) { return TYRSetTablePtr(c.e, nullptr), Done(); }},
      {"TYRSetTableRectChangeFlag", kNone, [](Ctx& c) { return TYRSetTableRectChangeFlag(c.e, false), Done(); }},
      {"TYRSetCellPostMode", kNone, [](Ctx& c) { return TYRSetCellPostMode(c.e, 0), Done(); }},
      {"TYRSetPostProcMode", kNone, [](Ctx& c) { return I(TYRSetPostProcMode(c.e, 2)); }},

      // Character restrictions, language and user dictionaries.
      {"TYRSetClass", kNone, [](Ctx& c) { return I(TYRSetClass(c.e, 0xFFFFFFFFu)); }},
      {"TYRSetTargetChar", kNone, [](Ctx& c) { return I(TYRSetTargetChar(c.e, u"東京", 2)); }},
      {"TYRUnsetTargetChar", kNone, [](Ctx& c) { return I(TYRUnsetTargetChar(c.e, u"京", 1)); }},
      {"TYRSetTargetCharCS", kNone,
       [](Ctx& c) {
         // The managed form takes the character count by address. It is set inside the call
         // because integer is shared and may hold another row's value; the assignment allocates
         // nothing.
         c.integer = 2;
         return I(TYRSetTargetCharCS(c.e, u"東京", &c.integer));
       }},
      {"TYRUnsetTargetCharCS", kNone,
       [](Ctx& c) {
         // One character this time, matching the one-character string.
         c.integer = 1;
         return I(TYRUnsetTargetCharCS(c.e, u"京", &c.integer));
       }},
      {"TYRIsInDictionary", kNone, [](Ctx& c) { return I(TYRIsInDictionary(c.e, u"東京", 2)); }},
      {"TYRIsInDictionaryCS", kNone, [](Ctx& c) { return I(TYRIsInDictionaryCS(c.e, u"東京", 2)); }},
      {"TYRSetEngMode", kNone, [](Ctx& c) { return TYRSetEngMode(c.e, 0), Done(); }},
      {"TYRSetUserPtn", kStatus, [](Ctx& c) { return I(TYRSetUserPtn(c.e, c.ptn16.c_str())); }},
      {"TYRAddUserPtn", kStatus, [](Ctx& c) { return I(TYRAddUserPtn(c.e, &c.glyph, u'京')); }, UserPatterns},
      {"TYRDelUserPtn", kNone, [](Ctx& c) { return I(TYRDelUserPtn(c.e, 0)); }, UserPatterns},
      {"TYRGetFirstPtnDic", kStatus, [](Ctx& c) { return I(TYRGetFirstPtnDic(c.e, c.entry, 0)); }, UserPatterns},
      {"TYRGetNextPtnDic", kNone, [](Ctx& c) { return I(TYRGetNextPtnDic(c.e, c.entry)); },
       [](Ctx& c) {
         // Reading a next entry needs at least two entries and a walk already begun. UserPatterns
         // enters the first, the line after it the second, and TYRGetFirstPtnDic starts the walk
         // that the armed call continues.
         UserPatterns(c);
         TYRAddUserPtn(c.e, &c.glyph, u'京');
         TYRGetFirstPtnDic(c.e, c.entry, 0);
       }},
      {"TYRSetWordDic", kStatus, [](Ctx& c) { return I(TYRSetWordDic(c.e, c.words16.c_str())); }},
      {"TYRAddWordDic", kNone, [](Ctx& c) { return I(TYRAddWordDic(c.e, u"大阪", 2, 1)); }, UserWords},
      {"TYRDelWordDic", kNone, [](Ctx& c) { return I(TYRDelWordDic(c.e, u"東京", 2, 1)); }, UserWords},
      {"TYRGetFirstWordDic", kStatus, [](Ctx& c) { return I(TYRGetFirstWordDic(c.e, c.entry, 0)); }, UserWords},
      {"TYRGetNextWordDic", kNone, [](Ctx& c) { return I(TYRGetNextWordDic(c.e, c.entry)); },
       [](Ctx& c) {
         // The same preparation for words: two entries, then the first one read, so that the armed
         // call is the second read.
         UserWords(c);
         TYRAddWordDic(c.e, u"大阪", 2, 1);
         TYRGetFirstWordDic(c.e, c.entry, 0);
       }},
      {"TYRSetUserPtnCS", kStatus, [](Ctx& c) { return I(TYRSetUserPtnCS(c.e, c.otherPtn16.c_str())); }},
      {"TYRAddUserPtnCS", kStatus, [](Ctx& c) { return I(TYRAddUserPtnCS(c.e, &c.glyph, u'京')); }, UserPatterns},
      {"TYRDelUserPtnCS", kNone, [](Ctx& c) { return I(TYRDelUserPtnCS(c.e, 0)); }, UserPatterns},
      {"TYRGetFirstPtnDicCS", kStatus, [](Ctx& c) { return I(TYRGetFirstPtnDicCS(c.e, c.entry, 0)); }, UserPatterns},
      {"TYRGetNextPtnDicCS", kNone, [](Ctx& c) { return I(TYRGetNextPtnDicCS(c.e, c.entry)); },
       [](Ctx& c) {
         // The managed function is prepared with the flat ones. Both work on the engine in c.e, so
         // the walk begun here is there for the call to continue.
         UserPatterns(c);
         TYRAddUserPtn(c.e, &c.glyph, u'京');
         TYRGetFirstPtnDic(c.e, c.entry, 0);
       }},
      {"TYRSetWordDicCS", kStatus, [](Ctx& c) { return I(TYRSetWordDicCS(c.e, c.otherWords16.c_str())); }},
      {"TYRAddWordDicCS", kNone, [](Ctx& c) { return I(TYRAddWordDicCS(c.e, u"大阪", 2, 1)); }, UserWords},
      {"TYRDelWordDicCS", kNone, [](Ctx& c) { return I(TYRDelWordDicCS(c.e, u"東京", 2, 1)); }, UserWords},
      {"TYRGetFirstWordDicCS", kStatus, [](Ctx& c) { return I(TYRGetFirstWordDicCS(c.e, c.entry, 0)); }, UserWords},
      {"TYRGetNextWordDicCS", kNone, [](Ctx& c) { return I(TYRGetNextWordDicCS(c.e, c.entry)); },
       [](Ctx& c) {
         // Two words and a walk begun with the flat function, for the managed function to
         // continue.
         UserWords(c);
         TYRAddWordDic(c.e, u"大阪", 2, 1);
         TYRGetFirstWordDic(c.e, c.entry, 0);
       }},
  };
}

// Ocrgate's functions, through the loaded library (names of C++ linkage
// in their mangled form).
template <class F, class... A>
intptr_t Gate(const char* name, A... args) {
  return I(Lib().Fn<F>(name)(args...));
}
// Unlike Gate, this builds the function type from the arguments themselves. Each argument must
// therefore already have the parameter's exact type: rows write 4u for an unsigned parameter and
// cast a null to its pointer type, because a bare nullptr would make the parameter std::nullptr_t.
template <class... A>
intptr_t GateVoid(const char* name, A... args) {
  Lib().Fn<void(A...)>(name)(args...);
  return 0;
}
// Ocrgate's counterpart of UserPatterns, with a narrow path and a Shift-JIS code: 0x938C is the
// first character of sjisChars. The row that adds a pattern uses the second one, 0x8B9E, and so
// enters a different character.
void GatePatterns(Ctx& c) {
  Gate<int(const char*)>("TYRCharUserCHANGE", c.ptn.c_str());
  Gate<int(_TYR_RECT*, uint32_t, int, int)>("TYRColorCharUserADD", &c.glyph, 0x938Cu, 0, 0);
}
// Opens the word file and enters both characters of sjisChars as one word, which the delete row
// then removes with the same length and the same following argument of 1.
void GateWords(Ctx& c) {
  Gate<int(const char*)>("TYRPostProcUserCHANGE", c.words.c_str());
  Gate<int(uint16_t*, int, int, int, int)>("TYRPostProcUserADD", c.sjisChars, 2, 1, 0, 0);
}
// Leaves the table in c.gateTable for the row's call; Clean frees it after every run, so it is
// recognised afresh each time.
void GateTable(Ctx& c) {
  Gate<int(_TYR_RECT*, TYR_TABLECTL**)>("TYRColorTableStructureRecog", &c.table, &c.gateTable);
}
// Follows the table to its first cell and, unlike Ctx::Cell, never recognises one. A row that uses
// it needs GateTable in before; without a table it answers null, and null is what the library's
// function then gets.
TYR_Cell* GateCell(Ctx& c) {
  TYR_TABLECTL* t = c.gateTable;
  // Every link is tested before it is followed: the table, its row list, the number of rows and
  // the first row itself.
  if (t == nullptr || t->hLines == nullptr || t->hLines->count == 0 || t->hLines->line[0] == nullptr) return nullptr;
  const _TYR_lineTable* row = t->hLines->line[0];
  // A row without segments, or with an empty first one, also gives null.
  return row->count > 0 && row->seg[0] != nullptr ? row->seg[0]->cell : nullptr;
}

std::vector<Row> GateRows() {
  using Image = BITMAPINFOHEADER*;
  using Text = const char*;
  // The rows act on the engines inside the library, not on c.e. A row that terminates the Japanese
  // engine needs no repair of its own, because Page, called from Clean, starts it again. The
  // English engine is started in before where a row needs it, and the rows that start or use it
  // are marked tesseract, which limits them to a failure of the first allocation.
  return {
      // Engines, modes and images.
      {"TYRInitJCharRecog", kStatus, [](Ctx&) { return Gate<int(int)>("TYRInitJCharRecog", 0); }},
      {"TYRInitECharRecog", kStatus, [](Ctx&) { return Gate<int(int)>("TYRInitECharRecog", 0); }, nullptr, true},
      {"TYRTerminateECharRecog", kNone, [](Ctx&) { return Gate<int()>("TYRTerminateECharRecog"); },
       [](Ctx&) { Gate<int(int)>("TYRInitECharRecog", 0); }, true},
      {"TYRTerminateJCharRecog", kNone, [](Ctx&) { return Gate<int()>("TYRTerminateJCharRecog"); }},
      {"TYRTerminateJChar", kNone, [](Ctx& c) { return Gate<int(unsigned*)>("TYRTerminateJChar", &c.unsignedValue); }},
      {"TYRSetEnginePtr", kNone, [](Ctx&) { return Gate<void*(void*)>("TYRSetEnginePtr", Lib().Engine()); }},
      {"TYRGetDefaultMode", kNone, [](Ctx& c) { return GateVoid("TYRGetDefaultMode", &c.gateMode); }},
      {"TYRGetProcMode", kNone, [](Ctx& c) { return GateVoid("TYRGetProcMode", &c.gateMode); }},
      {"TYRSetProcMode", kNone, [](Ctx& c) { return GateVoid("TYRSetProcMode", &c.gateMode); }},
      {"TYRSetPostProcMode", kNone, [](Ctx&) { return Gate<int(int)>("TYRSetPostProcMode", 2); }},
      {"TYRInitJPostProc", kNone, [](Ctx&) { return Gate<int()>("TYRInitJPostProc"); }},
      {"TYRTerminateJPostProc", kNone, [](Ctx&) { return Gate<int()>("TYRTerminateJPostProc"); }},
      {"TYRSetLanguage", kNone, [](Ctx&) { return Gate<int(int)>("TYRSetLanguage", 0); }},
      {"TYRSetCellPostProc", kNone, [](Ctx&) { return Gate<int(int)>("TYRSetCellPostProc", 0); }},
      {"TYRSetOriginalImage", kStatus,
       [](Ctx& c) { return Gate<int(Image, int, int)>("TYRSetOriginalImage", c.dib, 300, 300); }},
      {"TYRLoadImage", kValue,
       [](Ctx& c) { return Gate<int(Text, int, Image*)>("TYRLoadImage", c.bmp.c_str(), 0, &c.gateImage); }},
      {"TYRFreeImage", kNone, [](Ctx&) { return Gate<int(Image)>("TYRFreeImage", Image{}); }},
      {"TYRSaveImage", kValue, [](Ctx& c) { return Gate<int(Text, int)>("TYRSaveImage", c.bmp.c_str(), 2); }},
      {"TYRBinaryImage", kStatus,
       [](Ctx& c) { return Gate<int(int, const char16_t*)>("TYRBinaryImage", 2, c.saved16.c_str()); }},
      {"TYRClearNoiseImage", kStatus, [](Ctx& c) { return Gate<int(_TYR_RECT*, int)>("TYRClearNoiseImage", &c.line, 2); }},
      {"TYRSetBinarizeType", kStatus, [](Ctx&) { return Gate<int(int)>("_Z18TYRSetBinarizeTypei", 3); }},
      {"TYRSetRGBWeight", kNone, [](Ctx&) { return Gate<int(int, int, int)>("_Z15TYRSetRGBWeightiii", 1, 1, 1); }},
      {"TYRSetImageFileName", kStatus,
       [](Ctx&) { return Gate<int(const char16_t*)>("_Z19TYRSetImageFileNamePKDs", u"page"); }},
      {"TYRColor_RotateImageAuto", kStatus,
       [](Ctx& c) {
         // No callback is passed. The turned image comes back in gateImage, which Clean frees with
         // TYRFreeImage.
         return Gate<int(int*, int, void (*)(int, int*), Image*)>("TYRColor_RotateImageAuto", &c.integer, 1, nullptr,
                                                                  &c.gateImage);
       }},
      {"TYRColor_SlopeImageAuto", kStatus,
       [](Ctx& c) { return Gate<int(float*, int, Image*)>("TYRColor_SlopeImageAuto", &c.single, 1, &c.gateImage); }},
      {"TYRColor_RotateImageManual", kStatus,
       [](Ctx& c) { return Gate<int(unsigned, Image*)>("TYRColor_RotateImageManual", 1u, &c.gateImage); }},
      {"TYRColor_SlopeImageManual", kStatus,
       [](Ctx& c) { return Gate<int(float, Image*)>("TYRColor_SlopeImageManual", 0.5f, &c.gateImage); }},
      {"TYR_GetLastAngle", kNone, [](Ctx&) { return I(Lib().Fn<double()>("TYR_GetLastAngle")()); }},
      {"TYRSetTrapezoidParam", kNone, [](Ctx&) { return Gate<int(void*)>("TYRSetTrapezoidParam", nullptr); }},
      {"TYRColor_GetTrapezoidCoordinate", kStatus,
       [](Ctx& c) { return Gate<int(tagTYR_TrapeCoord*)>("TYRColor_GetTrapezoidCoordinate", &c.corners); }},
      {"TYRColor_TrapezoidImage", kStatus,
       [](Ctx& c) {
         // Uses the same corners record that the row before it hands to the library, so the two
         // are linked through Ctx; a reordering of the table can change the corners this call
         // works with.
         return Gate<int(tagTYR_TrapeCoord*, int, int, int, Image*)>("TYRColor_TrapezoidImage", &c.corners, 1, 600, 300,
                                                                     &c.gateImage);
       }},
      {"TYRLayoutGetResolution", kNone, [](Ctx&) { return Gate<int()>("TYRLayoutGetResolution"); }},
      {"TYRLayoutSetResolution", kNone, [](Ctx&) { return GateVoid("TYRLayoutSetResolution", 300); }},
      {"TYRSetResolution", kNone, [](Ctx&) { return Gate<int(int, int)>("TYRSetResolution", 300, 300); }},
      {"TYRGetBgndImage", kNull,
       [](Ctx& c) { return I(c.gateImage = Lib().Fn<Image(_TYR_RECT*)>("TYRGetBgndImage")(&c.line)); }},
      {"TYRPdfPreProc", kStatus,
       [](Ctx& c) {
         // The regions are null, and the images made for the page go to monoImages. Clean frees
         // them with the same null regions.
         return Gate<int(Image, _APL_REGN*, _TYR_MONO_IMAGE_DATA**)>("TYRPdfPreProc", c.dib, nullptr, &c.monoImages);
       }},
      {"TYRFreeRegionImage", kNone,
       [](Ctx&) { return GateVoid("TYRFreeRegionImage", static_cast<_APL_REGN*>(nullptr), static_cast<_TYR_MONO_IMAGE_DATA*>(nullptr)); }},
      {"TYRLoadBinImageFile", kNone, [](Ctx& c) { return Gate<int(Text)>("TYRLoadBinImageFile", c.bmp.c_str()); }},
      {"TYRSaveBinImageFile", kStatus,
       [](Ctx& c) { return Gate<int(Text)>("TYRSaveBinImageFile", c.saved.c_str()); }},
      {"TYRFreeFigInf", kNone, [](Ctx&) { return Gate<int(void*)>("TYRFreeFigInf", nullptr); }},
      {"TYRColorFigRecog", kNone, [](Ctx& c) { return Gate<int(void*, int*)>("TYRColorFigRecog", nullptr, &c.integer); }},

      // The frame: versions, messages, memory, logs and test hooks.
      {"OcrgateGetVersion", kNone, [](Ctx&) { return Gate<Text()>("_Z17OcrgateGetVersionv"); }},
      {"OcrgateGetDllName", kNone, [](Ctx&) { return Gate<Text()>("_Z17OcrgateGetDllNamev"); }},
      {"TYRGetVersion", kNone, [](Ctx&) { return Gate<Text(__dlltype)>("_Z13TYRGetVersion9__dlltype", __dlltype{}); }},
      {"TYRGetEngineVersion", kNone, [](Ctx&) { return Gate<Text()>("TYRGetEngineVersion"); }},
      {"TYRGetLogMsg", kNone, [](Ctx&) { return Gate<Text()>("_Z12TYRGetLogMsgv"); }},
      {"TYRGetLogMsgPtr", kNone, [](Ctx&) { return Gate<Text()>("_Z15TYRGetLogMsgPtrv"); }},
      {"TYRClearLogMsg", kNone, [](Ctx&) { return GateVoid("_Z14TYRClearLogMsgv"); }},
      {"TYRMemAlloc", kNull, [](Ctx& c) { return I(c.block = Lib().Fn<void*(unsigned)>("TYRMemAlloc")(64)); }},
      {"TYRMemFree", kNone, [](Ctx&) { return GateVoid("TYRMemFree", static_cast<void*>(nullptr)); }},
      {"TYRMemSize", kNone, [](Ctx&) { return Gate<int()>("TYRMemSize"); }},
      {"TYRMemSizeMax", kNone, [](Ctx&) { return Gate<int()>("TYRMemSizeMax"); }},
      {"TYRMemSizeMaxUnit", kNone, [](Ctx&) { return Gate<int()>("TYRMemSizeMaxUnit"); }},
      {"TYRMemUnitSize", kNone, [](Ctx&) { return Gate<int()>("TYRMemUnitSize"); }},
      {"TYRMemRamSize", kNone, [](Ctx&) { return Gate<int()>("TYRMemRamSize"); }},
      {"TYRGetMemorySize", kNone, [](Ctx&) { return Gate<int()>("_Z16TYRGetMemorySizev"); }},
      {"TYRMemInfo", kNone, [](Ctx&) { return GateVoid("TYRMemInfo", 0, static_cast<Text>(nullptr)); }},
      {"TYRMemInfo0", kNone, [](Ctx&) { return GateVoid("_Z11TYRMemInfo0i", 0); }},
      {"TYRMemMode", kNone, [](Ctx&) { return GateVoid("TYRMemMode", 0); }},
      {"TYRDoMemAlloc", kStatus, [](Ctx& c) { return Gate<int(char**, int)>("_Z13TYRDoMemAllocPPci", c.memBlock, 16); }},
      {"TYRDoMemFree", kNone, [](Ctx&) { return GateVoid("_Z12TYRDoMemFreePPc", static_cast<char**>(nullptr)); }},
      {"TYRSetLogLevel", kNone, [](Ctx&) { return GateVoid("TYRSetLogLevel", 0); }},
      {"TYRSetLogFile", kNone, [](Ctx&) { return GateVoid("TYRSetLogFile", static_cast<Text>(nullptr)); }},
      {"TYRThrowHDException0", kHook,
       [](Ctx&) { return Gate<int(unsigned*, unsigned*)>("_Z20TYRThrowHDException0PjS_", nullptr, nullptr); }},
      {"TYRThrowHDException", kHook,
       [](Ctx&) { return Gate<int(unsigned*, unsigned*)>("_Z19TYRThrowHDExceptionPjS_", nullptr, nullptr); }},
      {"IDebugTestInstance", kNull,
       [](Ctx& c) { return I(c.unitTest = Lib().Fn<ITYRUnitTest*()>("_Z18IDebugTestInstancev")()); }},
      {"IDebugTestTerm", kNone, [](Ctx&) { return GateVoid("_Z14IDebugTestTermP12ITYRUnitTest", static_cast<ITYRUnitTest*>(nullptr)); }},

  };
}

// Ocrgate's recognition, classes, dictionaries and tables.
std::vector<Row> GateRecognitionRows() {
  using Text = const char*;
  // The rows on cells, user characters and words rely on GateTable, GatePatterns and GateWords in
  // before, for the same reason as the engine's rows: only the named function may meet the
  // failure. Results of recognition all go to c.gate, regions to c.gateRegions and tables to
  // c.gateTable.
  return {
      // Layout and recognition.
      {"TYRColorLayoutRecogEx", kStatus,
       [](Ctx& c) {
         // The extended form differs from the row below only in its last argument, passed as 0;
         // both fill the same slot, which Clean has emptied in between.
         return Gate<int(_TYR_RECT*, TYR::tagTYRRegn**, int)>("TYRColorLayoutRecogEx", &c.whole, &c.gateRegions, 0);
       }},
      {"TYRColorLayoutRecog", kStatus,
       [](Ctx& c) { return Gate<int(_TYR_RECT*, TYR::tagTYRRegn**)>("TYRColorLayoutRecog", &c.whole, &c.gateRegions); }},
      {"TYRFreeRegionInf", kNone, [](Ctx&) { return Gate<int(TYR::tagTYRRegn*)>("TYRFreeRegionInf", nullptr); }},
      {"TYRColorTableStructureRecog", kStatus,
       [](Ctx& c) {
         // The same call as GateTable makes, but here it is itself under test and so runs with the
         // failure armed.
         return Gate<int(_TYR_RECT*, TYR_TABLECTL**)>("TYRColorTableStructureRecog", &c.table, &c.gateTable);
       }},
      {"TYRFreeTableInf", kNone, [](Ctx&) { return Gate<int(TYR_TABLECTL*)>("TYRFreeTableInf", nullptr); }},
      {"TYRColorCellCharRecog", kStatus,
       [](Ctx& c) {
         // GateCell is evaluated while the failure is armed. That is harmless because it only
         // follows pointers into the table that before has recognised.
         return Gate<int(TYR_Cell*, uint32_t, _TYR_CandInf**)>("TYRColorCellCharRecog", GateCell(c), 0u, &c.gate);
       },
       GateTable},
      {"TYRColorCellCharRecogENG", kStatus,
       [](Ctx& c) { return Gate<int(TYR_Cell*, _TYR_CandInf**)>("TYRColorCellCharRecogENG", GateCell(c), &c.gate); },
       [](Ctx& c) {
         // Both the English engine and a recognised table have to exist before the call. Their
         // many allocations stay out of the count, which starts after before has returned.
         Gate<int(int)>("TYRInitECharRecog", 0);
         GateTable(c);
       },
       true},
      {"TYRColorRecogLine", kStatus,
       [](Ctx& c) { return Gate<int(_TYR_CandInf**, _TYR_RECT*, uint32_t)>("TYRColorRecogLine", &c.gate, &c.line, 0u); }},
      {"TYRColorPartCharRecog", kStatus,
       [](Ctx& c) {
         // The state goes to a Ctx field of the exact type the function writes, a 16-bit integer;
         // passing the address of the int field instead would not match the declared type.
         return Gate<int(void*, _TYR_RECT*, uint32_t, int16_t*, _TYR_CandInf**)>("TYRColorPartCharRecog", nullptr, &c.line,
                                                                                 0u, &c.state, &c.gate);
       }},
      {"TYRPartCharRecog_abort", kNone, [](Ctx& c) { return GateVoid("TYRPartCharRecog_abort", &c.gate); }},
      {"TYRFreeCandInf", kNone, [](Ctx&) { return Gate<int(_TYR_CandInf*)>("TYRFreeCandInf", nullptr); }},
      {"TYRColorCharRecogENG", kStatus,
       [](Ctx& c) {
         // Asks for the single glyph and not the whole line. before starts the English engine, and
         // tesseract limits the failures to the first allocation.
         return Gate<int(void*, _TYR_RECT*, _TYR_CandInf**)>("TYRColorCharRecogENG", nullptr, &c.glyph, &c.gate);
       },
       [](Ctx&) { Gate<int(int)>("TYRInitECharRecog", 0); }, true},
      {"TYRColorNameKanaRecog", kStatus,
       [](Ctx& c) { return Gate<int(_TYR_RECT*, int, _TYR_CandInf**)>("TYRColorNameKanaRecog", &c.line, 1, &c.gate); }},
      {"TYRRecognition", kStatus,
       [](Ctx& c) {
         // This function takes one request record in place of separate arguments. Everything not
         // set below stays zero.
         _TYR_RECOGREQ request{};
         request.kind = TYR_REQ_PRINTED;
         // The area is filled in the order x, y, width, height, so for line it holds 60, 40, 600,
         // 90.
         request.area[0] = c.line.x, request.area[1] = c.line.y, request.area[2] = c.line.width;
         request.area[3] = c.line.height;
         const intptr_t status = Gate<int(_TYR_RECOGREQ*)>("TYRRecognition", &request);
         // The result comes back inside the local record. It is copied to the Ctx slot whatever
         // the status was, as the record is gone when the lambda returns and the list could then
         // not be freed.
         c.gate = request.result;
         return status;
       }},
      {"TYRCalcFontSize", kValue,
       [](Ctx& c) {
         // The function wants the address of a pointer, and an array member has none to give, so a
         // local pointer to its first entry is used. It is kept out of c.gate on purpose: Clean
         // would hand that to TYRFreeCandInf, and this list did not come from the library.
         _TYR_CandInf* list = c.gateList;
         return Gate<int(_TYR_CandInf**, _TYR_RECT*, uint32_t)>("TYRCalcFontSize", &list, &c.line, 0u);
       }},
      {"TYRCalcCellFontSize", kValue,
       [](Ctx& c) {
         // A local pointer to the test's own list again, for the same reason as in the row above.
         _TYR_CandInf* list = c.gateList;
         return Gate<int(_TYR_CandInf**, _TYR_RECT*, uint32_t)>("TYRCalcCellFontSize", &list, &c.line, 0u);
       }},
      {"TYRGetFontSize", kNone, [](Ctx& c) { return Gate<int(int*, int*, int*)>("TYRGetFontSize", &c.integer, &c.integer, &c.integer); }},

      // Hand-written recognition.
      {"TYRInitHandCharRecog", kStatus, [](Ctx&) { return Gate<int()>("TYRInitHandCharRecog"); }},
      {"TYRHandSetUserDefineChar", kNone,
       [](Ctx& c) { return Gate<int(uint16_t*, int)>("TYRHandSetUserDefineChar", c.sjisChars, 2); }},
      {"TYRHANDSetUserDefineChar", kNone,
       [](Ctx& c) { return Gate<int(uint16_t*, int)>("TYRHANDSetUserDefineChar", c.sjisChars, 2); }},
      {"TYRHandSetCharClass", kNone, [](Ctx&) { return GateVoid("TYRHandSetCharClass", 4u); }},
      {"TYRHANDSetCharClass", kNone, [](Ctx&) { return GateVoid("TYRHANDSetCharClass", 4u); }},
      {"TYRTerminateHandCharRecog", kNone, [](Ctx&) { return GateVoid("TYRTerminateHandCharRecog"); }},
      {"TYRColorOneLineHandRecog", kStatus,
       [](Ctx& c) {
         // Class 4 is passed with no character list of the caller's: null and a count of 0.
         return Gate<int(_TYR_RECT*, uint32_t, uint16_t*, int, _TYR_CandInf**)>("TYRColorOneLineHandRecog", &c.line, 4u,
                                                                                nullptr, 0, &c.gate);
       }},
      {"TYRHANDInitRecog", kNone, [](Ctx&) { return Gate<int()>("_Z16TYRHANDInitRecogv"); }},
      {"TYRHANDResetUserDefineChar", kNone, [](Ctx&) { return Gate<int()>("_Z26TYRHANDResetUserDefineCharv"); }},
      {"TYRColorPartCharRecogHand", kStatus,
       [](Ctx& c) {
         // This is the function whose exported name carries its argument types. The plain
         // TYRColorPartCharRecogHand is a separate export and has its row among the unsupported
         // ones. The name ends in s, a short, hence the int16_t.
         return Gate<int(const _TYR_RECT*, _TYR_CandInf**, int16_t)>(
             "_Z25TYRColorPartCharRecogHandPK9_TYR_RECTPP12_TYR_CandInfs", &c.line, &c.gate, int16_t{0});
       }},
      {"TYRHANDPartCharRecog", kStatus,
       [](Ctx& c) {
         // Here the result slot comes first and the image second, as the mangled name spells out.
         // The image is null.
         return Gate<int(_TYR_CandInf**, tagTYR_IMAGE*, _TYR_RECT*, bool)>(
             "_Z20TYRHANDPartCharRecogPP12_TYR_CandInfP12tagTYR_IMAGEP9_TYR_RECTb", &c.gate, nullptr, &c.line, true);
       }},
      {"TYRHANDCharRecog", kStatus,
       [](Ctx& c) {
         // The order is the other way round from the row above: image, rectangle, result. Since
         // the compiler cannot check the type against the name, the two rows are easy to mix up
         // when one is edited.
         return Gate<int(tagTYR_IMAGE*, _TYR_RECT*, _TYR_CandInf**)>(
             "_Z16TYRHANDCharRecogP12tagTYR_IMAGEP9_TYR_RECTPP12_TYR_CandInf", nullptr, &c.glyph, &c.gate);
       }},

      // Classes, user characters and dictionaries.
      {"TYRSetCharClass", kNone, [](Ctx&) { return GateVoid("TYRSetCharClass", 0u); }},
      {"TYRCheckUserDefineChar", kNone,
       [](Ctx& c) { return Gate<int(uint16_t*, int)>("TYRCheckUserDefineChar", c.sjisChars, 2); }},
      {"TYRSetUserDefineChar", kNone,
       [](Ctx& c) { return Gate<int(uint16_t*, int)>("TYRSetUserDefineChar", c.sjisChars, 2); }},
      {"TYRSetUserUnDefineChar", kNone,
       [](Ctx& c) { return Gate<int(uint16_t*, int)>("TYRSetUserUnDefineChar", c.sjisChars, 1); }},
      {"TYRCharUserCHANGE", kStatus, [](Ctx& c) { return Gate<int(Text)>("TYRCharUserCHANGE", c.ptn.c_str()); }},
      {"TYRColorCharUserADD", kStatus,
       [](Ctx& c) { return Gate<int(_TYR_RECT*, uint32_t, int, int)>("TYRColorCharUserADD", &c.glyph, 0x8B9Eu, 0, 0); },
       GatePatterns},
      {"TYRCharUserDEL", kNone, [](Ctx&) { return Gate<int(int)>("TYRCharUserDEL", 0); }, GatePatterns},
      {"TYRCharUserGetRec", kStatus,
       [](Ctx& c) {
         // Asks from record 0. The variable is shared and passed by address, so it is set again
         // inside every run and not just once.
         c.integer = 0;
         return Gate<int(int*, void*)>("TYRCharUserGetRec", &c.integer, c.entry);
       },
       GatePatterns},
      {"TYRCharUserGetRecDate", kStatus,
       [](Ctx& c) {
         // Starts from record 0 again, because the row above has passed the same variable to the
         // library.
         c.integer = 0;
         return Gate<int(int*, void*)>("TYRCharUserGetRecDate", &c.integer, c.entry);
       },
       GatePatterns},
      {"TYRDeleteAllUserDict", kNone, [](Ctx&) { return GateVoid("TYRDeleteAllUserDict"); }, GatePatterns},
      {"TYRPostProcUserCHANGE", kStatus, [](Ctx& c) { return Gate<int(Text)>("TYRPostProcUserCHANGE", c.words.c_str()); }},
      {"TYRPostProcUserADD", kNone,
       [](Ctx& c) { return Gate<int(uint16_t*, int, int, int, int)>("TYRPostProcUserADD", c.sjisChars, 1, 1, 0, 0); },
       GateWords},
      {"TYRPostProcUserDEL", kNone,
       [](Ctx& c) { return Gate<int(uint16_t*, int, int)>("TYRPostProcUserDEL", c.sjisChars, 2, 1); }, GateWords},
      {"TYRPostProcUserGetRec", kStatus,
       [](Ctx& c) {
         // The word dictionary is read in the same way, from record 0 into the shared entry
         // buffer, after GateWords has entered one word.
         c.integer = 0;
         return Gate<int(int*, void*)>("TYRPostProcUserGetRec", &c.integer, c.entry);
       },
       GateWords},
      {"TYRPostProcUserGetRecDate", kStatus,
       [](Ctx& c) {
         // Reset to 0 for this run as well; without it the position would be whatever the previous
         // call left behind.
         c.integer = 0;
         return Gate<int(int*, void*)>("TYRPostProcUserGetRecDate", &c.integer, c.entry);
       },
       GateWords},
      {"TYRE_SjisToAsc", kNone, [](Ctx&) { return Gate<int(uint32_t)>("TYRE_SjisToAsc", 0x8260u); }},

      // Table editing, rectangles and unsupported functions.
      {"TYRAppendTableLine", kNone,
       [](Ctx& c) {
         // Read as two points, the numbers give (40, 560) and (720, 560), a horizontal line. Both
         // ends lie within the table rectangle, which spans x 30 to 730 and y 375 to 595.
         return Gate<int(TYR_TABLECTL*, int, int, int, int)>("TYRAppendTableLine", c.gateTable, 40, 560, 720, 560);
       },
       GateTable},
      {"TYRTBF_AllocAloneline", kNull, [](Ctx& c) { return I(c.block = Lib().Fn<void*()>("TYRTBF_AllocAloneline")()); }},
      {"TYRTBF_AllocHLINE", kNull, [](Ctx& c) { return I(c.block = Lib().Fn<void*()>("TYRTBF_AllocHLINE")()); }},
      {"TYRTBF_InitAllocHLINE", kNone, [](Ctx&) { return Gate<void*()>("TYRTBF_InitAllocHLINE"); }},
      {"TYRTBF_SetHyoptr", kNone, [](Ctx&) { return GateVoid("TYRTBF_SetHyoptr", static_cast<void*>(nullptr)); }},
      {"TYRSetTablePtr", kNone, [](Ctx&) { return GateVoid("TYRSetTablePtr", static_cast<TYR_TABLECTL*>(nullptr)); }},
      {"TYRSetTableRectChangeFlag", kNone, [](Ctx&) { return GateVoid("TYRSetTableRectChangeFlag", 0); }},
      {"TYRAddRect", kStatus, [](Ctx& c) { return Gate<int(_TYR_RECT*, int16_t)>("TYRAddRect", &c.line, int16_t{1}); }},
      {"TYRDeleteRect", kNone, [](Ctx& c) { return Gate<int(_TYR_RECT*)>("TYRDeleteRect", &c.line); }},
      {"TYRDeleteAllRect", kNone, [](Ctx&) { return Gate<int()>("TYRDeleteAllRect"); }},
  };
}

// Ocrgate's functions that answer 0x10000 (unsupported) at once, called
// through their own types with every argument null.
template <class... A>
Row Unsupported(const char* name) {
  // The length of the type list sets the number of parameters, and A{}... makes a null for each:
  // Unsupported<V, V> calls int(void*, void*) with two nulls. The lambda keeps a copy of the name
  // pointer, which stays valid because the names are string literals. As a kNone row it shows that
  // the call allocates nothing; the returned code is not compared.
  return {name, kNone, [name](Ctx&) { return I(Lib().Fn<int(A...)>(name)(A{}...)); }};
}
using V = void*;
// The number of V entries has to follow each function's real parameter count, since nothing checks
// it.
std::vector<Row> UnsupportedRows() {
  return {Unsupported<>("TYRAutoTableLineAdd"), Unsupported<V, V>("TYRAutoTableLineAddInit"),
          Unsupported<>("TYRAutoTableLineAddTerm"), Unsupported<V, V, V>("TYRCalcOldFontSize"),
          Unsupported<V, V, V>("TYRColor_TurnImageAutoManual"), Unsupported<V, V, V, V>("TYRColor_TurnLocalImageAutoManual"),
          Unsupported<V, V>("TYRColorAddOneUserDict"), Unsupported<V, V, V, V>("TYRColorCalcFilter"),
          Unsupported<V, V, V, V, V, V>("TYRColorCalcFilterWeight"),
          Unsupported<V, V, V, V, V, V, V>("TYRColorGetColorFilterRect"), Unsupported<V, V, V, V, V>("TYRColorGetMeshFeat49"),
          Unsupported<V, V, V, V, V>("TYRColorGetPeriFeat49"), Unsupported<V, V, V, V, V>("TYRColorNewspaperRecog"),
          Unsupported<V, V, V>("TYRColorPartCharRecogHand"), Unsupported<V, V>("TYRColorRecogOneChar"),
          Unsupported<V, V>("TYRColorRecogOneCharENGNUM"), Unsupported<V>("TYRConvertPtrDict"),
          Unsupported<V>("TYRCreateRotImage"), Unsupported<V, V, V, V, V>("TYRDeleteTableLine"),
          Unsupported<V>("TYRGetFilterNum"), Unsupported<>("TYRGetLastFilterWeight"), Unsupported<>("TYRInitRotateAuto"),
          Unsupported<>("TYRIsFixAngle"), Unsupported<>("TYRIsValidRegion"), Unsupported<V>("TYRLoadBlkFile"),
          Unsupported<V>("TYRSaveBlkFile"), Unsupported<V>("TYRSetRecogCallBack"), Unsupported<V, V>("TYRSetSpecialTermDict"),
          Unsupported<>("TYRTermRotateAuto")};
}

// Holds the one Ctx a test's rows share. GoogleTest builds a new fixture for every test, so
// engines, files and the choice made by Gates do not carry over from one test to the next, while
// settings and dictionary files do carry over from row to row.
class MemoryAnswers : public ::testing::Test {
 protected:
  // Prepares everything that allocates before a row runs: the page, the folder, the paths, the
  // engine and the page file. The folder is made ahead of the engine, an order TearDown depends
  // on.
  void SetUp() override {
    if (access(kGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic face";
    ASSERT_NE(Lib().handle(), nullptr);
    // Six lines of text, the third and fourth empty. The first lies in the line rectangle used by
    // the recognition rows, and the table is drawn onto the same page afterwards.
    c_.page = drawnpage::Draw({u"東京大阪の天気", u"今日は晴れです。", u"", u"", u"東京", u"大阪"}, kWidth, kHeight);
    ASSERT_FALSE(c_.page.dib.empty());
    drawnpage::DrawTable(c_.page);
    c_.dib = c_.page.Header();
    c_.bits = c_.page.Bits();
    // Each test gets a folder of its own, so tests running at the same time do not write over each
    // other's dictionaries and images.
    c_.dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "memory-answers");
    ASSERT_FALSE(c_.dir.empty());
    c_.bmp = c_.dir + "/page.bmp";
    c_.binary = c_.dir + "/binary.bmp";
    c_.saved = c_.dir + "/saved.bmp";
    c_.ptn = c_.dir + "/user.ptn";
    c_.words = c_.dir + "/user.wrd";
    // Every character is widened on its own, with no decoding, so the folder's path has to be
    // plain ASCII for the wide paths to name the same files.
    for (auto [from, to] : {std::pair{&c_.bmp, &c_.bmp16}, {&c_.binary, &c_.binary16}, {&c_.saved, &c_.saved16},
                            {&c_.ptn, &c_.ptn16}, {&c_.words, &c_.words16}})
      *to = std::u16string(from->begin(), from->end());
    // A name that no other row opens: user.ptn becomes user.ptn2. The managed rows that open a
    // dictionary thus do not meet the file that the flat rows have already opened.
    c_.otherPtn16 = c_.ptn16 + u"2";
    c_.otherWords16 = c_.words16 + u"2";
    c_.mode.size = sizeof(tagTYRProcMode);
    c_.gateMode.size = sizeof(_TYR_PROCMODE);
    // -1 sets every bit of the mask, so no character class is excluded.
    c_.params.classMask = -1;
    // One candidate, a character of 50 by 50, gives the font size functions something to measure.
    c_.gateList[0].cand[0].code = 0x938C;
    c_.gateList[0].width = 50;
    c_.gateList[0].height = 50;
    tyrflat::SetRetrySleep(NoSleep);
    ASSERT_EQ(TYRGetEngine(&c_.e, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    c_.Page();
    // Has to come after Page, because it saves the engine's current image. The file it writes is
    // the one the load rows of both libraries open.
    ASSERT_EQ(TYRSaveImageToFile(c_.e, c_.bmp16.c_str(), TYR_IMAGE_BMP), 0);
  }
  // Ocrgate's engines in place of the flat interface's.
  void Gates() {
    // A thread can hold two engines, and Ocrgate may need both places for its Japanese and English
    // ones, so the flat engine goes first. std::exchange sets e to null, which is how Page and
    // Clean know to leave it out.
    ASSERT_EQ(TYRReleaseEngine(std::exchange(c_.e, nullptr)), 0);
    // Must be set before Page is called, since Page returns early without it and would start no
    // engine.
    c_.gates = true;
    c_.Page();
    ASSERT_NE(Lib().Engine(), nullptr);
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped or failed. The folder is made before the engine, so an
    // empty name means that there is neither an engine nor a file to give back.
    if (c_.dir.empty()) return;
    // Results go back while the engines they came from still exist; the engines are ended only
    // after this.
    c_.Clean();
    // Called in the engine tests too, where no Ocrgate engine was started.
    c_.G<int()>("TYRTerminateJCharRecog")();
    c_.G<int()>("TYRTerminateECharRecog")();
    if (c_.e != nullptr) TYRReleaseEngine(c_.e);
    // Last, because the engines were given dictionary files that lie in this folder.
    platform::DeleteTree(c_.dir);
  }
  // Runs a row: once to count its allocations, then with the first, the
  // middle and the last of them failing.
  void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    // The returned number has two meanings. With failAt 0 it is how many allocations the call
    // made; otherwise it is 1 if the chosen allocation was reached and failed, and 0 if the call
    // ended before getting there.
    auto run = [&](long failAt, intptr_t* result, int* lastError) {
      if (row.before) row.before(c_);
      // After before and right ahead of the call, so that an error left by the preparation is not
      // taken for the call's own.
      TYRResetLastExNo(nullptr);
      // Arms the failure and starts the count at zero, which excludes what before allocated. With
      // 0 nothing fails and the call is only counted.
      velko::FailAllocationAt(failAt);
      *result = row.call(c_);
      // Both readings are taken before the next FailAllocationAt, which starts the count and the
      // record of the failure anew.
      const long counted = velko::AllocationsCounted();
      const bool met = velko::InjectedFailureMet();
      // Disarmed before Clean runs: it sets the page again, and those calls must not meet a
      // failure still pending from this run.
      velko::FailAllocationAt(0);
      *lastError = TYRGetLastExNo(nullptr);
      // The last error has been read by now. The calls made in here could change it.
      c_.Clean();
      return failAt == 0 ? counted : (met ? 1 : 0);
    };
    intptr_t result = 0;
    int lastError = 0;
    const long allocations = run(0, &result, &lastError);
    // Guards the claim made in the table. If such a function begins to allocate, the row fails
    // until it is given the answer it owes, so it cannot go untested unnoticed.
    if (row.answer == kNone) {
      EXPECT_EQ(allocations, 0) << "allocates: give it its answer";
      return;
    }
    // The opposite guard: a row that promises an answer but allocates nothing would pass without
    // having tested anything.
    ASSERT_GT(allocations, 0) << "allocates nothing with these arguments";
    // With 9 allocations the failures fall on 1, 4 and 9. With a single one the list is 1, 0, 1,
    // so the middle is dropped below and the first is simply tried twice.
    for (long at : {1L, allocations / 2, allocations}) {
      // Leaves out the 0 that halving can give, and for a tesseract row everything but the first
      // allocation.
      if (at < 1 || at > allocations || (row.tesseract && at > 1)) continue;
      SCOPED_TRACE(at);
      // The count can differ between runs, as when a dictionary already holds an entry. If the
      // chosen allocation was never reached, nothing failed and there is no answer to judge.
      if (run(at, &result, &lastError) == 0) continue;  // fewer allocations this time
      if (row.answer == kHook) continue;  // its answer is fixed; nothing left the library
      // Asked of every remaining kind of row. For kValue it is the whole check, as the result has
      // no common failure value.
      EXPECT_EQ(lastError, 1);
      // The last error and the returned status are separate channels, so a function that records
      // the failure but returns success is caught here.
      if (row.answer == kStatus) EXPECT_EQ(result, 1);
      if (row.answer == kNull) EXPECT_EQ(result, 0);
    }
  }

  Ctx c_;
};

// Every exported function of the engine, in parts run side by side.
TEST_F(MemoryAnswers, EngineLifeAndSettings) {
  // The rows run in table order on one engine, each through its counting run and its armed runs
  // before the next starts. A failed expectation does not end the loop, so one run reports all the
  // rows that answer wrongly.
  for (const Row& row : EngineRows()) Check(row);
}

TEST_F(MemoryAnswers, EngineImages) {
  for (const Row& row : EngineImageRows()) Check(row);
}

TEST_F(MemoryAnswers, EngineRecognition) {
  for (const Row& row : EngineRecognitionRows()) Check(row);
}

TEST_F(MemoryAnswers, EngineTablesAndDictionaries) {
  for (const Row& row : EngineTableAndDictionaryRows()) Check(row);
}

// Every exported function of Ocrgate, in two parts.
TEST_F(MemoryAnswers, OcrgateEnginesImagesAndFrame) {
  // Must come before any row: until then the flat engine is held and Ocrgate has neither an engine
  // nor an image.
  Gates();
  for (const Row& row : GateRows()) Check(row);
  // These follow on the same engines and only have to show that they allocate nothing.
  for (const Row& row : UnsupportedRows()) Check(row);
}

TEST_F(MemoryAnswers, OcrgateRecognition) {
  // Each test has a new fixture, so the switch to Ocrgate's engines is made again here.
  Gates();
  for (const Row& row : GateRecognitionRows()) Check(row);
}

}  // namespace
