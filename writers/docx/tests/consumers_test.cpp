// Real readers of the packages: python-docx finds the text, tables and
// pictures; LibreOffice lays the package out as a PDF with the page text
// and the page sizes of the writer, the headings and pictures of vertical
// pages on their pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// The pages of mixed documents in the flowing layout (the driver's format
// 27): a vertical page holds columns of vertical text, a horizontal heading
// over them and a blue photograph; a horizontal page a heading, lines of
// text and three red photographs, two side by side.
const std::string kVerticalHeading = "\xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d\xe3\x81\xae\xe7\xa2\xba\xe8\xaa\x8d";  // 縦書きの確認
const std::vector<std::string> kColumns = {
    "\xe6\x98\xa5\xe3\x81\xae\xe6\x97\xa5\xe5\xb7\xae\xe3\x81\x97\xe3\x81\x8c\xe7\xaa\x93\xe3\x81\x8b\xe3\x82\x89",
    "\xe5\xba\xad\xe3\x81\xae\xe6\xa1\x9c\xe3\x81\x8c\xe5\x92\xb2\xe3\x81\x8d\xe5\xa7\x8b\xe3\x82\x81\xe3\x81\x9f",
    "\xe5\xad\x90\xe4\xbe\x9b\xe3\x81\x9f\xe3\x81\xa1\xe3\x81\xaf\xe5\xa4\x96\xe3\x81\xa7\xe9\x81\x8a\xe3\x81\xb6"};
const std::string kHorizontalHeading = "\xe5\x86\x99\xe7\x9c\x9f\xe3\x81\xae\xe8\xa6\x8b\xe6\x9c\xac";  // 写真の見本
const std::vector<std::string> kLines = {
    "\xe6\xb8\xaf\xe3\x81\xae\xe6\x9c\x9d\xe3\x81\xaf\xe6\x97\xa9\xe3\x81\x84",        // 港の朝は早い
    "\xe5\xb8\x82\xe5\xa0\xb4\xe3\x81\xaf\xe8\xb3\x91\xe3\x82\x84\xe3\x81\x8b\xe3\x81\xa0"};  // 市場は賑やかだ
struct Rect {
  double left, top, right, bottom;  // pixels at 300 dpi
};
constexpr Rect kVerticalPicture{400, 1700, 1600, 2500};
constexpr Rect kHorizontalPictures[] = {{300, 700, 1100, 1300}, {1300, 700, 2100, 1300}, {300, 1500, 1100, 2100}};

void VerticalPage(CZqDocDocument* doc, const std::string& picture) {
  CZqDocPage* page = AddPage(doc, 2480, 3508, 300);
  AddText(page, {kVerticalHeading}, 400, 300, 70);  // across the page's top
  AddText(page, kColumns, 2100, 600, 60, 0, true);  // columns from the right
  AddPicture(page, picture, kVerticalPicture.left, kVerticalPicture.top, kVerticalPicture.right, kVerticalPicture.bottom);
}

void HorizontalPage(CZqDocDocument* doc, const std::string& picture) {
  CZqDocPage* page = AddPage(doc, 2480, 3508, 300);
  AddText(page, {kHorizontalHeading}, 300, 250, 70);
  AddText(page, kLines, 300, 450, 50);
  for (const Rect& r : kHorizontalPictures) AddPicture(page, picture, r.left, r.top, r.right, r.bottom);
  AddText(page, kLines, 1300, 1500, 50);  // beside the third photograph
}

// A photograph of one colour.
void Photograph(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 120 * 80; ++i) pixels.insert(pixels.end(), {r, g, b});
  WriteJpegPixels(path, 120, 80, 3, pixels);
}

constexpr double kPoint = 72 / 300.0;           // points a pixel at 300 dpi
constexpr double kTwoMm = 72 / 25.4 * 2;         // points
const std::regex kWord("<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" xMax=\"([\\d.-]+)\" yMax=\"([\\d.-]+)\">([^<]*)</word>");

// The page of the PDF rendered at 36 dpi (2 points a pixel).
struct Rendered {
  int width = 0, height = 0;
  std::string pixels;  // RGB
  Rendered(const std::string& pdf, int page) {
    const std::string ppm =
        RunTool({"pdftoppm", "-r", "36", "-f", std::to_string(page), "-l", std::to_string(page), pdf}).output;
    size_t header = 0;
    for (int fields = 0; fields < 3 && header < ppm.size(); ++header)
      if (ppm[header] == '\n') ++fields;
    if (std::sscanf(ppm.c_str(), "P6 %d %d", &width, &height) != 2) width = height = 0;
    pixels = ppm.substr(std::min(header, ppm.size()));
    if (pixels.size() < size_t(width) * height * 3) width = height = 0;
  }
  // Points covered by pixels whose channel `c` is strong and the others
  // weak, within `r` (points) and in all.
  std::pair<double, double> Colour(int c, const Rect& r) const {
    double inside = 0, all = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&pixels[3 * (size_t(y) * width + x)]);
        if (p[c] <= 180 || p[(c + 1) % 3] >= 90 || p[(c + 2) % 3] >= 90) continue;
        all += 4;
        inside += x * 2.0 >= r.left && x * 2.0 + 2 <= r.right && y * 2.0 >= r.top && y * 2.0 + 2 <= r.bottom ? 4 : 0;
      }
    return {inside, all};
  }
};

