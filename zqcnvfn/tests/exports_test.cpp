// The shared library exports the conversion interface under its own
// version and keeps its helpers hidden; it looks for its writers in its
// own folder (build/lib), where its text writer lies.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/folders.h"
#include "zq/zqtxt.h"
#include "zqcnvfn/zqcnvfn.h"

TEST(ZqCnvFnExports, InterfaceCarriesTheLibraryVersion) {
  std::string path = platform::GetProgramFolder() + "/../lib/libzqcnvfn.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {
           "TYRInitConvert", "TYRExecConvert", "TYRTerminateConvert", "TYRSetPDFQuality", "TYRSetCellMerge",
           "TYRSetConvInfo", "TYRInitConvertCS", "TYRTerminateConvertCS", "TYRSetPDFQualityCS", "TYRSetCellMergeCS",
           "TYRSetConvInfoCS", "TYRDoConvertCS",
           "_ZN3TYR11ConvertInitEPKDsiPKc",
           "_ZN3TYR11ConvertTermEiPK12_TYRPROPINFO",
           "_ZN15TYRCnvExceptionC1EiPKc",
           "_ZTI15TYRCnvException",
           "_ZTIN3TYR16ITYRCnvExceptionE",
       }) {
    EXPECT_NE(dlvsym(lib, name, "ZQCNVFN_1"), nullptr) << name;
  }
  EXPECT_EQ(dlsym(lib, "_ZN5zqcnv9TakeSlotEv"), nullptr);

  using Init = int (*)(int*, const char16_t*, int, const char*);
  auto init = reinterpret_cast<Init>(dlsym(lib, "TYRInitConvert"));
  ASSERT_NE(init, nullptr);
  int handle = 0;
  // The text writer beside the library is loaded and refuses the path.
  EXPECT_EQ(init(&handle, u"/nonexistent/out.txt", ZQCNV_FORMAT_TEXT, nullptr), ZQTXT_EFILE);
  EXPECT_EQ(handle, -1);
  dlclose(lib);
}
