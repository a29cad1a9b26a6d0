// The engine library list, with the real shared library loaded beside the
// test's own static copy of the code.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/dynload.h"
#include "platform/folders.h"
#include "velko/tools/tools.h"

// The test holds the library's code twice (linked in, and loaded), which
// AddressSanitizer would report as a duplicate definition.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

TEST(VelkoModuleList, ListsTheLoadedEngineLibrary) {
  // The build puts programs in bin/ and libraries in lib/ beside it.
  std::string bin = platform::GetProgramFolder();
  const std::string path = bin.substr(0, bin.find_last_of('/')) + "/lib/libtyrocr.so";
  HMODULE library = platform::LoadLibraryAbsolute(path);
  ASSERT_NE(library, nullptr) << path;
  char list[2048];
  char* end = tools::GetModuleInfos(list, sizeof list, false);
  EXPECT_EQ(end, list + std::strlen(list));
  std::string text = list;
  size_t at = text.find("::libtyrocr.so::\n");
  ASSERT_NE(at, std::string::npos) << text;
  size_t start = text.rfind('\n', at);
  std::string line = text.substr(start == std::string::npos ? 0 : start + 1, at - (start == std::string::npos ? 0 : start + 1));
  EXPECT_GE(line.size(), 8u + 2 + 8) << line;  // "<base>::<size>"

  tools::GetModuleInfos(list, sizeof list, true);
  EXPECT_NE(std::string(list).find("::" + path + "::\n"), std::string::npos) << list;

  char tiny[8];
  EXPECT_EQ(tools::GetModuleInfos(tiny, sizeof tiny, false), tiny);  // no room for a whole line
  EXPECT_STREQ(tiny, "");
  platform::FreeLibrary(library);
}
