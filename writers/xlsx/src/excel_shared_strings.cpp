// Text runs and the shared-string part xl/sharedStrings.xml.
#include <cmath>
#include <cstdio>

#include "excel_text.h"
#include "platform/codepage.h"
#include "zqooxml/ooxml_values.h"
#include "zqooxmlexcel/excel_styles.h"

// The name is converted once, on the first call, and kept in code page 932.
// CreateXmlDataSharedString compares a run's font name with it byte for byte, so a name in another
// encoding would not match.
const CString& ExcelDefaultFontName() {
  static const CString name(platform::Utf8ToCp932("ＭＳ Ｐゴシック"));
  return name;
}

const CString& ExcelNormalStyleName() {
  static const CString name(platform::Utf8ToCp932("標準"));
  return name;
}

// Limits a size to 1 through 409 before it is written: 0.5 becomes 1 and 500 becomes 409. Callers
// test for 0, which means no size, before they call this, because it would turn 0 into 1.
float ClampFontSize(float size) { return size < 1 ? 1 : size > 409 ? 409 : size; }

// A run without text drops its formatting, so it counts as plain and CreateXmlDataSharedString
// writes nothing for it. Text appended afterwards with AddCharString therefore has no formatting
// either.
CZqOOXMLExcelSharedString::CZqOOXMLExcelSharedString(const char* text, const char* fontName, COLORREF color,
                                                     double size, int bold, int italic, int underline,
                                                     int cancelLine)
    : m_text(text), m_fontName(fontName), m_color(color), m_size(size), m_bold(bold), m_italic(italic),
      m_underline(underline), m_cancelLine(cancelLine) {
  if (m_text.IsEmpty()) {
    m_fontName.Empty();
    m_color = 0;
    m_size = 0;
    m_bold = m_italic = m_underline = m_cancelLine = 0;
  }
}

// Colours are written as opaque ARGB, the form spreadsheet readers take.
CString CZqOOXMLExcelSharedString::Color(COLORREF color) { return CString("FF" + OOXMLColorHex(color)); }

// Compares formatting and ignores the text. Colours match within a distance, so the relation is
// not transitive: reds of 0 and 30 match, as do 30 and 60, but 0 and 60 do not. Searches that take
// the first match thus depend on list order.
int CZqOOXMLExcelSharedString::IsSameStyle(CZqOOXMLExcelSharedString* o) {
  if (o == nullptr) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  const double dr = GetRValue(m_color) - GetRValue(o->m_color);
  const double dg = GetGValue(m_color) - GetGValue(o->m_color);
  const double db = GetBValue(m_color) - GetBValue(o->m_color);
  // The limit 38.25 is 15 percent of 255. A difference of 20 in all three channels gives about
  // 34.6 and matches; 23 in all three gives about 39.8 and does not.
  return m_fontName == o->m_fontName && std::sqrt(dr * dr + dg * dg + db * db) <= 38.25 && m_size == o->m_size &&
         m_bold == o->m_bold && m_italic == o->m_italic && m_underline == o->m_underline &&
         m_cancelLine == o->m_cancelLine;
}

void CZqOOXMLExcelSharedString::AddCharString(const char* text) {
  if (text == nullptr) {
    ZQOOXML_ERROR(this, 2, "");
    return;
  }
  m_text += text;
}

