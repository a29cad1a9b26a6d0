// A page of office prose as a scanner sees it (a heading, Japanese lines
// with Latin words, spaces and figures, lines of figures or Latin alone, a
// photograph with its caption) through the real engine and the driver
// into the word-processing, spreadsheet and presentation formats, as
// LibreOffice draws them: every line shows, whole, on one line, at about
// the size it was printed at; and a vertical block in a laid-out workbook
// shows whole.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "office_engine_fixture.h"

namespace {

constexpr int kDpi = 300;

using zqtest::Folded;
using zqtest::ParagraphSizes;

// The printed lines of the mixed page, in order.
std::vector<std::string> PrintedLines() {
  std::vector<std::string> lines;
  for (const zqtest::PagePart& part : zqtest::MixedPage()) lines.insert(lines.end(), part.lines.begin(), part.lines.end());
  return lines;
}

class OfficeMixedPageTest : public zqtest::OfficeEngineTest {
 protected:
  void SetUp() override {
    if (access(zqtest::kNotoSans, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
    OfficeEngineTest::SetUp();
  }
  // The page through the engine into a job of `format` writing `name`.
  int Convert(const zqtest::RenderedPage& page, int format, bool merge, const std::string& name) {
    return OfficeEngineTest::Convert(page, kDpi, format, merge, name);
  }
};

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
