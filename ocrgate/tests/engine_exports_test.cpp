// The functions through the loaded library, without an engine and with
// one: the "no engine" answers, the unsupported functions, the guard, the
// argument checks that come before the engine, the process mode and the
// request dispatcher.
#include <cstring>

#include "OcrgateLib.h"
#include "engine/TYRFlat.h"
#include "engine/TYRFlatRecords.h"
#include "ocrgate/ocrgate.h"
#include "platform/dynload.h"
#include "zq/tyr_candinf.h"

namespace {
// A function called through its own type with every argument zero: none
// of them reads an argument before it finds no engine.
struct ZeroCall {
  // The exported symbol, looked up when the call is made and printed when a check fails.
  const char* name;
  // Points to a CallWithZeros instance. The real signature is hidden behind this one type, so
  // functions with different parameters can share a table.
  int (*call)(const char* name);
  int operator()() const { return call(name); }
};
// R is the result and A the parameters of the export. A{} gives 0, nullptr or false for each of
// them, so the call goes through the full signature with nothing in it to read.
template <class R, class... A>
int CallWithZeros(const char* name) {
  return static_cast<int>(Lib().Fn<R(A...)>(name)(A{}...));
}
// The first type is the result and the rest are parameters: ("TYRSetLanguage", int, int) means
// int(int), while ("TYRIsFixAngle", int) takes nothing. The name is used twice, as the label and
// as the argument of the deferred call.
#define ZERO_CALL(name, ...) ZeroCall { name, &CallWithZeros<__VA_ARGS__> }

// With zero arguments these answer 9 while there is no engine and 0x10000 once there is one. Two
// tests run through the table, one for each state and one for the change between them.
const ZeroCall kUnsupported[] = {
    ZERO_CALL("TYRAutoTableLineAdd", int),
    ZERO_CALL("TYRAutoTableLineAddInit", int, void*, void*),
    ZERO_CALL("TYRAutoTableLineAddTerm", int),
    ZERO_CALL("TYRCalcOldFontSize", int, void*, void*, void*),
    ZERO_CALL("TYRColor_TurnImageAutoManual", int, void*, void*, void*),
    ZERO_CALL("TYRColor_TurnLocalImageAutoManual", int, void*, void*, void*, void*),
    ZERO_CALL("TYRColorAddOneUserDict", int, void*, void*),
    ZERO_CALL("TYRColorCalcFilter", int, void*, void*, void*, void*),
    ZERO_CALL("TYRColorCalcFilterWeight", int, void*, void*, void*, void*, void*, void*),
    ZERO_CALL("TYRColorGetColorFilterRect", int, void*, void*, void*, void*, void*, void*, void*),
    ZERO_CALL("TYRColorGetMeshFeat49", int, void*, void*, void*, void*, void*),
    ZERO_CALL("TYRColorGetPeriFeat49", int, void*, void*, void*, void*, void*),
    ZERO_CALL("TYRColorNewspaperRecog", int, void*, void*, void*, void*, void*),
    ZERO_CALL("TYRColorPartCharRecogHand", int, void*, void*, void*),
    ZERO_CALL("TYRColorRecogOneChar", int, void*, void*),
    ZERO_CALL("TYRColorRecogOneCharENGNUM", int, void*, void*),
    ZERO_CALL("TYRConvertPtrDict", int, void*),
    ZERO_CALL("TYRCreateRotImage", int, void*),
    ZERO_CALL("TYRDeleteTableLine", int, void*, void*, void*, void*, void*),
    ZERO_CALL("TYRGetFilterNum", int, void*),
    ZERO_CALL("TYRGetLastFilterWeight", int),
    ZERO_CALL("TYRInitRotateAuto", int),
    ZERO_CALL("TYRIsFixAngle", int),
    ZERO_CALL("TYRIsValidRegion", int),
    ZERO_CALL("TYRLoadBlkFile", int, void*),
    ZERO_CALL("TYRSaveBlkFile", int, void*),
    ZERO_CALL("TYRSetRecogCallBack", int, void*),
    ZERO_CALL("TYRSetSpecialTermDict", int, void*, void*),
    ZERO_CALL("TYRTermRotateAuto", int)};

// Creates the library's Japanese engine for a test and releases it after.
class OcrgateWithEngine : public ::testing::Test {
 protected:
  // The engine is global state of the one loaded library, so each test makes a fresh one. A fatal
  // failure here keeps GoogleTest from running the test body, though TearDown still runs.
  void SetUp() override {
    ASSERT_NE(Lib().handle(), nullptr);
    ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(0), 0);
    ASSERT_NE(Lib().Engine(), nullptr);
  }
  // Leaves the null engine pointer that the tests without this fixture start from. Terminating
  // answers 0 without an engine too, so a test may have released the engine itself before it gets
  // here.
  void TearDown() override {
    EXPECT_EQ(Lib().Fn<int()>("TYRTerminateJCharRecog")(), 0);
    EXPECT_EQ(Lib().Engine(), nullptr);
  }
};
}  // namespace

