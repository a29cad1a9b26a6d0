// Real readers of the packages: python-docx finds the text, tables and
// pictures; LibreOffice lays the package out as a PDF with the page text
// and the page sizes of the writer, the headings and pictures of vertical
// pages on their pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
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

// Two pages: A4 at 300 dpi with a heading printed larger than the region
// it was read from, two lines of text, a table with merged cells, a
// picture and a vertical column; a landscape page at 200 dpi with one line
// of text.
void TwoPages(CZqDocDocument* doc, const std::string& picture) {
  AddFont(doc, 12);
  AddFont(doc, 16, 0x0000FF, 1);
  AddFont(doc, 24);
  CZqDocPage* first = AddPage(doc, 2480, 3508, 300);
  auto* heading = new CZqDocRegionCharacter(300, 150, 1100, 230);
  AddLine(heading, "Heading gyp", 300, 150, 70, 80, 2);
  first->AddRegion(heading);
  AddText(first, {"Invoice 2026", "Paid in full"}, 300, 300, 50, 1);
  AddText(first, {"\xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d", "\xe4\xba\x8c\xe8\xa1\x8c"}, 2000, 1400, 50, 0, true);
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
            "text Item\ntext Sum\ntext Tea\ntext Cakes\ntext Heading gyp\ntext Invoice 2026\ntext Paid in full\n"
            "text \xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d\ntext \xe4\xba\x8c\xe8\xa1\x8c\ntext Second page\n"
            "table 2 3 Item,Item,Sum|Tea,Cakes,Sum\n"
            "picture /word/media/page1_1.jpg image/jpeg " + jpeg + "\n"
            "sizes 12 16 24\n"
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
  const std::string page2 = RunTool({"pdftotext", "-f", "2", "-l", "2", pdf, "-"}).output;
  EXPECT_EQ(Words(page2), Words("Second page"));
  // Every word of the first page shows whole on the rendered page (a box
  // one line tall would cut the larger heading in half), and the vertical
  // region's lines are columns from the right, their characters one below
  // the other.
  const ToolResult rendered = RunTool({"/usr/bin/python3", std::string(std::getenv("TYR_SOURCE_DIR")) +
                                       "/writers/ooxml/tests/rendered_words.py", pdf, "1"});
  ASSERT_EQ(rendered.status, 0) << rendered.output;
  std::istringstream lines(rendered.output);
  std::string text, state, found;
  double left, top, right, bottom;
  const std::vector<std::vector<std::string>> columns = {{"\xe7\xb8\xa6", "\xe6\x9b\xb8", "\xe3\x81\x8d"},
                                                         {"\xe4\xba\x8c", "\xe8\xa1\x8c"}};
  std::map<std::string, std::pair<double, double>> at;  // each vertical character's left and top
  while (lines >> text >> left >> top >> right >> bottom >> state) {
    EXPECT_EQ(state, "whole") << text;
    at[text] = {left, top};
    found += text + " ";
  }
  EXPECT_EQ(Words(found), Words("Heading gyp Invoice 2026 Paid in full Item Sum Tea Cakes \xe7\xb8\xa6 \xe6\x9b\xb8 "
                                "\xe3\x81\x8d \xe4\xba\x8c \xe8\xa1\x8c"))
      << rendered.output;
  for (const auto& column : columns)
    for (size_t i = 1; i < column.size(); ++i) {
      EXPECT_NEAR(at[column[i]].first, at[column[0]].first, 1.0) << rendered.output;
      EXPECT_GT(at[column[i]].second, at[column[i - 1]].second) << rendered.output;
    }
  EXPECT_LT(at[columns[1][0]].first, at[columns[0][0]].first - 5) << rendered.output;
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

// Vertical pages in the flowing layout (the driver's format 27), as a job
// of several pages: columns of vertical text, a horizontal heading over
// them and a photograph. The heading's box and the picture are placed
// where they were printed, measured from the margins, and LibreOffice
// draws both on their own page.
TEST(WordConsumers, LibreOfficeDrawsTheHeadingsAndPicturesOfVerticalPagesOnThePage) {
  TestFolder folder;
  WriteJpegPixels(folder.File("photo.jpg"), 120, 80, 1, std::vector<uint8_t>(120 * 80, 40));
  const std::string heading = "\xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d\xe3\x81\xae\xe7\xa2\xba\xe8\xaa\x8d";  // 縦書きの確認
  const std::vector<std::string> columns = {
      "\xe6\x98\xa5\xe3\x81\xae\xe6\x97\xa5\xe5\xb7\xae\xe3\x81\x97\xe3\x81\x8c\xe7\xaa\x93\xe3\x81\x8b\xe3\x82\x89",
      "\xe5\xba\xad\xe3\x81\xae\xe6\xa1\x9c\xe3\x81\x8c\xe5\x92\xb2\xe3\x81\x8d\xe5\xa7\x8b\xe3\x82\x81\xe3\x81\x9f",
      "\xe5\xad\x90\xe4\xbe\x9b\xe3\x81\x9f\xe3\x81\xa1\xe3\x81\xaf\xe5\xa4\x96\xe3\x81\xa7\xe9\x81\x8a\xe3\x81\xb6"};
  constexpr int kPages = 3;
  CZqDocDocument doc;
  AddFont(&doc, 14);
  for (int p = 0; p < kPages; ++p) {
    CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
    AddText(page, {heading}, 400, 300, 70);                         // across the page's top
    AddText(page, columns, 2100, 600, 60, 0, true);                 // columns from the right
    AddPicture(page, folder.File("photo.jpg"), 400, 1700, 1600, 2500);
  }
  const std::string out = folder.File("vertical.docx");
  ASSERT_EQ(SaveDocx(out, &doc, ZQCNVMNG_FLAG_1 | ZQCNVMNG_FLAG_2), 0);
  EXPECT_EQ(CheckPackage(out), "");
  // Each shape from the margins as printed: its left and top (points),
  // the margins being those the writer set from the text.
  const std::string xml = DocumentXml(out);
  const std::regex margins("<w:pgMar w:left=\"(\\d+)\" w:top=\"(\\d+)\""),
      box("margin-left:(-?[0-9.]+)pt;margin-top:(-?[0-9.]+)pt"), picture("left:(-?[0-9.]+)pt;top:(-?[0-9.]+)pt;width");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(xml, m, margins)) << xml;
  const double marginLeft = std::stod(m[1]) / 20, marginTop = std::stod(m[2]) / 20;
  int boxes = 0, pictures = 0;
  for (auto b = std::sregex_iterator(xml.begin(), xml.end(), box); b != std::sregex_iterator(); ++b, ++boxes) {
    EXPECT_NEAR(std::stod((*b)[1]) + marginLeft, 400 * 72 / 300.0, 1) << (*b)[0];
    EXPECT_NEAR(std::stod((*b)[2]) + marginTop, 300 * 72 / 300.0, 1) << (*b)[0];
  }
  for (auto b = std::sregex_iterator(xml.begin(), xml.end(), picture); b != std::sregex_iterator(); ++b, ++pictures) {
    EXPECT_NEAR(std::stod((*b)[1]) + marginLeft, 400 * 72 / 300.0, 1) << (*b)[0];
    EXPECT_NEAR(std::stod((*b)[2]) + marginTop, 1700 * 72 / 300.0, 1) << (*b)[0];
  }
  EXPECT_EQ(boxes, kPages);
  EXPECT_EQ(pictures, kPages);

  ToolResult convert = RunTool({"libreoffice", "-env:UserInstallation=file://" + folder.File("profile"), "--headless",
                                "--convert-to", "pdf", "--outdir", folder.Path(), out});
  ASSERT_EQ(convert.status, 0) << convert.output;
  const std::string pdf = folder.File("vertical.pdf");
  ASSERT_EQ(GetPdfInfo(pdf).pages, kPages);
  const double width = 2480 * 72 / 300.0, height = 3508 * 72 / 300.0;
  for (int p = 1; p <= kPages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    // Every character of the heading drawn within the page.
    const std::string words =
        RunTool({"pdftotext", "-bbox", "-f", std::to_string(p), "-l", std::to_string(p), pdf, "-"}).output;
    const std::regex word("<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" xMax=\"([\\d.-]+)\" yMax=\"([\\d.-]+)\">([^<]*)</word>");
    std::string onPage;
    for (auto w = std::sregex_iterator(words.begin(), words.end(), word); w != std::sregex_iterator(); ++w)
      if (std::stod((*w)[1]) >= 0 && std::stod((*w)[2]) >= 0 && std::stod((*w)[3]) <= width && std::stod((*w)[4]) <= height)
        onPage += (*w)[5];
    for (char16_t c : platform::Utf8ToUtf16(heading))
      EXPECT_NE(onPage.find(platform::Utf16ToUtf8(std::u16string(1, c))), std::string::npos) << onPage;
    // The photograph drawn on the page: its dark pixels, rendered at 18 dpi
    // (a quarter of a point each), cover most of its size.
    const std::string gray = RunTool({"pdftoppm", "-r", "18", "-gray", "-f", std::to_string(p), "-l",
                                      std::to_string(p), pdf}).output;
    size_t header = 0;
    for (int fields = 0; fields < 3 && header < gray.size(); ++header)
      if (gray[header] == '\n') ++fields;
    const size_t dark = static_cast<size_t>(
        std::count_if(gray.begin() + static_cast<long>(header), gray.end(), [](char v) { return uint8_t(v) < 80; }));
    const double area = (1200 * 18 / 300.0) * (800 * 18 / 300.0);
    EXPECT_GE(dark, 0.6 * area) << "dark pixels";
  }
}

}  // namespace
