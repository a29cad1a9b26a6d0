// Text regions, lines, characters and tables.
#include <gtest/gtest.h>

#include <string>

#include "installed_faces.h"
#include "zqdocument/line.h"
#include "zqdocument/table.h"

namespace {
// Exercises text regions, their lines and characters, and the cell list of tables, all in memory.
// The two helpers flatten lines into UTF-16 strings so that a whole region can be compared at
// once. The table tests rely on cells being kept in one list, row by row, which is why the column
// count is set before a cell is asked for.
std::u16string LineText(CZqDocLine* line) {
  std::u16string s;
  for (int i = 0; i < line->GetCharacterCount(); ++i) s += line->GetCharacter(i)->GetCode();
  return s;
}

// An empty line yields an empty string, so the result shows whether empty lines were kept or
// dropped.
std::vector<std::u16string> Lines(CZqDocRegionCharacter& region) {
  std::vector<std::u16string> lines;
  for (int i = 0; i < region.GetLineCount(); ++i) lines.push_back(LineText(region.GetLine(i)));
  return lines;
}
}  // namespace

TEST(ZqDocRegion, RectanglesAreNormalised) {
  CZqDocRegionCharacter region(100, 50, 10, 5);
  double l, t, r, b;
  region.GetRect(l, t, r, b);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(t, 5);
  EXPECT_EQ(r, 100);
  EXPECT_EQ(b, 50);
  CZqDocCharacter c;
  c.SetRect(100, 50, 10, 5);
  // The swapped corners are put in order first: 100 - 10 = 90, and 50 - 5 = 45 for the height.
  EXPECT_EQ(c.GetWidth(), 90);
  EXPECT_EQ(c.GetHeight(), 45);
  EXPECT_TRUE(region.IsCharacter());
  EXPECT_FALSE(region.IsTable() || region.IsImage() || region.IsFigure());
}

TEST(ZqDocRegion, SetTextDropsEmptyLinesAndAddTextKeepsThem) {
  const char* text = "ab\r\n\r\ncd";
  CZqDocRegionCharacter set;
  set.AddText("old", 0);
  set.SetText(text, 3);
  // "old" is gone because SetText replaces what was there. Each "\r\n" counts as one break; the
  // empty line between the two is dropped.
  EXPECT_EQ(Lines(set), (std::vector<std::u16string>{u"ab", u"cd"}));
  EXPECT_EQ(set.GetLine(1)->GetCharacter(0)->GetFont(), 3);

  CZqDocRegionCharacter add;
  add.AddText(text, 0);
  EXPECT_EQ(Lines(add), (std::vector<std::u16string>{u"ab", u"", u"cd"}));

  CZqDocRegionCharacter cont;
  cont.SetText("ab", 0);
  // Added text continues the last line and does not start a new one.
  cont.AddText("x", 1);
  EXPECT_EQ(Lines(cont), (std::vector<std::u16string>{u"abx"}));
  // A break at the end opens an empty line, and the next call fills it with "p".
  cont.AddText("\n", 1);
  EXPECT_EQ(Lines(cont), (std::vector<std::u16string>{u"abx", u""}));
  cont.AddText("p\rq", 1);  // a lone carriage return breaks the line too
  EXPECT_EQ(Lines(cont), (std::vector<std::u16string>{u"abx", u"p", u"q"}));
}

TEST(ZqDocRegion, LineTextIsConvertedFromCodePage932) {
  CZqDocLine line;
  line.SetText("a\r\nb", 2);
  // A line cannot hold a break, so both break characters are dropped and the text is joined.
  EXPECT_EQ(LineText(&line), u"ab");
  line.SetText(Sjis("日本").c_str(), 0);
  EXPECT_EQ(LineText(&line), u"日本");
  line.SetText(nullptr, 0);
  EXPECT_EQ(line.GetCharacterCount(), 0);
}

TEST(ZqDocRegion, InsertTextClampsThePosition) {
  struct {
    int position;
    // Positions beyond the ends are moved to the nearest end: 9 becomes 2, the length of "ab", and
    // -3 becomes 0.
    std::u16string expected;
  } cases[] = {{1, u"aXYb"}, {9, u"abXY"}, {-3, u"XYab"}, {2, u"abXY"}};
  for (const auto& c : cases) {
    CZqDocLine line;
    line.SetText("ab", 0);
    line.InsertText(c.position, "X\nY", 1);
    EXPECT_EQ(LineText(&line), c.expected) << c.position;
  }
}

TEST(ZqDocRegion, LineAndCharacterIndexErrorsThrow) {
  CZqDocRegionCharacter region;
  EXPECT_THROW(region.GetLine(0), CInvalidArgException);
  EXPECT_THROW(region.RemoveLine(0), CInvalidArgException);
  region.AddLine();
  CZqDocLine* line = region.GetLine(0);
  EXPECT_THROW(line->GetCharacter(0), CInvalidArgException);
  line->AddText("abc", 0);
  line->RemoveCharacter(1);
  EXPECT_EQ(LineText(line), u"ac");
  region.RemoveLine(0);
  EXPECT_EQ(region.GetLineCount(), 0);
}

