// The conversion into the writer's model: page sizes and margins, placed
// text boxes, the flowing layout's lines, blocks and sections, tables.
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "word_convert.h"
#include "word_fixture.h"

namespace {

using namespace zqtest;

std::string Utf8Of(CZqOOXMLWordLine* line) {
  std::u16string text;
  for (int i = 0; i < line->GetCharCount(); ++i) text += line->GetChar(i)->GetCode();
  return platform::Utf16ToUtf8(text);
}

// The non-empty lines of a string.
std::vector<std::string> Lines(CZqOOXMLWordString* text) {
  std::vector<std::string> out;
  for (int l = 0; l < text->GetLineCount(); ++l)
    if (text->GetLine(l)->GetCharCount() > 0) out.push_back(Utf8Of(text->GetLine(l)));
  return out;
}

struct Converted {
  CZqOOXMLWordDocument writer;
  int result = -1;
  CZqOOXMLWordPage* Page(int i = 0) { return writer.GetPage(i); }
  CZqOOXMLWordString* Column(int section, int column, int page = 0) {
    return Page(page)->GetSection(section)->GetColumn(column)->GetString();
  }
};

std::unique_ptr<Converted> Convert(CZqDocDocument* doc, uint32_t flags) {
  auto out = std::make_unique<Converted>();
  out->result = zqword::ConvertDocument(doc, &out->writer, flags, nullptr, 0);
  return out;
}

constexpr uint32_t kFlow = ZQCNVMNG_FLAG_1;

// Left, top, right and bottom margins.
std::array<long, 4> Margins(CZqOOXMLWordPage* page) {
  return {page->GetMarginLeft(), page->GetMarginTop(), page->GetMarginRight(), page->GetMarginBottom()};
}

TEST(WordLayout, PageSizeIsConvertedToTwipsAndClamped) {
  struct Case {
    long width, height;
    int xDpi, yDpi;
    long twipsW, twipsH;
  } cases[] = {
      {2480, 3508, 300, 300, 11904, 16838},
      {1700, 2200, 200, 200, 12240, 15840},
      {1700, 2200, 200, 100, 12240, 31674},  // each side by its own resolution, then clamped
      {10, 10, 300, 300, 147, 147},
      {850, 1100, 0, 0, 31674, 31674},  // no resolution: taken as 1 dpi
  };
  for (const Case& c : cases) {
    CZqDocDocument doc;
    CZqDocPage* page = AddPage(&doc, c.width, c.height, c.xDpi);
    page->SetYResolution(c.yDpi);
    auto out = Convert(&doc, 0);
    ASSERT_EQ(out->result, 0);
    EXPECT_EQ(out->Page()->GetPageWidth(), c.twipsW) << c.width << " at " << c.xDpi;
    EXPECT_EQ(out->Page()->GetPageHeight(), c.twipsH) << c.height << " at " << c.yDpi;
    if (c.twipsW < 3000) continue;
    // Without text the margins are an inch, less a tenth on the right and bottom.
    EXPECT_EQ(Margins(out->Page()),
              (std::array<long, 4>{1440, 1440, 1296, 1296}));
  }
}

TEST(WordLayout, MarginsHugTextNearTheEdges) {
  CZqDocDocument doc;
  AddFont(&doc, 12);
  CZqDocPage* page = AddPage(&doc, 2400, 3000, 300);
  AddText(page, {"edge"}, 30, 60, 50);           // 144, 288 twips from the left and top
  AddText(page, {"far"}, 2400 - 150 - 10, 2960, 50);  // 48 twips from the right, 48 past the bottom
  auto out = Convert(&doc, 0);
  EXPECT_EQ(Margins(out->Page()),
            (std::array<long, 4>{144, 288, 0, -48 - 144}));
  // Text boxes sit relative to the margins.
  RECT box = out->Page()->GetTextBox(0)->GetRect();
  EXPECT_EQ((std::array<LONG, 2>{box.left, box.top}), (std::array<LONG, 2>{0, 0}));
}

TEST(WordLayout, PlacedLayoutMakesOneTextBoxPerRegionWithAStylePerFontChange) {
  CZqDocDocument doc;
  AddFont(&doc, 12);
  AddFont(&doc, 20, 0, 1);
  CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
  CZqDocRegionCharacter* horizontal = AddText(page, {"ab", "cd"}, 300, 300, 50);
  horizontal->GetLine(0)->GetCharacter(1)->SetFont(1);
  horizontal->GetLine(1)->GetCharacter(0)->SetFont(0);  // back to an equal style: still a new one
  AddText(page, {"\xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d"}, 2000, 300, 50, 0, true);
  auto out = Convert(&doc, 0);
  ASSERT_EQ(out->Page()->GetTextBoxCount(), 2);
  CZqOOXMLWordTextBox* first = out->Page()->GetTextBox(0);
  EXPECT_EQ(first->GetTextDirection(), 0);
  EXPECT_EQ(Lines(first->GetString()), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(out->writer.GetStyleCount(), 4);  // a, b, c of the first box and the second box's
  EXPECT_EQ(first->GetString()->GetLine(0)->GetChar(1)->GetStyle(), 1);
  EXPECT_EQ(first->GetString()->GetLine(1)->GetChar(0)->GetStyle(), 2);
  EXPECT_TRUE(out->writer.GetStyle(1)->IsBold());
  EXPECT_EQ(out->writer.GetStyle(1)->GetFontSize(), 20);
  EXPECT_EQ(out->Page()->GetTextBox(1)->GetTextDirection(), 1);
  EXPECT_EQ(Lines(out->Page()->GetTextBox(1)->GetString()), (std::vector<std::string>{"\xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d"}));
  // The sections stay empty in the placed layout.
  EXPECT_EQ(out->Column(0, 0)->GetLineCount(), 0);
}

// A text box is at least as long along its lines as its longest line
// written in its font: the region, cut to the ink of six characters ten
// points apart, grows at its end for a font larger than that ink, and
// keeps its rectangle for a smaller one (72 dpi: a pixel is a point).
TEST(WordLayout, TextBoxesHoldTheirLongestLine) {
  struct Case {
    float points;
    bool vertical;
    bool grows;
  } cases[] = {{12, false, true}, {12, true, true}, {8, false, false}, {8, true, false}};
  for (const Case& c : cases) {
    CZqDocDocument doc;
    AddFont(&doc, c.points);
    CZqDocPage* page = AddPage(&doc, 1000, 1000, 72);
    AddText(page, {"\xe5\xa3\xb2\xe4\xb8\x8a\xe3\x81\xae\xe9\x9b\x86\xe8\xa8\x88\xe8\xa1\xa8", "ab"}, 300, 300,
            10, 0, c.vertical);
    auto out = Convert(&doc, 0);
    ASSERT_EQ(out->Page()->GetTextBoxCount(), 1);
    const RECT box = out->Page()->GetTextBox(0)->GetRect();
    const long along = c.vertical ? box.bottom - box.top : box.right - box.left;
    const long across = c.vertical ? box.right - box.left : box.bottom - box.top;
    SCOPED_TRACE(std::to_string(c.points) + (c.vertical ? " vertical" : " horizontal"));
    EXPECT_EQ(across, 30 * 20);  // two lines 15 points apart, as the region
    if (c.grows) {
      EXPECT_GE(along, 6 * c.points * 20);
      EXPECT_LE(along, 6 * c.points * 20 * 1.2);
    } else {
      EXPECT_EQ(along, 60 * 20);
    }
  }
}

// Two one-character regions of 12 points (50 pixels at 300 dpi); the
// second starts `dx` pixels right of the first one's end, `dy` lower.
std::unique_ptr<Converted> TwoCharacters(double dx, double dy, uint32_t flags = kFlow) {
  CZqDocDocument doc;
  AddFont(&doc, 12);
  CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
  AddText(page, {"A"}, 300, 300, 50);
  AddText(page, {"B"}, 350 + dx, 300 + dy, 50);
  return Convert(&doc, flags);
}

TEST(WordLayout, FlowingLinesJoinCharactersThatOverlapEnoughVertically) {
  struct Case {
    double dx, dy;
    std::vector<std::string> lines;
  } cases[] = {
      {0, 15, {"AB"}},       // 30 % of the height lower: the same line
      {0, 25, {"A", "B"}},   // 50 % lower: a new line
      {-30, 0, {"A", "B"}},  // covers more than half of the first: a line of its own
      {-20, 0, {"AB"}},      // covers less than half: the same line
  };
  for (const Case& c : cases) {
    auto out = TwoCharacters(c.dx, c.dy);
    ASSERT_EQ(out->result, 0);
    EXPECT_EQ(out->Page()->GetTextBoxCount(), 0);  // the page's own text flows
    EXPECT_EQ(Lines(out->Column(0, 0)), c.lines) << c.dx << "," << c.dy;
  }
}

// Lines of print that the re-gridding sets over one another (regions read
// with nearly one top, a region whose lines are closer than their size)
// stay lines of their own, in the model's order, with every character.
TEST(WordLayout, FlowingLinesSetOverOneAnotherKeepEveryCharacterInOrder) {
  const std::string line = "item ref. 0815 box 40";
  const std::string note = "\xe6\xb3\xa8 \xe8\x84\x9a\xe6\xb3\xa8\xe3\x81\xaf\xe6\x9c\xac\xe6\x96\x87";  // 注 脚注は本文
  struct Case {
    const char* name;
    double noteTop;    // pixels below the line's top
    float lineSpace;   // of a region holding both
  } cases[] = {
      {"two regions, one top", 0, 0},
      {"two regions, a little lower", 8, 0},
      {"one region, lines closer than their size", -1, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CZqDocDocument doc;
    AddFont(&doc, 12);
    AddFont(&doc, 9.6f);
    CZqDocPage* page = AddPage(&doc, 1654, 2339, 200);
    if (c.noteTop >= 0) {
      AddText(page, {line}, 200, 300, 33, 0);
      AddText(page, {note}, 200, 300 + c.noteTop, 27, 1);
    } else {
      CZqDocRegionCharacter* both = AddText(page, {line}, 200, 300, 33, 0);
      AddLine(both, note, 200, 345, 27, 27, 1);
      both->SetLineSpace(c.lineSpace);
    }
    auto out = Convert(&doc, kFlow);
    ASSERT_EQ(out->result, 0);
    std::vector<std::string> lines = Lines(out->Column(0, 0));
    for (std::string& l : lines) l.erase(std::remove(l.begin(), l.end(), ' '), l.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"itemref.0815box40", "\xe6\xb3\xa8\xe8\x84\x9a\xe6\xb3\xa8\xe3\x81\xaf\xe6\x9c\xac\xe6\x96\x87"}));
  }
}

TEST(WordLayout, FlowingGapsSetCharacterSpacingInsideABlockAndOpenBlocksBeyondFivePoints) {
  struct Case {
    double dx;  // pixels at 300 dpi
    uint32_t flags;
    std::vector<std::string> firstColumn;
    float spacing;  // of the first character
  } cases[] = {
      {16.6667, kFlow, {"AB"}, 4.0f},                    // 4 points: one block, the gap as spacing
      {25, kFlow, {"A"}, 0.0f},                          // 6 points: a second block, which the
                                                         // first row's section gives a column
      {16.6667, kFlow | ZQCNVMNG_FLAG_2, {"AB"}, 0.0f},  // spacing suppressed
  };
  for (const Case& c : cases) {
    auto out = TwoCharacters(c.dx, 0, c.flags);
    CZqOOXMLWordString* text = out->Column(0, 0);
    EXPECT_EQ(Lines(text), c.firstColumn) << c.dx;
    CZqOOXMLWordCharStyle* style = out->writer.GetStyle(text->GetLine(0)->GetChar(0)->GetStyle());
    EXPECT_NEAR(style->GetSpacing(), c.spacing, 0.011) << c.dx;
    EXPECT_EQ(out->Page()->GetSectionCount(), 1);
    EXPECT_EQ(out->Page()->GetDefaultSection()->GetColumnCount(), c.firstColumn[0] == "A" ? 2 : 1);
  }
}

TEST(WordLayout, FlowingRowWithMoreColumnsThanTheSectionOpensAContinuousSection) {
  CZqDocDocument doc;
  AddFont(&doc, 12);
  CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
  AddText(page, {"wide heading over both columns"}, 300, 300, 50);
  AddText(page, {"left"}, 300, 500, 50);
  AddText(page, {"right"}, 300 + 200 + 63, 500, 50);  // 63 pixels = 302 twips apart
  auto out = Convert(&doc, kFlow);
  ASSERT_EQ(out->Page()->GetSectionCount(), 2);
  CZqOOXMLWordSection* second = out->Page()->GetSection(1);
  EXPECT_TRUE(second->IsContinuous());
  ASSERT_EQ(second->GetColumnCount(), 2);
  EXPECT_EQ(Lines(out->Column(0, 0)), (std::vector<std::string>{"wide heading over both columns"}));
  EXPECT_EQ(Lines(out->Column(1, 0)), (std::vector<std::string>{"left"}));
  EXPECT_EQ(Lines(out->Column(1, 1)), (std::vector<std::string>{"right"}));
  EXPECT_GT(second->GetColumn(0)->GetWidth(), 0);
  EXPECT_EQ(second->GetColumn(0)->GetSpace(), 0);
  // The heading's paragraph sits at the margin, with an exact line height.
  CZqOOXMLWordLine* heading = out->Column(0, 0)->GetLine(0);
  EXPECT_EQ(heading->GetIndent(), 0);
  EXPECT_GT(heading->GetLineSpace(), 0);
}

TEST(WordLayout, FlowingVerticalPageTurnsItsSectionsAndLeavesHorizontalTextInBoxes) {
  CZqDocDocument doc;
  AddFont(&doc, 12);
  CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
  AddText(page, {"\xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d\xe3\x81\xae", "\xe6\x96\x87\xe7\xab\xa0"}, 2000, 300, 50, 0, true);
  AddText(page, {"x"}, 300, 3000, 50);
  auto flowing = Convert(&doc, kFlow);
  EXPECT_EQ(flowing->Page()->GetDefaultSection()->GetTextDirection(), 1);
  EXPECT_EQ(flowing->Page()->GetTextBoxCount(), 1);
  EXPECT_EQ(Lines(flowing->Column(0, 0)), (std::vector<std::string>{"\xe7\xb8\xa6\xe6\x9b\xb8\xe3\x81\x8d\xe3\x81\xae",
                                                                    "\xe6\x96\x87\xe7\xab\xa0"}));
  // Without the flowing layout the same page is horizontal and all boxes.
  CZqDocDocument again;
  AddFont(&again, 12);
  CZqDocPage* p2 = AddPage(&again, 2480, 3508, 300);
  AddText(p2, {"\xe7\xb8\xa6"}, 2000, 300, 50, 0, true);
  auto placed = Convert(&again, 0);
  EXPECT_EQ(placed->Page()->GetDefaultSection()->GetTextDirection(), 0);
  EXPECT_EQ(placed->Page()->GetTextBoxCount(), 1);
}

TEST(WordLayout, TablesKeepMergedCellsBordersAndAlignment) {
  CZqDocDocument doc;
  AddFont(&doc, 12);
  CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
  CZqDocRegionTable* model = AddTable(page, 300, 800, {600, 600, 600}, {120, 120});
  SetCellText(model, 0, 0, "Both", 300 + 600 - 60, 845);  // centred over two columns
  model->GetCell(0, 0)->SetUnionRight(1);
  SetCellText(model, 2, 0, "Down", 1500, 800);  // left and top of its cell
  model->GetCell(2, 0)->SetUnionBottom(1);
  SetCellText(model, 1, 1, "  r ", 1380, 1010);  // right, trimmed; bottom of its row
  model->GetCell(0, 1)->GetRuledLine(CZqDocRegionTableCell::Top)->SetType(CZqDocRuledLine::None);
  model->GetCell(0, 1)->GetRuledLine(CZqDocRegionTableCell::Left)->SetColor(0x00FF00);
  auto out = Convert(&doc, 0);
  ASSERT_EQ(out->Page()->GetTableCount(), 1);
  CZqOOXMLWordTable* table = out->Page()->GetTable(0);
  int x = 0, y = 0;
  table->GetPosition(&x, &y);
  EXPECT_EQ(x, 1440 - out->Page()->GetMarginLeft());
  EXPECT_EQ(table->GetColumnWidth(0), 2880);
  EXPECT_EQ(table->GetRowHeight(1), 576);
  CZqOOXMLWordTableCell* both = table->GetCell(0, 0);
  EXPECT_EQ(both->GetGridSpan(), 2);
  EXPECT_EQ(both->GetHAlign(), 1);
  EXPECT_EQ(both->GetVAlign(), 1);
  CZqOOXMLWordTableCell* down = table->GetCell(2, 0);
  EXPECT_TRUE(down->IsVMergeRestart());
  EXPECT_EQ(down->GetHAlign(), 0);
  EXPECT_EQ(down->GetVAlign(), 0);
  EXPECT_TRUE(table->GetCell(2, 1)->IsVMergeContinue());
  EXPECT_EQ(table->GetCell(2, 1)->GetBorder(0)->style, 0);  // a continued cell gets nothing
  CZqOOXMLWordTableCell* r = table->GetCell(1, 1);
  EXPECT_EQ(Lines(r->GetString()), (std::vector<std::string>{"r"}));
  EXPECT_EQ(r->GetHAlign(), 2);
  EXPECT_EQ(r->GetVAlign(), 2);
  ZqWordBorder* top = table->GetCell(0, 1)->GetBorder(1);
  ZqWordBorder* left = table->GetCell(0, 1)->GetBorder(0);
  EXPECT_EQ((std::array<int, 2>{top->style, left->style}), (std::array<int, 2>{0, 1}));
  EXPECT_EQ(left->color, 0x00FF00u);
  EXPECT_EQ(left->size, 4);
}

// A 2 x 2 merged block: the cells after it in its rows are measured from
// their own columns, and the block's second row continues the merge with
// the block's span.
TEST(WordLayout, CellsAfterAMergedBlockKeepTheirColumns) {
  CZqDocDocument doc;
  AddFont(&doc, 12);
  CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
  CZqDocRegionTable* model = AddTable(page, 300, 800, {600, 600, 600}, {120, 120});
  model->GetCell(0, 0)->SetUnionRight(1);
  model->GetCell(0, 0)->SetUnionBottom(1);
  model->GetCell(1, 0)->SetUnionBottom(1);
  model->GetCell(0, 1)->SetUnionRight(1);
  SetCellText(model, 0, 0, "Block", 320, 820);
  SetCellText(model, 2, 1, "mid", 1500 + 300 - 45, 945);  // centred in the third column
  auto out = Convert(&doc, 0);
  CZqOOXMLWordTable* table = out->Page()->GetTable(0);
  EXPECT_EQ(table->GetCell(0, 0)->GetGridSpan(), 2);
  EXPECT_TRUE(table->GetCell(0, 0)->IsVMergeRestart());
  EXPECT_TRUE(table->GetCell(0, 1)->IsVMergeContinue());
  EXPECT_EQ(table->GetCell(0, 1)->GetGridSpan(), 2);
  CZqOOXMLWordTableCell* mid = table->GetCell(2, 1);
  EXPECT_EQ(Lines(mid->GetString()), (std::vector<std::string>{"mid"}));
  EXPECT_EQ(mid->GetHAlign(), 1);
  EXPECT_EQ(mid->GetVAlign(), 1);
}

// Regions whose lines hold no character place nothing: the margins come
// from the text there is.
TEST(WordLayout, RegionsWithoutCharactersLeaveTheMarginsAlone) {
  CZqDocDocument doc;
  AddFont(&doc, 12);
  CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
  auto* blank = new CZqDocRegionCharacter(0, 0, 100, 100);
  blank->AddLine();
  blank->AddLine();
  page->AddRegion(blank);
  AddText(page, {"text"}, 600, 600, 50);
  auto out = Convert(&doc, 0);
  EXPECT_EQ(Margins(out->Page()),
            (std::array<long, 4>{1440, 1440, 1296, 1296}));
}

// A gap of three blank lines above a row: each blank paragraph is 12
// points high, the first one too.
TEST(WordLayout, FlowingBlankParagraphsAreAllTwelvePointsHigh) {
  CZqDocDocument doc;
  AddFont(&doc, 12);
  CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
  AddText(page, {"first"}, 300, 300, 50);
  AddText(page, {"after"}, 300, 350 + 150 + 10, 50);  // 36 points below the first line's bottom
  auto out = Convert(&doc, kFlow);
  CZqOOXMLWordString* text = out->Column(0, 0);
  ASSERT_EQ(text->GetLineCount(), 5);
  EXPECT_EQ(Utf8Of(text->GetLine(0)), "first");
  for (int l = 1; l <= 3; ++l) {
    EXPECT_EQ(text->GetLine(l)->GetCharCount(), 0) << l;
    EXPECT_EQ(text->GetLine(l)->GetLineSpace(), 12) << l;
  }
  EXPECT_EQ(Utf8Of(text->GetLine(4)), "after");
}

TEST(WordLayout, CallbackReportsUpToHalfAndStopsTheConversion) {
  CZqDocDocument doc;
  AddFont(&doc, 12);
  for (int p = 0; p < 2; ++p) {
    CZqDocPage* page = AddPage(&doc, 2480, 3508, 300);
    AddText(page, {"one"}, 300, 300);
    AddText(page, {"two"}, 300, 600);
  }
  static std::vector<int> seen;
  static int answerAt;
  seen.clear();
  answerAt = -1;
  auto record = [](int percent, long user) -> int {
    EXPECT_EQ(user, 7);
    seen.push_back(percent);
    return static_cast<int>(seen.size()) == answerAt ? 0 : 1;
  };
  CZqOOXMLWordDocument all;
  EXPECT_EQ(zqword::ConvertDocument(&doc, &all, 0, record, 7), 0);
  EXPECT_EQ(seen, (std::vector<int>{12, 25, 37, 50}));
  seen.clear();
  answerAt = 2;
  CZqOOXMLWordDocument stopped;
  EXPECT_EQ(zqword::ConvertDocument(&doc, &stopped, 0, record, 7), ZQCNVMNG_CANCELLED);
  EXPECT_EQ(stopped.GetPageCount(), 1);
  EXPECT_EQ(zqword::ConvertDocument(nullptr, &stopped, 0, record, 7), ZQCNVMNG_NULL_DOCUMENT);
}

}  // namespace
