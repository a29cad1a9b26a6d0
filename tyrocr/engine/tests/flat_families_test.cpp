// The flat functions by family: their special results for a null handle and
// for bad arguments, engine exceptions turned into statuses, the dictionary
// walks and the test hooks of a test build.
#include <cstring>
#include <functional>
#include <string>

#include "engine/TYRFlatCS.h"
#include "engine/tests/engine_fixture.h"
#include "jchar/table/TYRTableRecords.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRThreadBlock.h"
#include "engine/outside/tests/aby_standin.h"

using namespace enginetest;

namespace {
// One table row. The call is stored, not run, until RunTable reaches it. Its result widens to long
// long so that int, unsigned and pointer checks share one comparison: an int -2 stays -2, while an
// unsigned 0xFFFFFFFF becomes 4294967295.
struct Case {
  const char* name;
  std::function<long long()> call;
  long long expected;
};

// Runs the rows in array order. EXPECT rather than ASSERT lets the rows after a mismatch still
// run, and the printed name tells which row failed.
void RunTable(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(cases[i].call(), cases[i].expected) << cases[i].name;
}

class FlatFamilies : public EngineTest {};
}  // namespace

TEST_F(FlatFamilies, NullHandleGivesEachFamilysSpecialResult) {
  _TYR_RECT area{0, 0, 10, 10};
  _TYR_CandInfW* list = nullptr;
  _TYR_REGN* regions = nullptr;
  TYR_TABLECTL* table = nullptr;
  TYR_Cell cell{};
  BITMAPINFOHEADER* dib = nullptr;
  char buffer[kTYRPtnEntryBytes];
  // The lambdas capture by reference, so a call that wrote to one of the locals above would show
  // in the checks after the table. Functions that return a pointer are reduced to 0 for null and 1
  // otherwise. The rows expecting 0xFFFFFFFFll need an unsigned all-ones result; a signed -1 would
  // widen to -1 and fail.
  const Case cases[] = {
      // image input and geometry
      {"TYRSetBmp", [&] { return TYRSetBmp(nullptr, nullptr, nullptr); }, 2},
      {"TYRSkewManual", [&] { return TYRSkewManual(nullptr, 1.0); }, 2},
      {"TYRGetRotatedCopy", [&] { return TYRGetRotatedCopy(nullptr, &dib, TYR_ROTATE_NONE); }, 2},
      {"TYRSetBinarizeType", [&] { return TYRSetBinarizeType(nullptr, 3); }, 2},
      {"TYRGetBgndImage", [&] { return static_cast<long long>(TYRGetBgndImage(nullptr, &area) != nullptr); }, 0},
      // layout and recognition
      {"TYRRecogLayout", [&] { return TYRRecogLayout(nullptr, &area, &regions, TYR_LAYOUT_AUTO); }, 2},
      {"TYRProcChar", [&] { return TYRProcChar(nullptr, &list, &area, 0); }, 2},
      {"TYRRecognize", [&] { return TYRRecognize(nullptr, nullptr, nullptr, 0, nullptr); }, 2},
      // hand-written recognition: the class setting answers 0
      {"TYRHandSetClass", [&] { return TYRHandSetClass(nullptr, 4); }, 0},
      {"TYRHandSetTargetChar", [&] { return TYRHandSetTargetChar(nullptr, u"1", 1); }, 2},
      // tables
      {"TYRRecogTblStructure", [&] { return TYRRecogTblStructure(nullptr, &area, &table); }, 2},
      {"TYRRecogCell", [&] { return TYRRecogCell(nullptr, &cell, 0, &list); }, 2},
      // character restrictions: the class setting -1, the dictionary test -2
      {"TYRSetClass", [&] { return TYRSetClass(nullptr, 4); }, 0xFFFFFFFFll},
      {"TYRSetTargetChar", [&] { return TYRSetTargetChar(nullptr, u"A", 1); }, 2},
      {"TYRIsInDictionary", [&] { return TYRIsInDictionary(nullptr, u"A", 1); }, -2},
      {"TYRSetPostProcMode", [&] { return TYRSetPostProcMode(nullptr, 1); }, 2},
      // user dictionaries and their walks
      {"TYRGetFirstPtnDic", [&] { return TYRGetFirstPtnDic(nullptr, buffer, 0); }, 2},
      {"TYRGetNextWordDic", [&] { return TYRGetNextWordDic(nullptr, buffer); }, 2},
      // font sizes, memory
      {"TYRGetFontSize", [&] { return TYRGetFontSize(nullptr, nullptr, nullptr, nullptr); }, 2},
      {"TYRMemSize", [&] { return TYRMemSize(nullptr); }, 0xFFFFFFFFll},
      {"TYRMemRamSize", [&] { return TYRMemRamSize(nullptr); }, 0xFFFFFFFFll},
      {"TYRMemUnitSize", [&] { return TYRMemUnitSize(nullptr); }, 0xFFFFFFFFll},
      {"TYRMemAlloc", [&] { return static_cast<long long>(TYRMemAlloc(nullptr, 8) != nullptr); }, 0},
      {"TYRDoMemAlloc", [&] { return TYRDoMemAlloc(nullptr, nullptr, 8); }, 2},
      // result texts
      {"TYRGetString", [&] { return static_cast<long long>(TYRGetString(nullptr, nullptr, nullptr) != nullptr); }, 0},
      {"TYRSetFileName", [&] { return TYRSetFileName(nullptr, u"a.tif"); }, 2},
  };
  RunTable(cases, std::size(cases));
  // Several rows share these two outputs. Both began as null, so this shows that no refused call
  // stored a result in them, not that the calls clear them.
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(regions, nullptr);
}

