// The shared library exports the entry points by their plain names under
// its own version, as the conversion driver binds them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/folders.h"

TEST(Exports, EntryPointsCarryTheLibraryVersion) {
  // Programs are built into bin/, libraries into lib/ beside it.
  std::string path = platform::GetProgramFolder() + "/../lib/libzqpdf.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {"TyrSavePdfInit", "TyrSavePdfInit2", "TyrSavePdfTerminate", "TyrSavePdfFile4",
                           "TyrSaveHighCompressPdfFile", "TyrSavePdfFile3", "TyrSavePdfFile2", "PDF_Term",
                           "_PDF_Init", "_PDF_Init2"}) {
    EXPECT_NE(dlvsym(lib, name, "ZQPDF_1"), nullptr) << name;
  }
  // Internal names stay hidden.
  EXPECT_EQ(dlsym(lib, "_ZN5zqpdf8EncodeG4EPKhllllPSt6vectorIhSaIhEE"), nullptr);
  auto init = reinterpret_cast<int (*)(int, const char*, int, const char*)>(dlsym(lib, "TyrSavePdfInit"));
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init(64, "/nowhere.pdf", 0, nullptr), 103);
  dlclose(lib);
}
