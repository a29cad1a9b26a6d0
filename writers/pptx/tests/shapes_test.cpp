// Slide shapes and their text: the values they keep and the rules of
// their setters.
#include <gtest/gtest.h>

#include "zqpptx/pptx_shapes.h"

namespace {

TEST(PowerPointText, FontsCharactersAndStrings) {
  CZqOOXMLPowerPointFont font;
  EXPECT_EQ(font.GetFontNameE(), font.GetFontName());  // no Latin name: the face name
  font.SetFontNameE("Arial");
  EXPECT_EQ(font.GetFontNameE(), "Arial");
  font.SetFontName(nullptr);
  EXPECT_EQ(font.GetFontName(), "MS UI Gothic");
  CZqOOXMLPowerPointFont struck = font;
  EXPECT_TRUE(struck.Equals(font));
  // Strikeout takes part in Equals: the copy matched until this one setting changed.
  struck.SetStrikeout(1);
  EXPECT_FALSE(struck.Equals(font));

  CZqOOXMLPowerPointChar ch("x", font);
  EXPECT_EQ(ch.GetChar(), u'x');
  ch.SetChar(static_cast<const char*>(nullptr));
  EXPECT_EQ(ch.GetChar(), 0);
  ch.SetChar("\x93\xfa");  // 日 in code page 932
  EXPECT_EQ(ch.GetChar(), 0x65E5);
  EXPECT_EQ(ch.GetCharS(), "\x93\xfa");
  EXPECT_FALSE(ch.IsReturn());
  EXPECT_TRUE(CZqOOXMLPowerPointChar(u'\r', font).IsReturn());

  CZqOOXMLPowerPointString text;
  text.SetString("ab\x93\xfa", font);
  // Length counts characters, not bytes: the four bytes given are a, b and one double-byte
  // character, so three.
  EXPECT_EQ(text.GetLength(), 3);
  EXPECT_EQ(text.GetAt(2).GetChar(), 0x65E5);
  EXPECT_EQ(text.GetAt(3).GetChar(), 0);  // outside: a default character
  EXPECT_FLOAT_EQ(text.GetLineSpace(4), 0.0f);
  // An index below zero lands on paragraph 0, where the next line finds the spacing.
  text.SetLineSpace(-1, 12.5f);
  EXPECT_FLOAT_EQ(text.GetLineSpace(0), 12.5f);
  text.Empty();
  EXPECT_EQ(text.GetLength(), 0);
  EXPECT_FLOAT_EQ(text.GetLineSpace(0), 12.5f);  // spacings stay

  CZqOOXMLPowerPointTextBox box(CRect(0, 0, 10, 10));
  CZqOOXMLPowerPointString first, second;
  first.SetString("old", font);
  second.SetString("new!", font);
  box.SetText(first);
  box.SetText(second);
  // The second SetText replaces the first text; joining both would give 7.
  EXPECT_EQ(box.GetText().GetLength(), 4);
  EXPECT_EQ(box.GetText().GetAt(0).GetChar(), u'n');
  long l, t, r, b;
  box.GetMargins(l, t, r, b);
  EXPECT_EQ(l + t + r + b, 4 * 91440);
  EXPECT_EQ(box.IsWrap(), 1);
}

TEST(PowerPointShapes, LinesAreNormalisedAndKeepAMinimumWidth) {
  // The ends run from right to left, yet the rectangle comes out ordered, left 10 and right 100. A
  // flat line has its top equal to its bottom.
  CZqOOXMLPowerPointLine line(CPoint(100, 50), CPoint(10, 50));
  const CRect r = line.GetRect();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 50);
  line.SetWidth(0);
  EXPECT_EQ(line.GetWidth(), 9525);
  line.SetWidth(12700);
  EXPECT_EQ(line.GetWidth(), 12700);
}

TEST(PowerPointShapes, TablesKeepCellsWhenResized) {
  CZqOOXMLPowerPointSlide slide;
  CZqOOXMLPowerPointTable* table = slide.GetTable(slide.AddTable(CPoint(5, 6), 2, 2));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetRect().left, 5);
  CZqOOXMLPowerPointCell* kept = table->GetCell(1, 1);
  EXPECT_EQ(table->SetColumns(3), 1);
  // Cells are addressed by column, then row. Growing the table must keep this very object, since a
  // caller may hold its pointer, although its place counted row by row moves from 1 * 2 + 1 = 3 to
  // 1 * 3 + 1 = 4.
  EXPECT_EQ(table->GetCell(1, 1), kept);
  ASSERT_NE(table->GetCell(2, 1), nullptr);
  EXPECT_NE(table->GetCell(2, 1), kept);
  EXPECT_EQ(table->GetColumnWidth(2), 0);  // never set
  EXPECT_EQ(table->SetColumns(1), 1);
  EXPECT_EQ(table->GetCell(1, 1), nullptr);
  EXPECT_EQ(table->GetLastError(), 2u);
  EXPECT_EQ(table->SetRows(3), 1);
  EXPECT_NE(table->GetCell(0, 2), nullptr);
  EXPECT_EQ(table->SetColumns(0), 0);
  // The refused counts leave one column and three rows, so row 3 below is outside and row 2 is the
  // last.
  EXPECT_EQ(table->SetRows(0), 0);
  EXPECT_EQ(table->SetRowHeight(3, 10), 0);
  EXPECT_EQ(table->GetRowHeight(-1), -1);
  EXPECT_EQ(table->SetRowHeight(2, 10), 1);
  EXPECT_EQ(table->GetRowHeight(2), 10);
  // A refused count adds no table and leaves the code on the slide.
  EXPECT_EQ(slide.AddTable(CPoint(0, 0), 0, 1), -1);
  EXPECT_EQ(slide.GetLastError(), 2u);
  EXPECT_EQ(slide.GetObjectCount(), 1);
}

TEST(PowerPointShapes, GroupsAndSlidesHandOutShapesByType) {
  CZqOOXMLPowerPointSlide slide;
  CZqOOXMLPowerPointGroup* group = slide.GetGroup(slide.AddGroup());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetRect().right, 0);  // no child: empty
  EXPECT_EQ(group->AddTextBox(CRect(10, 20, 30, 40)), 0);
  EXPECT_EQ(group->AddLine(CPoint(50, 5), CPoint(0, 25)), 1);
  EXPECT_EQ(group->AddFillRect(CRect(15, 15, 60, 45), 0xFF), 2);
  // The union takes the smallest left and top and the largest right and bottom: min(10, 0, 15),
  // min(20, 5, 15), max(30, 50, 60) and max(40, 25, 45).
  const CRect u = group->GetRect();
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.top, 5);
  EXPECT_EQ(u.right, 60);
  EXPECT_EQ(u.bottom, 45);
  EXPECT_NE(group->GetTextBox(0), nullptr);
  EXPECT_EQ(group->GetTextBox(1), nullptr);  // a line
  EXPECT_NE(group->GetFillRect(2), nullptr);
  EXPECT_EQ(group->GetLine(7), nullptr);
  EXPECT_EQ(group->GetLastError(), 2u);
  // Indexes run across all kinds of shape: slot 0 of the slide holds the group, so no text box is
  // found there and the new one gets 1.
  EXPECT_EQ(slide.GetTextBox(0), nullptr);
  EXPECT_EQ(slide.AddTextBox(CRect()), 1);
  EXPECT_NE(slide.GetTextBox(1), nullptr);
}

}  // namespace
