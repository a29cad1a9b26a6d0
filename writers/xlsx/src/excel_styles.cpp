// Cell borders, cell styles and the style part xl/styles.xml.
#include <cstdio>

#include "excel_text.h"
#include "zqooxmlexcel/excel_sheet.h"
#include "zqooxmlexcel/excel_styles.h"

// ---- borders ---------------------------------------------------------------

namespace {
// Stores the kind unchecked; an unknown value is reported later, when LineKindToString turns it
// into text.
int SetSide(CZqOOXMLExcelRuledLine*, int* kindField, COLORREF* colorField, int kind, COLORREF color) {
  *kindField = kind;
  *colorField = color;
  return 1;
}
}  // namespace

int CZqOOXMLExcelRuledLine::SetRightLine(int k, COLORREF c) { return SetSide(this, &m_kind[kRight], &m_color[kRight], k, c); }
int CZqOOXMLExcelRuledLine::SetLeftLine(int k, COLORREF c) { return SetSide(this, &m_kind[kLeft], &m_color[kLeft], k, c); }
int CZqOOXMLExcelRuledLine::SetTopLine(int k, COLORREF c) { return SetSide(this, &m_kind[kTop], &m_color[kTop], k, c); }
int CZqOOXMLExcelRuledLine::SetBottomLine(int k, COLORREF c) {
  return SetSide(this, &m_kind[kBottom], &m_color[kBottom], k, c);
}

// An empty string stands for no line, and both AddStyle and BorderSide test for it. Kind 3 gives
// it quietly, while an unknown kind also reports an error.
CString CZqOOXMLExcelRuledLine::LineKindToString(int kind) {
  switch (kind) {
    case 0: return "thin";
    case 1: return "double";
    case 2: return "medium";
    case 3: return "";
    default: ZQOOXML_ERROR(this, 2, ""); return "";
  }
}

// Colours must match exactly here, even on sides that have no line, so two borders that look alike
// can still become separate entries.
int CZqOOXMLExcelRuledLine::Equals(CZqOOXMLExcelRuledLine* o) {
  if (o == nullptr) return 0;
  for (int i = 0; i < 4; ++i)
    if (m_kind[i] != o->m_kind[i] || m_color[i] != o->m_color[i]) return 0;
  return 1;
}

// ---- cell style ------------------------------------------------------------

void CZqOOXMLExcelCellStyle::SetCellNumFmt() {
  // A pending removal works once: this call clears the number format and the request, and the next
  // call sets the format again.
  if (m_removeNumFmt) {
    m_numFmt = 0;
    m_removeNumFmt = 0;
  } else {
    m_numFmt = 1;
  }
}

// Any value outside 0 to 2 means not set. The empty result keeps the attribute out of the style
// part and lets AddStyle see the style as default.
CString CZqOOXMLExcelCellStyle::GetHorizontalString() {
  switch (m_horizontal) {
    case 0: return "center";
    case 1: return "right";
    case 2: return "left";
    default: return "";
  }
}

CString CZqOOXMLExcelCellStyle::GetVerticalString() {
  switch (m_vertical) {
    case 0: return "center";
    case 1: return "top";
    case 2: return "bottom";
    default: return "";
  }
}

// The font, fill and border numbers take part, so AddStyle has to set them before it looks for an
// equal style. The style's own number is left out, since it is the result of that search.
int CZqOOXMLExcelCellStyle::Equals(CZqOOXMLExcelCellStyle* o) {
  if (o == nullptr) return 0;
  return m_horizontal == o->m_horizontal && m_vertical == o->m_vertical && m_cellColor == o->m_cellColor &&
         m_textRotation == o->m_textRotation && m_numFmt == o->m_numFmt && m_changeLine == o->m_changeLine &&
         m_ruledLine.Equals(&o->m_ruledLine) && m_removeNumFmt == o->m_removeNumFmt && m_numKind == o->m_numKind &&
         m_fontId == o->m_fontId && m_cellColorId == o->m_cellColorId && m_borderId == o->m_borderId;
}

// ---- styles table ----------------------------------------------------------

CZqOOXMLExcelStyles::CZqOOXMLExcelStyles() { MakeRoot(); }