TEST(ZqDocRegion, LineSpaceOfZeroOrLessIsNone) {
  CZqDocLine line;
  // -1 is the value that means no line space; setting 0 reads back as the same value.
  EXPECT_EQ(line.GetLineSpace(), -1.0);
  line.SetLineSpace(0);
  EXPECT_EQ(line.GetLineSpace(), -1.0);
  line.SetLineSpace(12.5);
  EXPECT_EQ(line.GetLineSpace(), 12.5);
}

TEST(ZqDocTable, GetCellGrowsTheListWithDefaultCells) {
  CZqDocRegionTable table;
  table.SetColumns(3);
  // Row 1 of three columns puts this cell at 1 * 3 + 2 = 5, so the list grows to six. The loop
  // below visits positions 0 to 4.
  CZqDocRegionTableCell* cell = table.GetCell(2, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(table.GetCell(2, 1), cell);
  for (int i = 0; i < 5; ++i) EXPECT_NE(table.GetCell(i % 3, i / 3), nullptr);
  table.RemoveCell(2, 1);
  // Removal leaves a null in place, and the later cells do not move. GetCell creates cells only
  // when the list has to grow, so it does not refill the gap.
  EXPECT_EQ(table.GetCell(2, 1), nullptr);
  table.RemoveCell(2, 1);   // an empty position
  table.RemoveCell(40, 9);  // outside the list
  EXPECT_THROW(table.GetCell(-1, 0), CInvalidArgException);
  // The position would be 0x7FFFFFFF * 3, too large for a 32-bit int, and the call throws instead
  // of wrapping to a wrong cell.
  EXPECT_THROW(table.GetCell(0, 0x7FFFFFFF), CInvalidArgException);  // past what a list can index
}

TEST(ZqDocTable, RemoveAllCellEmptiesThePositionsOfTheGrid) {
  CZqDocRegionTable table;
  table.SetColumns(2);
  table.GetCell(1, 2);  // six cells
  // Two rows of two columns cover positions 0 to 3. The cell at (0, 2) is position 4 and stays.
  table.SetRows(2);
  table.RemoveAllCell();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table.GetCell(i % 2, i / 2), nullptr) << i;
  EXPECT_NE(table.GetCell(0, 2), nullptr);  // outside the counted rows
  // Huge counts do not make the walk long.
  table.SetColumns(0x7FFFFFFF);
  table.SetRows(0x7FFFFFFF);
  table.RemoveAllCell();
}

TEST(ZqDocTable, WidthsAndHeightsGrowOnSet) {
  CZqDocRegionTable table;
  // Reading past the end gives 0, whereas a negative index throws.
  EXPECT_EQ(table.GetColumnWidth(5), 0);
  table.SetColumnWidth(3, 80);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(table.GetColumnWidth(c), 0);
  EXPECT_EQ(table.GetColumnWidth(3), 80);
  table.SetRowHeight(0, 20);
  EXPECT_EQ(table.GetRowHeight(0), 20);
  EXPECT_EQ(table.GetColumns(), 0);  // the counts are not touched
  EXPECT_THROW(table.SetColumnWidth(-1, 5), CInvalidArgException);
  EXPECT_THROW(table.GetRowHeight(-1), CInvalidArgException);
}

TEST(ZqDocTable, NewCellDefaults) {
  CZqDocRegionTableCell cell;
  EXPECT_EQ(cell.GetColor(), 0xFFFFFFu);
  EXPECT_EQ(cell.IsUnionRight() | cell.IsUnionBottom(), 0);
  // The values are joined with OR, so the result is 0 only if all four are 0.
  EXPECT_EQ(cell.GetMarginLeft() | cell.GetMarginTop() | cell.GetMarginRight() | cell.GetMarginBottom(), 0);
  EXPECT_EQ(cell.GetHAlign(), 0);
  EXPECT_EQ(cell.GetVAlign(), 0);
  EXPECT_TRUE(cell.IsCharacter());
  for (int p = 0; p < 6; ++p) {
    CZqDocRuledLine* line = cell.GetRuledLine(CZqDocRegionTableCell::RuledLinePosition(p));
    ASSERT_NE(line, nullptr);
    // The first four positions start with type 1 and the last two with type 0, though width and
    // colour are the same for all six.
    EXPECT_EQ(line->GetType(), p < 4 ? 1 : 0) << p;
    EXPECT_EQ(line->GetWidth(), 1);
    EXPECT_EQ(line->GetColor(), 0u);
  }
  // A position outside 0 to 5 gives null, not an exception as a bad cell index does.
  EXPECT_EQ(cell.GetRuledLine(CZqDocRegionTableCell::RuledLinePosition(6)), nullptr);
  EXPECT_EQ(cell.GetRuledLine(CZqDocRegionTableCell::RuledLinePosition(-1)), nullptr);
}