// Goes from the functions with differing answers to those that share the answer 9, then to those
// whose result or arguments do not fit a ZeroCall. It has no fixture, because it needs the library
// without an engine.
TEST(OcrgateNoEngine, EveryFunctionAnswersItsNoEngineValue) {
  ASSERT_NE(Lib().handle(), nullptr);
  // The library is shared by the whole program, so an engine left by an earlier test would change
  // the answers below. Stop here rather than report each of them.
  ASSERT_EQ(Lib().Engine(), nullptr);
  struct Case {
    ZeroCall call;
    int expected;
  };
  // Names that begin with _Z are C++ exports, found only by their mangled form: in
  // _Z18TYRSetBinarizeTypei, 18 is the length of the name and i is the int parameter. The result
  // type is not part of such a name, so the table has to state it correctly.
  const Case cases[] = {
      // Images load and save answer failure (0), like the memory hooks.
      {ZERO_CALL("TYRLoadImage", int, const char*, int, BITMAPINFOHEADER**), 0},
      {ZERO_CALL("TYRSaveImage", int, const char*, int), 0},
      {ZERO_CALL("TYRFreeImage", int, BITMAPINFOHEADER*), 0},
      {ZERO_CALL("TYRE_SjisToAsc", int, uint32_t), 0},
      {ZERO_CALL("TYRTerminateJCharRecog", int), 0},
      {ZERO_CALL("TYRTerminateJChar", int, unsigned*), 0},
      {ZERO_CALL("TYRTerminateECharRecog", int), 0},
      {ZERO_CALL("TYRInitJPostProc", int), 0},
      {ZERO_CALL("TYRTerminateJPostProc", int), 0},
      {ZERO_CALL("TYRCheckUserDefineChar", int, uint16_t*, int), -9},
      {ZERO_CALL("TYRRecognition", int, _TYR_RECOGREQ*), 2},
      {ZERO_CALL("TYRColorOneLineHandRecog", int, _TYR_RECT*, uint32_t, uint16_t*, int, _TYR_CandInf**), 2},
      {ZERO_CALL("_Z18TYRSetBinarizeTypei", int, int), 9},
      {ZERO_CALL("_Z15TYRSetRGBWeightiii", int, int, int, int), 9},
      {ZERO_CALL("_Z16TYRHANDInitRecogv", int), 9},
      {ZERO_CALL("_Z26TYRHANDResetUserDefineCharv", int), 9},
      {ZERO_CALL("_Z25TYRColorPartCharRecogHandPK9_TYR_RECTPP12_TYR_CandInfs", int, const _TYR_RECT*, _TYR_CandInf**, int16_t), 9},
      {ZERO_CALL("_Z20TYRHANDPartCharRecogPP12_TYR_CandInfP12tagTYR_IMAGEP9_TYR_RECTb", int, _TYR_CandInf**, tagTYR_IMAGE*, _TYR_RECT*, bool), 9},
      {ZERO_CALL("_Z16TYRHANDCharRecogP12tagTYR_IMAGEP9_TYR_RECTPP12_TYR_CandInf", int, tagTYR_IMAGE*, _TYR_RECT*, _TYR_CandInf**), 9},
  };
  // One line checks the whole table, so the name is what tells a failing entry apart.
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.call.name;
  // The functions that share the answer 9. A new export belongs in this list only if it looks for
  // the engine before it reads its arguments, since the pointers passed are null.
  for (const ZeroCall& call : {
        ZERO_CALL("TYRSetLanguage", int, int),
        ZERO_CALL("TYRSetCellPostProc", int, int),
        ZERO_CALL("TYRSetOriginalImage", int, BITMAPINFOHEADER*, int, int),
        ZERO_CALL("TYRBinaryImage", int, int, const char16_t*),
        ZERO_CALL("TYRClearNoiseImage", int, _TYR_RECT*, int),
        ZERO_CALL("TYRColor_RotateImageAuto", int, int*, int, void (*)(int, int*), BITMAPINFOHEADER**),
        ZERO_CALL("TYRColor_SlopeImageAuto", int, float*, int, BITMAPINFOHEADER**),
        ZERO_CALL("TYRColor_RotateImageManual", int, unsigned, BITMAPINFOHEADER**),
        ZERO_CALL("TYRSetTrapezoidParam", int, void*),
        ZERO_CALL("TYRColor_GetTrapezoidCoordinate", int, tagTYR_TrapeCoord*),
        ZERO_CALL("TYRColor_TrapezoidImage", int, tagTYR_TrapeCoord*, int, int, int, BITMAPINFOHEADER**),
        ZERO_CALL("TYRLayoutGetResolution", int),
        ZERO_CALL("TYRSetResolution", int, int, int),
        ZERO_CALL("TYRPdfPreProc", int, BITMAPINFOHEADER*, _APL_REGN*, _TYR_MONO_IMAGE_DATA**),
        ZERO_CALL("TYRFreeFigInf", int, void*),
        ZERO_CALL("TYRColorFigRecog", int, void*, int*),
        ZERO_CALL("TYRColorLayoutRecog", int, _TYR_RECT*, TYR::tagTYRRegn**),
        ZERO_CALL("TYRColorLayoutRecogEx", int, _TYR_RECT*, TYR::tagTYRRegn**, int),
        ZERO_CALL("TYRFreeRegionInf", int, TYR::tagTYRRegn*),
        ZERO_CALL("TYRColorTableStructureRecog", int, _TYR_RECT*, TYR_TABLECTL**),
        ZERO_CALL("TYRFreeTableInf", int, TYR_TABLECTL*),
        ZERO_CALL("TYRColorCellCharRecog", int, TYR_Cell*, uint32_t, _TYR_CandInf**),
        ZERO_CALL("TYRColorRecogLine", int, _TYR_CandInf**, _TYR_RECT*, uint32_t),
        ZERO_CALL("TYRColorPartCharRecog", int, void*, _TYR_RECT*, uint32_t, int16_t*, _TYR_CandInf**),
        ZERO_CALL("TYRFreeCandInf", int, _TYR_CandInf*),
        ZERO_CALL("TYRColorCharRecogENG", int, void*, _TYR_RECT*, _TYR_CandInf**),
        ZERO_CALL("TYRColorCellCharRecogENG", int, TYR_Cell*, _TYR_CandInf**),
        ZERO_CALL("TYRColorNameKanaRecog", int, _TYR_RECT*, int, _TYR_CandInf**),
        ZERO_CALL("TYRInitHandCharRecog", int),
        ZERO_CALL("TYRHandSetUserDefineChar", int, uint16_t*, int),
        ZERO_CALL("TYRHANDSetUserDefineChar", int, uint16_t*, int),
        ZERO_CALL("TYRCalcFontSize", int, _TYR_CandInf**, _TYR_RECT*, uint32_t),
        ZERO_CALL("TYRCalcCellFontSize", int, _TYR_CandInf**, _TYR_RECT*, uint32_t),
        ZERO_CALL("TYRGetFontSize", int, int*, int*, int*),
        ZERO_CALL("TYRSetUserDefineChar", int, uint16_t*, int),
        ZERO_CALL("TYRSetUserUnDefineChar", int, uint16_t*, int),
        ZERO_CALL("TYRColorCharUserADD", int, _TYR_RECT*, uint32_t, int, int),
        ZERO_CALL("TYRCharUserDEL", int, int),
        ZERO_CALL("TYRCharUserGetRec", int, int*, void*),
        ZERO_CALL("TYRCharUserGetRecDate", int, int*, void*),
        ZERO_CALL("TYRCharUserCHANGE", int, const char*),
        ZERO_CALL("TYRPostProcUserADD", int, uint16_t*, int, int, int, int),
        ZERO_CALL("TYRPostProcUserDEL", int, uint16_t*, int, int),
        ZERO_CALL("TYRPostProcUserGetRec", int, int*, void*),
        ZERO_CALL("TYRPostProcUserGetRecDate", int, int*, void*),
        ZERO_CALL("TYRPostProcUserCHANGE", int, const char*),
        ZERO_CALL("TYRAppendTableLine", int, TYR_TABLECTL*, int, int, int, int),
       })
    EXPECT_EQ(call(), 9) << call.name;
  // The answer 9 comes before the one for unsupported functions; 0x10000 appears only with an
  // engine.
  for (const ZeroCall& call : kUnsupported) EXPECT_EQ(call(), 9) << call.name;

  // Functions that return a pointer have no room for a status, so null is their answer.
  EXPECT_EQ(Lib().Fn<BITMAPINFOHEADER*(_TYR_RECT*)>("TYRGetBgndImage")(nullptr), nullptr);
  for (const char* name : {"TYRTBF_AllocAloneline", "TYRTBF_AllocHLINE", "TYRTBF_InitAllocHLINE"})
    EXPECT_EQ(Lib().Fn<void*()>(name)(), nullptr) << name;
  EXPECT_EQ(Lib().Fn<void*(unsigned)>("TYRMemAlloc")(16), nullptr);
  // -1 is distinct from a real size: with an engine TYRMemRamSize answers 0.
  for (const char* name : {"TYRMemSize", "TYRMemSizeMax", "TYRMemSizeMaxUnit", "TYRMemUnitSize", "TYRMemRamSize"})
    EXPECT_EQ(Lib().Fn<int()>(name)(), -1) << name;
  // The result is a double, so the 9 arrives as 9.0 and has to be read through the right type.
  EXPECT_EQ(Lib().Fn<double()>("TYR_GetLastAngle")(), 9.0);
  // These two answer 2 instead of 9.
  EXPECT_EQ(Lib().Fn<int(char**, int)>("_Z13TYRDoMemAllocPPci")(nullptr, 4), 2);
  EXPECT_EQ(Lib().Fn<int(unsigned*, unsigned*)>("_Z20TYRThrowHDException0PjS_")(nullptr, nullptr), 2);
  // Without an engine the post-processing mode waits for the next one.
  EXPECT_EQ(Lib().Fn<int(int)>("TYRSetPostProcMode")(-1), 0);
  // The functions without a result do nothing.
  Lib().Fn<void(uint32_t)>("TYRSetCharClass")(0);
  // Two separate exports that differ only in the case of "Hand"; both names have to resolve.
  Lib().Fn<void(uint32_t)>("TYRHandSetCharClass")(0);
  Lib().Fn<void(uint32_t)>("TYRHANDSetCharClass")(0);
  Lib().Fn<void(void*)>("TYRMemFree")(nullptr);
  Lib().Fn<void()>("TYRDeleteAllUserDict")();
  // None of the calls above may have created an engine on the way.
  EXPECT_EQ(Lib().Engine(), nullptr);
}

