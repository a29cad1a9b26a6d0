// The shared library exports the model classes under its own version and
// keeps its helpers hidden.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/folders.h"

TEST(ZqDocExports, ClassesCarryTheLibraryVersion) {
  std::string path = platform::GetProgramFolder() + "/../lib/libzqdocument.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {
           "_ZN14CZqDocDocument4m_csE",                 // CZqDocDocument::m_cs
           "_ZN14CZqDocDocumentC1Ev",                   // CZqDocDocument::CZqDocDocument()
           "_ZN14CZqDocDocument4SaveEPKc",              // CZqDocDocument::Save(const char*)
           "_ZN10CZqDocPage12InsertRegionEiP12CZqDocRegion",
           "_ZN10CZqDocFont10GetLogFontEP8LOGFONTAii",
           "_ZN18CZqDocRegionFigure4SaveEPKc",
           "_ZN17CZqDocRegionTable7GetCellEii",
           "_ZN10CZqDocPage15classCZqDocPageE",          // the run-time class record
           "_ZTV21CZqDocRegionTableCell",               // a vtable
           "_ZTI20CInvalidArgException",                // callers catch it by type
       }) {
    EXPECT_NE(dlvsym(lib, name, "ZQDOCUMENT_1"), nullptr) << name;
  }
  // Helpers of the model file and the metafile stay hidden.
  EXPECT_EQ(dlsym(lib, "_ZN5zqdoc8WriteI32EP8_IO_FILEi"), nullptr);
  EXPECT_EQ(dlsym(lib, "_ZN5zqdoc11EmfRecorder5CloseEv"), nullptr);
  dlclose(lib);
}
