// Character styles, characters, lines and strings of the writer's model.
#include <new>

#include "word_error.h"
#include "platform/codepage.h"
#include "zqooxmlword/word_model.h"

// Turns code page 932 text into styled characters grouped in lines. A string splits its text at
// line breaks and hands the runs between them to its last line, which stores one character object
// per UTF-16 unit with the style number given by the caller. Lines and strings own what they hold,
// and the pointers from GetChar and GetLine stay theirs. Style objects are plain sets of
// attributes that can be copied and compared.
CZqOOXMLWordCharStyle::CZqOOXMLWordCharStyle() = default;

// Spacing is not an argument and is not set here, although copying and Equals include it.
CZqOOXMLWordCharStyle::CZqOOXMLWordCharStyle(const char* name, const char* nameE, float size, COLORREF color,
                                             int bold, int italic, int underline, int strikeOut)
    : m_name(name),
      m_nameE(nameE),
      m_size(size),
      m_color(color),
      m_bold(bold),
      m_italic(italic),
      m_underline(underline),
      m_strikeOut(strikeOut) {}

// Copies the same nine attributes that Equals compares; a new attribute has to be added to both,
// or copies and comparisons will miss it.
CZqOOXMLWordCharStyle& CZqOOXMLWordCharStyle::operator=(const CZqOOXMLWordCharStyle& other) {
  m_name = other.m_name;
  m_nameE = other.m_nameE;
  m_size = other.m_size;
  m_color = other.m_color;
  m_bold = other.m_bold;
  m_italic = other.m_italic;
  m_underline = other.m_underline;
  m_strikeOut = other.m_strikeOut;
  m_spacing = other.m_spacing;
  return *this;
}

// Sizes are compared exactly, without a tolerance. A null argument counts as different.
int CZqOOXMLWordCharStyle::Equals(CZqOOXMLWordCharStyle* other) {
  if (other == nullptr) return 0;
  return m_name == other->m_name && m_nameE == other->m_nameE && m_size == other->m_size &&
                 m_color == other->m_color && m_bold == other->m_bold && m_italic == other->m_italic &&
                 m_underline == other->m_underline && m_strikeOut == other->m_strikeOut &&
                 m_spacing == other->m_spacing
             ? 1
             : 0;
}

CString CZqOOXMLWordChar::GetText() { return CString(platform::Utf16ToCp932(std::u16string_view(&m_code, 1))); }

// Keeps just the first UTF-16 unit, so "AB" adds A. Null or empty text still adds a character,
// with code 0, and returns its index.
int CZqOOXMLWordLine::AddChar(const char* text, int style) {
  char16_t code = 0;
  if (text != nullptr) {
    const std::u16string units = platform::Cp932ToUtf16(text);
    if (!units.empty()) code = units[0];
  }
  auto* ch = new (std::nothrow) CZqOOXMLWordChar(code, style);
  if (ch == nullptr) {
    ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
    return -1;
  }
  m_chars.emplace_back(ch);
  return GetCharCount() - 1;
}

CZqOOXMLWordChar* CZqOOXMLWordLine::GetChar(int index) {
  if (index < 0 || index >= GetCharCount()) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return nullptr;
  }
  return m_chars[static_cast<size_t>(index)].get();
}

// Does not look for line breaks: a CR or LF in the text becomes a character of this line.
// CZqOOXMLWordString::AddText is the one that splits.
void CZqOOXMLWordLine::AddText(const char* text, int style) {
  if (text != nullptr) AddUnits(platform::Cp932ToUtf16(text), style);
}

void CZqOOXMLWordLine::AddUnits(std::u16string_view units, int style) {
  // Each unit goes through code page 932 and back, as a character added
  // from text would: a unit the code page lacks becomes '?'.
  for (char16_t unit : units) {
    // Converting unit by unit keeps one stored character for each unit passed in; an empty result
    // is stored as code 0.
    const std::string ansi = platform::Utf16ToCp932(std::u16string_view(&unit, 1));
    const std::u16string back = platform::Cp932ToUtf16(ansi);
    auto* ch = new (std::nothrow) CZqOOXMLWordChar(back.empty() ? 0 : back[0], style);
    if (ch == nullptr) {
      ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
      return;
    }
    m_chars.emplace_back(ch);
  }
}

int CZqOOXMLWordString::AddLine() {
  auto* line = new (std::nothrow) CZqOOXMLWordLine;
  if (line == nullptr) {
    ZQWORD_ERROR(this, ZQWORD_ERR_MEMORY, "");
    return -1;
  }
  m_lines.emplace_back(line);
  return GetLineCount() - 1;
}

CZqOOXMLWordLine* CZqOOXMLWordString::GetLine(int index) {
  if (index < 0 || index >= GetLineCount()) {
    ZQWORD_ERROR(this, ZQWORD_ERR_ARGUMENT, "");
    return nullptr;
  }
  return m_lines[static_cast<size_t>(index)].get();
}

// Continues the last line, so two calls without a break between them fill the same line. Null
// counts as empty text, which still makes sure that one line exists. Returns 0 when a line cannot
// be allocated, and the text added before that stays.
int CZqOOXMLWordString::AddText(const char* text, int style) {
  std::u16string units = platform::Cp932ToUtf16(text != nullptr ? text : "");
  if (GetLineCount() == 0 && AddLine() < 0) return 0;
  CZqOOXMLWordLine* line = m_lines.back().get();
  size_t start = 0;
  // Runs one step past the last unit so that the end of the text flushes the final run as a break
  // does. For "ab", CR, LF, "c", the break at 2 adds "ab", the LF at 3 is skipped, start becomes 4
  // and the end at 5 adds "c".
  for (size_t i = 0; i <= units.size(); ++i) {
    const bool end = i == units.size();
    if (!end && units[i] != u'\n' && units[i] != u'\r') continue;
    if (i > start) line->AddUnits(std::u16string_view(units).substr(start, i - start), style);
    if (end) break;
    if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;  // CR LF is one break
    // The new line is added even if nothing follows, so text ending in a break leaves an empty
    // last line, which the next call fills.
    if (AddLine() < 0) return 0;
    line = m_lines.back().get();
    start = i + 1;
  }
  return 1;
}
