// Test fixtures: PDF files assembled from object bodies with a correct
// cross-reference table, a private scratch folder, and small helpers.
#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"

namespace pagerast_test {

// Builds "%PDF-1.4" files: object n is objects[n - 1]; a body that starts
// with "<<" and has stream data is written as a stream.
class PdfBuilder {
 public:
  int Add(const std::string& body) {
    objects.push_back(body);
    return static_cast<int>(objects.size());
  }
  int AddStream(const std::string& dict, const std::string& data) {
    return Add(dict + "\nstream\n" + data + "\nendstream");
  }
  void Set(int n, const std::string& body) { objects[n - 1] = body; }
  // trailer is the inside of the trailer dictionary.
  std::string Build(const std::string& trailer) const {
    std::string out = "%PDF-1.4\n%" + std::string(padding, 'x') + "\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
      char line[32];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " " + trailer + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
  }
  std::vector<std::string> objects;
  size_t padding = 1100;  // a comment's bytes after the header line
};

inline std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size);
  return out;
}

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
