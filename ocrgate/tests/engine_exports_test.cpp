// The functions through the loaded library, without an engine and with
// one: the "no engine" answers, the unsupported functions, the guard, the
// argument checks that come before the engine, the process mode and the
// request dispatcher.
#include <cstring>

#include "OcrgateLib.h"
#include "engine/TYRFlat.h"
#include "ocrgate/ocrgate.h"
#include "platform/dynload.h"
#include "zq/tyr_candinf.h"

namespace {
// Functions whose arguments are all integers or pointers, called with
// zeros: none of them reads an argument before it finds no engine.
using Any = int(void*, void*, void*, void*, void*);
int CallWithZeros(const char* name) {
  return Lib().Fn<Any>(name)(nullptr, nullptr, nullptr, nullptr, nullptr);
}

const char* const kUnsupported[] = {
    "TYRAutoTableLineAdd", "TYRAutoTableLineAddInit", "TYRAutoTableLineAddTerm", "TYRCalcOldFontSize",
    "TYRColor_TurnImageAutoManual", "TYRColor_TurnLocalImageAutoManual", "TYRColorAddOneUserDict",
    "TYRColorCalcFilter", "TYRColorCalcFilterWeight", "TYRColorGetColorFilterRect", "TYRColorGetMeshFeat49",
    "TYRColorGetPeriFeat49", "TYRColorNewspaperRecog", "TYRColorPartCharRecogHand", "TYRColorRecogOneChar",
    "TYRColorRecogOneCharENGNUM", "TYRConvertPtrDict", "TYRCreateRotImage", "TYRDeleteTableLine",
    "TYRGetFilterNum", "TYRGetLastFilterWeight", "TYRInitRotateAuto", "TYRIsFixAngle", "TYRIsValidRegion",
    "TYRLoadBlkFile", "TYRSaveBlkFile", "TYRSetRecogCallBack", "TYRSetSpecialTermDict", "TYRTermRotateAuto"};

// Creates the library's Japanese engine for a test and releases it after.
class OcrgateWithEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Lib().handle(), nullptr);
    ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(0), 0);
    ASSERT_NE(Lib().Engine(), nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(Lib().Fn<int()>("TYRTerminateJCharRecog")(), 0);
    EXPECT_EQ(Lib().Engine(), nullptr);
  }
};
}  // namespace

