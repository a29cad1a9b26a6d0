// Slide parts as written: shape elements, ids and names, text bodies and
// the failures that stop a slide.
#include <regex>

#include <gtest/gtest.h>

#include "package_checks.h"
#include "test_support.h"
#include "zqpptx/pptx_shapes.h"

namespace {

// The slide part's text, checked by xmllint; empty when Save failed.
std::string Written(CZqOOXMLPowerPointSlide& slide, const zqtest::TestFolder& folder) {
  const std::string path = folder.File("slide.xml");
  // A failed save gives empty text, so the elements a test looks for are missing and its checks on
  // them fail.
  if (!slide.Save(path.c_str())) return "";
  EXPECT_EQ(zqtest::CheckXml(path), "");
  return zqtest::ReadFile(path);
}

// Collects what the first capture group matched, in document order. A pattern therefore needs a
// group around the part wanted; with nested groups only the outer one is returned.
std::vector<std::string> All(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  // The iterator keeps a pointer to the expression, so it has to be a named object that outlives
  // the loop.
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

CZqOOXMLPowerPointString Text(const char* text, const CZqOOXMLPowerPointFont& font = {}) {
  CZqOOXMLPowerPointString s;
  s.SetString(text, font);
  return s;
}

TEST(SlideXml, IdsAndNamesCountPerKindAcrossGroups) {
  zqtest::TestFolder folder;
  // The picture's file has to exist when the slide is saved, or the save fails as in the last
  // test; three bytes that are no real image are enough here.
  zqtest::WriteFile(folder.File("p.png"), "png");
  CZqOOXMLPowerPointSlide slide;
  slide.GetTextBox(slide.AddTextBox(CRect(0, 0, 100, 100)))->SetText(Text("a"));
  slide.GetImage(slide.AddImage(CRect(0, 0, 50, 50)))->SetImageFilePath(folder.File("p.png").c_str());
  CZqOOXMLPowerPointGroup* group = slide.GetGroup(slide.AddGroup());
  group->AddTextBox(CRect(1000, 2000, 1100, 2100));
  group->AddTextBox(CRect(1200, 2000, 1300, 2100));
  group->AddLine(CPoint(1000, 2000), CPoint(1300, 2000));
  slide.AddFillRect(CRect(0, 0, 10, 10), 0xFF);  // not written on a slide
  const std::string xml = Written(slide, folder);
  // Each kind numbers from its own base, and the count goes on inside a group: the slide's text
  // box takes 3000 and the two in the group 3001 and 3002. The leading 1, with an empty name,
  // stands before the shapes added here.
  EXPECT_EQ(All(xml, "<p:cNvPr id=\"(\\d+)\""), (std::vector<std::string>{"1", "3000", "6000", "12000", "3001", "3002", "9000"}));
  EXPECT_EQ(All(xml, "<p:cNvPr id=\"\\d+\" name=\"([^\"]*)\""),
            (std::vector<std::string>{"", "Text Box 1", "Picture 1", "Group 1", "Text Box 2", "Text Box 3", "Line 1"}));
  EXPECT_EQ(xml.find("Rectangle"), std::string::npos);
  EXPECT_NE(xml.find("r:embed=\"rId2\""), std::string::npos);
  // Children sit relative to the group, which spans their union.
  EXPECT_NE(xml.find("<a:off x=\"1000\" y=\"2000\"/>\n<a:ext cx=\"300\" cy=\"100\"/>\n<a:chOff x=\"0\" y=\"0\"/>"),
            std::string::npos);
  // The second box starts at 1200 on the slide and the group at 1000, so 200 is written; both have
  // top 2000, which leaves 0.
  EXPECT_NE(xml.find("<a:off x=\"200\" y=\"0\"/>"), std::string::npos);
}

TEST(SlideXml, TextBodiesCarryBoxSettingsRunsAndSpacing) {
  zqtest::TestFolder folder;
  CZqOOXMLPowerPointSlide slide;
  CZqOOXMLPowerPointTextBox* box = slide.GetTextBox(slide.AddTextBox(CRect(0, 0, 100, 100)));
  box->SetTextBoxDirection(TEXTBOX_VERTICAL);
  box->SetVAlign(VALIGN_BOTTOM);
  box->SetHAlign(HALIGN_RIGHT);
  box->SetWrap(0);
  // Four different values, so that two swapped margins would show in the attributes checked below.
  box->SetMargins(1, 2, 3, 4);
  CZqOOXMLPowerPointFont tiny;
  tiny.SetFontSize(0.5f);
  // The low byte is red: 0x99 red, 0x66 green and 0x33 blue are written as 996633.
  tiny.SetFontColor(0x00336699);
  tiny.SetBold(1);
  CZqOOXMLPowerPointFont struck = tiny;
  struck.SetStrikeout(1);
  CZqOOXMLPowerPointString text;
  // The line break ends the first paragraph, and the change of font between a and b splits it into
  // two runs. With the run after the break that makes three runs for each use of the text, six in
  // all.
  CZqOOXMLPowerPointChar a(u'a', tiny), b(u'b', struck), br(u'\n', tiny), c(u'<', tiny);
  text.Add(a), text.Add(b), text.Add(br), text.Add(c);
  text.SetLineSpace(1, 20.5f);
  box->SetText(text);
  CZqOOXMLPowerPointGroup* group = slide.GetGroup(slide.AddGroup());
  CZqOOXMLPowerPointTextBox* cell = group->GetTextBox(group->AddTextBox(CRect(0, 0, 10, 10)));
  cell->SetText(Text(""));  // an empty string: one empty paragraph, as a text body needs
  CZqOOXMLPowerPointTable* table = slide.GetTable(slide.AddTable(CPoint(7, 8), 1, 1));
  table->SetColumnWidth(0, 500);
  table->SetRowHeight(0, 300);
  table->GetCell(0, 0)->SetText(text);

  const std::string xml = Written(slide, folder);
  EXPECT_NE(xml.find("<a:bodyPr wrap=\"none\" lIns=\"1\" tIns=\"2\" rIns=\"3\" bIns=\"4\" vert=\"eaVert\" anchor=\"b\"/>"),
            std::string::npos);
  // Two runs for a font that differs only in strikeout, none striking.
  EXPECT_EQ(All(xml, "<a:rPr lang=\"ja-JP\" altLang=\"en-US\" sz=\"(\\d+)\" b=\"1\">").size(), 6u);
  // Sizes are in hundredths of a point, so 0.5 becomes 50. The text box raises it to 100 while the
  // table cell writes it as it is; the box comes first because it was added first.
  EXPECT_EQ(All(xml, "sz=\"(\\d+)\""), (std::vector<std::string>{"100", "100", "100", "50", "50", "50"}));
  EXPECT_EQ(xml.find("strike"), std::string::npos);
  EXPECT_NE(xml.find("<a:srgbClr val=\"996633\"/>"), std::string::npos);
  // The face name stands in for the missing Latin name.
  EXPECT_NE(xml.find("<a:latin typeface=\"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF\"/>"),
            std::string::npos);
  // Paragraph 0 has no spacing; alignment only in the text box.
  EXPECT_EQ(All(xml, "<a:pPr algn=\"(\\w+)\""), (std::vector<std::string>{"r", "r"}));
  EXPECT_EQ(All(xml, "<a:spcPts val=\"(\\d+)\""), (std::vector<std::string>{"2050", "2050"}));
  EXPECT_NE(xml.find("<a:t>&#60;</a:t>"), std::string::npos);
  // The closing bracket in the pattern keeps a:pPr elements out of the count.
  EXPECT_EQ(All(xml, "(<a:p>|<a:p/>)").size(), 5u);  // two in the box, one in the empty cell, two in the table
  // The frame's corner is the point given to AddTable, and its extent comes from the column width
  // and row height set above.
  EXPECT_NE(xml.find("<p:xfrm>\n<a:off x=\"7\" y=\"8\"/>\n<a:ext cx=\"500\" cy=\"300\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<a:tr h=\"300\">"), std::string::npos);
}

// A text whose first line is empty keeps that line as an empty paragraph,
// and each paragraph's spacing is written in the hundredths it was set to.
TEST(SlideXml, ParagraphsKeepAnEmptyFirstLineAndTheirExactSpacing) {
  zqtest::TestFolder folder;
  CZqOOXMLPowerPointSlide slide;
  CZqOOXMLPowerPointString text = Text("\nfirst\nsecond\nthird");
  // Index 0 is the empty first line, and its spacing of 0 writes no element, so three values are
  // expected below. A float holds 20.3 as slightly less, which puts its hundredths just under
  // 2030; cutting off the fraction instead of rounding could give 2029.
  const float spacings[] = {0, 13.2f, 20.3f, 17.57f};
  for (int k = 0; k < 4; ++k) text.SetLineSpace(k, spacings[k]);
  slide.GetTextBox(slide.AddTextBox(CRect(0, 0, 100, 100)))->SetText(text);
  const std::string xml = Written(slide, folder);
  EXPECT_EQ(All(xml, "(<a:p>|<a:p/>)").size(), 4u);
  EXPECT_NE(xml.find("<a:lstStyle/>\n<a:p/>\n<a:p>"), std::string::npos) << xml;
  EXPECT_EQ(All(xml, "<a:spcPts val=\"(\\d+)\""), (std::vector<std::string>{"1320", "2030", "1757"}));
}

TEST(SlideXml, LinesAndRectanglesInGroups) {
  zqtest::TestFolder folder;
  CZqOOXMLPowerPointSlide slide;
  CZqOOXMLPowerPointGroup* group = slide.GetGroup(slide.AddGroup());
  group->AddFillRect(CRect(0, 0, 90, 40), 0x0000FF);
  CZqOOXMLPowerPointLine* line = group->GetLine(group->AddLine(CPoint(100, 50), CPoint(10, 50)));
  line->SetType(PPT_LINE_DOUBLE);
  const std::string xml = Written(slide, folder);
  // Rectangles and lines share one count for their names, so the line after the first rectangle is
  // number 2. The outer group of the pattern returns the whole name.
  EXPECT_EQ(All(xml, "name=\"((Rectangle|Line) \\d)\""), (std::vector<std::string>{"Rectangle 1", "Line 2"}));
  EXPECT_NE(xml.find("<a:srgbClr val=\"FF0000\"/>"), std::string::npos);
  // The line runs from x 100 back to x 10 at one height: 90 wide and 0 high, which is a valid
  // extent as long as the other side is not 0 too.
  EXPECT_NE(xml.find("<a:ext cx=\"90\" cy=\"0\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<a:prstGeom prst=\"line\">"), std::string::npos);
  EXPECT_NE(xml.find("<a:ln w=\"9525\" cap=\"sq\" cmpd=\"dbl\">"), std::string::npos);
}

TEST(SlideXml, FailingShapesStopTheSlideWithTheirCode) {
  zqtest::TestFolder folder;
  CZqOOXMLPowerPointSlide dot;
  // Both ends are the same point, so the line has no extent in either direction and the save is
  // refused with code 7.
  dot.AddLine(CPoint(5, 5), CPoint(5, 5));
  EXPECT_EQ(dot.Save(folder.File("dot.xml").c_str()), 0);
  EXPECT_EQ(dot.GetLastError(), 7u);
  CZqOOXMLPowerPointSlide gone;
  // The path is set without the file being there; the failure shows when the slide is saved, and
  // the image's code is then read from the slide.
  gone.GetImage(gone.AddImage(CRect(0, 0, 5, 5)))->SetImageFilePath(folder.File("removed.png").c_str());
  EXPECT_EQ(gone.Save(folder.File("gone.xml").c_str()), 0);
  EXPECT_EQ(gone.GetLastError(), 6u);
  EXPECT_FALSE(zqtest::Exists(folder.File("gone.xml")));
}

}  // namespace
