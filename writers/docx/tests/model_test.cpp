// The writer's object model: page sizes, sections, strings, tables.
#include <array>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "test_support.h"
#include "zqooxmlword/word_document.h"

namespace {

// Appends one UTF-16 unit per character, so a character whose code is 0 still lengthens the
// result.
std::u16string LineText(CZqOOXMLWordLine* line) {
  std::u16string text;
  for (int i = 0; i < line->GetCharCount(); ++i) text += line->GetChar(i)->GetCode();
  return text;
}

// A page starts with one section of its own. Sizes set on the page are pushed down to its
// sections, and a section added later takes over the margins the page has by then.
TEST(WordModel, PageSizesAreClampedAndPassedToEverySection) {
  CZqOOXMLWordDocument doc;
  CZqOOXMLWordPage* page = doc.GetPage(doc.AddPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetSectionCount(), 1);
  // Sizes are in twips, 1440 to the inch: 11906 is the 210 mm width of A4.
  EXPECT_EQ(page->GetPageWidth(), 11906);
  EXPECT_EQ(page->GetMarginTop(), 1985);
  EXPECT_FALSE(page->GetDefaultSection()->IsContinuous());
  // Set before AddSection, so that the new section can show it inherited the value. Margins,
  // unlike page sizes, may be negative and are stored as given.
  page->SetMarginLeft(-5);
  ASSERT_EQ(page->AddSection(), 1);
  CZqOOXMLWordSection* second = page->GetSection(1);
  EXPECT_TRUE(second->IsContinuous());
  EXPECT_EQ(second->GetMarginLeft(), -5);
  EXPECT_EQ(second->GetColumnCount(), 1);
  // Sizes are held to 147 through 31674: 100 and -3 are raised to 147, 40000 is cut to 31674, and
  // 148 passes unchanged.
  struct Case {
    long given, stored;
  } cases[] = {{100, 147}, {147, 147}, {148, 148}, {31674, 31674}, {40000, 31674}, {-3, 147}};
  for (const Case& c : cases) {
    page->SetPageWidth(c.given);
    page->SetPageHeight(c.given);
    EXPECT_EQ(page->GetPageWidth(), c.stored) << c.given;
    EXPECT_EQ(page->GetPageHeight(), c.stored) << c.given;
    for (int s = 0; s < page->GetSectionCount(); ++s) {
      EXPECT_EQ(page->GetSection(s)->GetPageWidth(), c.stored);
      EXPECT_EQ(page->GetSection(s)->GetPageHeight(), c.stored);
    }
  }
  // The document has page 0 alone. An index past the end returns null and leaves the error on the
  // object that was asked.
  EXPECT_EQ(doc.GetPage(1), nullptr);
  EXPECT_EQ(doc.GetLastError(), ZQWORD_ERR_ARGUMENT);
}

TEST(WordModel, StringTextBreaksLinesAtEveryLineEnd) {
  // CR LF is one break and a lone CR or LF is one too, so "ab\r\ncd\re" gives three lines. A break
  // at the very end opens an empty last line, and empty text still makes one empty line.
  struct Case {
    const char* text;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"ab\r\ncd\re", {u"ab", u"cd", u"e"}},
      {"a\nb", {u"a", u"b"}},
      {"a\n", {u"a", u""}},
      {"\nx", {u"", u"x"}},
      {"", {u""}},
      {"\x93\xfa\x96\x7b", {u"\u65E5\u672C"}},  // two characters of code page 932
  };
  for (const Case& c : cases) {
    CZqOOXMLWordString text;
    // The style index is stored on the characters as given; no document is there to check it
    // against.
    EXPECT_EQ(text.AddText(c.text, 3), 1);
    std::vector<std::u16string> lines;
    for (int l = 0; l < text.GetLineCount(); ++l) {
      lines.push_back(LineText(text.GetLine(l)));
      for (int i = 0; i < text.GetLine(l)->GetCharCount(); ++i) EXPECT_EQ(text.GetLine(l)->GetChar(i)->GetStyle(), 3);
    }
    EXPECT_EQ(lines, c.lines) << c.text;
  }
  CZqOOXMLWordString text;
  text.AddText("a", 0);
  text.AddText("b", 1);  // continues the last line
  EXPECT_EQ(text.GetLineCount(), 1);
  EXPECT_EQ(LineText(text.GetLine(0)), u"ab");
  EXPECT_EQ(text.GetLine(1), nullptr);
  EXPECT_EQ(text.GetLine(0)->GetChar(2), nullptr);
  // A null character is not refused: it takes the next index, 2, and reads back as code 0.
  EXPECT_EQ(text.GetLine(0)->AddChar(nullptr, 0), 2);
  EXPECT_EQ(text.GetLine(0)->GetChar(2)->GetCode(), 0);
}