TEST(OcrgateNoEngine, EveryFunctionAnswersItsNoEngineValue) {
  ASSERT_NE(Lib().handle(), nullptr);
  ASSERT_EQ(Lib().Engine(), nullptr);
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {
      // Images load and save answer failure (0), like the memory hooks.
      {"TYRLoadImage", 0}, {"TYRSaveImage", 0}, {"TYRFreeImage", 0}, {"TYRE_SjisToAsc", 0},
      {"TYRTerminateJCharRecog", 0}, {"TYRTerminateJChar", 0}, {"TYRTerminateECharRecog", 0},
      {"TYRInitJPostProc", 0}, {"TYRTerminateJPostProc", 0}, {"TYRCheckUserDefineChar", -9},
      {"TYRRecognition", 2}, {"TYRColorOneLineHandRecog", 2}, {"_Z18TYRSetBinarizeTypei", 9},
      {"_Z15TYRSetRGBWeightiii", 9}, {"_Z16TYRHANDInitRecogv", 9}, {"_Z26TYRHANDResetUserDefineCharv", 9},
      {"_Z25TYRColorPartCharRecogHandPK9_TYR_RECTPP12_TYR_CandInfs", 9},
      {"_Z20TYRHANDPartCharRecogPP12_TYR_CandInfP12tagTYR_IMAGEP9_TYR_RECTb", 9},
      {"_Z16TYRHANDCharRecogP12tagTYR_IMAGEP9_TYR_RECTPP12_TYR_CandInf", 9},
  };
  for (const Case& c : cases) EXPECT_EQ(CallWithZeros(c.name), c.expected) << c.name;
  for (const char* name :
       {"TYRSetLanguage", "TYRSetCellPostProc", "TYRSetOriginalImage", "TYRBinaryImage", "TYRClearNoiseImage",
        "TYRColor_RotateImageAuto", "TYRColor_SlopeImageAuto", "TYRColor_RotateImageManual",
        "TYRSetTrapezoidParam", "TYRColor_GetTrapezoidCoordinate", "TYRColor_TrapezoidImage",
        "TYRLayoutGetResolution", "TYRSetResolution", "TYRPdfPreProc", "TYRFreeFigInf", "TYRColorFigRecog",
        "TYRColorLayoutRecog", "TYRColorLayoutRecogEx", "TYRFreeRegionInf", "TYRColorTableStructureRecog",
        "TYRFreeTableInf", "TYRColorCellCharRecog", "TYRColorRecogLine", "TYRColorPartCharRecog",
        "TYRFreeCandInf", "TYRColorCharRecogENG", "TYRColorCellCharRecogENG", "TYRColorNameKanaRecog",
        "TYRInitHandCharRecog", "TYRHandSetUserDefineChar", "TYRHANDSetUserDefineChar", "TYRCalcFontSize",
        "TYRCalcCellFontSize", "TYRGetFontSize", "TYRSetUserDefineChar", "TYRSetUserUnDefineChar",
        "TYRColorCharUserADD", "TYRCharUserDEL", "TYRCharUserGetRec", "TYRCharUserGetRecDate", "TYRCharUserCHANGE",
        "TYRPostProcUserADD", "TYRPostProcUserDEL", "TYRPostProcUserGetRec", "TYRPostProcUserGetRecDate",
        "TYRPostProcUserCHANGE", "TYRAppendTableLine"})
    EXPECT_EQ(CallWithZeros(name), 9) << name;
  for (const char* name : kUnsupported) EXPECT_EQ(CallWithZeros(name), 9) << name;

  using Pointer = void*();
  for (const char* name : {"TYRGetBgndImage", "TYRTBF_AllocAloneline", "TYRTBF_AllocHLINE", "TYRTBF_InitAllocHLINE"})
    EXPECT_EQ(Lib().Fn<Pointer>(name)(), nullptr) << name;
  EXPECT_EQ(Lib().Fn<void*(unsigned)>("TYRMemAlloc")(16), nullptr);
  for (const char* name : {"TYRMemSize", "TYRMemSizeMax", "TYRMemSizeMaxUnit", "TYRMemUnitSize", "TYRMemRamSize"})
    EXPECT_EQ(Lib().Fn<int()>(name)(), -1) << name;
  EXPECT_EQ(Lib().Fn<double()>("TYR_GetLastAngle")(), 9.0);
  EXPECT_EQ(Lib().Fn<int(char**, int)>("_Z13TYRDoMemAllocPPci")(nullptr, 4), 2);
  EXPECT_EQ(Lib().Fn<int(unsigned*, unsigned*)>("_Z20TYRThrowHDException0PjS_")(nullptr, nullptr), 2);
  // Without an engine the post-processing mode waits for the next one.
  EXPECT_EQ(Lib().Fn<int(int)>("TYRSetPostProcMode")(-1), 0);
  // The functions without a result do nothing.
  Lib().Fn<void(uint32_t)>("TYRSetCharClass")(0);
  Lib().Fn<void(uint32_t)>("TYRHandSetCharClass")(0);
  Lib().Fn<void(uint32_t)>("TYRHANDSetCharClass")(0);
  Lib().Fn<void(void*)>("TYRMemFree")(nullptr);
  Lib().Fn<void()>("TYRDeleteAllUserDict")();
  EXPECT_EQ(Lib().Engine(), nullptr);
}

