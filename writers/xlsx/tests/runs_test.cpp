// The runs of a text region in a cell: one run per stretch of one font,
// line breaks between lines, and the fixed size of option 0x4.
#include <gtest/gtest.h>

#include <map>

#include "excel_convert.h"
#include "excel_model.h"
#include "zqooxmlexcel/excel_sheet.h"

using namespace xlsxtest;

namespace {

std::vector<std::pair<std::string, double>> Runs(CZqOOXMLExcelCell* cell) {
  std::vector<std::pair<std::string, double>> runs;
  for (int i = 0; i < cell->GetSharedStringCount(); ++i)
    runs.emplace_back(platform::Cp932ToUtf8(cell->GetSharedString(i)->GetCharString().str()),
                      cell->GetSharedString(i)->GetFontSize());
  return runs;
}

}  // namespace

TEST(ExcelRuns, FontStretchesLineBreaksAndTheFixedSize) {
  auto doc = NewDocument(10.5f);
  doc->AddFont(new CZqDocFont("Arial", 14, 0, RGB(200, 0, 0), 0, 1, 0, 0, ZqDocFontAlign{}));
  CZqDocRegionCharacter region(0, 0, 500, 200);
  AddBoxedLine(&region, "ab", 0, 0, 20, 40, 0);
  region.GetLine(0)->AddText("CD", 1);
  region.GetLine(0)->AddText("e", -1);  // a negative font counts as font 0
  AddBoxedLine(&region, "表", 0, 60, 40, 40, 1);
  region.GetLine(1)->SetLineSpace(100);  // 24 pt at 300 dpi

  CZqOOXMLExcelCell cell(1, 1);
  AddRegionRuns(&cell, &region, doc.get(), 300, 0, 0);
  EXPECT_EQ(Runs(&cell), (std::vector<std::pair<std::string, double>>{{"ab", 10.5}, {"CD", 14}, {"e", 10.5},
                                                                      {"\n", 24}, {"表", 14}}));
  EXPECT_EQ(cell.GetCellStyle()->GetChangeLine(), 1);
  EXPECT_EQ(cell.GetSharedString(1)->IsBold(), 1);
  EXPECT_EQ(cell.GetSharedString(1)->GetColorRef(), RGB(200, 0, 0));

  // With the fixed size every run has it, the line break included; runs
  // of one style then join.
  CZqOOXMLExcelCell fixed(1, 1);
  AddRegionRuns(&fixed, &region, doc.get(), 300, kExcelFixedFontSize, 9);
  for (const auto& [text, size] : Runs(&fixed)) EXPECT_EQ(size, 9) << text;
  EXPECT_EQ(platform::Cp932ToUtf8(fixed.GetCharString().str()), "abCDe\n表");
}

TEST(ExcelRuns, TableModeOnAPageWithoutATableFirst) {
  auto doc = NewDocument();
  CZqDocPage* page = NewPage(doc.get());
  AddTextLine(page, "only text", 100, 100);
  AddTable(page, 100, 400, {200}, {100}, {"x"});
  CZqOOXMLExcelWorkSheet sheet("Page1");
  EXPECT_EQ(ConvertTablePage(&sheet, page, doc.get(), 0, 0), 0);
  EXPECT_EQ(sheet.GetCellCount(), 0);
}

TEST(ExcelRuns, TableModeRowsAboveTheTable) {
  // 40.5 pt at 300 dpi is 168.75 px: three default rows, the last 13.5 pt.
  const struct { double top; int n; double lastRowPt; } cases[] = {{168.75, 3, 13.5}, {170.83, 3, 14}};
  for (const auto& c : cases) {
    auto doc = NewDocument();
    CZqDocPage* page = NewPage(doc.get());
    AddTable(page, 100, c.top, {200, 200}, {100}, {"a", "b"});
    CZqOOXMLExcelWorkSheet sheet("Page1");
    ASSERT_EQ(ConvertTablePage(&sheet, page, doc.get(), 0, 0), 0);
    EXPECT_EQ(sheet.GetSpans().spanRow, c.n + 1);
    ASSERT_NE(sheet.GetCell(2, c.n + 1), nullptr) << c.top;
    double last = -1;
    for (int i = 0; i < sheet.GetRowHeightCount(); ++i)
      if (sheet.GetRowHeight(i)->row == c.n) last = sheet.GetRowHeight(i)->GetHeightPoints();
    EXPECT_NEAR(last, c.lastRowPt, 0.25) << c.top;
  }
}

