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
// them and a photograph. The heading's box and the picture stand in a
// header part of their page, placed from the page's corner where they
// were printed; LibreOffice draws the picture there (within 2 mm), over
// none of the columns, and the heading set horizontally where it was.
TEST(WordConsumers, LibreOfficeDrawsTheHeadingsAndPicturesOfVerticalPagesWhereTheyWerePrinted) {
  TestFolder folder;
  std::vector<uint8_t> blue;
  for (int i = 0; i < 120 * 80; ++i) blue.insert(blue.end(), {0, 0, 255});
  WriteJpegPixels(folder.File("photo.jpg"), 120, 80, 3, blue);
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
  // Each shape in its page's header part, from the page's corner (points).
  const double pt = 72 / 300.0;
  const std::regex box("margin-left:(-?[0-9.]+)pt;margin-top:(-?[0-9.]+)pt;mso-position-horizontal-relative:page"),
      picture("left:(-?[0-9.]+)pt;top:(-?[0-9.]+)pt;mso-position-horizontal-relative:page;[^\"]*width");
  EXPECT_EQ(DocumentXml(out).find("<v:shape "), std::string::npos);
  for (int p = 1; p <= kPages; ++p) {
    const std::string xml = PackageEntry(out, "word/header" + std::to_string(p) + ".xml");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, box)) << xml;
    EXPECT_NEAR(std::stod(m[1]), 400 * pt, 1);
    EXPECT_NEAR(std::stod(m[2]), 300 * pt, 1);
    ASSERT_TRUE(std::regex_search(xml, m, picture)) << xml;
    EXPECT_NEAR(std::stod(m[1]), 400 * pt, 1);
    EXPECT_NEAR(std::stod(m[2]), 1700 * pt, 1);
  }

  ToolResult convert = RunTool({"libreoffice", "-env:UserInstallation=file://" + folder.File("profile"), "--headless",
                                "--convert-to", "pdf", "--outdir", folder.Path(), out});
  ASSERT_EQ(convert.status, 0) << convert.output;
  const std::string pdf = folder.File("vertical.pdf");
  ASSERT_EQ(GetPdfInfo(pdf).pages, kPages);
  const std::regex word("<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" xMax=\"([\\d.-]+)\" yMax=\"([\\d.-]+)\">([^<]*)</word>");
  for (int p = 1; p <= kPages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    // The photograph's blue pixels, rendered at 36 dpi (2 points each).
    const std::string ppm = RunTool({"pdftoppm", "-r", "36", "-f", std::to_string(p), "-l", std::to_string(p), pdf}).output;
    int width = 0, height = 0;
    size_t header = 0;
    for (int fields = 0; fields < 3 && header < ppm.size(); ++header)
      if (ppm[header] == '\n') ++fields;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d", &width, &height), 2);
    double left = 1e9, top = 1e9, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const size_t at = header + 3 * (size_t(y) * width + x);
        if (at + 2 >= ppm.size()) break;
        if (uint8_t(ppm[at + 2]) > 180 && uint8_t(ppm[at]) < 90 && uint8_t(ppm[at + 1]) < 90) {
          left = std::min(left, x * 2.0), top = std::min(top, y * 2.0);
          right = std::max(right, x * 2.0 + 2), bottom = std::max(bottom, y * 2.0 + 2);
        }
      }
    const double mm2 = 72 / 25.4 * 2;
    EXPECT_NEAR(left, 400 * pt, mm2);
    EXPECT_NEAR(top, 1700 * pt, mm2);
    EXPECT_NEAR(right, 1600 * pt, mm2);
    EXPECT_NEAR(bottom, 2500 * pt, mm2);
    // The heading's characters on one line, left to right from where it
    // was printed; every character of the columns outside the picture.
    const std::string words =
        RunTool({"pdftotext", "-bbox", "-f", std::to_string(p), "-l", std::to_string(p), pdf, "-"}).output;
    std::vector<std::pair<double, std::string>> headingWords;
    std::string body;
    double headingTop = -1;
    for (auto w = std::sregex_iterator(words.begin(), words.end(), word); w != std::sregex_iterator(); ++w) {
      const double x0 = std::stod((*w)[1]), y0 = std::stod((*w)[2]), x1 = std::stod((*w)[3]), y1 = std::stod((*w)[4]);
      const std::string text = (*w)[5];
      if (heading.find(text) != std::string::npos && y1 < 600 * pt) {  // above the columns
        headingWords.emplace_back(x0, text);
        if (headingTop < 0) headingTop = y0;
        EXPECT_NEAR(y0, headingTop, 2) << text;
        continue;
      }
      body += text;
      EXPECT_TRUE(x1 <= left || x0 >= right || y1 <= top || y0 >= bottom) << text << " under the picture";
    }
    std::sort(headingWords.begin(), headingWords.end());
    std::string read;
    for (const auto& [x, text] : headingWords) read += text;
    EXPECT_EQ(read, heading);
    ASSERT_FALSE(headingWords.empty());
    EXPECT_NEAR(headingWords.front().first, 400 * pt, mm2);
    EXPECT_NEAR(headingTop, 300 * pt, 4 * mm2);
    for (const std::string& column : columns)
      for (char16_t c : platform::Utf8ToUtf16(column))
        EXPECT_NE(body.find(platform::Utf16ToUtf8(std::u16string(1, c))), std::string::npos);
  }
}

}  // namespace
