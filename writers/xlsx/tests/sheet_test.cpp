// Column letters, number recognition, run sizes, print size, merged ranges
// and the worksheet part.
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "xml_text.h"
#include "zqooxmlexcel/excel_sheet.h"

using xlsxtest::CountOf;
using xlsxtest::XmlOf;

// Letters count like a number without a zero digit, so each range ends in Z: 702 is 26*26+26,
// "ZZ", and 703 starts the three-letter names. The last valid column is 16384, 24*676 + 6*26 + 4,
// which gives "XFD". Zero, negative columns and 16385 give an empty string.
TEST(ExcelColumnLetters, BoundariesOfTheThreeRanges) {
  const struct { int column; const char* letters; } cases[] = {
      {0, ""},    {1, "A"},    {26, "Z"},     {27, "AA"},    {52, "AZ"},    {53, "BA"},
      {702, "ZZ"}, {703, "AAA"}, {1378, "AZZ"}, {1379, "BAA"}, {16384, "XFD"}, {16385, ""}, {-1, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(CZqOOXMLColNumToColAlpha::Allocation(c.column).str(), c.letters) << c.column;
  // The arguments are start column, start row, end column and end row, here at the largest column
  // and row a sheet may have.
  CZqOOXMLColNumToColAlpha range(2, 3, 16384, 1048576);
  EXPECT_EQ(range.GetMergeCellStart().str(), "B3");
  EXPECT_EQ(range.GetMergeCellEnd().str(), "XFD1048576");
  EXPECT_EQ(range.GetLastError(), 0u);
  // The start column and the end row are each one past their limit. Both read back as 0, the start
  // reference becomes empty even though its row is valid, and the error is 2.
  CZqOOXMLColNumToColAlpha beyond(16385, 1, 1, 1048577);
  EXPECT_EQ(beyond.GetMergeStartCol(), 0);
  EXPECT_EQ(beyond.GetMergeEndRow(), 0);
  EXPECT_TRUE(beyond.GetMergeCellStart().IsEmpty());
  EXPECT_EQ(beyond.GetLastError(), 2u);
}

// The kind depends on the mark and on whether there are decimals, and a currency mark outranks a
// comma: "￥1,000.50" is kind 4, not 10. Percent values are divided by 100, so full-width 12.5%
// gives 0.125. Commas are dropped without checking groups of three, so "1,2.5" reads as 12.5, but
// a text may not start with one.
TEST(ExcelNumbers, RecognisedTextsAndTheirKinds) {
  const struct { const char* utf8; int number; int kind; double value; } cases[] = {
      {"1,234", 1, 9, 1234},         {"１２．５％", 1, 2, 0.125}, {"-$5", 1, 5, -5},   {"$-5", 1, 5, -5},
      {"￥1,000.50", 1, 4, 1000.5},   {"\\200", 1, 3, 200},        {"42", 1, 7, 42},     {"4.25", 1, 8, 4.25},
      {"3%", 1, 1, 0.03},            {"$1.5", 1, 6, 1.5},         {"1,2.5", 1, 10, 12.5}, {"5-", 0, 0, 0},
      {"12 3", 0, 0, 0},             {",5", 0, 0, 0},             {"%5", 0, 0, 0},      {"1.2.3", 0, 0, 0},
      {"5%%", 0, 0, 0},              {"1$", 0, 0, 0},             {"abc", 0, 0, 0},     {"", 0, 0, 0}};
  for (const auto& c : cases) {
    int kind = 0;
    double value = 0;
    // The recogniser takes CP932 bytes, while the cases are written in UTF-8 to stay readable.
    const std::string text = platform::Utf8ToCp932(c.utf8);
    ASSERT_EQ(RecognizeExcelNumber(text.c_str(), &kind, &value), c.number) << c.utf8;
    // For a rejected text only the return value is checked; kind and value are not part of the
    // expectation.
    if (!c.number) continue;
    EXPECT_EQ(kind, c.kind) << c.utf8;
    EXPECT_DOUBLE_EQ(value, c.value) << c.utf8;
  }
}

TEST(ExcelCells, RunSizesAndMergingRuns) {
  // Sizes end up on half points, but not by rounding to the nearest one: 11.3 goes down to 11
  // although 11.5 is closer, and 11.7 goes up to 12. A size of 0 becomes 11.
  const struct { double size; double written; } sizes[] = {{11.3, 11}, {11.4, 11.5}, {11.7, 12}, {0, 11}, {10.5, 10.5}};
  for (const auto& s : sizes) {
    CZqOOXMLExcelCell cell(1, 1);
    ASSERT_NE(cell.AddString("a", "F", 0, s.size, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(cell.GetFontSize(), s.written) << s.size;
  }
  CZqOOXMLExcelCell cell(1, 1);
  // The first two runs have one style and join to "abcd"; the bold third starts a second run. The
  // cell then counts as bold although its first run is not.
  cell.AddString("ab", "F", 0, 11, 0, 0, 0, 0);
  cell.AddString("cd", "F", 0, 11, 0, 0, 0, 0);
  cell.AddString("ef", "F", 0, 11, 1, 0, 0, 0);
  EXPECT_EQ(cell.GetSharedStringCount(), 2);
  EXPECT_EQ(cell.GetCharString().str(), "abcdef");
  EXPECT_EQ(cell.IsBold(), 1);
  // An empty text adds no run: the call returns null and leaves error 2 on the cell.
  EXPECT_EQ(cell.AddString("", "F", 0, 11, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(cell.GetLastError(), 2u);
  // A failed recognition keeps the next number mark from being set.
  CZqOOXMLExcelCell text(1, 1);
  text.AddString("abc", "F", 0, 11, 0, 0, 0, 0);
  text.GetCellStyle()->SetCellNumFmt();
  EXPECT_EQ(text.IsNumFmtFlag(), 0);
  CZqOOXMLExcelCell number(1, 1);
  number.AddString("12", "F", 0, 11, 0, 0, 0, 0);
  number.GetCellStyle()->SetCellNumFmt();
  EXPECT_EQ(number.IsNumFmtFlag(), 1);
}

// Pixels become points by 72/dpi, so 2480 pixels at 300 dpi are 595 points. The paper does not
// depend on which side is longer: 2550 x 3300 and 3300 x 2550 both give paper 1, with orientations
// 1 and 2. A square page counts as orientation 2.
TEST(ExcelSheet, PrintSizeFromThePageSize) {
  const struct { int w, h, dpi, paper, orientation; } cases[] = {
      {2480, 3508, 300, 9, 1},  // 595 × 842 pt
      {2550, 3300, 300, 1, 1},  // 612 × 792 pt
      {3300, 2550, 300, 1, 2},  {1748, 2480, 300, 11, 1}, {2150, 3035, 300, 13, 1},
      {3035, 4299, 300, 12, 1}, {3508, 4961, 300, 8, 1},  {3000, 3000, 300, 13, 2}, {4000, 4000, 300, 12, 2}};
  for (const auto& c : cases) {
    CZqOOXMLExcelWorkSheet sheet("S");
    sheet.SetPrintSize(c.w, c.h, c.dpi, c.dpi);
    EXPECT_EQ(sheet.GetPaperSize(), c.paper) << c.w << "x" << c.h;
    EXPECT_EQ(sheet.GetOrientation(), c.orientation) << c.w << "x" << c.h;
  }
}

TEST(ExcelSheet, OverlappingMergesAreRefused) {
  CZqOOXMLExcelWorkSheet sheet("S");
  EXPECT_EQ(sheet.SetMergeCell(2, 2, 3, 3), 1);
  EXPECT_EQ(sheet.GetLastError(), 0u);
  // The first three share one cell each with B2:C3: C3, B2 and C2. The others touch none of its
  // cells and fail on their own numbers: column 0, an end column before the start, and a column
  // past 16384.
  const struct { int c1, r1, c2, r2; } refused[] = {{3, 3, 3, 4}, {1, 1, 2, 2}, {3, 1, 4, 2}, {0, 1, 1, 1}, {4, 4, 3, 4},
                                                  {1, 1, 16385, 1}};
  for (const auto& m : refused) {
    // A new sheet for each case keeps an area accepted by mistake, or an error left behind, from
    // deciding the next result.
    CZqOOXMLExcelWorkSheet fresh("T");
    fresh.SetMergeCell(2, 2, 3, 3);
    EXPECT_EQ(fresh.SetMergeCell(m.c1, m.r1, m.c2, m.r2), 0) << m.c1 << "," << m.r1;
    EXPECT_EQ(fresh.GetLastError(), 2u);
    EXPECT_EQ(fresh.GetMergeCellCount(), 1);
  }
  EXPECT_EQ(sheet.SetMergeCell(4, 2, 5, 3), 1);  // touching is fine
  EXPECT_EQ(sheet.GetMergeCellCount(), 2);
}

TEST(ExcelSheet, CellsAreKeptInsideTheSpans) {
  CZqOOXMLExcelWorkSheet sheet("S");
  ASSERT_EQ(sheet.SetSpans(3, 4), 1);
  // A refused size leaves the earlier spans in force, so the limits below are still 3 columns and
  // 4 rows.
  EXPECT_EQ(sheet.SetSpans(16385, 4), 0);
  EXPECT_EQ(sheet.GetSpans().spanCol, 3);
  EXPECT_EQ(sheet.AddNewCell(4, 1), nullptr);
  EXPECT_EQ(sheet.AddNewCell(1, 5), nullptr);
  EXPECT_EQ(sheet.AddNewCell(0, 1), nullptr);
  // The row 3 cells go in on either side of the row 1 cell. The list ends as (1,1), (2,3), (3,3),
  // so index 0 is the cell added second.
  ASSERT_NE(sheet.AddNewCell(2, 3), nullptr);
  ASSERT_NE(sheet.AddNewCell(1, 1), nullptr);
  ASSERT_NE(sheet.AddNewCell(3, 3), nullptr);
  EXPECT_EQ(sheet.GetCell(0)->GetCellRow(), 1);  // ordered by row
  EXPECT_EQ(sheet.GetCell(2)->GetCellCol(), 3);  // a row's cells in the order added
}

TEST(ExcelSheet, PartWithMergesHeightsWidthsAndNumbers) {
  CZqOOXMLExcelWorkSheet sheet("S");
  sheet.SetSpans(4, 6);
  sheet.SetColWidth(2, 2, 300, 300);  // 96 px: 12.005 characters
  sheet.SetRowHeight(1, 150, 300);    // 36 pt, before any cell
  sheet.SetRowHeight(5, 56.25, 300);  // 13.5 pt: not written alone
  sheet.SetRowHeight(6, 100, 300);    // 24 pt, after the last cell
  sheet.AddNewCell(2, 2)->AddString("head", "F", 0, 11, 0, 0, 0, 0);
  sheet.AddNewCell(2, 3);
  CZqOOXMLExcelCell* n = sheet.AddNewCell(4, 4);
  n->AddString("1,234", "F", 0, 11, 0, 0, 0, 0);
  n->GetCellStyle()->SetCellNumFmt();
  sheet.SetMergeCell(2, 2, 3, 3);
  // This range shares B3 with the merge above, so it is refused and the part lists a single merge.
  EXPECT_EQ(sheet.SetMergeCell(2, 3, 2, 4), 0);
  // The argument is the index of the sheet's first shared string and the result is the next free
  // one. Only "head" takes an index, 5, so 6 comes back; the number is written in its cell and
  // uses none.
  EXPECT_EQ(sheet.CreateXmlDataSheet(5), 6);
  const std::string xml = XmlOf(&sheet);
  EXPECT_NE(xml.find("<cols><col min=\"2\" max=\"2\" width=\"12.005\" customWidth=\"1\"/></cols>"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<row r=\"1\" spans=\"1:4\" ht=\"36.000\" customHeight=\"1\"/>"), std::string::npos) << xml;
  // The covered cell C2 follows B2; B3's row gets none.
  EXPECT_NE(xml.find("<row r=\"2\" spans=\"1:4\" ht=\"13.5\" customHeight=\"1\"><c r=\"B2\" t=\"s\"><v>5</v></c>"
                     "<c r=\"C2\"/></row><row r=\"3\" spans=\"1:4\" ht=\"13.5\" customHeight=\"1\"><c r=\"B3\" t=\"s\"/></row>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<c r=\"D4\"><v>1234</v></c>"), std::string::npos) << xml;
  // Row 5 has the default height and no cell, so it gets no row element, while rows 1 and 6 are
  // written for their heights alone.
  EXPECT_EQ(xml.find("r=\"5\""), std::string::npos);
  EXPECT_NE(xml.find("<row r=\"6\" spans=\"1:4\" ht=\"24.000\" customHeight=\"1\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<mergeCells count=\"1\"><mergeCell ref=\"B2:C3\"/></mergeCells>"), std::string::npos);
  // SetPrintSize was not called, so these are the page settings a new sheet starts with.
  EXPECT_NE(xml.find("<pageMargins left=\"0.7000\" right=\"0.7000\" top=\"0.7500\" bottom=\"0.7500\" "
                     "header=\"0.3000\" footer=\"0.3000\"/><pageSetup paperSize=\"8\" orientation=\"portrait\"/>"),
            std::string::npos);

  // Without cells or widths the sheetData element is still written, but cols is left out
  // altogether.
  CZqOOXMLExcelWorkSheet empty("E");
  EXPECT_EQ(empty.CreateXmlDataSheet(0), 0);
  const std::string bare = XmlOf(&empty);
  EXPECT_NE(bare.find("<sheetData/><pageMargins"), std::string::npos) << bare;
  EXPECT_EQ(CountOf(bare, "<cols"), 0);
}

TEST(ExcelSheet, TheTextOfAMergedRangeMovesToItsFirstCell) {
  CZqOOXMLExcelWorkSheet sheet("S");
  sheet.AddNewCell(1, 1);
  sheet.AddNewCell(2, 1)->AddString("moved", "F", 0, 11, 0, 0, 0, 0);
  sheet.SetMergeCell(1, 1, 2, 1);
  // Creating the part is what moves the text, so the cells are checked after it. B1 stays in the
  // sheet as an empty cell, and the one string moves the index from 0 to 1.
  ASSERT_EQ(sheet.CreateXmlDataSheet(0), 1);
  EXPECT_EQ(sheet.GetCell(1, 1)->GetCharString().str(), "moved");
  EXPECT_EQ(sheet.GetCellCount(), 2);
  EXPECT_NE(XmlOf(&sheet).find("<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"/>"), std::string::npos);
}
