// Real readers of the packages: python-docx finds the text, tables and
// pictures; LibreOffice lays the package out as a PDF with the page text
// and the page sizes of the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "word_fixture.h"

namespace {

using namespace zqtest;

std::string Script() { return std::string(std::getenv("TYR_SOURCE_DIR")) + "/writers/docx/tests/read_docx.py"; }

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::sort(words.begin(), words.end());
  return words;
}

// Two pages: A4 at 300 dpi with a heading, a table with merged cells and a
// picture; a landscape page at 200 dpi with one line of text.
void TwoPages(CZqDocDocument* doc, const std::string& picture) {
  AddFont(doc, 12);
  AddFont(doc, 16, 0x0000FF, 1);
  CZqDocPage* first = AddPage(doc, 2480, 3508, 300);
  AddText(first, {"Invoice 2026", "Paid in full"}, 300, 300, 50, 1);
  CZqDocRegionTable* table = AddTable(first, 300, 800, {600, 600, 600}, {120, 120});
  SetCellText(table, 0, 0, "Item", 320, 840);
  table->GetCell(0, 0)->SetUnionRight(1);
  SetCellText(table, 2, 0, "Sum", 1520, 840);
  table->GetCell(2, 0)->SetUnionBottom(1);
  SetCellText(table, 0, 1, "Tea", 320, 960);
  SetCellText(table, 1, 1, "Cakes", 920, 960);
  AddPicture(first, picture, 300, 1400, 900, 1800);
  CZqDocPage* second = AddPage(doc, 2200, 1700, 200);
  AddText(second, {"Second page"}, 200, 200, 40);
}

TEST(WordConsumers, PythonDocxFindsTextTablesAndPictures) {
  TestFolder folder;
  WriteJpeg(folder.File("photo.jpg"), 60, 40, 3);
  CZqDocDocument doc;
  TwoPages(&doc, folder.File("photo.jpg"));
  const std::string out = folder.File("read.docx");
  ASSERT_EQ(SaveDocx(out, &doc), 0);
  ToolResult r = RunTool({"/usr/bin/python3", Script(), out});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string jpeg = std::to_string(ReadFile(folder.File("photo.jpg")).size());
  EXPECT_EQ(r.output,
            // Tables are anchored before the text boxes.
            "text Item\ntext Sum\ntext Tea\ntext Cakes\ntext Invoice 2026\ntext Paid in full\ntext Second page\n"
            "table 2 3 Item,Item,Sum|Tea,Cakes,Sum\n"
            "picture /word/media/page1_1.jpg image/jpg " + jpeg + "\n"
            "page 15840 12240\n");
}

TEST(WordConsumers, LibreOfficeLaysOutThePagesWithTheirTextAndSizes) {
  TestFolder folder;
  WriteJpeg(folder.File("photo.jpg"), 60, 40, 3);
  CZqDocDocument doc;
  TwoPages(&doc, folder.File("photo.jpg"));
  const std::string out = folder.File("layout.docx");
  ASSERT_EQ(SaveDocx(out, &doc), 0);
  // A profile of its own, so that a running LibreOffice is not disturbed.
  ToolResult convert = RunTool({"libreoffice", "-env:UserInstallation=file://" + folder.File("profile"), "--headless",
                                "--convert-to", "pdf", "--outdir", folder.Path(), out});
  ASSERT_EQ(convert.status, 0) << convert.output;
  const std::string pdf = folder.File("layout.pdf");
  ASSERT_TRUE(Exists(pdf)) << convert.output;
  EXPECT_EQ(GetPdfInfo(pdf).pages, 2);
  const std::string page1 = RunTool({"pdftotext", "-f", "1", "-l", "1", pdf, "-"}).output;
  const std::string page2 = RunTool({"pdftotext", "-f", "2", "-l", "2", pdf, "-"}).output;
  EXPECT_EQ(Words(page1), Words("Invoice 2026 Paid in full Item Sum Tea Cakes"));
  EXPECT_EQ(Words(page2), Words("Second page"));
  // Page sizes in points: twips / 20 (LibreOffice keeps them in hundredths
  // of a millimetre).
  struct Size {
    int page;
    double width, height;
  } sizes[] = {{1, 11904 / 20.0, 16838 / 20.0}, {2, 15840 / 20.0, 12240 / 20.0}};
  for (const Size& s : sizes) {
    const std::string info = RunTool({"pdfinfo", "-f", std::to_string(s.page), "-l", std::to_string(s.page), pdf}).output;
    const size_t at = info.find("size:");
    ASSERT_NE(at, std::string::npos) << info;
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.c_str() + at + 5, " %lf x %lf", &w, &h), 2) << info;
    EXPECT_NEAR(w, s.width, 0.5) << s.page;
    EXPECT_NEAR(h, s.height, 0.5) << s.page;
  }
}

}  // namespace
