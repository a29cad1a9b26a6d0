// Style numbering (xf, fonts, fills, borders), runs and the style and
// shared-string parts.
#include <gtest/gtest.h>

#include "excel_text.h"
#include "xml_text.h"
#include "zqooxmlexcel/excel_sheet.h"
#include "zqooxmlexcel/excel_styles.h"

using xlsxtest::CountOf;
using xlsxtest::XmlOf;

namespace {

// Each cell gets a row of its own in column 1. The vector owns the cells; the returned pointer
// stays valid when the vector grows, because only the unique_ptrs move.
CZqOOXMLExcelCell* Cell(std::vector<std::unique_ptr<CZqOOXMLExcelCell>>* cells, COLORREF colour = 0,
                        const char* text = "x") {
  cells->push_back(std::make_unique<CZqOOXMLExcelCell>(1, static_cast<int>(cells->size()) + 1));
  CZqOOXMLExcelCell* cell = cells->back().get();
  cell->AddString(text, "Arial", 0, 11, 0, 0, 0, 0);
  // Zero stands for no fill here, so this helper cannot make a cell with a black fill.
  if (colour != 0) cell->GetCellStyle()->SetCellColor(colour);
  return cell;
}

}  // namespace

TEST(ExcelStyles, EqualStylesShareOneXfAndEqualColoursOneFill) {
  std::vector<std::unique_ptr<CZqOOXMLExcelCell>> cells;
  CZqOOXMLExcelStyles styles;
  const COLORREF yellow = RGB(255, 255, 0), blue = RGB(0, 0, 255);
  CZqOOXMLExcelCell* plain1 = Cell(&cells);
  CZqOOXMLExcelCell* plain2 = Cell(&cells);
  CZqOOXMLExcelCell* y1 = Cell(&cells, yellow);
  CZqOOXMLExcelCell* y2 = Cell(&cells, yellow);
  CZqOOXMLExcelCell* b = Cell(&cells, blue);
  CZqOOXMLExcelCell* bordered = Cell(&cells);
  bordered->GetRuledLine()->SetTopLine(0, RGB(1, 2, 3));
  CZqOOXMLExcelCell* bordered2 = Cell(&cells);
  bordered2->GetRuledLine()->SetTopLine(0, RGB(1, 2, 3));
  // AddStyle gives each cell its fill and border ids, and equal ones share an id. The style ids
  // are read further down, after CreateXmlDataStyles.
  for (auto& c : cells) ASSERT_EQ(styles.AddStyle(c.get()), 1);

  // Ids 0 and 1 belong to the two fills the table starts with, so yellow is 2 and blue is 3, and
  // the part counts four fills.
  EXPECT_EQ(y1->GetCellStyle()->GetCellColorID(), 2);
  EXPECT_EQ(y2->GetCellStyle()->GetCellColorID(), 2);
  EXPECT_EQ(b->GetCellStyle()->GetCellColorID(), 3);
  // The seven cells come down to four styles: plain, yellow, blue and bordered. With xf 0 in
  // front, cellXfs counts five and the bordered style is number 4.
  EXPECT_EQ(bordered2->GetCellStyle()->GetBorderID(), 1);
  // Default cells (horizontal "left") share one listed style, not xf 0.
  EXPECT_EQ(styles.GetStylesCount(), 4);
  ASSERT_EQ(styles.CreateXmlDataStyles(), 1);
  EXPECT_EQ(plain1->GetCellStyle()->GetCellStyleID(), 1);
  EXPECT_EQ(plain2->GetCellStyle()->GetCellStyleID(), 1);
  EXPECT_EQ(y2->GetCellStyle()->GetCellStyleID(), 2);
  EXPECT_EQ(bordered2->GetCellStyle()->GetCellStyleID(), 4);

  const std::string xml = XmlOf(&styles);
  EXPECT_NE(xml.find("<fills count=\"4\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<fgColor rgb=\"FFFFFF00\""), std::string::npos);
  EXPECT_NE(xml.find("<borders count=\"2\">"), std::string::npos);
  // A COLORREF keeps red in its lowest byte, so RGB(1, 2, 3) is 0x030201; the part has red first,
  // after an opaque alpha of FF.
  EXPECT_NE(xml.find("<top style=\"thin\"><color rgb=\"FF010203\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<cellXfs count=\"5\">"), std::string::npos);
  EXPECT_NE(xml.find("horizontal=\"left\" vertical=\"center\""), std::string::npos);
  EXPECT_EQ(xml.find("numFmts"), std::string::npos);  // no number cell
  // The default font and the normal style keep their Japanese names.
  EXPECT_NE(xml.find("ＭＳ Ｐゴシック"), std::string::npos);
  EXPECT_NE(xml.find("name=\"標準\""), std::string::npos);
}

