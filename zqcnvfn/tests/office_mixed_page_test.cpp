// A page of office prose as a scanner sees it (a heading, Japanese lines
// with Latin words, spaces and figures, lines of figures or Latin alone, a
// photograph with its caption) through the real engine and the driver
// into the word-processing, spreadsheet and presentation formats, as
// LibreOffice draws them: every line shows, whole, on one line, at about
// the size it was printed at; and a vertical block in a laid-out workbook
// shows whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "engine/TYRFlat.h"
#include "package_checks.h"
#include "pdf_fixture.h"
#include "platform/codepage.h"
#include "rendered_pages.h"
#include "writer_names.h"
#include "zqcnvfn/zqcnvfn.h"

namespace {

constexpr int kDpi = 300;

// Letters without blanks, full-width letters and figures as ASCII.
std::u32string Folded(const std::string& utf8) {
  std::u32string out = zqtest::Letters(utf8);
  for (char32_t& c : out)
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
  return out;
}

// The printed lines of the mixed page, in order.
std::vector<std::string> PrintedLines() {
  std::vector<std::string> lines;
  for (const zqtest::PagePart& part : zqtest::MixedPage()) lines.insert(lines.end(), part.lines.begin(), part.lines.end());
  return lines;
}

class OfficeMixedPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(zqtest::kNotoSans, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
    if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (const char* writer : {"libzqooxmlword.so", "libzqooxmlexcel.so", "libzqooxmlpowerpoint.so"})
      if (!std::filesystem::exists(self / writer)) GTEST_SKIP() << writer << " is not built";
    zqcnv::SetWriterNames({"libzqtxt.so", "libzqcsv.so"});
    ASSERT_EQ(TYRGetEngine(&engine_, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    engineHeld_.reset(engine_);
  }
  // The page through the engine into a job of `format` writing `name`.
  int Convert(const zqtest::RenderedPage& page, int format, bool merge, const std::string& name) {
    GlobalDib dib(zqtest::GreyDib(page, kDpi));
    int handle = -1;
    if (int r = TYRInitConvert(&handle, platform::Utf8ToUtf16(File(name)).c_str(), format, nullptr); r != 0) return r;
    TYRSetCellMerge(handle, merge ? 1 : 0);
    const int converted = zqtest::ConvertThroughEngine(handle, static_cast<TYR::TYREngine*>(engine_), dib.get());
    const int finished = TYRTerminateConvert(handle, nullptr);
    return converted != 0 ? converted : finished;
  }
  // LibreOffice prints the packages as PDF files beside them, in one run.
  void Print(const std::vector<std::string>& names) {
    std::vector<std::string> argv = {"/usr/bin/soffice", "--headless", "-env:UserInstallation=file://" + File("profile"),
                                     "--convert-to", "pdf", "--outdir", folder_.Path()};
    for (const std::string& name : names) argv.push_back(File(name));
    const zqtest::ToolResult r = zqtest::RunTool(argv);
    ASSERT_EQ(r.status, 0) << r.output;
  }
  std::string File(const std::string& name) const { return folder_.Path() + "/" + name; }
  struct Release {
    void operator()(void* engine) const { TYRReleaseEngine(engine); }
  };
  zqtest::TestFolder folder_;
  void* engine_ = nullptr;
  std::unique_ptr<void, Release> engineHeld_;
};

// The sizes of the runs of each paragraph of a word-processing package's
// body (text boxes included), by the paragraph's folded letters.
std::map<std::u32string, std::vector<double>> ParagraphSizes(const std::string& documentXml) {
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

TEST_F(OfficeMixedPageTest, EveryLineShowsWholeOnOneLineAtItsPrintedSize) {
  zqtest::RenderedPage page;
  ASSERT_TRUE(zqtest::DrawStackedPage(zqtest::MixedPage(), zqtest::kNotoSans, kDpi, 2400, &page));
  struct Job {
    const char* name;
    int format;
    bool merge;
  } jobs[] = {{"placed.docx", 26, true}, {"grid.xlsx", 28, false}, {"slide.pptx", 29, true}};
  std::vector<std::string> names;
  for (const Job& j : jobs) {
    ASSERT_EQ(Convert(page, j.format, j.merge, j.name), 0) << j.name;
    EXPECT_EQ(zqtest::CheckPackage(File(j.name)), "") << j.name;
    names.push_back(j.name);
  }
  Print(names);

  // Each printed line is one line of the drawn page: none is missing, none
  // is broken in two (the engine may misread a character or two).
  const std::vector<std::string> printed = PrintedLines();
  for (const Job& j : jobs) {
    const std::string pdf = File(std::string(j.name).substr(0, std::string(j.name).find('.')) + ".pdf");
    const std::string text = zqtest::RunTool({"pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"}).output;
    std::vector<std::u32string> drawn;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (!Folded(line).empty()) drawn.push_back(Folded(line));
    EXPECT_EQ(drawn.size(), printed.size()) << j.name << "\n" << text;
    for (const std::string& line : printed) {
      const std::u32string want = Folded(line);
      size_t best = SIZE_MAX;
      for (const std::u32string& d : drawn) best = std::min(best, zqtest::Distance(want, d));
      EXPECT_LE(best, std::max<size_t>(2, want.size() / 10)) << j.name << ": " << line << "\n" << text;
    }
  }

  // The workbook's runs are at the sizes of their lines; no space is left
  // at a size of its own (the largest a cell can hold, 409 points, hid
  // the lines that held one).
  for (const char* part : {"xl/sharedStrings.xml", "xl/styles.xml"}) {
    const std::string xml = zqtest::PackageEntry(File("grid.xlsx"), part);
    const std::regex size("<sz val=\"([0-9.]+)\"/>");
    for (auto s = std::sregex_iterator(xml.begin(), xml.end(), size); s != std::sregex_iterator(); ++s)
      EXPECT_LE(std::stod((*s)[1]), 72) << part;
  }

  // Lines of figures or Latin alone are written near the size they were
  // printed at, as are the Japanese ones.
  const auto sizes = ParagraphSizes(zqtest::PackageEntry(File("placed.docx"), "word/document.xml"));
  int checked = 0;
  for (const zqtest::PagePart& part : zqtest::MixedPage()) {
    for (const std::string& line : part.lines) {
      const std::u32string want = Folded(line);
      for (const auto& [letters, runs] : sizes) {
        if (zqtest::Distance(want, letters) > std::max<size_t>(2, want.size() / 10)) continue;
        ++checked;
        for (double s : runs) EXPECT_NEAR(s, part.points, part.points * 0.15) << line;
      }
    }
  }
  EXPECT_GE(checked, static_cast<int>(printed.size()) - 1);

  // The searchable PDF's text layer takes the same sizes: a reader's word
  // boxes are as tall as the type.
  ASSERT_EQ(Convert(page, 10, true, "layer.pdf"), 0);
  const std::string words = zqtest::RunTool({"pdftotext", "-bbox", File("layer.pdf"), "-"}).output;
  const std::regex word("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">([^<]*)</word>");
  int measured = 0;
  for (auto w = std::sregex_iterator(words.begin(), words.end(), word); w != std::sregex_iterator(); ++w) {
    const std::u32string letters = Folded((*w)[3]);
    for (const zqtest::PagePart& part : zqtest::MixedPage()) {
      for (const std::string& line : part.lines) {
        // The line's first word, or the whole line, read near enough.
        const std::u32string want = Folded(line);
        const bool first = letters.size() >= 4 && want.find(letters) == 0;
        if (!first && zqtest::Distance(letters, want) > std::max<size_t>(2, want.size() / 10)) continue;
        ++measured;
        EXPECT_NEAR(std::stod((*w)[2]) - std::stod((*w)[1]), part.points, part.points * 0.15) << line;
      }
    }
  }
  EXPECT_GE(measured, static_cast<int>(printed.size()) - 2);
}

// A block of four vertical columns in a workbook, laid out or rebuilt as
// one grid: LibreOffice draws every character, the columns from the
// right; no cell ends in a line break.
TEST_F(OfficeMixedPageTest, AVerticalBlockShowsWholeInAWorkbook) {
  const zqtest::PageText& text = zqtest::VerticalPage();
  zqtest::RenderedPage page;
  ASSERT_TRUE(zqtest::DrawPage(text, zqtest::kNotoSans, 12, kDpi, 1800, 1400, &page));
  for (const bool merge : {true, false}) {
    const std::string name = merge ? "laid.xlsx" : "grid.xlsx";
    ASSERT_EQ(Convert(page, 28, merge, name), 0);
    EXPECT_EQ(zqtest::CheckPackage(File(name)), "") << name;
    const zqtest::ToolResult cells = zqtest::RunTool(
        {"/usr/bin/python3", "-c",
         "import sys, openpyxl\n"
         "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows():\n"
         "  for c in row:\n"
         "    if isinstance(c.value, str): print(repr(c.value))\n",
         File(name)});
    ASSERT_EQ(cells.status, 0) << cells.output;
    EXPECT_EQ(cells.output.find("\\n'"), std::string::npos) << name << "\n" << cells.output;
  }
  Print({"laid.xlsx", "grid.xlsx"});
  for (const char* pdf : {"laid.pdf", "grid.pdf"}) {
    // The drawn characters, column by column from the right, top down.
    const std::string layout = zqtest::RunTool({"pdftotext", "-bbox", File(pdf), "-"}).output;
    const std::regex word("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>");
    struct Drawn {
      double x, y;
      std::string text;
    };
    std::vector<Drawn> drawn;
    for (auto w = std::sregex_iterator(layout.begin(), layout.end(), word); w != std::sregex_iterator(); ++w)
      drawn.push_back({std::stod((*w)[1]), std::stod((*w)[2]), (*w)[3]});
    // A character more than 6 points left of its column's first starts the
    // next column.
    std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.x > b.x; });
    std::vector<std::vector<Drawn>> columns;
    for (const Drawn& d : drawn) {
      if (columns.empty() || columns.back().front().x - d.x > 6) columns.emplace_back();
      columns.back().push_back(d);
    }
    std::string read;
    for (std::vector<Drawn>& column : columns) {
      std::sort(column.begin(), column.end(), [](const Drawn& a, const Drawn& b) { return a.y < b.y; });
      for (const Drawn& d : column) read += d.text;
    }
    const double cer = zqtest::CharacterErrorRate(text, read);
    std::printf("vertical block in %s as LibreOffice draws it: CER %.2f %%\n%s\n", pdf, 100 * cer, read.c_str());
    EXPECT_LE(cer, 0.03) << pdf << ": " << read;
  }
}

}  // namespace
