// The shared library exports the converter and its listeners under its own
// version and keeps its helpers hidden.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/folders.h"

TEST(ZqAplrgnExports, ClassesCarryTheLibraryVersion) {
  std::string path = platform::GetProgramFolder() + "/../lib/libzqaplrgn.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {
           "_ZN9CZqAplrgnC1Ev",
           "_ZN9CZqAplrgnD1Ev",
           "_ZN9CZqAplrgn10ReleaseAllEv",
           "_ZN9CZqAplrgn13ReleaseAplRgnEv",
           "_ZN9CZqAplrgn13ZqDocToAplrgnEP14CZqDocDocumenti",
           "_ZN9CZqAplrgn10FreeAplrgnEPP9_APL_REGN",
           "_ZN23CZqAplrgnMemoryListenerC2Ev",
           "_ZN22CZqAplrgnImageListenerC2ERKS_",
       }) {
    EXPECT_NE(dlvsym(lib, name, "ZQAPLRGN_1"), nullptr) << name;
  }
  EXPECT_EQ(dlsym(lib, "_ZN8zqaplrgn11FigureToDocEP18CZqDocRegionFigurePKhii"), nullptr);
  dlclose(lib);
}