// The grid of a page is only as wide as the ink it was measured from, and
// LibreOffice clips a merged area's text: the last column grows by what
// the longest line of a cell reaching it lacks in its font, and only then.
TEST(ExcelRuns, TableModeWidensTheLastColumnForALongLine) {
  // "売上の集計表を示します", 11 full-width characters at 10.5 points:
  // about 116 points, 481 pixels at 300 dpi.
  const std::string longLine =
      "\xe5\xa3\xb2\xe4\xb8\x8a\xe3\x81\xae\xe9\x9b\x86\xe8\xa8\x88\xe8\xa1\xa8"
      "\xe3\x82\x92\xe7\xa4\xba\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99";
  constexpr double kLongLine = 11 * 10.5 / 72 * 300;
  struct Case {
    const char* what;
    std::vector<std::string> texts;  // two columns of 150 px, two rows
    bool merged;                     // the first row's cells are one area
    double lastColumn;               // pixels, at least
  } cases[] = {
      {"short texts", {"ab", "cd", "e", "f"}, false, 150},
      {"a long line across the row", {longLine, "", "e", "f"}, true, kLongLine - 150},
      {"a long line in the last column", {"ab", longLine, "e", "f"}, false, kLongLine},
      // A cell that ends before the last column keeps the grid as it is.
      {"a long line in the first column", {longLine, "cd", "e", "f"}, false, 150},
  };
  for (const Case& c : cases) {
    auto doc = NewDocument();
    CZqDocPage* page = NewPage(doc.get());
    CZqDocRegionTable* table = AddTable(page, 100, 100, {150, 150}, {100, 100}, c.texts);
    if (c.merged) table->GetCell(0, 0)->SetUnionRight(1);
    CZqOOXMLExcelWorkSheet sheet("Page1");
    ASSERT_EQ(ConvertTablePage(&sheet, page, doc.get(), 0, 0), 0) << c.what;
    double first = 0, last = 0;  // sheet columns 2 and 3
    for (int i = 0; i < sheet.GetColWidthCount(); ++i) {
      const CZqOOXMLExcelSection* s = sheet.GetColWidths(i);
      if (s->firstCol == 2) first = s->widthPx;
      if (s->firstCol == 3) last = s->widthPx;
    }
    EXPECT_EQ(first, 150) << c.what;
    if (c.lastColumn == 150) {
      EXPECT_EQ(last, 150) << c.what;
    } else {
      EXPECT_GE(last, c.lastColumn) << c.what;
      EXPECT_LE(last, c.lastColumn * 1.2) << c.what;
    }
  }
}

// A stacked cell spends a line's height on each of its characters; its
// rows grow to hold them, the others keep the heights of the page.
TEST(ExcelRuns, TableModeRowsHoldAStackedColumn) {
  auto doc = NewDocument();
  CZqDocPage* page = NewPage(doc.get());
  // Ten characters of 10.5 points down a vertical cell of two rows.
  CZqDocRegionTable* table = AddTable(page, 100, 100, {150, 150}, {100, 100, 100}, {"ab", "", "", "", "e", "f"});
  CZqDocRegionTableCell* vertical = table->GetCell(1, 0);
  vertical->SetDirection(0);
  vertical->SetUnionBottom(1);
  CZqDocLine* line = vertical->GetLine(vertical->AddLine());
  for (int i = 0; i < 10; ++i) {
    CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
    ch->SetCode(0x65E5);
    ch->SetFont(0);
    ch->SetRect(260, 110 + 18 * i, 278, 128 + 18 * i);
  }
  CZqOOXMLExcelWorkSheet sheet("Page1");
  ASSERT_EQ(ConvertTablePage(&sheet, page, doc.get(), 0, 0), 0);
  std::map<int, double> rows;  // sheet row -> pixels
  for (int i = 0; i < sheet.GetRowHeightCount(); ++i) rows[sheet.GetRowHeight(i)->row] = sheet.GetRowHeight(i)->heightPx;
  const int first = sheet.GetSpans().spanRow - 2;  // the table's three rows end the sheet
  EXPECT_EQ(rows[first], 100);
  EXPECT_GE(rows[first] + rows[first + 1], 10 * 1.45 * 10.5 / 72 * 300);
  EXPECT_EQ(rows[first + 2], 100);
  EXPECT_EQ(sheet.GetCell(3, first)->GetCellStyle()->GetTextRotation(), 1);
}
