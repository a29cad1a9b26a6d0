// Drawn pages through the real engine and the driver into the Office
// writers beside the driver (and into searchable PDF), and LibreOffice's
// printing of the packages, for the tests of what a person opening the
// files sees.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/TYRFlat.h"
#include "package_checks.h"
#include "pdf_fixture.h"
#include "platform/codepage.h"
#include "rendered_lines.h"
#include "rendered_pages.h"
#include "writer_names.h"
#include "zqcnvfn/zqcnvfn.h"

namespace zqtest {

class OfficeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (const char* writer : {"libzqooxmlword.so", "libzqooxmlexcel.so", "libzqooxmlpowerpoint.so"})
      if (!std::filesystem::exists(self / writer)) GTEST_SKIP() << writer << " is not built";
    zqcnv::SetWriterNames({"libzqtxt.so", "libzqcsv.so"});
    ASSERT_EQ(TYRGetEngine(&engine_, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    engineHeld_.reset(engine_);
  }
  // The page, drawn at `dpi`, through the engine into a job of `format`
  // writing `name`.
  int Convert(const RenderedPage& page, int dpi, int format, bool merge, const std::string& name) {
    GlobalDib dib(GreyDib(page, dpi));
    int handle = -1;
    if (int r = TYRInitConvert(&handle, platform::Utf8ToUtf16(File(name)).c_str(), format, nullptr); r != 0) return r;
    TYRSetCellMerge(handle, merge ? 1 : 0);
    const int converted = ConvertThroughEngine(handle, static_cast<TYR::TYREngine*>(engine_), dib.get());
    const int finished = TYRTerminateConvert(handle, nullptr);
    return converted != 0 ? converted : finished;
  }
  // LibreOffice prints the packages as PDF files beside them, in one run.
  void Print(const std::vector<std::string>& names) {
    std::vector<std::string> packages;
    for (const std::string& name : names) packages.push_back(File(name));
    ASSERT_EQ(PrintWithLibreOffice(packages, folder_.Path()), "");
  }
  std::string File(const std::string& name) const { return folder_.Path() + "/" + name; }
  // Empty when the readers people script with take the package in the
  // test's folder (python-docx a document, openpyxl a workbook), else what
  // they said.
  std::string ReadersRefuse(const std::string& name) const {
    const bool document = name.size() > 5 && name.compare(name.size() - 5, 5, ".docx") == 0;
    const bool workbook = name.size() > 5 && name.compare(name.size() - 5, 5, ".xlsx") == 0;
    if (!document && !workbook) return "";
    const char* source = std::getenv("TYR_SOURCE_DIR");
    const ToolResult r =
        document ? RunTool({"/usr/bin/python3", std::string(source != nullptr ? source : ".") + "/writers/docx/tests/read_docx.py",
                            File(name)})
                 : RunTool({"/usr/bin/python3", "-c", "import sys, openpyxl\nopenpyxl.load_workbook(sys.argv[1])\n", File(name)});
    return r.status == 0 ? "" : r.output;
  }
  // The name with its extension replaced.
  static std::string Renamed(const std::string& name, const std::string& extension) {
    return name.substr(0, name.rfind('.')) + extension;
  }
  struct Release {
    void operator()(void* engine) const { TYRReleaseEngine(engine); }
  };
  TestFolder folder_;
  void* engine_ = nullptr;
  std::unique_ptr<void, Release> engineHeld_;
};

// Letters without blanks, full-width letters and figures as ASCII.
inline std::u32string Folded(const std::string& utf8) {
  std::u32string out = Letters(utf8);
  for (char32_t& c : out)
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
  return out;
}

// The sizes of the runs of each paragraph of a word-processing package's
// body (text boxes included), by the paragraph's folded letters.
inline std::map<std::u32string, std::vector<double>> ParagraphSizes(const std::string& documentXml) {
  std::map<std::u32string, std::vector<double>> sizes;
  const std::regex paragraph("<w:p>([\\s\\S]*?)</w:p>"), size("<w:sz w:val=\"(\\d+)\"/>"), text("<w:t>([^<]*)</w:t>");
  for (auto p = std::sregex_iterator(documentXml.begin(), documentXml.end(), paragraph); p != std::sregex_iterator(); ++p) {
    const std::string body = (*p)[1];
    std::string letters;
    for (auto t = std::sregex_iterator(body.begin(), body.end(), text); t != std::sregex_iterator(); ++t) letters += (*t)[1];
    if (letters.empty()) continue;
    std::vector<double>& found = sizes[Folded(letters)];
    for (auto s = std::sregex_iterator(body.begin(), body.end(), size); s != std::sregex_iterator(); ++s)
      found.push_back(std::stod((*s)[1]) / 2);
  }
  return sizes;
}

}  // namespace zqtest