// Follows the same table through three states: with the fixture's engine, after its release, and
// with a second engine.
TEST_F(OcrgateWithEngine, UnsupportedFunctionsAnswerBeforeAndAfterInitialisation) {
  for (const ZeroCall& call : kUnsupported) EXPECT_EQ(call(), 0x10000) << call.name;
  EXPECT_EQ(Lib().Fn<int()>("TYRTerminateJCharRecog")(), 0);
  for (const ZeroCall& call : kUnsupported) EXPECT_EQ(call(), 9) << call.name;
  ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(0), 0);
  // Null with an engine as well, so for this function null does not tell whether an engine exists.
  EXPECT_EQ(Lib().Fn<void*()>("TYRTBF_InitAllocHLINE")(), nullptr);
  // Starts at 5 so that the 0 below shows the call wrote it.
  int count = 5;
  EXPECT_EQ(Lib().Fn<int(void*, int*)>("TYRColorFigRecog")(nullptr, &count), 0);
  EXPECT_EQ(count, 0);
}

// Provokes one exception inside the engine, reads the status and the log it leaves, then goes on
// using the same engine. The engine is not created again, so the later answers show that it
// survived.
TEST_F(OcrgateWithEngine, FailureInsideTheEngineAnswersTheFailureValueAndTheLibraryStaysUsable) {
  using Text = const char*();
  // The log may hold text from earlier tests, and the check below wants the report at its very
  // start.
  Lib().Fn<void()>("_Z14TYRClearLogMsgv")();
  // The PDF pre-processing refuses a missing page with an engine exception
  // that no flat frame turns into a status.
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  auto pdfPreProc = Lib().Fn<int(BITMAPINFOHEADER*, _APL_REGN*, _TYR_MONO_IMAGE_DATA**)>("TYRPdfPreProc");
  EXPECT_EQ(pdfPreProc(nullptr, nullptr, &records), 0x7FFFFFFF);
  EXPECT_EQ(records, nullptr);
  // Copied into a string, because the log is cleared further down while the text is still wanted.
  const std::string report = Lib().Fn<Text>("_Z15TYRGetLogMsgPtrv")();
  // rfind with position 0 can match only at the start, so this is a "starts with" test.
  EXPECT_EQ(report.rfind("\nsarnoval(", 0), 0u) << report;
  // The same value as the status returned, written in hexadecimal.
  EXPECT_NE(report.find("ex : 7fffffff"), std::string::npos) << report;
  // The buffer starts with the module information, then the report.
  EXPECT_NE(std::string(Lib().Fn<Text>("_Z12TYRGetLogMsgv")()).find(report), std::string::npos);
  Lib().Fn<void()>("_Z14TYRClearLogMsgv")();
  EXPECT_STREQ(Lib().Fn<Text>("_Z15TYRGetLogMsgPtrv")(), "");
  // Still usable: the checks and the engine answer as before.
  EXPECT_EQ(Lib().Fn<int(int)>("TYRSetLanguage")(2), 2);
  // The argument is not echoed: 1 gives 0, while the 2 above is refused with status 2.
  EXPECT_EQ(Lib().Fn<int(int)>("TYRSetLanguage")(1), 0);
  // Without an engine both sizes would be -1, so 512 and 0 show that it is still there.
  EXPECT_EQ(Lib().Fn<int()>("TYRMemUnitSize")(), 512);
  EXPECT_EQ(Lib().Fn<int()>("TYRMemRamSize")(), 0);
  void* block = Lib().Fn<void*(unsigned)>("TYRMemAlloc")(8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, "\0\0\0\0\0\0\0\0", 8), 0);  // cleared
  // The block came from the library's allocator and goes back through its counterpart.
  Lib().Fn<void(void*)>("TYRMemFree")(block);
  // Still empty: the calls made since the log was cleared added no report.
  EXPECT_STREQ(Lib().Fn<Text>("_Z15TYRGetLogMsgPtrv")(), "");
  EXPECT_NE(Lib().Engine(), nullptr);
}

