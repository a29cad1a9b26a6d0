// A ruled table page read by the real engine and written as a workbook by
// the spreadsheet writer beside the driver: with cell merging off the
// grid rebuild's table puts each printed cell into its own sheet cell;
// with it on the page is laid out on the layout grid. openpyxl reads the
// workbooks back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "engine/TYRFlat.h"
#include "package_checks.h"
#include "pdf_fixture.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "rendered_pages.h"
#include "writer_names.h"
#include "zqcnvfn/zqcnvfn.h"

namespace {

constexpr int kDpi = 300;
constexpr int kXlsx = 28;  // the spreadsheet format

// openpyxl's texts of the first sheet: row -> column -> text.
std::map<int, std::map<int, std::string>> SheetTexts(const std::string& xlsx, std::string* raw) {
  const std::string script =
      "import sys, openpyxl\n"
      "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
      "for row in s.iter_rows():\n"
      "    for c in row:\n"
      "        if c.value is not None: print(c.row, c.column, str(c.value).replace('\\n', ''))\n";
  const zqtest::ToolResult r = zqtest::RunTool({"/usr/bin/python3", "-c", script, xlsx});
  *raw = r.output;
  std::map<int, std::map<int, std::string>> cells;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int row = 0, column = 0;
    std::string text;
    if (fields >> row >> column && std::getline(fields >> std::ws, text)) cells[row][column] = text;
  }
  return cells;
}

class RealEngineXlsxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(zqtest::kNotoSans, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
    zqcnv::SetWriterNames({"libzqtxt.so", "libzqcsv.so"});
    folder_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqcnvfn-xlsx-");
    ASSERT_EQ(TYRGetEngine(&engine_, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
  }
  void TearDown() override {
    if (engine_ != nullptr) TYRReleaseEngine(engine_);
    if (!folder_.empty()) platform::DeleteTree(folder_);
  }
  int Convert(bool merge, const std::string& out) {
    zqtest::RenderedPage page;
    if (!zqtest::DrawPage(zqtest::TablePage(), zqtest::kNotoSans, 12, kDpi, 1800, 1400, &page)) return -2;
    GlobalDib dib(zqtest::GreyDib(page, kDpi));
    int handle = -1;
    int r = TYRInitConvert(&handle, platform::Utf8ToUtf16(out).c_str(), kXlsx, nullptr);
    if (r != 0) return r;
    TYRSetCellMerge(handle, merge ? 1 : 0);
    r = zqtest::ConvertThroughEngine(handle, static_cast<TYR::TYREngine*>(engine_), dib.get());
    const int finished = TYRTerminateConvert(handle, nullptr);
    return r != 0 ? r : finished;
  }
  std::string folder_;
  void* engine_ = nullptr;
};

TEST_F(RealEngineXlsxTest, TheGridRebuildTablePutsEachPrintedCellInItsOwnCell) {
  const std::string out = folder_ + "/table.xlsx";
  ASSERT_EQ(Convert(false, out), 0);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  std::string raw;
  const auto cells = SheetTexts(out, &raw);
  std::printf("xlsx without cell merging, Noto Sans CJK JP 12 pt %d dpi:\n%s", kDpi, raw.c_str());
  // The printed rows in order, each with its three cells in three columns
  // that all rows share.
  const std::vector<std::string>& printed = zqtest::TablePage().lines;
  ASSERT_GE(cells.size(), printed.size()) << raw;
  std::vector<std::vector<int>> columns;
  size_t errors = 0;
  auto row = cells.begin();
  for (const std::string& line : printed) {
    while (row != cells.end() && row->second.size() < 3) ++row;
    ASSERT_NE(row, cells.end()) << line << "\n" << raw;
    std::vector<std::string> want;
    std::string rest = line;
    for (size_t at; (at = rest.find("　　")) != std::string::npos; rest = rest.substr(at + std::strlen("　　")))
      want.push_back(rest.substr(0, at));
    want.push_back(rest);
    ASSERT_EQ(row->second.size(), want.size()) << raw;
    std::vector<int> used;
    size_t i = 0;
    for (const auto& [column, text] : row->second) {
      used.push_back(column);
      errors += zqtest::Distance(zqtest::Letters(want[i++]), zqtest::Letters(text));
    }
    columns.push_back(used);
    ++row;
  }
  for (const std::vector<int>& used : columns) EXPECT_EQ(used, columns.front()) << raw;
  EXPECT_LE(errors, 1u) << raw;  // as for CSV: 二 may read as ニ

  // LibreOffice reads the same texts in the same places.
  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const zqtest::ToolResult office =
      zqtest::RunTool({"/usr/bin/soffice", "--headless", "-env:UserInstallation=file://" + folder_ + "/profile",
                       "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", folder_, out});
  const std::string csv = zqtest::ReadFile(folder_ + "/table.csv");
  std::string expected;
  int lastRow = 0;
  for (const auto& [r, row] : cells) {
    for (; lastRow < r; ++lastRow) expected += lastRow == 0 ? "" : "\n";
    int column = 1;
    for (const auto& [c, text] : row) {
      for (; column < c; ++column) expected += ",";
      expected += text;
    }
  }
  expected += "\n";
  std::string flat;  // LibreOffice pads every record to the widest row
  for (char ch : csv)
    if (ch != '\r') flat += ch;
  for (size_t at; (at = flat.find(",\n")) != std::string::npos;) flat.erase(at, 1);
  EXPECT_EQ(flat, expected) << office.output;
}

TEST_F(RealEngineXlsxTest, WithCellMergingThePageIsLaidOut) {
  const std::string out = folder_ + "/layout.xlsx";
  ASSERT_EQ(Convert(true, out), 0);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  std::string raw;
  const auto cells = SheetTexts(out, &raw);
  std::printf("xlsx with cell merging:\n%s", raw.c_str());
  std::string all;
  for (const auto& [r, row] : cells)
    for (const auto& [c, text] : row) all += text;
  std::string printed;
  for (const std::string& line : zqtest::TablePage().lines) printed += line;
  EXPECT_LE(zqtest::Distance(zqtest::Letters(printed), zqtest::Letters(all)), 1u) << raw;
}

}  // namespace
