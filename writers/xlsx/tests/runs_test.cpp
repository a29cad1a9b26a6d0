// The runs of a text region in a cell: one run per stretch of one font,
// line breaks between lines, and the fixed size of option 0x4.
#include <gtest/gtest.h>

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