// Takes a Shift-JIS code and answers the character if it fits in one byte, otherwise 0. Thus
// 0x8260, the full-width A, is folded to 0x41.
TEST_F(OcrgateWithEngine, SjisToAscKeepsOnlySingleByteCharacters) {
  auto toAsc = Lib().Fn<int(uint32_t)>("TYRE_SjisToAsc");
  // The engine's code table folds full-width letters and digits to ASCII.
  EXPECT_EQ(toAsc(0x8260), 0x41);  // full-width A
  EXPECT_EQ(toAsc(0x824F), 0x30);  // full-width 0
  EXPECT_EQ(toAsc(0x41), 0x41);
  // Hiragana A is U+3042, which is above 255.
  EXPECT_EQ(toAsc(0x82A0), 0);
  EXPECT_EQ(toAsc(0xB1), 0);      // half-width katakana is above 255 in UTF-16
  // 0x10041 loses its upper half and becomes 0x41.
  EXPECT_EQ(toAsc(0x10041), 0x41);  // only the low 16 bits count
}

// An engine exists but no page has been set. Most calls carry an argument that is refused with 2,
// which tells them apart from the 9 given without an engine.
TEST_F(OcrgateWithEngine, ArgumentChecksBeforeTheEngine) {
  // A zero in one direction is enough for a refusal, though the other is 1.
  EXPECT_EQ(Lib().Fn<int(int, int)>("TYRSetResolution")(0, 1), 2);
  EXPECT_EQ(Lib().Fn<int(unsigned, BITMAPINFOHEADER**)>("TYRColor_RotateImageManual")(4, nullptr), 2);
  _TYR_RECT rect{0, 0, 10, 10};
  _TYR_CandInf* list = nullptr;
  // The list and the rectangle are usable here, so it is the last argument, 2, that is refused.
  // The next call has 0 there and fails on the null rectangle.
  EXPECT_EQ(Lib().Fn<int(_TYR_CandInf**, _TYR_RECT*, uint32_t)>("TYRColorRecogLine")(&list, &rect, 2), 2);
  EXPECT_EQ(Lib().Fn<int(_TYR_CandInf**, _TYR_RECT*, uint32_t)>("TYRColorRecogLine")(&list, nullptr, 0), 2);
  int position = -2;
  uint8_t entry[80] = {};
  EXPECT_EQ(Lib().Fn<int(int*, void*)>("TYRPostProcUserGetRec")(&position, entry), 2);
  EXPECT_EQ(Lib().Fn<int(_TYR_RECT*, uint32_t, int, int)>("TYRColorCharUserADD")(&rect, 0x82A0, 2, 0), 2);
  EXPECT_EQ(Lib().Fn<int(int, const char16_t*)>("TYRBinaryImage")(3, u"x.bmp"), 2);
  EXPECT_EQ(Lib().Fn<int(uint16_t*, int)>("TYRSetUserDefineChar")(nullptr, 2), 2);
  // Results of 0 and above are taken by this function, as 0 or a position in the text, so its
  // refusals are negative: -2 here and -9 without an engine.
  EXPECT_EQ(Lib().Fn<int(uint16_t*, int)>("TYRCheckUserDefineChar")(nullptr, 2), -2);
  int16_t state = -5;
  EXPECT_EQ(Lib().Fn<int(void*, _TYR_RECT*, uint32_t, int16_t*, _TYR_CandInf**)>("TYRColorPartCharRecog")(
                nullptr, &rect, 0, &state, &list),
            2);
  // A 9 with an engine present: for this function it does not only mean that there is none.
  EXPECT_EQ(Lib().Fn<int(int*, int, void (*)(int, int*), BITMAPINFOHEADER**)>("TYRColor_RotateImageAuto")(nullptr, 0, nullptr, nullptr),
            9);
}

