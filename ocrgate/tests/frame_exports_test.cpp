// The library's exports, its frame functions (versions, message buffer,
// memory) and the guard seen through the loaded library.
#include <cstring>

#include "OcrgateLib.h"
#include "engine/TYRFlat.h"
#include "ocrgate/ocrgate.h"

namespace {
// Checks the loaded Ocrgate library from outside, through the symbols it exports. The two name
// tables feed the first test, which requires each entry to resolve and an internal helper to stay
// hidden. The other tests call a few of those entries through function types written out at the
// call, and compare the returned texts with the engine's own version text or with fixed strings.
// All of them go through the shared Lib() object, so a library that did not load has to stop the
// first test before any name is looked up.
const char* const kPlainNames[] = {
      "TYRAddRect", "TYRAppendTableLine", "TYRAutoTableLineAdd", "TYRAutoTableLineAddInit",
      "TYRAutoTableLineAddTerm", "TYRBinaryImage", "TYRCalcCellFontSize", "TYRCalcFontSize",
      "TYRCalcOldFontSize", "TYRCharUserCHANGE", "TYRCharUserDEL", "TYRCharUserGetRec",
      "TYRCharUserGetRecDate", "TYRCheckUserDefineChar", "TYRClearNoiseImage", "TYRColorAddOneUserDict",
      "TYRColorCalcFilter", "TYRColorCalcFilterWeight", "TYRColorCellCharRecog", "TYRColorCellCharRecogENG",
      "TYRColorCharRecogENG", "TYRColorCharUserADD", "TYRColorFigRecog", "TYRColorGetColorFilterRect",
      "TYRColorGetMeshFeat49", "TYRColorGetPeriFeat49", "TYRColorLayoutRecog", "TYRColorLayoutRecogEx",
      "TYRColorNameKanaRecog", "TYRColorNewspaperRecog", "TYRColorOneLineHandRecog", "TYRColorPartCharRecog",
      "TYRColorPartCharRecogHand", "TYRColorRecogLine", "TYRColorRecogOneChar", "TYRColorRecogOneCharENGNUM",
      "TYRColorTableStructureRecog", "TYRColor_GetTrapezoidCoordinate", "TYRColor_RotateImageAuto",
      "TYRColor_RotateImageManual", "TYRColor_SlopeImageAuto", "TYRColor_SlopeImageManual",
      "TYRColor_TrapezoidImage", "TYRColor_TurnImageAutoManual", "TYRColor_TurnLocalImageAutoManual",
      "TYRConvertPtrDict", "TYRCreateRotImage", "TYRDeleteAllRect", "TYRDeleteAllUserDict", "TYRDeleteRect",
      "TYRDeleteTableLine", "TYRE_SjisToAsc", "TYRFreeCandInf", "TYRFreeFigInf", "TYRFreeImage",
      "TYRFreeRegionImage", "TYRFreeRegionInf", "TYRFreeTableInf", "TYRGetBgndImage", "TYRGetDefaultMode",
      "TYRGetEngineVersion", "TYRGetFilterNum", "TYRGetFontSize", "TYRGetLastFilterWeight", "TYRGetProcMode",
      "TYRHANDSetCharClass", "TYRHANDSetUserDefineChar", "TYRHandSetCharClass", "TYRHandSetUserDefineChar",
      "TYRInitECharRecog", "TYRInitHandCharRecog", "TYRInitJCharRecog", "TYRInitJPostProc",
      "TYRInitRotateAuto", "TYRIsFixAngle", "TYRIsValidRegion", "TYRLayoutGetResolution",
      "TYRLayoutSetResolution", "TYRLoadBinImageFile", "TYRLoadBlkFile", "TYRLoadImage", "TYRMemAlloc",
      "TYRMemFree", "TYRMemInfo", "TYRMemMode", "TYRMemRamSize", "TYRMemSize", "TYRMemSizeMax",
      "TYRMemSizeMaxUnit", "TYRMemUnitSize", "TYRPartCharRecog_abort", "TYRPdfPreProc", "TYRPostProcUserADD",
      "TYRPostProcUserCHANGE", "TYRPostProcUserDEL", "TYRPostProcUserGetRec", "TYRPostProcUserGetRecDate",
      "TYRRecognition", "TYRSaveBinImageFile", "TYRSaveBlkFile", "TYRSaveImage", "TYRSetCellPostProc",
      "TYRSetCharClass", "TYRSetEnginePtr", "TYRSetLanguage", "TYRSetLogFile", "TYRSetLogLevel",
      "TYRSetOriginalImage", "TYRSetPostProcMode", "TYRSetProcMode", "TYRSetRecogCallBack",
      "TYRSetResolution", "TYRSetSpecialTermDict", "TYRSetTablePtr", "TYRSetTableRectChangeFlag",
      "TYRSetTrapezoidParam", "TYRSetUserDefineChar", "TYRSetUserUnDefineChar", "TYRTBF_AllocAloneline",
      "TYRTBF_AllocHLINE", "TYRTBF_InitAllocHLINE", "TYRTBF_SetHyoptr", "TYRTermRotateAuto",
      "TYRTerminateECharRecog", "TYRTerminateHandCharRecog", "TYRTerminateJChar", "TYRTerminateJCharRecog",
      "TYRTerminateJPostProc", "TYR_GetLastAngle",
};

// The functions whose export names carry their argument types.
const char* const kTypedNames[] = {
    "_Z17OcrgateGetVersionv", "_Z17OcrgateGetDllNamev", "_Z13TYRGetVersion9__dlltype", "_Z12TYRGetLogMsgv",
    "_Z15TYRGetLogMsgPtrv", "_Z14TYRClearLogMsgv", "_Z16TYRGetMemorySizev", "_Z11TYRMemInfo0i",
    "_Z13TYRDoMemAllocPPci", "_Z12TYRDoMemFreePPc", "_Z20TYRThrowHDException0PjS_", "_Z19TYRThrowHDExceptionPjS_",
    "_Z18IDebugTestInstancev", "_Z14IDebugTestTermP12ITYRUnitTest", "_Z18TYRSetBinarizeTypei",
    "_Z15TYRSetRGBWeightiii", "_Z19TYRSetImageFileNamePKDs", "_Z16TYRHANDInitRecogv",
    "_Z26TYRHANDResetUserDefineCharv",
    "_Z25TYRColorPartCharRecogHandPK9_TYR_RECTPP12_TYR_CandInfs",
    "_Z20TYRHANDPartCharRecogPP12_TYR_CandInfP12tagTYR_IMAGEP9_TYR_RECTb",
    "_Z16TYRHANDCharRecogP12tagTYR_IMAGEP9_TYR_RECTPP12_TYR_CandInf"};
}  // namespace

