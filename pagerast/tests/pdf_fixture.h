// Test fixtures: PDF files assembled from object bodies with a correct
// cross-reference table, a private scratch folder, and small helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_builder.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace pagerast_test {

// A scratch folder of its own for each test, removed afterwards.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "pagerast_test_");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { platform::DeleteTree(dir); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs a command line of the test's own making (no outside input).
  static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
  // Files of the folder whose names end with the suffix (and begin with
  // the prefix).
  size_t CountFiles(const std::string& folder, const std::string& suffix, const std::string& prefix = "") const;
  std::string dir;
};

inline size_t ScratchTest::CountFiles(const std::string& folder, const std::string& suffix,
                                      const std::string& prefix) const {
  size_t n = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string s = entry.path().filename().string();
    if (s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        s.rfind(prefix, 0) == 0)
      ++n;
  }
  return n;
}

}  // namespace pagerast_test
