// Recognised pages through the real engine, the driver's Office back-end
// and the word-processing writer beside the driver: the package passes
// the package checks, python-docx reads the page text out of it, and
// LibreOffice lays it out on the page's own size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>

#include "engine/TYRFlat.h"
#include "package_checks.h"
#include "pdf_fixture.h"
#include "platform/codepage.h"
#include "rendered_pages.h"
#include "writer_names.h"
#include "zqcnvfn/zqcnvfn.h"

namespace {

constexpr int kDpi = 300;

class OfficeDocxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(zqtest::kNotoSans, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    if (!std::filesystem::exists(self / "libzqooxmlword.so")) GTEST_SKIP() << "no word-processing writer built";
    zqcnv::SetWriterNames({"libzqtxt.so", "libzqcsv.so"});  // and the Office writers' own names
    ASSERT_EQ(TYRGetEngine(&engine_, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
    engineHeld_.reset(engine_);
  }
  // One rendered page recognised by the engine, as a job of `format`
  // writing `name` in the test's folder; the driver's code.
  int Convert(const zqtest::PageText& text, int format, const std::string& name, double points = 12,
              int width = 1800) {
    zqtest::RenderedPage page;
    if (!zqtest::DrawPage(text, zqtest::kNotoSans, points, kDpi, width, 1400, &page)) return -2;
    GlobalDib dib(zqtest::GreyDib(page, kDpi));
    int handle = -1;
    if (int r = TYRInitConvert(&handle, platform::Utf8ToUtf16(File(name)).c_str(), format, nullptr); r != 0) return r;
    const int converted = zqtest::ConvertThroughEngine(handle, static_cast<TYR::TYREngine*>(engine_), dib.get());
    const int finished = TYRTerminateConvert(handle, nullptr);
    return converted != 0 ? converted : finished;
  }
  std::string File(const std::string& name) const { return folder_.Path() + "/" + name; }
  // What python-docx finds, one fact a line ("text ...", "table ...").
  static std::string ReadDocx(const std::string& docx) {
    const zqtest::ToolResult r = zqtest::RunTool(
        {"/usr/bin/python3", std::string(std::getenv("TYR_SOURCE_DIR")) + "/writers/docx/tests/read_docx.py", docx});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
  }
  // The paragraph texts of what python-docx found, one a line.
  static std::string Texts(const std::string& read) {
    std::string text;
    for (size_t at = 0; (at = read.find("text ", at)) != std::string::npos;) {
      const size_t end = read.find('\n', at);
      text += read.substr(at + 5, end - at - 5) + "\n";
      at = end;
    }
    return text;
  }
  struct Release {
    void operator()(void* engine) const { TYRReleaseEngine(engine); }
  };
  zqtest::TestFolder folder_;
  void* engine_ = nullptr;
  std::unique_ptr<void, Release> engineHeld_;
};

// Both layouts of the driver (26 placed, 27 flowing) on horizontal,
// vertical and table pages: every package is sound and holds the page text.
TEST_F(OfficeDocxTest, RecognisedPagesGiveSoundPackagesWithTheirText) {
  struct Case {
    const char* name;
    const zqtest::PageText& text;
    int format;
  } cases[] = {
      {"horizontal, placed", zqtest::HorizontalPage(), 26},
      {"horizontal, flowing", zqtest::HorizontalPage(), 27},
      {"vertical, flowing", zqtest::VerticalPage(), 27},
      {"table, placed", zqtest::TablePage(), 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = File("page.docx");
    ASSERT_EQ(Convert(c.text, c.format, "page.docx"), 0);
    EXPECT_EQ(zqtest::CheckPackage(out), "");
    const std::string found = ReadDocx(out);
    const std::string read = Texts(found);
    const double cer = zqtest::CharacterErrorRate(c.text, read);
    std::printf("docx (%s): CER %.2f %%\n%s", c.name, 100 * cer, found.c_str());
    EXPECT_LE(cer, 0.02) << read;
    if (c.text.table) {
      EXPECT_NE(found.find("table 4 3 "), std::string::npos) << found;  // the ruled grid's cells
    }
  }
}

// The flowing package laid out by LibreOffice: the page text on a page of
// the scanned page's size (1800 x 1400 pixels at 300 dpi: 432 x 336 points).
TEST_F(OfficeDocxTest, LibreOfficeLaysOutARecognisedPage) {
  const zqtest::PageText& text = zqtest::HorizontalPage();
  ASSERT_EQ(Convert(text, 27, "scan.docx"), 0);
  const zqtest::ToolResult convert =
      zqtest::RunTool({"libreoffice", "-env:UserInstallation=file://" + File("profile"), "--headless",
                       "--convert-to", "pdf", "--outdir", folder_.Path(), File("scan.docx")});
  ASSERT_EQ(convert.status, 0) << convert.output;
  const std::string pdf = File("scan.pdf");
  const std::string read = zqtest::RunTool({"pdftotext", "-enc", "UTF-8", pdf, "-"}).output;
  const double cer = zqtest::CharacterErrorRate(text, read);
  std::printf("docx laid out by LibreOffice: CER %.2f %%\n%s", 100 * cer, read.c_str());
  EXPECT_LE(cer, 0.02) << read;
  const zqtest::PdfInfo info = zqtest::GetPdfInfo(pdf);
  EXPECT_EQ(info.pages, 1);
  double w = 0, h = 0;
  ASSERT_EQ(std::sscanf(info.pageSize.c_str(), "%lf x %lf", &w, &h), 2) << info.pageSize;
  EXPECT_NEAR(w, 432, 0.5);  // LibreOffice keeps sizes in hundredths of a millimetre
  EXPECT_NEAR(h, 336, 0.5);
}

// Lines of Japanese with English words printed at 11.5 points keep their
// size within a point in the word-processing, presentation and spreadsheet
// output alike, whichever script a line begins with.
TEST_F(OfficeDocxTest, MixedLinesKeepTheirPrintedSizeInEveryFormat) {
  const zqtest::PageText text{{"Windows 11 の設定画面を開きます。", "会議の資料は PDF 形式で配布します。",
                               "お問い合わせは support@example.com まで。"},
                              false, false};
  std::vector<double> sizes;
  auto collect = [&](const std::string& found, const std::string& pattern, double scale) {
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(found.begin(), found.end(), re); it != std::sregex_iterator(); ++it)
      sizes.push_back(std::stod((*it)[1]) * scale);
  };
  ASSERT_EQ(Convert(text, 26, "mixed.docx", 11.5, 2400), 0);
  const std::string docx = ReadDocx(File("mixed.docx"));
  const size_t at = docx.find("sizes ");
  ASSERT_NE(at, std::string::npos) << docx;
  collect(docx.substr(at, docx.find('\n', at) - at), " ([0-9.]+)", 1);
  ASSERT_EQ(Convert(text, 29, "mixed.pptx", 11.5, 2400), 0);
  collect(zqtest::PackageEntry(File("mixed.pptx"), "ppt/slides/slide1.xml"), "<a:rPr [^>]*sz=\"(\\d+)\"", 0.01);
  ASSERT_EQ(Convert(text, 28, "mixed.xlsx", 11.5, 2400), 0);
  const zqtest::ToolResult fonts = zqtest::RunTool(
      {"/usr/bin/python3", "-c",
       "import sys, openpyxl\n"
       "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows():\n"
       "  for c in row:\n"
       "    if c.value: print('size', c.font.sz)\n",
       File("mixed.xlsx")});
  ASSERT_EQ(fonts.status, 0) << fonts.output;
  collect(fonts.output, "size ([0-9.]+)", 1);
  ASSERT_GE(sizes.size(), 3u);
  for (double size : sizes) EXPECT_NEAR(size, 11.5, 1.0);
}

}  // namespace
