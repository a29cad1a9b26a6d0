// The save entry as the conversion driver calls it, through the shared
// library, and the real consumer: LibreOffice opens the package and
// prints it as a PDF of the slide size with the page's text, each short
// heading that mixes kanji and figures on one line, and each cell of a
// tight table on one line in its row.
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

// A list of members as printed: names, sections and extensions in a ruled
// table whose columns are as wide as their longest text's ink and a gap
// of half a millimetre either side, at the sizes of a small print; the
// faces the conversion driver names for a slide.
struct MemberList {
  std::vector<std::string> texts;  // row by row
  std::vector<double> lefts, widths;
  double top = 0, rowHeight = 0;   // points
};

MemberList AddMemberList(CZqDocDocument& doc, CZqDocPage* page, int dpi, double points, double leftPt, double topPt) {
  MemberList list;
  list.texts = {
      "\xe4\xb8\xad\xe6\x9d\x91\xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89",  // 中村さくら
      "\xe7\xb7\x8f\xe5\x8b\x99\xe8\xaa\xb2",                                // 総務課
      "\xe5\x86\x85\xe7\xb7\x9a" "2041",                                      // 内線2041
      "\xe4\xbd\x90\xe3\x80\x85\xe6\x9c\xa8\xe5\x81\xa5",                  // 佐々木健
      "\xe5\x96\xb6\xe6\xa5\xad\xe9\x83\xa8",                                // 営業部
      "\xe5\x86\x85\xe7\xb7\x9a" "3107",                                      // 内線3107
      "\xe3\x81\xbf\xe3\x82\x84\xe3\x81\x96\xe3\x81\x8d\xe3\x81\x82\xe3\x82\x84",  // みやざきあや
      "\xe7\xb5\x8c\xe7\x90\x86\xe8\xaa\xb2",                                // 経理課
      "\xe5\x86\x85\xe7\xb7\x9a" "5520",                                      // 内線5520
  };
  const double px = dpi / 72.0, em = points * px, gap = 0.5 / 25.4 * dpi, ascii = 0.55;
  auto* font = new CZqDocFont(platform::Utf8ToCp932(zqtest::kGothicFace).c_str(), static_cast<float>(points), 0, 0, 0,
                              0, 0, 0, ZqDocFontAlign{});
  font->SetFontNameE("Times New Roman");
  const int index = doc.AddFont(font);
  std::vector<int> widths(3, 0);
  for (size_t i = 0; i < list.texts.size(); ++i) {
    double ink = 0;
    for (char16_t c : platform::Utf8ToUtf16(list.texts[i])) ink += c < 0x80 ? em * ascii : em;
    widths[i % 3] = std::max(widths[i % 3], static_cast<int>(std::ceil(ink * 0.95 + 2 * gap)));
  }
  const int height = static_cast<int>(std::ceil(em * 1.2 + 2 * gap));
  const double x = leftPt * px, y = topPt * px;
  const int rows = static_cast<int>(list.texts.size() / 3);
  CZqDocRegionTable* table = pptxtest::AddTable(page, x, y, 3, rows, 1, height);
  table->SetRect(x, y, x + widths[0] + widths[1] + widths[2], y + rows * height);
  for (int c = 0; c < 3; ++c) table->SetColumnWidth(c, widths[c]);
  double at = x;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < rows; ++r) {
      CZqDocRegionTableCell* cell = table->GetCell(c, r);
      cell->SetRect(at, y + r * height, at + widths[c], y + (r + 1) * height);
      for (int side = 0; side < 4; ++side)
        cell->GetRuledLine(static_cast<CZqDocRegionTableCell::RuledLinePosition>(side))->SetType(CZqDocRuledLine::Solid);
      zqtest::AddPrintedLine(cell, list.texts[r * 3 + c], at + gap, y + r * height + gap + em * 0.1, points, index,
                             dpi, ascii);
    }
    list.lefts.push_back(static_cast<int>(at) / px);
    list.widths.push_back(widths[c] / px);
    at += widths[c];
  }
  list.top = static_cast<int>(y) / px;
  list.rowHeight = height / px;
  return list;
}

// Every cell of tight member lists keeps to one line in LibreOffice's
// printing of the slide, however little its cell is wider than the ink
// (at 300 and 200 dpi, 9.6 and 10.5 points).
TEST(PowerPointEntry, LibreOfficeKeepsEveryCellOnOneLine) {
  if (!fs::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  ZqCNVMNGSaveProc save = LoadEntry();
  ASSERT_NE(save, nullptr) << ::dlerror();
  zqtest::TestFolder folder;
  struct Case {
    int dpi;
    double points;
  } cases[] = {{300, 9.6}, {300, 10.5}, {200, 9.6}, {200, 10.5}};
  std::vector<std::string> outs;
  std::vector<MemberList> lists;
  for (const Case& c : cases) {
    CZqDocDocument doc;
    lists.push_back(AddMemberList(doc, pptxtest::AddPage(doc, 2480 * c.dpi / 300, 3508 * c.dpi / 300, c.dpi), c.dpi,
                                  c.points, 60, 80));
    _ZqCNVMNGINFO info{};
    outs.push_back(folder.File("members" + std::to_string(outs.size()) + ".pptx"));
    ASSERT_EQ(save(outs.back().c_str(), &doc, &info, nullptr, 0), ZQCNVMNG_OK);
    EXPECT_EQ(zqtest::CheckPackage(outs.back()), "");
  }
  ASSERT_EQ(zqtest::PrintWithLibreOffice(outs, folder.Path()), "");
  for (size_t i = 0; i < outs.size(); ++i) {
    SCOPED_TRACE(std::to_string(cases[i].dpi) + " dpi, " + std::to_string(cases[i].points) + " pt");
    const MemberList& list = lists[i];
    const std::vector<zqtest::RenderedChar> chars =
        zqtest::RenderedChars(outs[i].substr(0, outs[i].size() - 5) + ".pdf", 1);
    for (size_t t = 0; t < list.texts.size(); ++t) {
      const size_t r = t / 3, c = t % 3;
      // The slide is printed at the page's size: points are the page's.
      EXPECT_EQ(zqtest::CharLinesIn(chars, list.lefts[c], list.top + r * list.rowHeight, list.widths[c],
                                    list.rowHeight),
                list.texts[t]);
    }
  }
}

}  // namespace
