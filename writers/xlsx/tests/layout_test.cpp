// Layout mode on a page of text lines and a table: rows from the blocks'
// tops, columns from their lefts, cells, merges and row heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "excel_convert.h"
#include "excel_model.h"
#include "zqooxmlexcel/excel_sheet.h"

using namespace xlsxtest;

namespace {

std::string TextAt(CZqOOXMLExcelWorkSheet* sheet, int column, int row) {
  CZqOOXMLExcelCell* cell = sheet->GetCell(column, row);
  return cell != nullptr ? platform::Cp932ToUtf8(cell->GetCharString().str()) : "<none>";
}

// Heights in pixels of sheet rows 1, 2, ... (the last entry of a row counts).
std::vector<double> RowPixels(CZqOOXMLExcelWorkSheet* sheet) {
  std::vector<double> rows(static_cast<size_t>(sheet->GetSpans().spanRow), -1);
  for (int i = 0; i < sheet->GetRowHeightCount(); ++i) {
    CZqOOXMLExcelSection* s = sheet->GetRowHeight(i);
    if (s->row >= 1 && s->row <= static_cast<int>(rows.size())) rows[static_cast<size_t>(s->row - 1)] = s->heightPx;
  }
  return rows;
}

}  // namespace

TEST(ExcelLayout, APageOfRegionsOnOneGrid) {
  auto doc = NewDocument();
  CZqDocPage* page = NewPage(doc.get());  // 300 dpi: D = 56 px, 10 pt = 41.7 px
  AddTextLine(page, "Title", 100, 100);
  AddTextLine(page, "Left", 100, 400);
  AddTextLine(page, "Twin", 105, 402);    // same row and column as "Left"
  AddTextLine(page, "Right", 1200, 405);  // 1.2 pt lower: same row
  CZqDocRegionTable* table = AddTable(page, 100, 800, {400, 600}, {100, 100}, {"a", "", "c", "d"});
  table->GetCell(0, 0)->SetUnionRight(1);
  table->GetCell(0, 0)->GetRuledLine(CZqDocRegionTableCell::Top)->SetColor(RGB(0, 0, 255));
  table->GetCell(0, 0)->SetColor(RGB(255, 255, 0));

  CZqOOXMLExcelWorkSheet sheet("Page1");
  ASSERT_EQ(ConvertLayoutPage(&sheet, page, doc.get(), kExcelLayoutMode | kExcelCellColours, 0), 0);

  // Columns: the left margin (100 px), the blocks at 100, 500 and 1200.
  EXPECT_EQ(sheet.GetSpans().spanCol, 4);
  std::vector<double> widths;
  for (int i = 0; i < sheet.GetColWidthCount(); ++i)
    if (sheet.GetColWidths(i)->firstCol > 0) widths.push_back(sheet.GetColWidths(i)->widthPx);
  EXPECT_EQ(widths, (std::vector<double>{100, 400, 700, 200}));

  // Rows: a gap of 95 px (one default row plus 39 px), the title's 52 px,
  // a gap of 247 px (four rows, the last 56 + 23), the row of "Left" and
  // "Right", a gap of 351 px (six rows, the last 56 + 15) and the table's
  // rows; one row past the last block. A row that holds a line is made 1.4
  // times as high as the line's 10.5 points (62 px), the height taken from
  // the gap row under it: the title's row and its first gap row, "Left"'s
  // row, and "Twin"'s, moved into the gap row under it, with the next.
  const std::vector<double> rows = RowPixels(&sheet);
  EXPECT_EQ(rows, (std::vector<double>{95, 62, 46, 56, 56, 79, 62, 62, 50, 56, 56, 56, 71, 100, 100, 0})) << rows.size();

  EXPECT_EQ(TextAt(&sheet, 2, 2), "Title");
  EXPECT_EQ(TextAt(&sheet, 2, 7), "Left");
  EXPECT_EQ(TextAt(&sheet, 2, 8), "Twin");  // moved below the taken cell
  EXPECT_EQ(TextAt(&sheet, 4, 7), "Right");
  EXPECT_EQ(TextAt(&sheet, 2, 14), "a");
  EXPECT_EQ(TextAt(&sheet, 2, 15), "c");
  EXPECT_EQ(TextAt(&sheet, 3, 15), "d");

  // The merged table cell covers B14:C14, coloured, ruled on top, its text
  // left of the area's middle and vertically central.
  ASSERT_EQ(sheet.GetMergeCellCount(), 1);
  EXPECT_EQ(sheet.GetMergeCell(0)->GetMergeCellStart().str() + ":" + sheet.GetMergeCell(0)->GetMergeCellEnd().str(),
            "B14:C14");
  CZqOOXMLExcelCell* a = sheet.GetCell(2, 14);
  EXPECT_EQ(a->GetCellStyle()->GetHorizontalString().str(), "left");
  EXPECT_EQ(a->GetCellStyle()->GetVerticalString().str(), "center");
  EXPECT_EQ(a->GetCellStyle()->GetChangeLine(), 1);
  EXPECT_EQ(a->GetRuledLine()->GetTopLineKindString().str(), "thin");
  EXPECT_EQ(a->GetRuledLine()->GetTopLineColor(), RGB(0, 0, 255));
  ASSERT_NE(sheet.GetCell(3, 14), nullptr);
  EXPECT_EQ(sheet.GetCell(3, 14)->GetCellStyle()->GetCellColor(), RGB(255, 255, 0));
  // Text blocks are top aligned.
  EXPECT_EQ(sheet.GetCell(2, 2)->GetCellStyle()->GetVerticalString().str(), "top");
}