TEST(WordModel, MergeCellSpansTheLeftCellsAndMarksVerticalMerges) {
  // Two opposite corners of the block, in either order: 2,1 to 0,0 merges the same cells as 0,0 to
  // 2,1. The span goes on the leftmost cell of each row, while the restart and continue marks go
  // on every cell of the block, and only when it covers more than one row.
  struct Case {
    int c1, r1, c2, r2;
    // A result of 0 does not mean an untouched table. Column -1 changes nothing, but 2,1 to 2,2
    // runs past the last row and still leaves the restart mark on its first cell.
    int result;
    // Per cell of a 3 x 2 table, row by row: span, restart, continue.
    std::vector<std::array<int, 3>> cells;
  } cases[] = {
      {2, 1, 0, 0, 1, {{3, 1, 0}, {1, 1, 0}, {1, 1, 0}, {3, 0, 1}, {1, 0, 1}, {1, 0, 1}}},
      {0, 0, 2, 0, 1, {{3, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
      {1, 0, 1, 1, 1, {{1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 0}}},
      {-1, 0, 1, 0, 0, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
      {2, 1, 2, 2, 0, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
  };
  for (const Case& c : cases) {
    CZqOOXMLWordTable table(3, 2);
    EXPECT_EQ(table.MergeCell(c.c1, c.r1, c.c2, c.r2), c.result);
    for (int i = 0; i < 6; ++i) {
      // Cells are counted along the rows: index 5 is column 2, row 1.
      CZqOOXMLWordTableCell* cell = table.GetCell(i % 3, i / 3);
      EXPECT_EQ((std::array<int, 3>{cell->GetGridSpan(), cell->IsVMergeRestart(), cell->IsVMergeContinue()}),
                c.cells[i])
          << "corners " << c.c1 << "," << c.r1 << " " << c.c2 << "," << c.r2 << " cell " << i;
    }
  }
}

TEST(WordModel, TableSizesCellsAndTheirChecks) {
  CZqOOXMLWordTable table(3, 2);
  EXPECT_EQ(table.GetColumnWidth(0), 0);
  EXPECT_EQ(table.GetColumnWidth(3), -1);
  EXPECT_EQ(table.GetLastError(), ZQWORD_ERR_ARGUMENT);
  EXPECT_EQ(table.GetRowHeight(2), -1);
  // A column's width is written to its cell in each row.
  table.SetColumnWidth(1, 500);
  EXPECT_EQ(table.GetCell(1, 0)->GetWidth(), 500);
  EXPECT_EQ(table.GetCell(1, 1)->GetWidth(), 500);
  table.SetRowHeight(1, 300);
  EXPECT_EQ(table.GetRowHeight(0), 0);
  table.SetPosition(10, 20);
  RECT r;
  // The rectangle is the position plus the summed sizes: 10 + (0 + 500 + 0) = 510 and 20 + (0 +
  // 300) = 320.
  table.GetRect(&r);
  EXPECT_EQ((std::array<LONG, 4>{r.left, r.top, r.right, r.bottom}), (std::array<LONG, 4>{10, 20, 510, 320}));
  EXPECT_EQ(table.GetCell(0, 2), nullptr);
  EXPECT_EQ(table.GetCell(3, 0), nullptr);  // past the row, though inside the table's cells

  CZqOOXMLWordTableCell* cell = table.GetCell(0, 0);
  // A negative size rejects the whole call, so the style keeps its default as well.
  cell->SetBorder(1, 1, -1, 0xFF);
  EXPECT_EQ(cell->GetLastError(), ZQWORD_ERR_ARGUMENT);
  EXPECT_EQ(cell->GetBorder(1)->size, 4);
  EXPECT_EQ(cell->GetBorder(1)->style, 0);
  cell->SetBorder(4, 1, 8, 0xFF);
  EXPECT_EQ(cell->GetBorder(4), nullptr);
  cell->SetGridSpan(0);
  EXPECT_EQ(cell->GetGridSpan(), 1);
  // The two merge marks exclude each other: setting the second clears the first.
  cell->SetVMergeRestart(1);
  cell->SetVMergeContinue(1);
  EXPECT_EQ(cell->IsVMergeRestart(), 0);
  EXPECT_EQ(cell->AddText(nullptr, 0), 0);
  EXPECT_FALSE(cell->HasFillColor());
  cell->SetFillColor(0x123456);
  EXPECT_TRUE(cell->HasFillColor());

  CZqOOXMLWordSectionCol column;
  // A width of -1 means none has been set. A refused SetSpace returns 0 and keeps the default.
  EXPECT_EQ(column.GetWidth(), -1);
  EXPECT_EQ(column.SetSpace(-1), 0);
  EXPECT_EQ(column.GetSpace(), 425);
}

TEST(WordModel, StylesCompareEveryPropertyAndFallBackToTheFontName) {
  CZqOOXMLWordCharStyle plain;
  EXPECT_STREQ(plain.GetFontNameE(), "MS UI Gothic");
  EXPECT_EQ(plain.GetFontSize(), 10.5f);
  CZqOOXMLWordCharStyle other(plain);
  EXPECT_TRUE(plain.Equals(&other));
  other.SetSpacing(0.5f);
  EXPECT_FALSE(plain.Equals(&other));
  // Copying back removes the spacing difference, leaving the font name as the sole reason for the
  // next mismatch. A name in other letter case counts as different.
  other = plain;
  other.SetFontName("ms ui gothic");
  EXPECT_FALSE(plain.Equals(&other));

  CZqOOXMLWordDocument doc;
  EXPECT_EQ(doc.AddStyle(nullptr), -1);
  CZqOOXMLWordCharStyle bold("A", nullptr, 12, 0xFF, 1, 0, 0, 0);
  // The refused null above used up no index, so the first style added is still 0.
  EXPECT_EQ(doc.AddStyle(), 0);
  EXPECT_EQ(doc.AddStyle(&bold), 1);
  EXPECT_EQ(doc.FindStyle(&bold), 1);
  EXPECT_EQ(doc.FindStyle(&other), -1);
  // The document keeps a style object of its own, so the caller's one may go out of scope.
  EXPECT_NE(doc.GetStyle(1), &bold);

  CZqOOXMLWord facade;
  EXPECT_EQ(facade.CreateDocument(), 1);
  CZqOOXMLWordDocument* held = facade.GetDocument();
  // A second call is refused while a document is held, and the first one stays in place.
  EXPECT_EQ(facade.CreateDocument(), 0);
  EXPECT_EQ(facade.GetDocument(), held);
  delete held;
}

// Every report names the class that made it, in the error record and in
// the log line, where the other writers name a source file.
TEST(WordModel, ErrorReportsNameTheirUnit) {
  zqtest::TestFolder folder;
  const std::string log = folder.File("word.log");
  // The log mode is static, shared by the classes under test. From here to the loop nothing may
  // report an error, because the log's lines are counted against the cases.
  ASSERT_EQ(CZqOOXMLWordError::SetLogMode(1, log.c_str()), 1);
  CZqOOXMLWordDocument doc;
  CZqOOXMLWordPage* page = doc.GetPage(doc.AddPage());
  ASSERT_NE(page, nullptr);
  CZqOOXMLWordString text;
  text.AddText("a", 0);
  // The objects must outlive the loop: the cases hold plain pointers and the lambdas capture by
  // reference.
  CZqOOXMLWordSectionCol column;
  CZqOOXMLWordTable table(2, 2);
  struct Case {
    CZqOOXMLWordError* object;
    std::function<void()> fail;
    const char* unit;
  } cases[] = {
      {&doc, [&] { doc.GetPage(3); }, "ZqOOXMLWordDocument"},
      {page, [&] { page->GetTextBox(0); }, "ZqOOXMLWordPage"},
      {text.GetLine(0), [&] { text.GetLine(0)->GetChar(5); }, "ZqOOXMLWordLine"},
      {&text, [&] { text.GetLine(4); }, "ZqOOXMLWordString"},
      {&column, [&] { column.SetWidth(-1); }, "ZqOOXMLWordSectionCol"},
      {&table, [&] { table.GetRowHeight(7); }, "ZqOOXMLWordTable"},
      {table.GetCell(1, 1), [&] { table.GetCell(1, 1)->SetGridSpan(0); }, "ZqOOXMLWordTableCell"},
  };
  for (const Case& c : cases) {
    c.fail();
    EXPECT_EQ(c.object->GetLastError(), ZQWORD_ERR_ARGUMENT) << c.unit;
    EXPECT_STREQ(c.object->GetSourceFile(), c.unit);
    EXPECT_GT(c.object->GetSourceLine(), 0) << c.unit;
  }
  // Switched off before the log is read back, and so that later tests do not write to it.
  CZqOOXMLWordError::SetLogMode(0, nullptr);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // One line per failure, in the order of the cases. The loop below relies on this, as it uses the
  // line's index to pick the case.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    // The tail has the form unit(line). Each object fails once, so its last recorded source line
    // is the one that was logged.
    const std::string tail = std::string(cases[i].unit) + "(" + std::to_string(cases[i].object->GetSourceLine()) + ")";
    EXPECT_NE(lines[i].find(" : Error 0x0002 " + tail), std::string::npos) << lines[i];
  }
}

}  // namespace
