// Every flat name of the life cycle and the flat records resolves in the
// built library through the platform's loader: the decorated names of the
// stdcall exports ("_TYRGetEngine@20") as well as the plain ones, and the
// C++ names callers bind by signature.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/dynload.h"

namespace {
// Gives the library under test, or null when TYR_BINARY_DIR is not set or loading fails. Callers
// assert on the result before looking up a name.
HMODULE Library() {
  // The static is initialised on the first call and shared by both tests. A null result is kept as
  // well, so setting the variable later in the same run has no effect.
  static HMODULE module = [] {
    // Names the build directory; the library is expected under lib inside it.
    const char* dir = std::getenv("TYR_BINARY_DIR");
    // Kept loaded for the rest of the program.
    return dir != nullptr ? platform::LoadLibraryAbsolute(std::string(dir) + "/lib/libtyrocr.so") : nullptr;
  }();
  return module;
}
}  // namespace

TEST(FlatExports, DecoratedAndPlainNamesResolve) {
  HMODULE lib = Library();
  // Must stop the test here: without a module every lookup below would fail and bury the real
  // cause.
  ASSERT_NE(lib, nullptr);
  // In stdcall decoration the number after '@' is the size of the arguments in bytes, four for
  // each 32-bit one. TYRRecogCellExCS takes eight arguments, hence "@32"; a function without
  // arguments has "@0". The names are looked up as plain strings, so the number must match the
  // exported spelling exactly, whatever the pointer size of the build.
  const char* const decorated[] = {
      "_TYRGetEngine@20",        "_TYRResetEngine@4",    "_TYRReleaseEngine@4", "_TYRGetLangID@8",
      "_TYRGetDefProcessMode@4", "_TYRGetProcessMode@4", "_TYRSetProcessMode@4", "_TYRGetVersion@0",
      "_TYRGetIFVersion@0",      "_TYRFreeCand@8",
      // image input and geometry
      "_TYRSetBmp@12", "_TYRSetBmpFile@12", "_TYRFreeBmp@8", "_TYRDespeckle@12", "_TYRSaveImageToFile@12",
      "_TYRSaveBinaryToFile@12", "_TYRSkewManual@12", "_TYRSkewAuto@12", "_TYRGetSkewedCopy@16",
      "_TYRRotateManual@8", "_TYRRotateAuto@12", "_TYRGetRotatedCopy@12", "_TYRPutTrapezoidParam@8",
      "_TYRDetectTrapezoid@8", "_TYRDeTrapezoid@16", "_TYRDeTrapezoidImage@24",
      // layout and recognition, hand-written recognition
      "_TYRRecogLayout@16", "_TYRFreeRegion@8", "_TYRRecogOne@12", "_TYRRecogLine@16", "_TYRProcChar@16",
      "_TYRRecogPartImage@20", "_TYRRecognize@20", "_TYRInitPartCharRecog@12", "_TYRPartCharRecog@8",
      "_TYRTermPartCharRecog@8", "_TYRNameKanaRecog@16", "_TYRHandInitRecog@4", "_TYRHandSetTargetChar@12",
      "_TYRHandUnsetTargetChar@12", "_TYRHandSetClass@8", "_TYRHandRecogOne@12", "_TYRHandRecognize@16",
      // tables
      "_TYRRecogTblStructure@12", "_TYRRecogCell@16", "_TYRFreeTblInf@8",
      // character restrictions, language, user dictionaries
      "_TYRSetClass@8", "_TYRSetTargetChar@12", "_TYRUnsetTargetChar@12", "_TYRIsInDictionary@12",
      "_TYRSetEngMode@8", "_TYRSetUserPtn@8", "_TYRAddUserPtn@12", "_TYRDelUserPtn@8", "_TYRGetFirstPtnDic@12",
      "_TYRGetNextPtnDic@8", "_TYRSetWordDic@8", "_TYRAddWordDic@16", "_TYRDelWordDic@16",
      "_TYRGetFirstWordDic@12", "_TYRGetNextWordDic@8",
      // result texts
      "_TYRGetString@12", "_TYRFreeRecogResult@4", "_TYRFreeRecogResultStr@4",
      // the managed-caller interface
      "_TYRAddUserPtnCS@12", "_TYRAddWordDicCS@16", "_TYRColorTableColCS@12", "_TYRCreateRecogCS@8",
      "_TYRCreateRecogNextCS@12", "_TYRDeTrapezoidCS@20", "_TYRDeTrapezoidImageCS@24", "_TYRDelUserPtnCS@8",
      "_TYRDelWordDicCS@16", "_TYRDespeckleCS@12", "_TYRDetectRotateCS@8", "_TYRDetectSkewCS@8",
      "_TYRDetectTrapezoidCS@8", "_TYRFreeBmpCS@8", "_TYRFreeCandCS@8", "_TYRFreeImageCS@8",
      "_TYRFreeRegionCS@8", "_TYRFreeTblInfCS@8", "_TYRGetDefProcessModeCS@4", "_TYRGetEngineCS@8",
      "_TYRGetFirstPtnDicCS@12", "_TYRGetFirstWordDicCS@12", "_TYRGetImageRectCS@8", "_TYRGetNextPtnDicCS@8",
      "_TYRGetNextWordDicCS@8", "_TYRGetProcessModeCS@4", "_TYRGetRotatedCopyCS@12", "_TYRGetSkewedCopyCS@16",
      "_TYRGetnThNominieeCS@12", "_TYRHandInitRecogCS@4", "_TYRHandRecogLineCS@16",
      "_TYRHandRecogLineExCS@20", "_TYRHandRecogOneCS@12", "_TYRHandSetClassCS@8",
      "_TYRHandSetTargetCharCS@12", "_TYRHandUnsetTargetCharCS@12", "_TYRIsInDictionaryCS@12",
      "_TYRLayoutIteratorCS@20", "_TYRLoadImageFileCS@20", "_TYRMemSizeInfoCS@16", "_TYRRecogCellCS@28",
      "_TYRRecogCellExCS@32", "_TYRRecogLayoutCS@16", "_TYRRecogPartImageCS@20", "_TYRRecogPartImageExCS@24",
      "_TYRRecogTblStructureCS@16", "_TYRReleaseEngineCS@4", "_TYRRotateAutoCS@12", "_TYRRotateAutoCopyCS@12",
      "_TYRRotateManualCS@12", "_TYRRotateManualOldCS@8", "_TYRSaveImageToFileCS@12", "_TYRSetCancelLineCS@8",
      "_TYRSetClassCS@12", "_TYRSetImage2CS@16", "_TYRSetImageCS@12", "_TYRSetItalicCS@8",
      "_TYRSetLowResolutionCS@8", "_TYRSetProcessModeCS@4", "_TYRSetRubyCS@8", "_TYRSetSpeedModeCS@8",
      "_TYRSetTargetCharCS@12", "_TYRSetUserPtnCS@8", "_TYRSetWordDicCS@8", "_TYRSkewAutoCS@12",
      "_TYRSkewManualCS@16", "_TYRSkewManualOldCS@12", "_TYRTerminateCS@12", "_TYRUnsetTargetCharCS@12",
  };
  // The expectations in the loop don't stop it, so one run lists all names that fail.
  for (const char* name : decorated) {
    void* byDecoration = platform::GetProcAddress(lib, name);
    EXPECT_NE(byDecoration, nullptr) << name;
    // Drops the leading underscore and everything from '@' on. In "_TYRGetEngine@20" the '@' is at
    // index 13, counted with the underscore, so 13 - 1 = 12 characters are taken from the second
    // one: "TYRGetEngine". An entry without '@' would turn the length into a huge number, so every
    // name in the list needs one.
    const std::string plain = std::string(name + 1, std::string(name).find('@') - 1);
    // Equal addresses mean that both spellings lead to one function, not to two that could drift
    // apart. Two nulls would also be equal, which is why the decorated name is checked for null
    // first.
    EXPECT_EQ(platform::GetProcAddress(lib, plain.c_str()), byDecoration) << plain;
  }
  // These two are looked up by their plain names alone.
  for (const char* name : {"TYRGetGlobalMemSize", "TYRGetGlobalMemSizeMax"})
    EXPECT_NE(platform::GetProcAddress(lib, name), nullptr) << name;

  // The cast must fit the real signature, since the loader returns an untyped address; "@0" agrees
  // with the empty parameter list.
  auto version = reinterpret_cast<int (*)()>(platform::GetProcAddress(lib, "_TYRGetIFVersion@0"));
  // An assertion rather than an expectation, because the next line calls through the pointer.
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 0x1000012A);
}

