// The save entry as the conversion driver calls it, through the shared
// library, and the real consumer: LibreOffice opens the package and
// prints it as a PDF of the slide size with the page's text, each short
// heading that mixes kanji and figures on one line.
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "model_fixture.h"
#include "package_checks.h"
#include "printed_text.h"
#include "rendered_lines.h"
#include "test_support.h"
#include "zq/zqcnvmng.h"

namespace fs = std::filesystem;

namespace {

ZqCNVMNGSaveProc LoadEntry() {
  const std::string lib = std::string(std::getenv("TYR_BINARY_DIR")) + "/lib/libzqooxmlpowerpoint.so";
  void* module = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<ZqCNVMNGSaveProc>(::dlsym(module, kZqCNVMNGSavePPTX));
}

// A 100-dpi page of 827 x 583 pixels: a heading, a table of two cells and
// a picture.
void MakePage(CZqDocDocument& doc, const std::string& picture) {
  CZqDocPage* page = pptxtest::AddPage(doc, 827, 583, 100);
  const int heading = pptxtest::AddFont(doc, 24.0f);
  const int body = pptxtest::AddFont(doc, 12.0f);
  pptxtest::AddText(page, 60, 40, 600, 100, {u"Quarterly figures"}, heading);
  CZqDocRegionTable* table = pptxtest::AddTable(page, 60, 150, 2, 1, 200, 60);
  pptxtest::Fill(table->GetCell(0, 0), {u"alpha"}, body, 80, 170);
  pptxtest::Fill(table->GetCell(1, 0), {u"omega"}, body, 280, 170);
  for (int side = 0; side < 4; ++side)
    table->GetCell(0, 0)->GetRuledLine(static_cast<CZqDocRegionTableCell::RuledLinePosition>(side))
        ->SetType(CZqDocRuledLine::Solid);
  auto* image = new CZqDocRegionImage(500, 300, 700, 500);
  image->SetFilePath(picture.c_str());
  page->AddRegion(image);
}

TEST(PowerPointEntry, ResultsOfTheEntry) {
  ZqCNVMNGSaveProc save = LoadEntry();
  ASSERT_NE(save, nullptr) << ::dlerror();
  zqtest::TestFolder folder;
  _ZqCNVMNGINFO info{};
  EXPECT_EQ(save(folder.File("x.pptx").c_str(), nullptr, &info, nullptr, 0), ZQCNVMNG_NULL_DOCUMENT);
  EXPECT_FALSE(zqtest::Exists(folder.File("x.pptx")));
  // A picture that vanished fails the save; the output keeps what it held.
  CZqDocDocument doc;
  MakePage(doc, folder.File("gone.jpg"));
  zqtest::WriteFile(folder.File("x.pptx"), "before");
  EXPECT_EQ(save(folder.File("x.pptx").c_str(), &doc, &info, nullptr, 0), ZQCNVMNG_SAVE_FAILED_OTHER);
  EXPECT_EQ(zqtest::ReadFile(folder.File("x.pptx")), "before");
}

TEST(PowerPointEntry, LibreOfficePrintsTheSlideWithThePageText) {
  const std::string office = "/usr/bin/soffice";
  if (!fs::exists(office)) GTEST_SKIP() << "LibreOffice is not installed";
  ZqCNVMNGSaveProc save = LoadEntry();
  ASSERT_NE(save, nullptr) << ::dlerror();
  zqtest::TestFolder folder;
  zqtest::WriteJpeg(folder.File("pic.jpg"), 64, 64, 3);
  CZqDocDocument doc;
  MakePage(doc, folder.File("pic.jpg"));
  _ZqCNVMNGINFO info{};
  info.title = "Figures";
  const std::string work = folder.Path() + "/";
  std::snprintf(info.tempFolder, sizeof info.tempFolder, "%s", work.c_str());
  const std::string out = folder.File("slides.pptx");
  ASSERT_EQ(save(out.c_str(), &doc, &info, nullptr, 0), ZQCNVMNG_OK);
  EXPECT_FALSE(fs::exists(folder.File("PPTX")));  // the work folder is gone
  EXPECT_EQ(zqtest::CheckPackage(out), "");  // every part passes xmllint
  EXPECT_EQ(zqtest::PackageEntry(out, "ppt/media/slide1_1.jpg"), zqtest::ReadFile(folder.File("pic.jpg")));

  zqtest::ToolResult r = zqtest::RunTool({office, "--headless", "-env:UserInstallation=file://" + folder.File("profile"),
                                          "--convert-to", "pdf", "--outdir", folder.Path(), out});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string pdf = folder.File("slides.pdf");
  ASSERT_TRUE(fs::exists(pdf)) << r.output;
  // 827 x 583 pixels at 100 dpi: 595.44 x 419.76 points.
  const zqtest::PdfInfo pages = zqtest::GetPdfInfo(pdf);
  EXPECT_EQ(pages.pages, 1);
  double w = 0, h = 0;
  std::sscanf(pages.pageSize.c_str(), "%lf x %lf", &w, &h);
  EXPECT_NEAR(w, 595.44, 0.5) << pages.pageSize;
  EXPECT_NEAR(h, 419.76, 0.5) << pages.pageSize;
  const std::string text = zqtest::RunTool({"pdftotext", pdf, "-"}).output;
  for (const char* word : {"Quarterly figures", "alpha", "omega"}) EXPECT_NE(text.find(word), std::string::npos) << text;
  EXPECT_NE(zqtest::RunTool({"pdfimages", "-list", pdf}).output.find("jpeg"), std::string::npos);
}

// Text boxes wrap their lines: each is long enough for its heading with
// the space LibreOffice puts between kanji and figures.
TEST(PowerPointEntry, LibreOfficeKeepsMixedHeadingsOnOneLine) {
  if (!fs::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  ZqCNVMNGSaveProc save = LoadEntry();
  ASSERT_NE(save, nullptr) << ::dlerror();
  zqtest::TestFolder folder;
  CZqDocDocument doc;
  const std::vector<zqtest::PrintedHeading> headings =
      zqtest::AddMixedHeadingPage(doc, pptxtest::AddPage(doc, 2480, 3508, 300));
  _ZqCNVMNGINFO info{};
  const std::string out = folder.File("headings.pptx");
  ASSERT_EQ(save(out.c_str(), &doc, &info, nullptr, 0), ZQCNVMNG_OK);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  EXPECT_EQ(zqtest::PackageEntry(out, "ppt/slides/slide1.xml").find("wrap=\"none\""), std::string::npos);
  ASSERT_EQ(zqtest::PrintWithLibreOffice({out}, folder.Path()), "");
  const std::vector<zqtest::RenderedWord> words = zqtest::RenderedWords(folder.File("headings.pdf"), 1);
  for (const zqtest::PrintedHeading& h : headings)
    EXPECT_EQ(zqtest::LinesIn(words, h.left, h.top, zqtest::kHeadingReach, zqtest::kHeadingDepth), h.text)
        << h.points << " pt";
}

}  // namespace