void CZqOOXMLExcelStyles::MakeRoot() {
  m_root = AddElement("styleSheet");
  if (m_root != nullptr) m_root->SetAttribute("xmlns", kExcelNsMain);
}

// The lists hold borrowed pointers, so clearing them deletes no cell, style, line or run. Numbers
// already stored in styles are not reset; they belong to the old tables until AddStyle sets them
// again.
void CZqOOXMLExcelStyles::Clear() {
  RemoveAll();
  m_styleId = 0;
  m_numFmtFlag = 0;
  MakeRoot();
  m_styles.clear();
  m_numFmtCells.clear();
  m_numFmtFonts.clear();
  m_borders.clear();
  m_backColors.clear();
  m_fonts.clear();
}

namespace {
// Shared bounds check for the getters below. The pointer handed back is still owned elsewhere.
template <typename T>
T* At(CZqOOXMLExcelStyles* self, std::vector<T*>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) {
    ZQOOXML_ERROR(self, 2, "");
    return nullptr;
  }
  return list[static_cast<size_t>(index)];
}
}  // namespace

CZqOOXMLExcelCellStyle* CZqOOXMLExcelStyles::GetStyles(int i) { return At(this, m_styles, i); }
CZqOOXMLExcelCell* CZqOOXMLExcelStyles::GetNumFmtCells(int i) { return At(this, m_numFmtCells, i); }
CZqOOXMLExcelRuledLine* CZqOOXMLExcelStyles::GetTableCells(int i) { return At(this, m_borders, i); }
CZqOOXMLExcelCellStyle* CZqOOXMLExcelStyles::GetCellBackColor(int i) { return At(this, m_backColors, i); }

// Returns the number the font will have in the style part: 0 is the built-in font, then come the
// fonts of number cells, then those added with AddFont. With two number fonts, a match at index 2
// of m_fonts gives 2 + 1 + 2 = 5. The result is -1 when nothing matches.
int CZqOOXMLExcelStyles::FindFont(CZqOOXMLExcelSharedString* run) {
  const int n = static_cast<int>(m_numFmtFonts.size());
  for (int i = 0; i < n; ++i)
    if (m_numFmtFonts[static_cast<size_t>(i)]->IsSameStyle(run)) return 1 + i;
  for (size_t i = 0; i < m_fonts.size(); ++i)
    if (m_fonts[i]->IsSameStyle(run)) return n + 1 + static_cast<int>(i);
  return -1;
}

// Keeps the pointer, so the run must outlive the table. Add all cell styles first: each new number
// font from AddStyle moves the fonts in m_fonts up by one, and numbers returned earlier would then
// point to the wrong entry.
int CZqOOXMLExcelStyles::AddFont(CZqOOXMLExcelSharedString* run) {
  const int found = FindFont(run);
  if (found != -1) return found;
  m_fonts.push_back(run);
  // The new font is the last one, and font 0 is in neither list, so the two sizes together are its
  // number: 2 number fonts and 3 others give 5.
  return static_cast<int>(m_numFmtFonts.size() + m_fonts.size());
}

// A style equal to a listed one takes that entry's number at once. A new one is only listed here
// and gets its number in CreateXmlDataStyles. Since entries are only appended, both ways give the
// same number.
void CZqOOXMLExcelStyles::AddCellStyle(CZqOOXMLExcelCellStyle* style) {
  if (style == nullptr) return;
  for (size_t i = 0; i < m_styles.size(); ++i) {
    if (m_styles[i] == nullptr) break;
    if (m_styles[i]->Equals(style)) {
      style->SetCellStyleID(static_cast<int>(i) + 1);
      return;
    }
  }
  m_styles.push_back(style);
}