TEST(ExcelStyles, NumberCellsAddTheFormatsAndNumberFonts) {
  std::vector<std::unique_ptr<CZqOOXMLExcelCell>> cells;
  CZqOOXMLExcelStyles styles;
  CZqOOXMLExcelCell* first = Cell(&cells, 0, "12");
  CZqOOXMLExcelCell* second = Cell(&cells, 0, "3.5");
  // The helper adds only non-bold text, so the bold cell is built by hand, in column 2.
  cells.push_back(std::make_unique<CZqOOXMLExcelCell>(2, 1));
  CZqOOXMLExcelCell* bold = cells.back().get();
  bold->AddString("1,234", "Arial", 0, 11, 1, 0, 0, 0);
  // The cells are marked as numbers before AddStyle sees them. The two non-bold ones then share
  // font 1 and the bold one gets font 2.
  for (CZqOOXMLExcelCell* c : {first, second, bold}) c->GetCellStyle()->SetCellNumFmt();
  for (auto& c : cells) ASSERT_EQ(styles.AddStyle(c.get()), 1);
  EXPECT_EQ(first->GetCellStyle()->GetFontID(), 1);
  EXPECT_EQ(second->GetCellStyle()->GetFontID(), 1);
  EXPECT_EQ(bold->GetCellStyle()->GetFontID(), 2);
  // A run equal to the second number font has its id; a new one follows them.
  CZqOOXMLExcelSharedString same("y", "Arial", 0, 11, 1, 0, 0, 0);
  CZqOOXMLExcelSharedString other("y", "Times", 0, 11, 0, 0, 0, 0);
  // The text of a run plays no part in the match: "y" finds the font made for "1,234". Only Times
  // is new, so the part has four fonts: the default, two number fonts and Times.
  EXPECT_EQ(styles.AddFont(&same), 2);
  EXPECT_EQ(styles.AddFont(&other), 3);
  EXPECT_EQ(styles.FindFont(&other), 3);
  ASSERT_EQ(styles.CreateXmlDataStyles(), 1);
  const std::string xml = XmlOf(&styles);
  EXPECT_NE(xml.find("<numFmts count=\"6\">"), std::string::npos);
  // The space after the name keeps the enclosing numFmts element out of the count.
  EXPECT_EQ(CountOf(xml, "<numFmt "), 6);
  // Quotes inside the attribute are written as character references. The part after the semicolon
  // is the format for negative numbers, shown in red.
  EXPECT_NE(xml.find("formatCode=\"&#34;\\&#34;#,##0;[Red]&#34;\\&#34;\\-#,##0\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<fonts count=\"4\">"), std::string::npos);
  // This is the bold "1,234": its style has format 3, which groups thousands, and the second
  // number font.
  EXPECT_NE(xml.find("numFmtId=\"3\" fontId=\"2\" applyNumberFormat=\"1\""), std::string::npos) << xml;
}

