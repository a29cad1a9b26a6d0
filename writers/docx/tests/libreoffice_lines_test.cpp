// Lines that keep to one line in LibreOffice's rendering of the package:
// short headings that mix kanji and figures in text boxes, and the cells
// of a tight ruled table, whose text runs from rule to rule without the
// reader's default cell margins, each cell between its printed rules.
#include <gtest/gtest.h>

#include <cmath>

#include "printed_text.h"
#include "rendered_lines.h"
#include "word_fixture.h"

namespace {

using namespace zqtest;

// An address list as printed at 10.5 points: about 1.5 mm between the
// text and the rules on every side, each column as wide as its longest
// text and those margins; figures in a proportional face (0.55 em).
struct PrintedTable {
  std::vector<std::string> texts;  // row by row
  std::vector<double> widths;      // points
  double rowHeight = 0, left = 0, top = 0;
};

PrintedTable AddAddressList(CZqDocDocument& doc, CZqDocPage* page, int dpi, double leftPt, double topPt) {
  PrintedTable printed;
  printed.texts = {
      "\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e",  // 山田太郎
      "\xe7\xa6\x8f\xe5\xb2\xa1\xe7\x9c\x8c\xe7\xa6\x8f\xe5\xb2\xa1\xe5\xb8\x82\xe4\xb8\xad\xe5\xa4\xae\xe5\x8c\xba"
      "\xe5\xa4\xa9\xe7\xa5\x9e\xe4\xba\x8c\xe4\xb8\x81\xe7\x9b\xae",  // 福岡県福岡市中央区天神二丁目
      "03-1234-5678",
      "\xe4\xbd\x90\xe8\x97\xa4\xe8\x8a\xb1\xe5\xad\x90",  // 佐藤花子
      "\xe6\x9d\xb1\xe4\xba\xac\xe9\x83\xbd\xe5\x8d\x83\xe4\xbb\xa3\xe7\x94\xb0\xe5\x8c\xba\xe4\xb8\xb8\xe3\x81\xae"
      "\xe5\x86\x85\xe4\xb8\x80\xe4\xb8\x81\xe7\x9b\xae",  // 東京都千代田区丸の内一丁目
      "06-2345-6789",
      "\xe9\x88\xb4\xe6\x9c\xa8\xe4\xb8\x80\xe9\x83\x8e",  // 鈴木一郎
      "\xe5\xa4\xa7\xe9\x98\xaa\xe5\xba\x9c\xe5\xa4\xa7\xe9\x98\xaa\xe5\xb8\x82\xe5\x8c\x97\xe5\x8c\xba\xe6\xa2\x85"
      "\xe7\x94\xb0\xe4\xb8\x89\xe4\xb8\x81\xe7\x9b\xae",  // 大阪府大阪市北区梅田三丁目
      "092-123-4567",
      "\xe9\xab\x98\xe6\xa9\x8b\xe7\xbe\x8e\xe5\x92\xb2",  // 高橋美咲
      "\xe5\x8c\x97\xe6\xb5\xb7\xe9\x81\x93\xe6\x9c\xad\xe5\xb9\x8c\xe5\xb8\x82\xe4\xb8\xad\xe5\xa4\xae\xe5\x8c\xba"
      "\xe5\x8c\x97\xe4\xb8\x80\xe6\x9d\xa1",  // 北海道札幌市中央区北一条
      "011-234-5678",
  };
  const double points = 10.5, px = dpi / 72.0, em = points * px, gap = 1.5 / 25.4 * dpi, ascii = 0.55;
  const int font = AddFace(doc, kGothicFace, static_cast<float>(points));
  std::vector<int> widths(3, 0);
  for (size_t i = 0; i < printed.texts.size(); ++i) {
    double ink = 0;
    for (char16_t c : platform::Utf8ToUtf16(printed.texts[i])) ink += c < 0x80 ? em * ascii : em;
    widths[i % 3] = std::max(widths[i % 3], static_cast<int>(std::ceil(ink * 0.97 + 2 * gap)));
  }
  const int height = static_cast<int>(std::ceil(em + 2 * gap));
  const double x = leftPt * px, y = topPt * px;
  CZqDocRegionTable* table = AddTable(page, x, y, widths, std::vector<int>(4, height));
  for (int r = 0; r < 4; ++r) {
    double at = x;
    for (int c = 0; c < 3; ++c) {
      const double left = at + gap - em * 0.025, top = y + r * height + gap;
      AddPrintedLine(table->GetCell(c, r), printed.texts[r * 3 + c], left, top, points, font, dpi, ascii);
      at += widths[c];
    }
  }
  for (int w : widths) printed.widths.push_back(w / px);
  printed.rowHeight = height / px;
  printed.left = static_cast<int>(x) / px;
  printed.top = static_cast<int>(y) / px;
  return printed;
}

TEST(WordLibreOffice, HeadingsAndTableCellsKeepToOneLine) {
  if (!Exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  TestFolder folder;
  CZqDocDocument doc;
  const std::vector<PrintedHeading> headings = AddMixedHeadingPage(doc, AddPage(&doc, 2480, 3508, 300));
  // The list at both resolutions of a scan.
  const int dpis[] = {300, 200};
  std::vector<PrintedTable> tables;
  for (int dpi : dpis)
    tables.push_back(AddAddressList(doc, AddPage(&doc, 2480 * dpi / 300, 3508 * dpi / 300, dpi), dpi, 90, 120));
  const std::string out = folder.File("lines.docx");
  ASSERT_EQ(SaveDocx(out, &doc), 0);
  EXPECT_EQ(CheckPackage(out), "");  // every part in the schemas' order
  // The columns keep their printed widths: 20 twips a point, cut.
  const std::string xml = DocumentXml(out);
  for (const PrintedTable& t : tables)
    for (double w : t.widths) {
      const std::string column = "<w:gridCol w:w=\"" + std::to_string(static_cast<int>(w * 20)) + "\"/>";
      EXPECT_NE(xml.find(column), std::string::npos) << column;
    }

  ASSERT_EQ(PrintWithLibreOffice({out}, folder.Path()), "");
  const std::string pdf = folder.File("lines.pdf");
  ASSERT_EQ(GetPdfInfo(pdf).pages, 3);
  const std::vector<RenderedWord> first = RenderedWords(pdf, 1);
  for (const PrintedHeading& h : headings)
    EXPECT_EQ(LinesIn(first, h.left, h.top, kHeadingReach, kHeadingDepth), h.text) << h.points << " pt";
  for (size_t p = 0; p < tables.size(); ++p) {
    SCOPED_TRACE(std::to_string(dpis[p]) + " dpi");
    const PrintedTable& t = tables[p];
    const std::vector<RenderedWord> words = RenderedWords(pdf, static_cast<int>(p) + 2);
    for (int r = 0; r < 4; ++r) {
      double left = t.left;
      for (int c = 0; c < 3; ++c) {
        const double top = t.top + r * t.rowHeight;
        // Each cell's text on one line, between the cell's printed rules.
        EXPECT_EQ(LinesIn(words, left, top, t.widths[c], t.rowHeight), t.texts[r * 3 + c]);
        for (const RenderedWord& w : words)
          if (w.top > top && w.top < top + t.rowHeight && w.left > left - 1 && w.left < left + t.widths[c])
            EXPECT_LE(w.right, left + t.widths[c] + 0.5) << w.text;
        left += t.widths[c];
      }
    }
  }
}

}  // namespace