// Passes resolutions in dots per inch and reads what the call leaves in the DIB header in pixels
// per metre. Two zeros leave the choice to the header.
TEST_F(OcrgateWithEngine, OriginalImageResolution) {
  auto setImage = Lib().Fn<int(BITMAPINFOHEADER*, int, int)>("TYRSetOriginalImage");
  // An 8 x 8 white one-bit page, its pixels after the two colours.
  struct {
    // The three members follow each other without gaps, 40 bytes, 8 bytes and the rows, so the
    // address of the header is the address of a packed DIB.
    BITMAPINFOHEADER header;
    uint32_t colours[2];
    // Eight one-bit pixels fill one byte, and padding to four bytes makes each row a uint32_t.
    uint32_t rows[8];
  } page{};
  BITMAPINFOHEADER& dib = page.header;
  dib.biSize = 40;
  dib.biWidth = dib.biHeight = 8;
  dib.biPlanes = 1;
  dib.biBitCount = 1;
  dib.biSizeImage = sizeof page.rows;
  // Entry 0 stays black from the zero initialisation and entry 1 becomes white. A row of 0xFF has
  // its first byte in memory set on a little-endian machine, so all eight pixels take entry 1.
  page.colours[1] = 0xFFFFFF;
  for (uint32_t& row : page.rows) row = 0xFF;
  dib.biXPelsPerMeter = 0;
  // 3937 pixels per metre is 100 dpi; the horizontal value is left at 0.
  dib.biYPelsPerMeter = 3937;
  // A single zero is refused here, where the header has no horizontal value either.
  EXPECT_EQ(setImage(&dib, 0, 300), 2);
  // One more than the largest value accepted below.
  EXPECT_EQ(setImage(&dib, 300, 54545992), 2);
  // A refused call must not have written to the caller's header.
  EXPECT_EQ(dib.biXPelsPerMeter, 0);
  EXPECT_EQ(setImage(&dib, 300, 300), 0);
  // 300 / 0.0254 is 11811.02, rounded to 11811 and written over both old values, 0 and 3937.
  EXPECT_EQ(dib.biXPelsPerMeter, 11811);
  EXPECT_EQ(dib.biYPelsPerMeter, 11811);
  dib.biXPelsPerMeter = dib.biYPelsPerMeter = 3937;
  EXPECT_EQ(setImage(&dib, 0, 0), 0);  // the DIB's own resolution counts
  EXPECT_EQ(dib.biXPelsPerMeter, 3937);
  dib.biXPelsPerMeter = 0;
  EXPECT_EQ(setImage(&dib, 54545991, 54545991), 0);  // the largest: exact, no overflow
  // 54545991 / 0.0254 is 2147479960.63, which rounds up to this value and is still below the
  // 32-bit limit of 2147483647.
  EXPECT_EQ(dib.biXPelsPerMeter, 2147479961);
}

// Sets a mode before there is an engine and follows its size class through two engines: the first
// keeps the caller's class, the second takes the class given to the initialisation. It has no
// fixture, because the mode has to be set before the engine is made.
TEST(OcrgateProcessMode, CallersModeAndSizeClass) {
  // Holds the mode read before the test sets its own; the last line writes it back.
  tagTYRProcMode saved{};
  ASSERT_EQ(TYRGetProcessMode(&saved), 0);
  _TYR_PROCMODE mode{};
  mode.size = 40;
  mode.sizeClass = 2;
  Lib().Fn<void(_TYR_PROCMODE*)>("TYRSetProcMode")(&mode);
  _TYR_PROCMODE out{};
  Lib().Fn<void(_TYR_PROCMODE*)>("TYRGetProcMode")(&out);
  EXPECT_EQ(out.size, 40);
  // The class does not come back as it was given: 2 was set and 3 is read.
  EXPECT_EQ(out.sizeClass, 3);
  // The caller's mode holds over the size class of the initialisation.
  ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(5), 0);
  Lib().Fn<void(_TYR_PROCMODE*)>("TYRGetProcMode")(&out);
  EXPECT_EQ(out.sizeClass, 3);
  // Any value but 0 will do, so that the 0 below shows the call wrote it.
  unsigned memSize = 12345;
  // Releases the engine as TYRTerminateJCharRecog does, and also reports a memory size through the
  // pointer.
  EXPECT_EQ(Lib().Fn<int(unsigned*)>("TYRTerminateJChar")(&memSize), 0);
  EXPECT_EQ(memSize, 0u);  // reads 0 after the release
  // After the release the argument counts again.
  ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(5), 0);
  Lib().Fn<void(_TYR_PROCMODE*)>("TYRGetProcMode")(&out);
  EXPECT_EQ(out.sizeClass, 5);
  EXPECT_EQ(Lib().Fn<int()>("TYRTerminateJCharRecog")(), 0);
  EXPECT_EQ(Lib().Fn<int()>("_Z16TYRGetMemorySizev")(), 0);
  // A null pointer must simply be passed over.
  Lib().Fn<void(_TYR_PROCMODE*)>("TYRGetProcMode")(nullptr);
  ASSERT_EQ(TYRSetProcessMode(&saved), 0);
}