// Enters a cell's fill, number font and border in their tables, stores the resulting numbers in
// its style and then files the style itself. The tables keep pointers into the cell's data, so the
// cells must live until the style part has been built.
int CZqOOXMLExcelStyles::AddStyle(CZqOOXMLExcelCell* cell) {
  CZqOOXMLExcelCellStyle* style = cell != nullptr ? cell->GetCellStyle() : nullptr;
  CZqOOXMLExcelRuledLine* line = cell != nullptr ? cell->GetRuledLine() : nullptr;
  if (style == nullptr || line == nullptr) return 0;
  const bool borders = !line->GetLeftLineKindString().IsEmpty() || !line->GetRightLineKindString().IsEmpty() ||
                       !line->GetTopLineKindString().IsEmpty() || !line->GetBottomLineKindString().IsEmpty();
  // A cell with nothing set needs no entry. WriteRows leaves out the style attribute for number 0,
  // and the cell then uses the default format.
  if (style->GetHorizontalString().IsEmpty() && style->GetVerticalString().IsEmpty() && style->GetCellColor() == 0 &&
      !style->GetTextRotation() && !style->IsCellNumFmt() && !style->GetChangeLine() && !borders) {
    m_styleId = 0;
    return 1;
  }
  if (style->GetCellColor() != 0) {
    size_t i = 0;
    while (i < m_backColors.size() && m_backColors[i]->GetCellColor() != style->GetCellColor()) ++i;
    // Fills 0 and 1 are fixed entries, so the first colour gets 2 and the third gets 4.
    style->SetCellColorID(static_cast<int>(i) + 2);
    if (i == m_backColors.size()) m_backColors.push_back(style);
  }
  if (style->IsCellNumFmt() == 1) {
    m_numFmtFlag = 1;
    const int runs = cell->GetSharedStringCount();
    if (runs > 0) {
      // A number cell is written as one value and can have just one font, which is taken from its
      // last run.
      CZqOOXMLExcelSharedString* last = cell->GetSharedString(runs - 1);
      size_t i = 0;
      while (i < m_numFmtFonts.size() && !m_numFmtFonts[i]->IsSameStyle(last)) ++i;
      style->SetFontID(static_cast<int>(i) + 1);
      if (i == m_numFmtFonts.size()) {
        // Both lists grow together. The font total in CreateXmlDataStyles counts the cells while
        // its loop writes the fonts, so the total is right only while their sizes agree.
        m_numFmtCells.push_back(cell);
        m_numFmtFonts.push_back(last);
      }
    }
  }
  if (borders) {
    size_t i = 0;
    while (i < m_borders.size() && !m_borders[i]->Equals(line)) ++i;
    // Border 0 is the empty one, so the lines in the list count from 1.
    style->SetBorderID(static_cast<int>(i) + 1);
    if (i == m_borders.size()) m_borders.push_back(line);
  }
  // This comes last because Equals also compares the numbers set above.
  AddCellStyle(style);
  return 1;
}

