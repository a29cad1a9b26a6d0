// The converters' operations on the model, and the error log.
#include <regex>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "test_support.h"
#include "zqdocument/line.h"
#include "zqdocument/region.h"
#include "zqooxml/ooxml_error.h"
#include "zqooxml/ooxml_model.h"

namespace {

// A text region of lines of UTF-16 text; every character gets the box
// (10 * column, 20 * line, +10, +20).
void Fill(CZqDocRegionCharacter* region, const std::vector<std::u16string>& lines) {
  for (size_t l = 0; l < lines.size(); ++l) {
    // AddLine and AddCharacter return the index of the new item, which is looked up again to fill
    // it.
    CZqDocLine* line = region->GetLine(region->AddLine());
    for (size_t c = 0; c < lines[l].size(); ++c) {
      CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
      ch->SetCode(lines[l][c]);
      ch->SetRect(10.0 * c, 20.0 * l, 10.0 * c + 10, 20.0 * l + 20);
    }
  }
}

// Reads the region back as one string per line, so that a whole region can be compared at once.
std::vector<std::u16string> Lines(CZqDocRegionCharacter* region) {
  std::vector<std::u16string> out;
  for (int l = 0; l < region->GetLineCount(); ++l) {
    std::u16string text;
    CZqDocLine* line = region->GetLine(l);
    for (int c = 0; c < line->GetCharacterCount(); ++c) text += line->GetCharacter(c)->GetCode();
    out.push_back(text);
  }
  return out;
}

TEST(ModelOperations, TrimBlankCharactersAtTheEndsOnly) {
  struct Case {
    std::vector<std::u16string> lines;
    std::vector<std::u16string> trimmed;
    // The code of the first character that is kept, or 0 when nothing is left.
    int first;
  } cases[] = {
      {{u"\u3000\u3000"}, {}, 0},
      {{}, {}, 0},
      {{u"  ab  "}, {u"ab"}, 'a'},
      {{u" ", u"\u3000x y ", u" ", u" z\u3000", u"\u3000 "}, {u"x y ", u" ", u" z"}, 'x'},
      {{u"\u65E5 "}, {u"\u65E5"}, 0x65E5},
  };
  // The fourth case shows the limits: the blank first and last lines go, "x y " loses its leading
  // blank but keeps the trailing one, the blank line in the middle stays, and " z" keeps its
  // leading blank.
  for (const Case& c : cases) {
    CZqDocRegionCharacter region;
    Fill(&region, c.lines);
    EXPECT_EQ(TrimBlankCharacters(&region), c.first);
    EXPECT_EQ(Lines(&region), c.trimmed);
  }
  EXPECT_EQ(TrimBlankCharacters(nullptr), 0);
}

TEST(ModelOperations, TextBoxesSkipEmptyBoxesAndCutWhenWidened) {
  CZqDocLine line;
  auto add = [&](double l, double t, double r, double b) {
    line.GetCharacter(line.AddCharacter())->SetRect(l, t, r, b);
  };
  // A box of four zeros is skipped. If it counted, the left and top below would be 0.
  add(0, 0, 0, 0);
  add(1.5, 2.5, 3.5, 4.5);
  ZqOOXMLBox one = UnionTextBox(&line);
  // A single box comes back unchanged, with its fractions.
  EXPECT_EQ(std::vector<double>({one.left, one.top, one.right, one.bottom}), std::vector<double>({1.5, 2.5, 3.5, 4.5}));
  // Widening cuts the fractions: left is 1.5 cut to 1, top 1.9 to 1, right 8.9 to 8 and bottom 4.5
  // to 4.
  add(2.7, 1.9, 8.9, 3.0);
  ZqOOXMLBox two = UnionTextBox(&line);
  EXPECT_EQ(std::vector<double>({two.left, two.top, two.right, two.bottom}), std::vector<double>({1, 1, 8, 4}));

  CZqDocRegionCharacter region;
  // The second character of the first line reaches 20 to the right, and the second line reaches
  // down to 40.
  Fill(&region, {u"ab", u"c"});
  ZqOOXMLBox all = UnionRegionTextBox(&region);
  EXPECT_EQ(std::vector<double>({all.left, all.top, all.right, all.bottom}), std::vector<double>({0, 0, 20, 40}));
  ZqOOXMLBox none = UnionTextBox(nullptr);
  EXPECT_EQ(none.right, 0);
  EXPECT_STREQ(WideToAnsi(u"ＭＳ"), platform::Utf8ToCp932("ＭＳ").c_str());
  EXPECT_STREQ(WideToAnsi(nullptr), "");
}

TEST(WriterErrorLog, RecordsTheLastErrorAndAppendsToTheLog) {
  zqtest::TestFolder folder;
  CZqOOXMLExcelError error;
  EXPECT_EQ(error.GetLastError(), 0u);
  const std::string log = folder.File("error.log");
  // Mode 2 is refused even with a path, and mode 1 is refused without one.
  EXPECT_EQ(CZqOOXMLError::SetLogMode(2, log.c_str()), 0);
  EXPECT_EQ(CZqOOXMLError::SetLogMode(1, nullptr), 0);
  ASSERT_EQ(CZqOOXMLError::SetLogMode(1, log.c_str()), 1);
  // The folder "missing" does not exist, so this log cannot be opened.
  EXPECT_EQ(CZqOOXMLError::SetLogMode(1, folder.File("missing/x.log").c_str()), 0);
  EXPECT_STREQ(CZqOOXMLError::m_strLogFilePath, log.c_str());  // the earlier log stays

  error.SetError(0x12, "first\r\nsecond\r\rthird", "C:\\src\\sheet.cpp", 77);
  EXPECT_EQ(error.GetLastError(), 0x12u);
  // "\r\n" becomes one line break and each lone "\r" another, so "\r\r" leaves an empty line.
  EXPECT_STREQ(error.GetMessage(), "first\nsecond\n\nthird");
  EXPECT_STREQ(error.GetSourceFile(), "sheet.cpp");
  CZqOOXMLExcelError copy = error;
  EXPECT_EQ(copy.GetSourceLine(), 77);
  // With neither text nor file, the entry is just the code and the line number in brackets.
  error.SetError(1, nullptr, nullptr, 5);
  const std::string text = zqtest::ReadFile(log);
  // In the log, further lines of the message are indented by five tabs and the empty line between
  // "second" and "third" is dropped.
  const std::regex line1(
      R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3} : Error 0x0012 \tDebug Comment :\tfirst\n\t{5}second\n\t{5}third\nsheet\.cpp\(77\)\n)");
  EXPECT_TRUE(std::regex_search(text, line1)) << text;
  EXPECT_NE(text.find(" : Error 0x0001 (5)\n"), std::string::npos) << text;

  EXPECT_EQ(CZqOOXMLError::SetLogMode(0, nullptr), 1);
  EXPECT_EQ(CZqOOXMLError::m_nLogMode, 0);
  // With the mode at 0 the log must stay exactly as it was read above.
  error.SetError(2, "quiet", "f.cpp", 1);
  EXPECT_EQ(zqtest::ReadFile(log), text);
}

}  // namespace