TEST(ExcelLayout, RowHeightsFollowTheFontSize) {
  auto doc = NewDocument(10.5f);
  doc->AddFont(new CZqDocFont("Arial", 21, 0, 0, 0, 0, 0, 0, ZqDocFontAlign{}));
  CZqDocPage* page = NewPage(doc.get());
  // Characters without boxes take the size of their font.
  for (int font = 0; font < 2; ++font) {
    auto* region = new CZqDocRegionCharacter(100, 300 + 600 * font, 900, 500 + 600 * font);
    CZqDocLine* line = region->GetLine(region->AddLine());
    line->SetText("Size", font);
    page->AddRegion(region);
  }
  CZqOOXMLExcelWorkSheet sheet("Page1");
  ASSERT_EQ(ConvertLayoutPage(&sheet, page, doc.get(), kExcelLayoutMode, 0), 0);
  const std::vector<double> rows = RowPixels(&sheet);
  int small = -1, big = -1;
  for (int r = 1; r <= sheet.GetSpans().spanRow; ++r)
    if (CZqOOXMLExcelCell* cell = sheet.GetCell(2, r)) (small < 0 ? small : big) = r;
  ASSERT_GT(small, 0);
  ASSERT_GT(big, 0);
  // A row is the glyph height, 2 points of glyph margin and the block's 3
  // points (1 above, 2 below), 10.5 + 5 and 21 + 5 points, within a point;
  // and at least 1.4 times the size, which readers need to show the line
  // whole: 29.4 points for the 21-point line.
  const double smallPt = rows[static_cast<size_t>(small - 1)] * 72 / 300;
  const double bigPt = rows[static_cast<size_t>(big - 1)] * 72 / 300;
  EXPECT_NEAR(smallPt, 15.5, 1.0);
  EXPECT_NEAR(bigPt, 29.4, 1.0);
  EXPECT_EQ(sheet.GetCell(2, big)->GetFontSize(), 21);
  EXPECT_EQ(sheet.GetCell(2, small)->GetFontSize(), 10.5);
}

TEST(ExcelLayout, NarrowFirstTableColumnAndVerticalText) {
  auto doc = NewDocument();
  CZqDocPage* page = NewPage(doc.get());
  // A first column of 40 px (9.6 pt) gives no block.
  AddTable(page, 100, 100, {40, 400}, {100}, {"x", "y"});
  auto* vertical = new CZqDocRegionCharacter(1500, 600, 1540, 1000);
  vertical->SetDirection(0);
  AddBoxedLine(vertical, "TATE", 1500, 600, 40, 100);
  page->AddRegion(vertical);
  CZqOOXMLExcelWorkSheet sheet("Page1");
  ASSERT_EQ(ConvertLayoutPage(&sheet, page, doc.get(), kExcelLayoutMode, 0), 0);
  int texts = 0;
  for (int i = 0; i < sheet.GetCellCount(); ++i) {
    const std::string t = platform::Cp932ToUtf8(sheet.GetCell(i)->GetCharString().str());
    EXPECT_NE(t, "x");
    if (t == "TATE") {
      EXPECT_EQ(sheet.GetCell(i)->GetCellStyle()->GetTextRotation(), 1);
      EXPECT_EQ(sheet.GetCell(i)->GetCellStyle()->GetHorizontalString().str(), "right");
    }
    texts += !t.empty();
  }
  EXPECT_EQ(texts, 2);
  // The vertical block of 400 px (96 pt) is merged over the rows it covers.
  ASSERT_EQ(sheet.GetMergeCellCount(), 1);
  EXPECT_GT(sheet.GetMergeCell(0)->GetMergeEndRow() - sheet.GetMergeCell(0)->GetMergeStartRow(), 1);
}