// Writes one font entry. Size 0, colour 0 and an empty name mean not set and add no element.
int CZqOOXMLExcelStyles::CreateXmlDataFont(CZqOOXMLElement* fonts, CZqOOXMLExcelSharedString* run) {
  CZqOOXMLElement* font = fonts != nullptr && run != nullptr ? fonts->AddChild("font") : nullptr;
  if (font == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  if (run->IsBold()) font->AddChild("b");
  if (run->IsItalic()) font->AddChild("i");
  if (run->IsCancelLine()) font->AddChild("strike");
  if (run->IsUnderLine()) font->AddChild("u");
  char text[40];
  if (run->GetFontSize() != 0) {
    // Two decimals are written, so 10.5 becomes 10.50.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(ClampFontSize(static_cast<float>(run->GetFontSize()))));
    font->AddChild("sz")->SetAttribute("val", text);
  }
  const COLORREF c = run->GetColorRef();
  if (c != 0) font->AddChild("color")->SetAttribute("rgb", run->Color(c));
  if (!run->GetFontName().IsEmpty()) font->AddChild("name")->SetAttribute("val", run->GetFontName());
  return 1;
}

namespace {

// Maps kinds 1 to 10 to format numbers: kind 1 gives 9 and kind 5 gives 176. Any other kind falls
// back to 179. Numbers 3, 4, 9 and 10 are built into the format; the rest are declared in
// CreateXmlDataStyles, so a new custom number must be added there too.
int NumFmtIdOfKind(int kind) {
  static const int ids[] = {9, 10, 6, 8, 176, 177, 179, 180, 3, 4};
  return kind >= 1 && kind <= 10 ? ids[kind - 1] : 179;
}

void DefaultXf(CZqOOXMLElement* xf) {
  xf->SetAttribute("numFmtId", 0);
  xf->SetAttribute("fontId", 0);
  xf->SetAttribute("fillId", 0);
  xf->SetAttribute("borderId", 0);
}

// The side element is added even without a line, so that a border always has its sides in the
// expected order. Style and colour follow only when there is a line.
void BorderSide(CZqOOXMLElement* border, const char* name, const CString& kind, COLORREF color,
                CZqOOXMLExcelSharedString* colorText) {
  CZqOOXMLElement* side = border->AddChild(name);
  if (kind.IsEmpty()) return;
  side->SetAttribute("style", kind);
  side->AddChild("color")->SetAttribute("rgb", colorText->Color(color));
}

}  // namespace

// Builds the whole part from the tables, so it runs after all AddStyle and AddFont calls. It must
// also run before CreateXmlDataSheet, because new styles get their numbers here and the rows read
// them. The order of the sections is fixed by the format. A second run would append all sections
// again unless Clear comes between.
int CZqOOXMLExcelStyles::CreateXmlDataStyles() {
  if (m_root == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  if (m_numFmtFlag == 1) {
    // In these codes the part after the semicolon is for negative numbers, and a backslash inside
    // quotes is literal text. The count below must equal the number of rows in this table.
    static const struct { int id; const char* code; } kFormats[] = {
        {6, "\"\\\"#,##0;[Red]\"\\\"\\-#,##0"},
        {8, "\"\\\"#,##0.00;[Red]\"\\\"\\-#,##0.00"},
        {176, "\\$#,##0_);[Red]\\(\\$#,##0\\)"},
        {177, "\\$#,##0.00_);[Red]\\(\\$#,##0.00\\)"},
        {179, "0_ "},
        {180, "0.00_ "}};
    CZqOOXMLElement* numFmts = m_root->AddChild("numFmts");
    numFmts->SetAttribute("count", 6);
    for (const auto& f : kFormats) {
      CZqOOXMLElement* e = numFmts->AddChild("numFmt");
      e->SetAttribute("numFmtId", f.id);
      e->SetAttribute("formatCode", f.code);
    }
  }
  CZqOOXMLElement* fonts = m_root->AddChild("fonts");
  // The 1 is the default font written next. The loops then write number fonts before the others,
  // the order on which FindFont bases its numbers.
  fonts->SetAttribute("count", static_cast<int>(1 + m_numFmtCells.size() + m_fonts.size()));
  CZqOOXMLElement* font0 = fonts->AddChild("font");
  font0->AddChild("sz")->SetAttribute("val", "11");
  font0->AddChild("name")->SetAttribute("val", ExcelDefaultFontName());
  font0->AddChild("family")->SetAttribute("val", "2");
  font0->AddChild("charset")->SetAttribute("val", "128");
  for (CZqOOXMLExcelSharedString* run : m_numFmtFonts)
    if (!CreateXmlDataFont(fonts, run)) return 0;
  for (CZqOOXMLExcelSharedString* run : m_fonts)
    if (!CreateXmlDataFont(fonts, run)) return 0;

  // An empty run, needed just to call Color.
  CZqOOXMLExcelSharedString colorText;
  CZqOOXMLElement* fills = m_root->AddChild("fills");
  fills->SetAttribute("count", static_cast<int>(2 + m_backColors.size()));
  // Spreadsheet readers reserve the first two fills for none and gray125, so cell colours can
  // begin only at number 2.
  fills->AddChild("fill")->AddChild("patternFill")->SetAttribute("patternType", "none");
  fills->AddChild("fill")->AddChild("patternFill")->SetAttribute("patternType", "gray125");
  for (CZqOOXMLExcelCellStyle* s : m_backColors) {
    CZqOOXMLElement* pattern = fills->AddChild("fill")->AddChild("patternFill");
    pattern->SetAttribute("patternType", "solid");
    // A solid pattern is painted in its foreground colour, so the cell's background goes into
    // fgColor.
    pattern->AddChild("fgColor")->SetAttribute("rgb", colorText.Color(s->GetCellColor()));
  }

  CZqOOXMLElement* borders = m_root->AddChild("borders");
  borders->SetAttribute("count", static_cast<int>(1 + m_borders.size()));
  // Border 0 has all its sides empty and serves the cells without lines.
  CZqOOXMLElement* border0 = borders->AddChild("border");
  for (const char* side : {"left", "right", "top", "bottom", "diagonal"}) border0->AddChild(side);
  for (CZqOOXMLExcelRuledLine* l : m_borders) {
    CZqOOXMLElement* b = borders->AddChild("border");
    BorderSide(b, "left", l->GetLeftLineKindString(), l->GetLeftLineColor(), &colorText);
    BorderSide(b, "right", l->GetRightLineKindString(), l->GetRightLineColor(), &colorText);
    BorderSide(b, "top", l->GetTopLineKindString(), l->GetTopLineColor(), &colorText);
    BorderSide(b, "bottom", l->GetBottomLineKindString(), l->GetBottomLineColor(), &colorText);
    b->AddChild("diagonal");
  }

  // The single base format. Every xfId below is 0 and refers to it.
  CZqOOXMLElement* styleXfs = m_root->AddChild("cellStyleXfs");
  styleXfs->SetAttribute("count", 1);
  CZqOOXMLElement* sxf = styleXfs->AddChild("xf");
  DefaultXf(sxf);
  sxf->AddChild("alignment")->SetAttribute("vertical", "center");

  CZqOOXMLElement* cellXfs = m_root->AddChild("cellXfs");
  cellXfs->SetAttribute("count", static_cast<int>(1 + m_styles.size()));
  // Entry 0 is the format of cells without a style number, so listed styles start at 1.
  CZqOOXMLElement* xf0 = cellXfs->AddChild("xf");
  DefaultXf(xf0);
  xf0->SetAttribute("xfId", 0);
  xf0->AddChild("alignment")->SetAttribute("vertical", "center");
  for (size_t i = 0; i < m_styles.size(); ++i) {
    CZqOOXMLExcelCellStyle* s = m_styles[i];
    // This gives new styles their number; for a style matched in AddCellStyle it is the number
    // already handed out.
    s->SetCellStyleID(static_cast<int>(i) + 1);
    CZqOOXMLElement* xf = cellXfs->AddChild("xf");
    if (s->IsCellNumFmt()) {
      xf->SetAttribute("numFmtId", NumFmtIdOfKind(s->GetCellNumKind()));
      xf->SetAttribute("fontId", s->GetFontID());
      xf->SetAttribute("applyNumberFormat", 1);
    } else {
      xf->SetAttribute("numFmtId", 0);
      xf->SetAttribute("fontId", s->GetFontID());
      if (s->GetFontID() != 0) xf->SetAttribute("applyFont", 1);
    }
    // Colour 0 means no fill, so a fill number left from an earlier colour is ignored.
    xf->SetAttribute("fillId", s->GetCellColor() != 0 ? s->GetCellColorID() : 0);
    xf->SetAttribute("borderId", s->GetBorderID());
    if (s->GetBorderID() != 0) xf->SetAttribute("applyBorder", "1");
    xf->SetAttribute("xfId", 0);
    CZqOOXMLElement* alignment = xf->AddChild("alignment");
    const CString h = s->GetHorizontalString(), v = s->GetVerticalString();
    if (!h.IsEmpty()) alignment->SetAttribute("horizontal", h);
    if (!v.IsEmpty()) alignment->SetAttribute("vertical", v);
    if (s->GetTextRotation()) {
      xf->SetAttribute("applyAlignment", 1);
      // The rotation setting works as a switch: any nonzero value writes the same 255.
      alignment->SetAttribute("textRotation", 255);
    }
    if (s->GetChangeLine()) alignment->SetAttribute("wrapText", 1);
  }

  CZqOOXMLElement* cellStyles = m_root->AddChild("cellStyles");
  cellStyles->SetAttribute("count", 1);
  CZqOOXMLElement* cs = cellStyles->AddChild("cellStyle");
  // The name is text in code page 932, like the default font name. The entry ties it to base
  // format 0.
  cs->SetAttribute("name", ExcelNormalStyleName());
  cs->SetAttribute("xfId", 0);
  cs->SetAttribute("builtinId", 0);
  return 1;
}