// Adds this run to a string item. Plain text goes straight into the item unless rich is set; a
// formatted run gets its own r element whatever rich says. An empty plain run succeeds and adds
// nothing.
int CZqOOXMLExcelSharedString::CreateXmlDataSharedString(CZqOOXMLElement* item, int rich) {
  if (item == nullptr) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  const bool plain = m_fontName.IsEmpty() && m_color == 0 && m_size == 0 && !m_bold && !m_italic && !m_underline &&
                     !m_cancelLine;
  if (plain) {
    if (m_text.IsEmpty()) return 1;
    // In an item of several runs, plain text also needs an r element so that it can stand between
    // the formatted ones.
    CZqOOXMLElement* parent = rich ? item->AddChild("r") : item;
    CZqOOXMLElement* t = parent != nullptr ? parent->AddChild("t") : nullptr;
    if (t == nullptr) {
      ZQOOXML_ERROR(this, 1, "");
      return 0;
    }
    t->SetAttribute("xml:space", "preserve");
    t->SetText(m_text);
    return 1;
  }
  CZqOOXMLElement* r = item->AddChild("r");
  CZqOOXMLElement* pr = r != nullptr ? r->AddChild("rPr") : nullptr;
  if (pr == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  // The default font is left out, as is size 11 below; both are what font 0 of the style part
  // already says. Colour 0 likewise counts as not set.
  if (!m_fontName.IsEmpty() && !(m_fontName == ExcelDefaultFontName())) pr->AddChild("rFont")->SetAttribute("val", m_fontName);
  if (m_color != 0) pr->AddChild("color")->SetAttribute("rgb", Color(m_color));
  if (m_size > 0 && m_size != 11) {
    char text[40];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(ClampFontSize(static_cast<float>(m_size))));
    pr->AddChild("sz")->SetAttribute("val", text);
  }
  if (m_bold == 1) pr->AddChild("b")->SetAttribute("val", "true");
  if (m_italic == 1) pr->AddChild("i")->SetAttribute("val", "true");
  if (m_underline == 1) pr->AddChild("u")->SetAttribute("val", "single");
  // The element has no val attribute because its presence alone turns the line on.
  if (m_cancelLine == 1) pr->AddChild("strike");
  // The text must follow rPr, since the format fixes the order of children within a run.
  CZqOOXMLElement* t = r->AddChild("t");
  if (t == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  t->SetAttribute("xml:space", "preserve");
  t->SetText(m_text);
  return 1;
}

// Writes the text without the run's own formatting and puts the font number on phoneticPr, which
// has to come after t.
int CZqOOXMLExcelSharedString::CreateXmlDataSharedStringWithFontID(CZqOOXMLElement* item, int fontId) {
  if (item == nullptr) {
    ZQOOXML_ERROR(this, 2, "");
    return 0;
  }
  CZqOOXMLElement* t = item->AddChild("t");
  CZqOOXMLElement* ph = item->AddChild("phoneticPr");
  if (t == nullptr || ph == nullptr) {
    ZQOOXML_ERROR(this, 1, "");
    return 0;
  }
  // Blanks at either end, and line breaks, are kept as they are.
  const std::string& text = m_text.str();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // The test for empty text comes first because front() and back() may not be called on an empty
  // string.
  if (!text.empty() && (blank(text.front()) || blank(text.back()) || text.find('\n') != std::string::npos))
    t->SetAttribute("xml:space", "preserve");
  t->SetText(m_text);
  ph->SetAttribute("fontId", fontId);
  return 1;
}

CZqOOXMLExcelSharedStrings::CZqOOXMLExcelSharedStrings() {
  m_root = AddElement("sst");
  if (m_root != nullptr) m_root->SetAttribute("xmlns", kExcelNsMain);
}

// Cells refer to items by position, and WriteRows hands out those numbers in row and column order,
// one for each string cell that has text. Items have to be added in that same order.
CZqOOXMLElement* CZqOOXMLExcelSharedStrings::AddStringItem() {
  CZqOOXMLElement* si = m_root != nullptr ? m_root->AddChild("si") : nullptr;
  if (si == nullptr) ZQOOXML_ERROR(this, 1, "");
  return si;
}

int CZqOOXMLExcelSharedStrings::Save(const char* path) {
  if (m_root == nullptr) return 0;
  // Both totals are the same number because AddStringItem adds a new item without looking for an
  // equal one.
  m_root->SetAttribute("count", m_root->GetChildCount());
  m_root->SetAttribute("uniqueCount", m_root->GetChildCount());
  return CZqOOXMLObject::Save(path);
}