// A vertical region of several columns: a stacked cell shows one column,
// so each column of text is a cell of its own, the first at the right,
// without a trailing line break, merged down over the rows the column
// spans on the page, and written small enough that those rows hold its
// characters at a good line's height each (LibreOffice stacks them so),
// also when every run takes the fixed size of the options.
TEST(ExcelLayout, EveryVerticalColumnIsAStackedCellOfItsOwn) {
  for (const float fixed : {0.0f, 20.0f}) {
    SCOPED_TRACE(fixed);
    auto doc = NewDocument(12);
    CZqDocPage* page = NewPage(doc.get());
    auto* vertical = new CZqDocRegionCharacter(1400, 600, 1540, 1000);
    vertical->SetDirection(0);
    // Columns from the right 70 px apart, characters of 12 pt at 300 dpi set
    // solid (50 px apart), their ink 40 px high.
    const std::vector<std::string> columns = {
        "\xe6\x98\xa5\xe3\x81\xae\xe6\x97\xa5",
        "\xe5\xba\xad\xe3\x81\xae\xe6\xa1\x9c\xe3\x81\x8c\xe5\x92\xb2\xe3\x81\x8d\xe3\x81\xaf\xe3\x81\x98"
        "\xe3\x82\x81\xe3\x81\x9f\xe9\xa0\x83\xe3\x81\xab"};
    for (size_t i = 0; i < columns.size(); ++i) {
      CZqDocLine* line = vertical->GetLine(vertical->AddLine());
      double y = 600;
      for (char16_t c : platform::Utf8ToUtf16(columns[i])) {
        CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
        ch->SetCode(c);
        ch->SetFont(0);
        const double right = 1540 - 70.0 * static_cast<double>(i);
        ch->SetRect(right - 50, y + 5, right, y + 45);
        y += 50;
      }
    }
    vertical->AddLine();  // the empty line after the last line end
    page->AddRegion(vertical);
    CZqOOXMLExcelWorkSheet sheet("Page1");
    const uint32_t flags = kExcelLayoutMode | (fixed > 0 ? kExcelFixedFontSize : 0);
    ASSERT_EQ(ConvertLayoutPage(&sheet, page, doc.get(), flags, fixed), 0);
    std::vector<std::pair<int, std::string>> cells;  // sheet column, text
    for (int i = 0; i < sheet.GetCellCount(); ++i) {
      CZqOOXMLExcelCell* cell = sheet.GetCell(i);
      const std::string text = platform::Cp932ToUtf8(cell->GetCharString().str());
      if (text.empty()) continue;
      cells.emplace_back(cell->GetCellCol(), text);
      EXPECT_EQ(cell->GetCellStyle()->GetTextRotation(), 1) << text;
      // The rows the cell is merged over hold its characters stacked.
      const int merge = sheet.FindMergeCell(cell->GetCellCol(), cell->GetCellRow());
      ASSERT_GE(merge, 0) << text;
      const std::vector<double> rows = RowPixels(&sheet);
      double height = 0;
      for (int r = sheet.GetMergeCell(merge)->GetMergeStartRow(); r <= sheet.GetMergeCell(merge)->GetMergeEndRow(); ++r)
        height += r - 1 < static_cast<int>(rows.size()) && rows[r - 1] > 0 ? rows[r - 1] : 13.5 / 72 * 300;
      const double length = static_cast<double>(platform::Utf8ToUtf16(text).size()) * 50 - 10;  // on the page
      EXPECT_GE(height, length) << text;
      EXPECT_LE(height, length + 3 * 300 / 72.0 + 13.5 / 72 * 300) << text;  // to the next row past the column
      // Each character's line of 1.5 em within the rows.
      EXPECT_LT(cell->GetFontSize(), fixed > 0 ? fixed : 12) << text;
      EXPECT_LE(static_cast<double>(platform::Utf8ToUtf16(text).size()) * 1.5 * cell->GetFontSize() / 72 * 300, height)
          << text;
    }
    std::sort(cells.begin(), cells.end());
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].second, columns[1]);  // the second column lies left of the first
    EXPECT_EQ(cells[1].second, columns[0]);
    EXPECT_EQ(cells[1].first, cells[0].first + 1);
  }
}