// Covers names that encode parameter types. Changing a parameter of such a function gives it
// another symbol, and callers built against the old one no longer find it.
TEST(FlatExports, SignatureBoundNamesResolve) {
  HMODULE lib = Library();
  ASSERT_NE(lib, nullptr);
  // Itanium C++ mangling: "_Z", the length of the name, the name, then the parameter types. In
  // "_Z16TYRReleaseEnginePvPj" the name has 16 letters, Pv is void* and Pj is unsigned*. S0_
  // repeats an earlier type, so "PvPiS0_S0_" means one void* and three int*. Return types of these
  // functions are not encoded, so a changed one goes unnoticed here. Type names are part of the
  // symbol, so renaming a struct breaks the lookup too. g_pTYRGetVersion has no encoding and is
  // matched by name alone.
  const char* const names[] = {
      "_Z16TYRReleaseEnginePvPj",                        // int TYRReleaseEngine(void*, unsigned*)
      "_Z14TYRGetLastExNoPN3TYR9TYREngineE",             // int TYRGetLastExNo(TYR::TYREngine*)
      "_Z16TYRResetLastExNoPN3TYR9TYREngineE",           // void TYRResetLastExNo(TYR::TYREngine*)
      "_Z14TYRSetLogLevelPvi",                           // void TYRSetLogLevel(void*, int)
      "_Z15TYRSetLogOutputPvP8_IO_FILE",                 // void TYRSetLogOutput(void*, FILE*)
      "_Z13TYRSetLogFilePvPKc",                          // void TYRSetLogFile(void*, const char*)
      "_Z13CreateCandInfPKN3TYR14tagITYRCandInfE",
      "_Z17CreateCandInfListPKN3TYR14tagITYRCandInfE",
      "_Z9ToCandInfPKN3TYR14tagITYRCandInfE",
      "_Z17CreateCandInfListP12ITYRCandLine",
      "_Z9ToCandInfP12ITYRCandLine",
      "_Z14CreateCandInfAPKN3TYR14tagITYRCandInfEb",
      "_Z18CreateCandInfListAPKN3TYR14tagITYRCandInfEb",
      "_Z13CreateCandInfPN3TYR9TYREngineEP12_TYR_CandInf",
      "_Z17CreateCandInfListPN3TYR9TYREngineEP12_TYR_CandInf",
      "_Z14CreateCandInfAPN3TYR9TYREngineEP12_TYR_CandInfb",
      "_Z18CreateCandInfListAPN3TYR9TYREngineEP12_TYR_CandInfb",
      "_Z16TYRCreateCandInfPv",                          // _TYR_CandInfW* TYRCreateCandInf(void*)
      "_Z17TYRCreateCandInfNPvi",                        // _TYR_CandInfW* TYRCreateCandInfN(void*, int)
      "g_pTYRGetVersion",
      // the families' functions callers bind by signature
      "_Z15TYRGetBgndImagePvP9_TYR_RECT",
      "_Z15TYRSetRGBWeightPviii",
      "_Z18TYRSetBinarizeTypePvi",
      "_Z20TYRLoadBinImageFile0PvPKc",
      "_Z20TYRSaveBinImageFile0PvPKc",
      "_Z16TYRDeleteAllRectPv",
      "_Z10TYRAddRectPvP9_TYR_RECTs",
      "_Z13TYRDeleteRectPvP9_TYR_RECT",
      "_Z13TYRClearNoisePvPN3TYR12tagTYR_IMAGEEi",
      "_Z13TYRCountBlackPvPKhiiii",
      "_Z13TyrMeshFeat49PKN3TYR12tagTYR_IMAGEEPKNS_8ITYRRectEPh",
      "_Z13TYRFreeFigInfPvPs",
      "_Z14TYRSetTablePtrPvP12TYR_TABLECTL",
      "_Z25TYRSetTableRectChangeFlagPvb",
      "_Z18TYRSetCellPostModePvi",
      "_Z18TYRSetPostProcModePvi",
      "_Z15TYRCalcFontSizePvP12_TYR_CandInfP9_TYR_RECTb",
      "_Z19TYRCalcCellFontSizePvP12_TYR_CandInfP9_TYR_RECTb",
      "_Z16TYRCalcFontSizeAPvP12_TYR_CandInfP9_TYR_RECTb",
      "_Z20TYRCalcCellFontSizeAPvP12_TYR_CandInfP9_TYR_RECTb",
      "_Z14TYRGetFontSizePvPiS0_S0_",
      "_Z11TYRMemAllocPvi",
      "_Z10TYRMemSizePv",
      "_Z13TYRMemSizeMaxPv",
      "_Z17TYRMemSizeMaxUnitPv",
      "_Z14TYRMemUnitSizePv",
      "_Z13TYRMemRamSizePv",
      "_Z10TYRMemInfoPviPKc",
      "_Z10TYRMemModePvj",
      "_Z16TYRDoHDExceptionPvPPj",
      "_Z13TYRDoMemAllocPvPPci",
      "_Z21TYRSetTrailerOfResultPvPc",
      "_Z14TYRSetFileNamePvPKDs",
  };
  // Checks presence only; nothing is called, so the signatures in the remarks above are not
  // exercised.
  for (const char* name : names) EXPECT_NE(platform::GetProcAddress(lib, name), nullptr) << name;
}
