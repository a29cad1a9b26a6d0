// Every flat name of the life cycle and the flat records resolves in the
// built library through the platform's loader: the decorated names of the
// stdcall exports ("_TYRGetEngine@20") as well as the plain ones, and the
// C++ names callers bind by signature.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/dynload.h"

namespace {
HMODULE Library() {
  static HMODULE module = [] {
    const char* dir = std::getenv("TYR_BINARY_DIR");
    // Kept loaded for the rest of the program.
    return dir != nullptr ? platform::LoadLibraryAbsolute(std::string(dir) + "/lib/libtyrocr.so") : nullptr;
  }();
  return module;
}
}  // namespace

TEST(FlatExports, DecoratedAndPlainNamesResolve) {
  HMODULE lib = Library();
  ASSERT_NE(lib, nullptr);
  const char* const decorated[] = {
      "_TYRGetEngine@20",        "_TYRResetEngine@4",    "_TYRReleaseEngine@4", "_TYRGetLangID@8",
      "_TYRGetDefProcessMode@4", "_TYRGetProcessMode@4", "_TYRSetProcessMode@4", "_TYRGetVersion@0",
      "_TYRGetIFVersion@0",      "_TYRFreeCand@8",
  };
  for (const char* name : decorated) {
    void* byDecoration = platform::GetProcAddress(lib, name);
    EXPECT_NE(byDecoration, nullptr) << name;
    const std::string plain = std::string(name + 1, std::string(name).find('@') - 1);
    EXPECT_EQ(platform::GetProcAddress(lib, plain.c_str()), byDecoration) << plain;
  }
  for (const char* name : {"TYRGetGlobalMemSize", "TYRGetGlobalMemSizeMax"})
    EXPECT_NE(platform::GetProcAddress(lib, name), nullptr) << name;

  auto version = reinterpret_cast<int (*)()>(platform::GetProcAddress(lib, "_TYRGetIFVersion@0"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 0x1000012A);
}

TEST(FlatExports, SignatureBoundNamesResolve) {
  HMODULE lib = Library();
  ASSERT_NE(lib, nullptr);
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
  };
  for (const char* name : names) EXPECT_NE(platform::GetProcAddress(lib, name), nullptr) << name;
}