TEST(OcrgateExports, AllFunctionsAndDataCarryTheLibraryVersion) {
  // ASSERT rather than EXPECT, because dlsym takes a null handle as the program's default search
  // scope: the lookups below would then answer for whatever else the program has loaded. dlerror
  // gives the loader's reason.
  ASSERT_NE(Lib().handle(), nullptr) << dlerror();
  // 129 plain names and 22 typed ones. The sum fails when an entry is dropped from a table or
  // listed twice, which the loops below would not notice.
  EXPECT_EQ(std::size(kPlainNames) + std::size(kTypedNames), 151u);
  for (const char* name : kPlainNames) EXPECT_NE(Lib().Symbol(name), nullptr) << name;
  for (const char* name : kTypedNames) EXPECT_NE(Lib().Symbol(name), nullptr) << name;
  // These two are variables, not functions. The check is that the names resolve; what the pointers
  // hold at this moment is not looked at.
  EXPECT_NE(Lib().Symbol("g_pEngine"), nullptr);
  EXPECT_NE(Lib().Symbol("g_pEngineLat"), nullptr);
  // Helpers stay inside.
  EXPECT_EQ(dlsym(Lib().handle(), "_ZN7ocrgate14ToSjisCandListEP12_TYR_CandInf"), nullptr);
}

TEST(OcrgateExports, SharedNamesDoNotReplaceTheEngines) {
  // The engine's TYRGetVersion stays the engine's for a program that has
  // both libraries; Ocrgate's twin answers the same text.
  using Version = const char*();
  using TypedVersion = const char*(__dlltype);
  // The type in angle brackets has to agree with the mangled name by hand: the name is only a
  // string to the compiler. The argument is a value-initialised __dlltype, and the expected text
  // comes from the engine's function that this program links directly.
  EXPECT_STREQ(Lib().Fn<TypedVersion>("_Z13TYRGetVersion9__dlltype")(__dlltype{}), ::TYRGetVersion());
  EXPECT_STREQ(Lib().Fn<Version>("TYRGetEngineVersion")(), ::TYRGetVersion());
  // dlvsym asks for the unmangled name under one symbol version, so a TYRGetVersion from another
  // library cannot satisfy it. Null means that Ocrgate does not offer the plain name itself.
  EXPECT_EQ(dlvsym(Lib().handle(), "TYRGetVersion", "OCRGATE_1"), nullptr);
}

TEST(OcrgateFrame, VersionTexts) {
  using Text = const char*();
  // Copied into a std::string so that the last character can be examined as well.
  const std::string version = Lib().Fn<Text>("_Z17OcrgateGetVersionv")();
  EXPECT_EQ(version, "16.0.0.35 Apr 27 2016 19:40:09 Rls JP ");
  // The trailing blank belongs to the text; trimming it would change what callers receive.
  EXPECT_EQ(version.back(), ' ');
  EXPECT_STREQ(Lib().Fn<Text>("_Z17OcrgateGetDllNamev")(), "Ocrgate.dll");
  // The texts follow their marker in the library's data.
  EXPECT_EQ(std::string(Lib().Fn<Text>("_Z17OcrgateGetVersionv")() - 6, 6), "@VRNQ ");
}