TEST_F(FlatFamilies, BadArgumentsGiveTwoAndChangeNothing) {
  TYR_Cell cell{};
  // A value other than the zero default, so that a refused call which reset the cell would be
  // noticed at the end.
  cell.direction = 1;
  _TYR_CandInfW* list = nullptr;
  char buffer[kTYRPtnEntryBytes];
  // The handle is valid here, so each 2 comes from the other arguments or from the walk state.
  // Binarisation types 0 and 7 lie just outside the range 1 to 6 that SettingsReachTheEngine sees
  // accepted. The two "before first" rows need a handle on which no walk has begun, so no
  // successful first call may be put ahead of them.
  const Case cases[] = {
      {"binarisation type 7", [&] { return TYRSetBinarizeType(handle, 7); }, 2},
      {"binarisation type 0", [&] { return TYRSetBinarizeType(handle, 0); }, 2},
      {"post mode 3", [&] { return TYRSetPostProcMode(handle, 3); }, 2},
      {"post mode -1", [&] { return TYRSetPostProcMode(handle, -1); }, 2},
      {"cell type 3", [&] { return TYRRecogCell(handle, &cell, 3, &list); }, 2},
      {"cell type -1", [&] { return TYRRecogCell(handle, &cell, -1, &list); }, 2},
      {"cell out null", [&] { return TYRRecogCell(handle, &cell, 0, nullptr); }, 2},
      {"layout area null", [&] { return TYRRecogLayout(handle, nullptr, nullptr, TYR_LAYOUT_AUTO); }, 2},
      // the dictionary walk codes: no walk kept, no dictionary open
      {"next pattern before first", [&] { return TYRGetNextPtnDic(handle, buffer); }, 2},
      {"next word before first", [&] { return TYRGetNextWordDic(handle, buffer); }, 2},
      {"first pattern, buffer null", [&] { return TYRGetFirstPtnDic(handle, nullptr, 0); }, 2},
  };
  RunTable(cases, std::size(cases));
  EXPECT_EQ(cell.direction, 1);
  EXPECT_EQ(cell.candidates, nullptr);
}

TEST_F(FlatFamilies, SettingsReachTheEngine) {
  EXPECT_EQ(TYRSetPostProcMode(handle, 0), 0);
  EXPECT_EQ(TYRSetPostProcMode(handle, 1), 0);  // mode 2 in the engine
  for (int type = 1; type <= 6; ++type) EXPECT_EQ(TYRSetBinarizeType(handle, type), 0) << type;
  EXPECT_EQ(TYRSetBinarizeType(handle, 1), 0);  // removes the creator installed before
  // TYRSetClass returns the mask it replaces. This call sets 4 and yields the earlier mask; the
  // next one puts that mask back and must therefore return 4.
  const unsigned all = TYRSetClass(handle, 4);
  EXPECT_EQ(TYRSetClass(handle, all), 4u);
  EXPECT_EQ(TYRMemUnitSize(handle), 512u);
  EXPECT_EQ(TYRMemRamSize(handle), 0u);
  void* block = TYRMemAlloc(handle, 16);
  // ASSERT, because the comparison below would read through a null pointer.
  ASSERT_NE(block, nullptr);
  // The block must arrive zeroed: its 16 bytes are compared with a string of 16 null characters.
  EXPECT_EQ(std::memcmp(block, std::string(16, '\0').data(), 16), 0);
  mem->MemFree(block);
  EXPECT_EQ(TYRSetFileName(handle, u"page.tif"), 0);
}