// Shows that the character class decides whether TYRSetUserDefineChar does anything: without bit
// 0x4000 it answers 0 and drops the characters, with it they reach the engine.
TEST_F(OcrgateWithEngine, UserCharactersNeedTheKeepFlag) {
  auto setClass = Lib().Fn<void(uint32_t)>("TYRSetCharClass");
  auto setChars = Lib().Fn<int(uint16_t*, int)>("TYRSetUserDefineChar");
  auto check = Lib().Fn<int(uint16_t*, int)>("TYRCheckUserDefineChar");
  // Hiragana A, then a private-use character the dictionary lacks.
  uint16_t chars[2];
  // The text is Shift-JIS in byte order, not a row of numbers: on a little-endian machine chars[0]
  // reads as 0xA082, whereas the single codes elsewhere are passed as 0x82A0.
  std::memcpy(chars, "\x82\xA0\xF0\x40", 4);
  EXPECT_EQ(check(chars, 1), 0);
  // Positions count from 1, since 0 already means that all characters are known.
  EXPECT_EQ(check(chars, 2), 2);  // the position of the first it lacks
  // All fourteen bits below 0x4000 are set, so only the missing flag can make the difference.
  setClass(0x3FFF);
  // Answers 0 although the second character is not in the dictionary: without the flag the text is
  // not judged.
  EXPECT_EQ(setChars(chars, 2), 0);  // nothing is set
  setClass(0x4000);
  EXPECT_EQ(setChars(chars, 1), 0);
  EXPECT_EQ(setChars(chars, 2), 521);  // handed to the engine, which refuses one
}

// Links two requests and makes the first fail in several ways. The second must stay untouched,
// which its result pointer shows.
TEST_F(OcrgateWithEngine, RequestChainStopsAtTheFirstFailure) {
  auto recognise = Lib().Fn<int(_TYR_RECOGREQ*)>("TYRRecognition");
  // Only its address matters: a result that still points here was not written by the dispatcher.
  _TYR_CandInf sentinel{};
  _TYR_RECOGBOX boxes[4] = {};
  _TYR_RECOGREQ second{};
  second.kind = TYR_REQ_PRINTED;
  second.result = &sentinel;
  _TYR_RECOGREQ first{};
  first.kind = TYR_REQ_PRINTED_BOXES;
  first.area[2] = 103;
  first.area[3] = 40;
  // For this kind of request the integer field carries the address of the box array.
  first.directionOrBoxes = reinterpret_cast<intptr_t>(boxes);
  first.classOrBoxes = 0;  // no boxes
  first.result = &sentinel;
  first.next = &second;
  EXPECT_EQ(recognise(&first), 2);
  // The failed request has its old result cleared, so the caller is not left with a pointer from
  // before the call.
  EXPECT_EQ(first.result, nullptr);
  EXPECT_EQ(second.result, &sentinel);
  // Two numbers share the field: the low 16 bits hold 4 boxes and the upper bits a margin of 20,
  // together 0x140004.
  first.classOrBoxes = 4 | (20 << 16);  // margins larger than the row
  EXPECT_EQ(recognise(&first), 2);
  // This kind is refused with the same status, and again the chain ends before the second request.
  first.kind = 2;
  EXPECT_EQ(recognise(&first), 2);
  EXPECT_EQ(second.result, &sentinel);
  // An empty chain is refused too, with the value that is also given without an engine.
  EXPECT_EQ(recognise(nullptr), 2);
}

// The names follow the 32-bit Windows stdcall convention: an underscore, the name, then @ and the
// bytes of arguments. Three arguments of four bytes make @12. The suffix is only part of the name
// and does not change with the pointer size of this build.
TEST(OcrgateDriverImports, TheSevenImportsResolveUnderTheirDecoratedNames) {
  const std::string path = platform::GetProgramFolder() + "/../lib/libocrgate.so";
  HMODULE lib = platform::LoadLibraryAbsolute(path);
  ASSERT_NE(lib, nullptr);
  for (const char* name : {"_TYRPdfPreProc@12", "_TYRFreeRegionImage@8", "_TYRGetBgndImage@4",
                           "_TYRSetCharClass@4", "_TYRCalcCellFontSize@12", "_TYRGetFontSize@12",
                           "_TYRSetOriginalImage@12"})
  {
    void* found = platform::GetProcAddress(lib, name);
    EXPECT_NE(found, nullptr) << name;
    // Cuts the decoration off: from after the underscore up to the @, "_TYRGetBgndImage@4" becomes
    // "TYRGetBgndImage".
    const std::string plain(name + 1, std::strchr(name, '@'));
    // The addresses can only agree if both names lead to one function in one loaded copy of the
    // library, and so to the same engine pointer.
    EXPECT_EQ(found, Lib().Symbol(plain.c_str())) << name;
  }
  // Without an engine they answer as the driver expects.
  auto pdfPreProc =
      reinterpret_cast<int (*)(BITMAPINFOHEADER*, _APL_REGN*, _TYR_MONO_IMAGE_DATA**)>(platform::GetProcAddress(lib, "_TYRPdfPreProc@12"));
  auto background = reinterpret_cast<BITMAPINFOHEADER* (*)(_TYR_RECT*)>(platform::GetProcAddress(lib, "_TYRGetBgndImage@4"));
  auto fontSize = reinterpret_cast<int (*)(int*, int*, int*)>(platform::GetProcAddress(lib, "_TYRGetFontSize@12"));
  auto cellFontSize =
      reinterpret_cast<int (*)(_TYR_CandInf**, _TYR_RECT*, uint32_t)>(platform::GetProcAddress(lib, "_TYRCalcCellFontSize@12"));
  // Stops before a null function pointer would be called.
  ASSERT_TRUE(pdfPreProc && background && fontSize && cellFontSize);
  EXPECT_EQ(pdfPreProc(nullptr, nullptr, nullptr), 9);
  EXPECT_EQ(background(nullptr), nullptr);
  int a = 1, b = 1, c = 1;
  EXPECT_EQ(fontSize(&a, &b, &c), 9);
  EXPECT_EQ(cellFontSize(nullptr, nullptr, 0), 9);
  // Gives back this load only; Lib() keeps its own handle open for the tests that follow.
  platform::FreeLibrary(lib);
}