Rect Points(const Rect& r, double margin) {
  return {r.left * kPoint - margin, r.top * kPoint - margin, r.right * kPoint + margin, r.bottom * kPoint + margin};
}

// A vertical page as LibreOffice drew it: the picture where it was printed
// (within 2 mm), over none of the columns; the heading's characters on one
// line, left to right from where it was printed; every character of the
// columns.
void CheckVerticalPage(const std::string& pdf, int p) {
  const Rendered page(pdf, p);
  const Rect printed = Points(kVerticalPicture, 0);
  double left = 1e9, top = 1e9, right = -1, bottom = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const uint8_t* px = reinterpret_cast<const uint8_t*>(&page.pixels[3 * (size_t(y) * page.width + x)]);
      if (px[2] > 180 && px[0] < 90 && px[1] < 90) {
        left = std::min(left, x * 2.0), top = std::min(top, y * 2.0);
        right = std::max(right, x * 2.0 + 2), bottom = std::max(bottom, y * 2.0 + 2);
      }
    }
  EXPECT_NEAR(left, printed.left, kTwoMm);
  EXPECT_NEAR(top, printed.top, kTwoMm);
  EXPECT_NEAR(right, printed.right, kTwoMm);
  EXPECT_NEAR(bottom, printed.bottom, kTwoMm);
  const std::string words = RunTool({"pdftotext", "-bbox", "-f", std::to_string(p), "-l", std::to_string(p), pdf, "-"}).output;
  std::vector<std::pair<double, std::string>> headingWords;
  std::string body;
  double headingTop = -1;
  for (auto w = std::sregex_iterator(words.begin(), words.end(), kWord); w != std::sregex_iterator(); ++w) {
    const double x0 = std::stod((*w)[1]), y0 = std::stod((*w)[2]), x1 = std::stod((*w)[3]), y1 = std::stod((*w)[4]);
    const std::string text = (*w)[5];
    if (kVerticalHeading.find(text) != std::string::npos && y1 < 600 * kPoint) {  // above the columns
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
  EXPECT_EQ(read, kVerticalHeading);
  ASSERT_FALSE(headingWords.empty());
  EXPECT_NEAR(headingWords.front().first, 400 * kPoint, kTwoMm);
  EXPECT_NEAR(headingTop, 300 * kPoint, 4 * kTwoMm);
  for (const std::string& column : kColumns)
    for (char16_t c : platform::Utf8ToUtf16(column))
      EXPECT_NE(body.find(platform::Utf16ToUtf8(std::u16string(1, c))), std::string::npos);
}

// A horizontal page as LibreOffice drew it: the heading and each line set
// horizontally (a word of its own, its characters left to right), the
// heading where it was printed; all of the red within 3 mm of the three
// photographs (LibreOffice sets a flowing page's pictures some 2 mm
// lower than printed), and nearly all of each photograph red.
void CheckHorizontalPage(const std::string& pdf, int p) {
  const Rendered page(pdf, p);
  double inPictures = 0;
  for (const Rect& r : kHorizontalPictures) {
    const auto [inside, all] = page.Colour(0, Points(r, 1.5 * kTwoMm));
    const Rect printed = Points(r, 0);
    EXPECT_GE(inside, 0.9 * (printed.right - printed.left) * (printed.bottom - printed.top)) << "a photograph";
    inPictures += inside;
  }
  EXPECT_GE(inPictures, 0.99 * page.Colour(0, {0, 0, 1e9, 1e9}).second) << "red outside the photographs";
  const std::string words = RunTool({"pdftotext", "-bbox", "-f", std::to_string(p), "-l", std::to_string(p), pdf, "-"}).output;
  std::map<std::string, std::pair<double, double>> at;  // each word's left and top
  for (auto w = std::sregex_iterator(words.begin(), words.end(), kWord); w != std::sregex_iterator(); ++w)
    at.emplace((*w)[5], std::pair{std::stod((*w)[1]), std::stod((*w)[2])});
  ASSERT_EQ(at.count(kHorizontalHeading), 1u) << words;
  EXPECT_NEAR(at[kHorizontalHeading].first, 300 * kPoint, kTwoMm);
  EXPECT_NEAR(at[kHorizontalHeading].second, 250 * kPoint, 4 * kTwoMm);
  for (const std::string& line : kLines) EXPECT_EQ(at.count(line), 1u) << line << "\n" << words;
}

// Vertical pages in the flowing layout, as a job of several pages. The
// heading's box and the picture stand in a header part of their page,
// placed from the page's corner where they were printed; LibreOffice
// draws the picture there (within 2 mm), over none of the columns, and the
// heading set horizontally where it was.
TEST(WordConsumers, LibreOfficeDrawsTheHeadingsAndPicturesOfVerticalPagesWhereTheyWerePrinted) {
  TestFolder folder;
  Photograph(folder.File("photo.jpg"), 0, 0, 255);
  constexpr int kPages = 3;
  CZqDocDocument doc;
  AddFont(&doc, 14);
  for (int p = 0; p < kPages; ++p) VerticalPage(&doc, folder.File("photo.jpg"));
  const std::string out = folder.File("vertical.docx");
  ASSERT_EQ(SaveDocx(out, &doc, ZQCNVMNG_FLAG_1 | ZQCNVMNG_FLAG_2), 0);
  EXPECT_EQ(CheckPackage(out), "");
  // Each shape in its page's header part, from the page's corner (points).
  const std::regex box("margin-left:(-?[0-9.]+)pt;margin-top:(-?[0-9.]+)pt;mso-position-horizontal-relative:page"),
      picture("left:(-?[0-9.]+)pt;top:(-?[0-9.]+)pt;mso-position-horizontal-relative:page;[^\"]*width");
  EXPECT_EQ(DocumentXml(out).find("<v:shape "), std::string::npos);
  for (int p = 1; p <= kPages; ++p) {
    const std::string xml = PackageEntry(out, "word/header" + std::to_string(p) + ".xml");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, box)) << xml;
    EXPECT_NEAR(std::stod(m[1]), 400 * kPoint, 1);
    EXPECT_NEAR(std::stod(m[2]), 300 * kPoint, 1);
    ASSERT_TRUE(std::regex_search(xml, m, picture)) << xml;
    EXPECT_NEAR(std::stod(m[1]), kVerticalPicture.left * kPoint, 1);
    EXPECT_NEAR(std::stod(m[2]), kVerticalPicture.top * kPoint, 1);
  }

  ToolResult convert = RunTool({"libreoffice", "-env:UserInstallation=file://" + folder.File("profile"), "--headless",
                                "--convert-to", "pdf", "--outdir", folder.Path(), out});
  ASSERT_EQ(convert.status, 0) << convert.output;
  const std::string pdf = folder.File("vertical.pdf");
  ASSERT_EQ(GetPdfInfo(pdf).pages, kPages);
  for (int p = 1; p <= kPages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    CheckVerticalPage(pdf, p);
  }
}