TEST_F(OcrgateWithEngine, UnsupportedFunctionsAnswerBeforeAndAfterInitialisation) {
  for (const char* name : kUnsupported) EXPECT_EQ(CallWithZeros(name), 0x10000) << name;
  EXPECT_EQ(Lib().Fn<int()>("TYRTerminateJCharRecog")(), 0);
  for (const char* name : kUnsupported) EXPECT_EQ(CallWithZeros(name), 9) << name;
  ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(0), 0);
  EXPECT_EQ(CallWithZeros("TYRTBF_InitAllocHLINE"), 0);
  int count = 5;
  EXPECT_EQ(Lib().Fn<int(void*, int*)>("TYRColorFigRecog")(nullptr, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(OcrgateWithEngine, FailureInsideTheEngineAnswersTheFailureValueAndTheLibraryStaysUsable) {
  using Text = const char*();
  Lib().Fn<void()>("_Z14TYRClearLogMsgv")();
  // The engine call behind the language switch fails.
  EXPECT_EQ(Lib().Fn<int(int)>("TYRSetLanguage")(1), 0x7FFFFFFF);
  const std::string report = Lib().Fn<Text>("_Z15TYRGetLogMsgPtrv")();
  EXPECT_EQ(report.rfind("\ninterface(", 0), 0u) << report;
  EXPECT_NE(report.find("ex : 7fffffff"), std::string::npos) << report;
  // The buffer starts with the module information, then the report.
  EXPECT_NE(std::string(Lib().Fn<Text>("_Z12TYRGetLogMsgv")()).find(report), std::string::npos);
  Lib().Fn<void()>("_Z14TYRClearLogMsgv")();
  EXPECT_STREQ(Lib().Fn<Text>("_Z15TYRGetLogMsgPtrv")(), "");
  // Still usable: the checks and the engine answer as before.
  EXPECT_EQ(Lib().Fn<int(int)>("TYRSetLanguage")(2), 2);
  EXPECT_EQ(Lib().Fn<int()>("TYRMemSize")(), -1);
  EXPECT_EQ(Lib().Fn<void*(unsigned)>("TYRMemAlloc")(8), nullptr);
  EXPECT_NE(Lib().Engine(), nullptr);
}

TEST_F(OcrgateWithEngine, SjisToAscKeepsOnlySingleByteCharacters) {
  auto toAsc = Lib().Fn<int(uint32_t)>("TYRE_SjisToAsc");
  // The engine's code table folds full-width letters and digits to ASCII.
  EXPECT_EQ(toAsc(0x8260), 0x41);  // full-width A
  EXPECT_EQ(toAsc(0x824F), 0x30);  // full-width 0
  EXPECT_EQ(toAsc(0x41), 0x41);
  EXPECT_EQ(toAsc(0x82A0), 0);
  EXPECT_EQ(toAsc(0xB1), 0);      // half-width katakana is above 255 in UTF-16
  EXPECT_EQ(toAsc(0x10041), 0x41);  // only the low 16 bits count
}

TEST_F(OcrgateWithEngine, ArgumentChecksBeforeTheEngine) {
  EXPECT_EQ(Lib().Fn<int(int, int)>("TYRSetResolution")(0, 1), 2);
  EXPECT_EQ(Lib().Fn<int(unsigned, BITMAPINFOHEADER**)>("TYRColor_RotateImageManual")(4, nullptr), 2);
  _TYR_RECT rect{0, 0, 10, 10};
  _TYR_CandInf* list = nullptr;
  EXPECT_EQ(Lib().Fn<int(_TYR_CandInf**, _TYR_RECT*, uint32_t)>("TYRColorRecogLine")(&list, &rect, 2), 2);
  EXPECT_EQ(Lib().Fn<int(_TYR_CandInf**, _TYR_RECT*, uint32_t)>("TYRColorRecogLine")(&list, nullptr, 0), 2);
  int position = -2;
  uint8_t entry[80] = {};
  EXPECT_EQ(Lib().Fn<int(int*, void*)>("TYRPostProcUserGetRec")(&position, entry), 2);
  EXPECT_EQ(Lib().Fn<int(_TYR_RECT*, uint32_t, int, int)>("TYRColorCharUserADD")(&rect, 0x82A0, 2, 0), 2);
  EXPECT_EQ(Lib().Fn<int(int, const char16_t*)>("TYRBinaryImage")(3, u"x.bmp"), 2);
  EXPECT_EQ(Lib().Fn<int(uint16_t*, int)>("TYRSetUserDefineChar")(nullptr, 2), 2);
  EXPECT_EQ(Lib().Fn<int(uint16_t*, int)>("TYRCheckUserDefineChar")(nullptr, 2), -2);
  int16_t state = -5;
  EXPECT_EQ(Lib().Fn<int(void*, _TYR_RECT*, uint32_t, int16_t*, _TYR_CandInf**)>("TYRColorPartCharRecog")(
                nullptr, &rect, 0, &state, &list),
            2);
  EXPECT_EQ(Lib().Fn<int(int*, int, void*, BITMAPINFOHEADER**)>("TYRColor_RotateImageAuto")(nullptr, 0, nullptr, nullptr),
            9);
}

TEST_F(OcrgateWithEngine, OriginalImageResolution) {
  auto setImage = Lib().Fn<int(BITMAPINFOHEADER*, int, int)>("TYRSetOriginalImage");
  BITMAPINFOHEADER dib{};
  dib.biSize = 40;
  dib.biXPelsPerMeter = 0;
  dib.biYPelsPerMeter = 3937;
  EXPECT_EQ(setImage(&dib, 0, 300), 2);
  EXPECT_EQ(setImage(&dib, 300, 54545992), 2);
  EXPECT_EQ(dib.biXPelsPerMeter, 0);
  setImage(&dib, 300, 300);  // the hand-over itself belongs to the engine
  EXPECT_EQ(dib.biXPelsPerMeter, 11811);
  EXPECT_EQ(dib.biYPelsPerMeter, 11811);
  dib.biXPelsPerMeter = dib.biYPelsPerMeter = 3937;
  EXPECT_NE(setImage(&dib, 0, 0), 2);  // the DIB's own resolution counts
  EXPECT_EQ(dib.biXPelsPerMeter, 3937);
  dib.biXPelsPerMeter = 0;
  setImage(&dib, 54545991, 54545991);  // the largest: exact, no overflow
  EXPECT_EQ(dib.biXPelsPerMeter, 2147479961);
}

TEST(OcrgateProcessMode, CallersModeAndSizeClass) {
  tagTYRProcMode saved{};
  ASSERT_EQ(TYRGetProcessMode(&saved), 0);
  _TYR_PROCMODE mode{};
  mode.size = 40;
  mode.sizeClass = 2;
  Lib().Fn<void(_TYR_PROCMODE*)>("TYRSetProcMode")(&mode);
  _TYR_PROCMODE out{};
  Lib().Fn<void(_TYR_PROCMODE*)>("TYRGetProcMode")(&out);
  EXPECT_EQ(out.size, 40);
  EXPECT_EQ(out.sizeClass, 3);
  // The caller's mode holds over the size class of the initialisation.
  ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(5), 0);
  Lib().Fn<void(_TYR_PROCMODE*)>("TYRGetProcMode")(&out);
  EXPECT_EQ(out.sizeClass, 3);
  unsigned memSize = 12345;
  EXPECT_EQ(Lib().Fn<int(unsigned*)>("TYRTerminateJChar")(&memSize), 0);
  EXPECT_EQ(memSize, 0u);  // reads 0 after the release
  // After the release the argument counts again.
  ASSERT_EQ(Lib().Fn<int(int)>("TYRInitJCharRecog")(5), 0);
  Lib().Fn<void(_TYR_PROCMODE*)>("TYRGetProcMode")(&out);
  EXPECT_EQ(out.sizeClass, 5);
  EXPECT_EQ(Lib().Fn<int()>("TYRTerminateJCharRecog")(), 0);
  EXPECT_EQ(Lib().Fn<int()>("_Z16TYRGetMemorySizev")(), 0);
  Lib().Fn<void(_TYR_PROCMODE*)>("TYRGetProcMode")(nullptr);
  ASSERT_EQ(TYRSetProcessMode(&saved), 0);
}

TEST_F(OcrgateWithEngine, UserCharactersNeedTheKeepFlag) {
  auto setClass = Lib().Fn<void(uint32_t)>("TYRSetCharClass");
  auto setChars = Lib().Fn<int(uint16_t*, int)>("TYRSetUserDefineChar");
  uint16_t chars[1];
  std::memcpy(chars, "\x82\xA0", 2);
  setClass(0x3FFF);
  EXPECT_EQ(setChars(chars, 1), 0);  // nothing is set
  setClass(0x4000);
  EXPECT_NE(setChars(chars, 1), 0);  // handed to the engine
}

TEST_F(OcrgateWithEngine, RequestChainStopsAtTheFirstFailure) {
  auto recognise = Lib().Fn<int(_TYR_RECOGREQ*)>("TYRRecognition");
  _TYR_CandInf sentinel{};
  _TYR_RECOGBOX boxes[4] = {};
  _TYR_RECOGREQ second{};
  second.kind = TYR_REQ_PRINTED;
  second.result = &sentinel;
  _TYR_RECOGREQ first{};
  first.kind = TYR_REQ_PRINTED_BOXES;
  first.area[2] = 103;
  first.area[3] = 40;
  first.directionOrBoxes = reinterpret_cast<intptr_t>(boxes);
  first.classOrBoxes = 0;  // no boxes
  first.result = &sentinel;
  first.next = &second;
  EXPECT_EQ(recognise(&first), 2);
  EXPECT_EQ(first.result, nullptr);
  EXPECT_EQ(second.result, &sentinel);
  first.classOrBoxes = 4 | (20 << 16);  // margins larger than the row
  EXPECT_EQ(recognise(&first), 2);
  first.kind = 2;
  EXPECT_EQ(recognise(&first), 2);
  EXPECT_EQ(second.result, &sentinel);
  EXPECT_EQ(recognise(nullptr), 2);
}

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
    const std::string plain(name + 1, std::strchr(name, '@'));
    EXPECT_EQ(found, Lib().Symbol(plain.c_str())) << name;
  }
  // Without an engine they answer as the driver expects.
  auto pdfPreProc =
      reinterpret_cast<int (*)(BITMAPINFOHEADER*, _APL_REGN*, _TYR_MONO_IMAGE_DATA**)>(platform::GetProcAddress(lib, "_TYRPdfPreProc@12"));
  auto background = reinterpret_cast<BITMAPINFOHEADER* (*)(_TYR_RECT*)>(platform::GetProcAddress(lib, "_TYRGetBgndImage@4"));
  auto fontSize = reinterpret_cast<int (*)(int*, int*, int*)>(platform::GetProcAddress(lib, "_TYRGetFontSize@12"));
  auto cellFontSize =
      reinterpret_cast<int (*)(_TYR_CandInf**, _TYR_RECT*, uint32_t)>(platform::GetProcAddress(lib, "_TYRCalcCellFontSize@12"));
  ASSERT_TRUE(pdfPreProc && background && fontSize && cellFontSize);
  EXPECT_EQ(pdfPreProc(nullptr, nullptr, nullptr), 9);
  EXPECT_EQ(background(nullptr), nullptr);
  int a = 1, b = 1, c = 1;
  EXPECT_EQ(fontSize(&a, &b, &c), 9);
  EXPECT_EQ(cellFontSize(nullptr, nullptr, 0), 9);
  platform::FreeLibrary(lib);
}