// Runs the driver's imports in working order on one page: the image is set first, because the
// background, the PDF pre-processing and the font size are then asked for that page.
TEST_F(OcrgateWithEngine, DriverImportsWorkOnAPage) {
  const std::string path = platform::GetProgramFolder() + "/../lib/libocrgate.so";
  HMODULE lib = platform::LoadLibraryAbsolute(path);
  ASSERT_NE(lib, nullptr);
  // Returns a bare address, so each use has to cast it to the signature of the function.
  auto import = [&](const char* name) { return platform::GetProcAddress(lib, name); };
  // A grey 32 x 32 page with a black square, 300 dpi given by the caller.
  struct {
    BITMAPINFOHEADER header;
    uint32_t colours[256];
    // A row of 32 bytes is already a multiple of four and needs no padding.
    uint8_t pixels[32 * 32];
  } page{};
  page.header.biSize = 40;
  page.header.biWidth = page.header.biHeight = 32;
  page.header.biPlanes = 1;
  page.header.biBitCount = 8;
  page.header.biClrUsed = 256;
  page.header.biSizeImage = sizeof page.pixels;
  // Repeats the index in blue, green and red: 0x80 becomes 0x808080, and the fourth byte stays 0.
  for (uint32_t i = 0; i < 256; ++i) page.colours[i] = i * 0x010101;
  // The square covers 8 to 23 both ways, 16 pixels a side. It lies in the middle, so the bottom-up
  // order of the rows does not move it.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) page.pixels[y * 32 + x] = (x >= 8 && x < 24 && y >= 8 && y < 24) ? 0 : 255;
  auto setImage = reinterpret_cast<int (*)(BITMAPINFOHEADER*, int, int)>(import("_TYRSetOriginalImage@12"));
  ASSERT_EQ(setImage(&page.header, 300, 300), 0);
  reinterpret_cast<void (*)(uint32_t)>(import("_TYRSetCharClass@4"))(0);

  _TYR_RECT area{0, 0, 32, 32};
  auto background = reinterpret_cast<BITMAPINFOHEADER* (*)(_TYR_RECT*)>(import("_TYRGetBgndImage@4"));
  BITMAPINFOHEADER* back = background(&area);
  ASSERT_NE(back, nullptr);
  EXPECT_GT(back->biWidth, 0);
  // The background belongs to the caller and is released through the library's own allocator.
  Lib().Fn<void(void*)>("TYRMemFree")(back);

  // A page without regions gets no masks.
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  auto pdfPreProc =
      reinterpret_cast<int (*)(BITMAPINFOHEADER*, _APL_REGN*, _TYR_MONO_IMAGE_DATA**)>(import("_TYRPdfPreProc@12"));
  EXPECT_EQ(pdfPreProc(&page.header, nullptr, &records), 0);
  EXPECT_EQ(records, nullptr);
  // Both pointers are null here, so this also checks that there may be nothing to free.
  reinterpret_cast<void (*)(_APL_REGN*, _TYR_MONO_IMAGE_DATA*)>(import("_TYRFreeRegionImage@8"))(nullptr, records);

  // The font size of one character over the square.
  _TYR_CandInf* list = TYRCreateCandInf(Lib().Engine());
  ASSERT_NE(list, nullptr);
  list->cand[0].code = 0x82A0;  // hiragana A in Shift-JIS
  // The same box as the black square: from 8, with a side of 16.
  list->x = list->y = 8;
  list->width = list->height = 16;
  auto cellFontSize = reinterpret_cast<int (*)(_TYR_CandInf**, _TYR_RECT*, uint32_t)>(import("_TYRCalcCellFontSize@12"));
  EXPECT_EQ(cellFontSize(&list, &area, 0), 0);
  EXPECT_EQ(list->cand[0].code, 0x82A0);  // back in Shift-JIS
  // Starting at -1 makes a result of 0 or more a sign that the value was written.
  int a = -1, b = -1, c = -1;
  EXPECT_EQ(reinterpret_cast<int (*)(int*, int*, int*)>(import("_TYRGetFontSize@12"))(&a, &b, &c), 0);
  EXPECT_GE(a, 0);
  // The list was made with this engine, so it is freed before TearDown releases the engine.
  EXPECT_EQ(Lib().Fn<int(_TYR_CandInf*)>("TYRFreeCandInf")(list), 0);
  platform::FreeLibrary(lib);
}