// Documents mixing vertical and horizontal pages in every order of two
// and three pages: LibreOffice draws each page in its own direction,
// whatever page comes before it, with its pictures on it where they were
// printed, one printed page for each.
TEST(WordConsumers, LibreOfficeDrawsEachPageOfAMixedDocumentInItsOwnDirection) {
  TestFolder folder;
  Photograph(folder.File("blue.jpg"), 0, 0, 255);
  Photograph(folder.File("red.jpg"), 255, 0, 0);
  const std::vector<std::string> orders = {"VH", "HV", "VHV", "HVH", "VHH", "HVV"};
  std::vector<std::string> command = {"libreoffice", "-env:UserInstallation=file://" + folder.File("profile"),
                                      "--headless", "--convert-to", "pdf", "--outdir", folder.Path()};
  for (const std::string& order : orders) {
    CZqDocDocument doc;
    AddFont(&doc, 14);
    for (char kind : order)
      kind == 'V' ? VerticalPage(&doc, folder.File("blue.jpg")) : HorizontalPage(&doc, folder.File("red.jpg"));
    const std::string out = folder.File(order + ".docx");
    ASSERT_EQ(SaveDocx(out, &doc, ZQCNVMNG_FLAG_1 | ZQCNVMNG_FLAG_2), 0);
    EXPECT_EQ(CheckPackage(out), "") << order;
    command.push_back(out);
  }
  ToolResult convert = RunTool(command);
  ASSERT_EQ(convert.status, 0) << convert.output;
  for (const std::string& order : orders) {
    const std::string pdf = folder.File(order + ".pdf");
    ASSERT_EQ(GetPdfInfo(pdf).pages, int(order.size())) << order;
    for (size_t p = 0; p < order.size(); ++p) {
      SCOPED_TRACE(order + ", page " + std::to_string(p + 1));
      if (order[p] == 'V') {
        CheckVerticalPage(pdf, int(p + 1));
      } else {
        CheckHorizontalPage(pdf, int(p + 1));
      }
    }
  }
}

}  // namespace
