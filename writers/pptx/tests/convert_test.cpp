// Model pages into slides: the slide size, text boxes of text regions,
// pictures, and table regions as groups of rectangles, lines and aligned
// text boxes.
#include <gtest/gtest.h>

#include "model_fixture.h"
#include "zqpptx/pptx_convert.h"
#include "zqpptx/pptx_document.h"

namespace {

using pptxtest::AddFont;
using pptxtest::AddPage;
using pptxtest::AddTable;
using pptxtest::AddText;

std::u16string Codes(CZqOOXMLPowerPointString text) {
  std::u16string out;
  for (int i = 0; i < text.GetLength(); ++i) out += text.GetAt(i).GetChar();
  return out;
}

TEST(PowerPointConversion, SlideSizeFromTheLargestPageSides) {
  const struct {
    std::vector<std::array<long, 3>> pages;  // width, height, dpi
    uint32_t width, height;
  } cases[] = {
      {{}, 11328400, 8037513},
      {{{1654, 2339, 200}}, 7562087, 10693908},  // 7,562,087.99... cut, not rounded
      {{{5700, 50, 100}}, 51206400, 914400},     // above 56 inches, below one inch
      {{{1000, 400, 100}, {500, 800, 100}}, 9144000, 7315200},
      {{{1000, 400, 0}}, 11328400, 8037513},  // no resolution: nothing to size by
  };
  for (const auto& c : cases) {
    CZqDocDocument doc;
    for (const auto& [w, h, dpi] : c.pages) AddPage(doc, w, h, static_cast<int>(dpi));
    CZqOOXMLPowerPointDocument pres;
    EXPECT_EQ(ConvertZqDocToPowerPoint(&doc, &pres, nullptr, 0), 0);
    EXPECT_EQ(pres.GetSlideCount(), static_cast<int>(c.pages.size()));
    EXPECT_EQ(pres.GetSlideWidth(), c.width) << c.pages.size();
    EXPECT_EQ(pres.GetSlideHeight(), c.height) << c.pages.size();
  }
  CZqOOXMLPowerPointDocument pres;
  EXPECT_EQ(ConvertZqDocToPowerPoint(nullptr, &pres, nullptr, 0), 2);
}

TEST(PowerPointConversion, TextRegionsBecomeTextBoxes) {
  CZqDocDocument doc;
  CZqDocPage* page = AddPage(doc, 2000, 2000, 200);
  const int font = AddFont(doc, 12.0f, 0x123456);
  CZqDocRegionCharacter* three = AddText(page, 100, 200, 400, 400, {u"ab\tc", u"d", u"\u65E5"}, font);
  three->SetLineSpace(10);
  three->SetDirection(0);  // vertical writing
  AddText(page, 0, 0, 10, 10, {}, font);
  page->AddRegion(new CZqDocRegionImage(5, 5, 5, 50));  // empty: no picture
  auto* image = new CZqDocRegionImage(0, 0, 100, 100);
  image->SetFilePath("/p.png");
  page->AddRegion(image);
  CZqOOXMLPowerPointDocument pres;
  std::vector<int> progress;
  ASSERT_EQ(ConvertZqDocToPowerPoint(&doc, &pres, [](int percent, long user) {
              reinterpret_cast<std::vector<int>*>(user)->push_back(percent);
              return 1;
            }, reinterpret_cast<long>(&progress)), 0);
  EXPECT_EQ(progress, (std::vector<int>{12, 25, 37, 50}));
  CZqOOXMLPowerPointSlide* slide = pres.GetSlide(0);
  ASSERT_EQ(slide->GetObjectCount(), 3);
  CZqOOXMLPowerPointTextBox* box = slide->GetTextBox(0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetRect().left, 457200);  // 100 px at 200 dpi
  EXPECT_EQ(box->GetRect().bottom, 1828800);
  EXPECT_EQ(Codes(box->GetText()), u"ab\tc\nd\n\u65E5");  // the tab stays
  EXPECT_EQ(box->GetTextBoxDirection(), TEXTBOX_VERTICAL);
  EXPECT_EQ(box->IsWrap(), 1);
  EXPECT_EQ(box->GetMarginLeft() + box->GetMarginTop() + box->GetMarginRight() + box->GetMarginBottom(), 0);
  // Pitch: 10 px of line space and 12 points of font at 200 dpi = 15.6 points.
  CZqOOXMLPowerPointString text = box->GetText();
  EXPECT_FLOAT_EQ(text.GetLineSpace(0), 0.0f);
  EXPECT_FLOAT_EQ(text.GetLineSpace(1), 15.6f);
  EXPECT_FLOAT_EQ(text.GetLineSpace(2), 15.6f);
  CZqOOXMLPowerPointFont run = text.GetAt(0).GetFont();
  EXPECT_EQ(run.GetFontColor(), 0x123456u);
  EXPECT_FLOAT_EQ(run.GetFontSize(), 12.0f);
  EXPECT_EQ(Codes(slide->GetTextBox(1)->GetText()), u"\u3000");
  EXPECT_EQ(slide->GetTextBox(1)->GetTextBoxDirection(), TEXTBOX_HORIZONTAL);
  ASSERT_NE(slide->GetImage(2), nullptr);
  EXPECT_EQ(slide->GetImage(2)->GetImageFilePath(), "/p.png");
}

// A text box is at least as long along its lines as its longest line
// written in its fonts (12 points an em here): a region cut to the ink of
// its text grows at its end, one long enough keeps its rectangle.
TEST(PowerPointConversion, TextBoxesHoldTheirLongestLine) {
  struct Case {
    const char* what;
    std::vector<std::u16string> lines;
    double right, bottom;  // pixels, one a point
    bool vertical;
    double longest;        // ems of the longest line as a reader sets it
  } cases[] = {
      {"a heading cut to its ink", {u"\u58F2\u4E0A\u306E\u96C6\u8A08\u8868"}, 90, 30, false, 6},
      // In DejaVu Serif, the widest of the faces that may set it.
      {"figures and capitals", {u"1,234", u"TOTAL AMOUNT"}, 60, 60, false, 8.8},
      {"room to spare", {u"\u65E5\u672C"}, 300, 30, false, 0},
      {"a vertical column", {u"\u65E5\u672C\u8A9E", u"\u6F22"}, 60, 40, true, 3},
  };
  for (const Case& c : cases) {
    CZqDocDocument doc;
    CZqDocPage* page = AddPage(doc, 1000, 1000, 72);
    const int font = AddFont(doc, 12.0f);
    CZqDocRegionCharacter* region = AddText(page, 20, 10, c.right, c.bottom, c.lines, font);
    if (c.vertical) region->SetDirection(0);
    CZqOOXMLPowerPointDocument pres;
    ASSERT_EQ(ConvertZqDocToPowerPoint(&doc, &pres, nullptr, 0), 0);
    const CRect r = pres.GetSlide(0)->GetTextBox(0)->GetRect();
    EXPECT_EQ(r.left, 20 * 12700) << c.what;
    EXPECT_EQ(r.top, 10 * 12700) << c.what;
    const double along = (c.vertical ? r.bottom - r.top : r.right - r.left) / 12700.0;
    if (c.longest == 0) {
      EXPECT_EQ(r.right, static_cast<LONG>(c.right * 12700)) << c.what;
      EXPECT_EQ(r.bottom, static_cast<LONG>(c.bottom * 12700)) << c.what;
      continue;
    }
    EXPECT_GE(along, c.longest * 12) << c.what;
    EXPECT_LE(along, c.longest * 12 * 1.2) << c.what;
    // Across the lines the box keeps the region's size.
    EXPECT_EQ(c.vertical ? r.right : r.bottom, static_cast<LONG>((c.vertical ? c.right : c.bottom) * 12700)) << c.what;
  }
}

// A one-cell table of 100 x 100 points (72 dpi: one pixel a point) whose
// one character sits `dx` points left and `dy` points above the centre.
struct Aligned {
  HAlign h;
  VAlign v;
};
Aligned AlignmentOf(double dx, double dy, int lines = 1) {
  CZqDocDocument doc;
  CZqDocPage* page = AddPage(doc, 500, 500, 72);
  const int font = AddFont(doc, 10.0f);
  CZqDocRegionTable* table = AddTable(page, 0, 0, 1, 1, 100, 100);
  CZqDocRegionTableCell* cell = table->GetCell(0, 0);
  for (int l = 0; l < lines; ++l) {
    CZqDocLine* line = cell->GetLine(cell->AddLine());
    CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
    ch->SetCode(u'x');
    ch->SetFont(font);
    ch->SetRect(50 - dx - 5, 50 - dy - 5, 50 - dx + 5, 50 - dy + 5);
  }
  CZqOOXMLPowerPointDocument pres;
  EXPECT_EQ(ConvertZqDocToPowerPoint(&doc, &pres, nullptr, 0), 0);
  CZqOOXMLPowerPointGroup* group = pres.GetSlide(0)->GetGroup(0);
  CZqOOXMLPowerPointTextBox* box = group != nullptr ? group->GetTextBox(group->GetObjectCount() - 1) : nullptr;
  if (box == nullptr) return {HAlign(-1), VAlign(-1)};
  return {box->GetHAlign(), box->GetVAlign()};
}

TEST(PowerPointConversion, CellAlignmentThresholds) {
  const struct {
    double dx, dy;
    int lines;
    HAlign h;
    VAlign v;
  } cases[] = {
      {0, 0, 1, HALIGN_CENTER, VALIGN_MIDDLE},
      {2, 0, 1, HALIGN_CENTER, VALIGN_MIDDLE},     // 2 points left: centred
      {2.9, 0, 1, HALIGN_CENTER, VALIGN_MIDDLE},
      {3, 0, 1, HALIGN_LEFT, VALIGN_MIDDLE},       // 3 points left: left
      {-3, 0, 1, HALIGN_RIGHT, VALIGN_MIDDLE},     // 3 points right: right
      {0, 13.9, 1, HALIGN_CENTER, VALIGN_MIDDLE},  // 13.9 points above: middle
      {0, 14, 1, HALIGN_CENTER, VALIGN_TOP},       // 14 points above: top
      {0, -14, 1, HALIGN_CENTER, VALIGN_BOTTOM},
      {30, 30, 2, HALIGN_LEFT, VALIGN_TOP},        // two lines: no horizontal alignment
  };
  for (const auto& c : cases) {
    const Aligned a = AlignmentOf(c.dx, c.dy, c.lines);
    EXPECT_EQ(a.h, c.h) << c.dx << "," << c.dy;
    EXPECT_EQ(a.v, c.v) << c.dx << "," << c.dy;
  }
}

TEST(PowerPointConversion, TablesBecomeGroupsOfRectanglesLinesAndTextBoxes) {
  CZqDocDocument doc;
  CZqDocPage* page = AddPage(doc, 1000, 1000, 72);
  const int font = AddFont(doc, 10.0f);
  AddTable(page, 0, 0, 2, 2, 50, 20);  // no character at all: left out
  CZqDocRegionTable* table = AddTable(page, 100, 200, 3, 2, 50, 20);
  CZqDocRegionTableCell* merged = table->GetCell(0, 0);
  merged->SetUnionRight(1);  // spans columns 0 and 1
  pptxtest::Fill(merged, {u" a\tb\u3000"}, font, 100, 200);
  table->GetCell(1, 0)->SetColor(0x00FF00);  // covered: adds nothing
  table->GetCell(2, 0)->SetColor(0x0000FF);
  pptxtest::Fill(table->GetCell(2, 0), {u"c", u"", u"d"}, font, 200, 200);
  CZqDocRegionTableCell* ruled = table->GetCell(0, 1);
  ruled->GetRuledLine(CZqDocRegionTableCell::Top)->SetType(CZqDocRuledLine::Solid);
  ruled->GetRuledLine(CZqDocRegionTableCell::Bottom)->SetType(CZqDocRuledLine::Solid);
  ruled->GetRuledLine(CZqDocRegionTableCell::Left)->SetType(static_cast<CZqDocRuledLine::RuledLineType>(2));
  CZqOOXMLPowerPointDocument pres;
  ASSERT_EQ(ConvertZqDocToPowerPoint(&doc, &pres, nullptr, 0), 0);
  CZqOOXMLPowerPointSlide* slide = pres.GetSlide(0);
  ASSERT_EQ(slide->GetObjectCount(), 1);
  CZqOOXMLPowerPointGroup* group = slide->GetGroup(0);
  ASSERT_NE(group, nullptr);
  // Row 0: the merged text box, the coloured cell's rectangle and text box;
  // row 1: three text boxes, the ruled cell's top and bottom lines first.
  std::vector<int> kinds;
  for (int i = 0; i < group->GetObjectCount(); ++i) kinds.push_back(group->GetObject(i)->IsTextBox() ? 0 : group->GetObject(i)->IsLine() ? 2 : 3);
  EXPECT_EQ(kinds, (std::vector<int>{0, 3, 0, 2, 2, 0, 0, 0}));
  const CRect span = group->GetTextBox(0)->GetRect();
  EXPECT_EQ(span.left, 100 * 12700);
  EXPECT_EQ(span.right, 200 * 12700);
  EXPECT_EQ(span.bottom, 220 * 12700);
  EXPECT_EQ(Codes(group->GetTextBox(0)->GetText()), u"ab");  // trimmed, tab dropped
  EXPECT_EQ(Codes(group->GetTextBox(2)->GetText()), u"c\n\u3000\nd");
  EXPECT_EQ(group->GetFillRect(1)->GetColor(), 0x0000FFu);
  EXPECT_EQ(group->GetFillRect(1)->GetRect().left, 200 * 12700);
  const CRect top = group->GetLine(3)->GetRect();
  EXPECT_EQ(top.top, 220 * 12700);
  EXPECT_EQ(top.right, 150 * 12700);
  EXPECT_EQ(group->GetLine(4)->GetRect().top, 240 * 12700);
  EXPECT_EQ(Codes(group->GetTextBox(5)->GetText()), u"\u3000");  // a cell without lines
  EXPECT_EQ(merged->GetLine(0)->GetCharacterCount(), 3);  // trimmed in the model too
}

}  // namespace