namespace {
// A grey 32 x 32 page with a black square.
struct GreyPage {
  // Header, palette and pixels lie one after the other, so passing &header hands over a complete
  // packed DIB.
  BITMAPINFOHEADER header{};
  uint32_t colours[256];
  uint8_t pixels[32 * 32];
  GreyPage() {
    header.biSize = 40;
    header.biWidth = header.biHeight = 32;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biClrUsed = 256;
    header.biSizeImage = sizeof pixels;
    for (uint32_t i = 0; i < 256; ++i) colours[i] = i * 0x010101;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) pixels[y * 32 + x] = (x >= 8 && x < 24 && y >= 8 && y < 24) ? 0 : 255;
  }
};
}  // namespace

// The English engine reads the Japanese engine's page for the call only:
// either engine may then be re-created or released first (the sanitizers
// watch for a freed page object).
TEST_F(OcrgateWithEngine, EnglishCharactersBorrowThePageForTheCallOnly) {
  GreyPage page;
  auto setImage = Lib().Fn<int(BITMAPINFOHEADER*, int, int)>("TYRSetOriginalImage");
  auto english = Lib().Fn<int(void*, _TYR_RECT*, _TYR_CandInf**)>("TYRColorCharRecogENG");
  // Sets the page anew for each reading, because an engine made in between has none yet. The
  // lambda returns nothing, as ASSERT_EQ requires, and a fatal failure leaves only the lambda, not
  // the test.
  auto readEnglish = [&] {
    ASSERT_EQ(setImage(&page.header, 300, 300), 0);
    _TYR_RECT area{0, 0, 32, 32};
    _TYR_CandInf* list = nullptr;
    const int status = english(nullptr, &area, &list);
    EXPECT_TRUE(status == 0 || status == 514) << status;  // 514: nothing read in a square
    // The call may leave the list null; one that it did make is the caller's to free.
    if (list != nullptr) EXPECT_EQ(Lib().Fn<int(_TYR_CandInf*)>("TYRFreeCandInf")(list), 0);
  };
  auto initEnglish = Lib().Fn<int(int)>("TYRInitECharRecog");
  auto termEnglish = Lib().Fn<int()>("TYRTerminateECharRecog");
  auto initJapanese = Lib().Fn<int(int)>("TYRInitJCharRecog");
  auto termJapanese = Lib().Fn<int()>("TYRTerminateJCharRecog");
  ASSERT_EQ(initEnglish(0), 0);
  readEnglish();
  // Initialising while an engine exists replaces it, and its page goes with it.
  ASSERT_EQ(initJapanese(0), 0);  // the page object the call read is gone
  readEnglish();                  // the English engine still has its own
  EXPECT_EQ(termJapanese(), 0);
  EXPECT_EQ(termEnglish(), 0);
  // Second round with both engines new. This time the English one is ended first and TearDown ends
  // the Japanese one.
  ASSERT_EQ(initJapanese(0), 0);
  ASSERT_EQ(initEnglish(0), 0);
  readEnglish();
  EXPECT_EQ(termEnglish(), 0);  // the other order
}

// A list out is converted only when the engine wrote it in this call: a
// refused call leaves the caller's variable and the list it holds as they
// were (no second Shift-JIS conversion, no touch of a freed list).
TEST_F(OcrgateWithEngine, RefusedCallsLeaveTheCallersListAlone) {
  // A list made by hand, so that its contents are known before the refused calls.
  _TYR_CandInf* held = TYRCreateCandInf(Lib().Engine());
  ASSERT_NE(held, nullptr);
  held->cand[0].code = 0x82A0;  // hiragana A in Shift-JIS
  // Gives the second round a cell pointer that is not null, aligned to 8 for the cast. That leaves
  // the type 3 as the reason for the refusal.
  alignas(8) unsigned char cell[256] = {};
  auto cellRecog = Lib().Fn<int(TYR_Cell*, uint32_t, _TYR_CandInf**)>("TYRColorCellCharRecog");
  // A null cell with type 0, then a cell with type 3. The first pair is spelled out so that the
  // element type of the list can be deduced.
  for (const auto& [c, type] : {std::pair<TYR_Cell*, uint32_t>{nullptr, 0}, {reinterpret_cast<TYR_Cell*>(cell), 3}}) {
    _TYR_CandInf* out = held;
    EXPECT_EQ(cellRecog(c, type, &out), 2) << type;
    EXPECT_EQ(out, held) << type;
    // A conversion from UTF-16 to Shift-JIS on the way out would have changed this code, which is
    // already Shift-JIS.
    EXPECT_EQ(held->cand[0].code, 0x82A0) << type;
  }
  // Freed while its engine still exists; the next step releases that engine.
  EXPECT_EQ(Lib().Fn<int(_TYR_CandInf*)>("TYRFreeCandInf")(held), 0);
  // Without an engine the abort of a piecewise reading reads nothing.
  EXPECT_EQ(Lib().Fn<int()>("TYRTerminateJCharRecog")(), 0);
  // No object lies at 0x10, so following the pointer would crash the test instead of passing
  // unnoticed.
  _TYR_CandInf* stale = reinterpret_cast<_TYR_CandInf*>(uintptr_t{0x10});
  Lib().Fn<void(_TYR_CandInf**)>("TYRPartCharRecog_abort")(&stale);
  EXPECT_EQ(stale, reinterpret_cast<_TYR_CandInf*>(uintptr_t{0x10}));
  // Gives the fixture an engine again, which TearDown then releases as usual.
  ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(0), 0);
}