// Each run differs from the first in one property only. A grey of 22 per channel still counts as
// black and 23 does not, while half a point of size or the case of one letter in the face name is
// enough to differ. A null run is unequal and also sets error 2.
TEST(ExcelStyles, SameStyleAllowsASmallColourDistance) {
  CZqOOXMLExcelSharedString black("a", "F", RGB(0, 0, 0), 11, 0, 0, 0, 0);
  CZqOOXMLExcelSharedString grey22("a", "F", RGB(22, 22, 22), 11, 0, 0, 0, 0);
  CZqOOXMLExcelSharedString grey23("a", "F", RGB(23, 23, 23), 11, 0, 0, 0, 0);
  CZqOOXMLExcelSharedString bigger("a", "F", RGB(0, 0, 0), 11.5, 0, 0, 0, 0);
  CZqOOXMLExcelSharedString otherFace("a", "f", RGB(0, 0, 0), 11, 0, 0, 0, 0);
  EXPECT_EQ(black.IsSameStyle(&grey22), 1);
  EXPECT_EQ(black.IsSameStyle(&grey23), 0);
  EXPECT_EQ(black.IsSameStyle(&bigger), 0);
  EXPECT_EQ(black.IsSameStyle(&otherFace), 0);
  EXPECT_EQ(black.IsSameStyle(nullptr), 0);
  EXPECT_EQ(black.GetLastError(), 2u);
}

TEST(ExcelStyles, RunsInTheSharedStringPart) {
  CZqOOXMLExcelSharedStrings strings;
  // Default face, size 11 and black: an empty run format.
  CZqOOXMLExcelSharedString plainDefault("ab", ExcelDefaultFontName(), 0, 11, 0, 0, 0, 0);
  CZqOOXMLExcelSharedString big("c", "Arial", RGB(255, 0, 0), 500, 1, 1, 1, 1);
  // Both runs go into one item, so the part counts two items although three strings were written.
  CZqOOXMLElement* si = strings.AddStringItem();
  ASSERT_EQ(plainDefault.CreateXmlDataSharedString(si, 0), 1);
  ASSERT_EQ(big.CreateXmlDataSharedString(si, 1), 1);
  CZqOOXMLExcelSharedString single("d", "Arial", 0, 11, 0, 0, 0, 0);
  // A string written with a font id has no run format of its own: the text stands directly in the
  // item and the id goes into phoneticPr.
  ASSERT_EQ(single.CreateXmlDataSharedStringWithFontID(strings.AddStringItem(), 3), 1);
  const std::string xml = XmlOf(&strings);
  EXPECT_NE(xml.find("count=\"2\" uniqueCount=\"2\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<r><rPr/><t xml:space=\"preserve\">ab</t></r>"), std::string::npos) << xml;
  // Size 500 is cut to 409, the largest a spreadsheet accepts.
  EXPECT_NE(xml.find("<rFont val=\"Arial\"/><color rgb=\"FFFF0000\"/><sz val=\"409.000000\"/><b val=\"true\"/>"
                     "<i val=\"true\"/><u val=\"single\"/><strike/>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<si><t>d</t><phoneticPr fontId=\"3\"/></si>"), std::string::npos) << xml;

  CZqOOXMLExcelStyles styles;
  styles.AddFont(&big);
  ASSERT_EQ(styles.CreateXmlDataStyles(), 1);
  // The same run gives a different font in the styles part: the flags come first and carry no
  // values, the size has two decimals instead of six, and the face is called name, not rFont.
  EXPECT_NE(XmlOf(&styles).find("<font><b/><i/><strike/><u/><sz val=\"409.00\"/><color rgb=\"FFFF0000\"/>"
                                "<name val=\"Arial\"/></font>"),
            std::string::npos);
}

TEST(ExcelStyles, BordersAndTheirKinds) {
  CZqOOXMLExcelRuledLine line;
  EXPECT_EQ(line.LineKindToString(0), CString("thin"));
  EXPECT_EQ(line.LineKindToString(1), CString("double"));
  EXPECT_EQ(line.LineKindToString(2), CString("medium"));
  // Kinds 3 and 4 both give an empty name, and only the error tells them apart: 3 is a valid kind,
  // while 4 is out of range and sets error 2.
  EXPECT_EQ(line.LineKindToString(3), CString(""));
  EXPECT_EQ(line.GetLastError(), 0u);
  EXPECT_EQ(line.LineKindToString(4), CString(""));
  EXPECT_EQ(line.GetLastError(), 2u);
  CZqOOXMLExcelRuledLine other;
  EXPECT_EQ(line.Equals(&other), 1);
  other.SetBottomLine(3, RGB(0, 0, 1));  // a colour alone makes a difference
  EXPECT_EQ(line.Equals(&other), 0);
}