TEST_F(FlatFamilies, EngineExceptionsComeBackAsTheirCode) {
  // No page image: the engine refuses and the flat functions answer its code.
  _TYR_RECT area{0, 0, 100, 100};
  // A non-null marker that must not be dereferenced. Starting from null, the later check could not
  // tell a cleared output from an untouched one.
  _TYR_REGN* regions = reinterpret_cast<_TYR_REGN*>(1);
  const TYR::ITYRRect rect(&area);
  TYR::tagTYRRegn* engineList = nullptr;
  // The expected code is taken from the engine itself by a direct call, so the test holds
  // whichever positive code the engine uses for this refusal.
  const int code = CodeOf([&] { handle->RecogLayout(rect, &engineList); });
  // Without a positive code the comparison below would say nothing about how an exception is
  // passed on.
  ASSERT_GT(code, 0);
  EXPECT_EQ(TYRRecogLayout(handle, &area, &regions, TYR_LAYOUT_AUTO), code);
  EXPECT_EQ(regions, nullptr);  // cleared before the call
  _TYR_CandInfW* list = reinterpret_cast<_TYR_CandInfW*>(1);
  const int recogCode = CodeOf([&] { handle->RecogPartImage(&rect, false, nullptr); });
  ASSERT_GT(recogCode, 0);
  EXPECT_EQ(TYRRecogPartImage(handle, &list, &area, 0, nullptr), recogCode);
  EXPECT_EQ(list, nullptr);
  // The dictionary test answers minus the code.
  const int dicCode = CodeOf([&] { engine->IsInDictionary(nullptr, -1); });
  // Compared only if the engine refuses these arguments; a code of 2, for example, must come back
  // as -2.
  if (dicCode > 0) EXPECT_EQ(TYRIsInDictionary(handle, nullptr, -1), -dicCode);
}

TEST_F(FlatFamilies, DictionaryWalkWithoutAnOpenDictionary) {
  char buffer[kTYRPtnEntryBytes];
  const int first = TYRGetFirstPtnDic(handle, buffer, 0);
  // Either status is accepted for the first step. In both cases no walk may be kept, so the next
  // step answers 2.
  EXPECT_TRUE(first == TYR_ERR_NO_DICTIONARY || first == TYR_ERR_WALK_END) << first;
  EXPECT_EQ(TYRGetNextPtnDic(handle, buffer), 2);  // nothing kept
}

TEST_F(FlatFamilies, TestHooksServeTheTestBuild) {
  // One call fills both entries, and each block is then freed on its own.
  char* blocks[2] = {nullptr, nullptr};
  EXPECT_EQ(TYRDoMemAlloc(handle, blocks, 8), 0);
  ASSERT_NE(blocks[0], nullptr);
  ASSERT_NE(blocks[1], nullptr);
  TYR2MemFree(blocks[0]);
  TYR2MemFree(blocks[1]);
  EXPECT_EQ(TYRDoMemAlloc(handle, nullptr, 8), 2);  // the engine's own argument check
}

TEST(FlatEngineClass, NativeOnlyOperationsAnswerUnsupportedForOtherEngines) {
  abytest::StandinScope outsideEngine;  // the outside engine's module in place
  OnNewThread([] {
    TYR::TYREngine* aby = TYR::TYREngineCreator().GetEngine(static_cast<tagTYRLanguageID>(0x10005), TYR_ENGINE_VERSION);
    ASSERT_NE(aby, nullptr);
    // The result of the following call is not looked at; its refusal is read from the last error,
    // which has to be cleared first.
    TYRResetLastExNo(aby);
    TYRSetEngMode(aby, 1);
    EXPECT_EQ(TYRGetLastExNo(aby), TYR_ERR_UNSUPPORTED);
    // Cleared again, or the code left by TYRSetEngMode would satisfy the next check even if
    // TYRSetTablePtr reported nothing.
    TYRResetLastExNo(aby);
    TYR_TABLECTL table{};
    TYRSetTablePtr(aby, &table);
    EXPECT_EQ(TYRGetLastExNo(aby), TYR_ERR_UNSUPPORTED);
    // The RecogCell scope lends the table to the engine's table part.
    TYR_Cell cell{};
    // The smallest linked table, one row line with one segment, reached as table.hLines, line[0],
    // seg[0], cell. The records are locals joined by plain pointers, so they must stay in scope
    // until TYRRecogCellExCS returns.
    TYR_line seg{};
    seg.cell = &cell;
    _TYR_lineTable row{};
    row.seg[0] = &seg;
    row.count = 1;
    _TYR_lineList rows{};
    rows.line[0] = &row;
    rows.count = 1;
    table.hLines = &rows;
    _TYR_RECOG_PARAM params{};
    // Minus one sets all bits of the mask, so no character class is left out.
    params.classMask = -1;
    TYR::tagITYRCandInf* out = nullptr;
    _TYR_RECT rect{};
    int type = 0;
    EXPECT_EQ(TYRRecogCellExCS(aby, &out, &rect, &type, &table, 0, 0, &params), TYR_ERR_UNSUPPORTED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(aby), 0);
  });
}
