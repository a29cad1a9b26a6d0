// Fonts, characters and strings of slide text.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/codepage.h"
#include "zqpptx/pptx_text.h"

// Holds slide text as a list of characters, each with its own copy of a font, plus line spaces
// kept by paragraph number. CP932 text is stored as UTF-16 units, and GetCharS turns a unit back.
// Paragraphs are not stored as such: return characters divide them, and the slide writer counts
// them to look up the line space. Equality of fonts decides where that writer starts a new run
// within a paragraph.
CZqOOXMLPowerPointFont::CZqOOXMLPowerPointFont() : m_name("\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e") {}
CZqOOXMLPowerPointFont::~CZqOOXMLPowerPointFont() = default;

void CZqOOXMLPowerPointFont::SetFontName(const char* name) { m_name = name != nullptr ? name : "MS UI Gothic"; }
CString CZqOOXMLPowerPointFont::GetFontName() { return m_name; }
void CZqOOXMLPowerPointFont::SetFontNameE(const char* name) { m_nameE = name; }
// Falls back to m_name, so a font without a separate E name uses one name for both.
CString CZqOOXMLPowerPointFont::GetFontNameE() { return m_nameE.IsEmpty() ? m_name : m_nameE; }
void CZqOOXMLPowerPointFont::SetFontSize(float points) { m_size = points; }
float CZqOOXMLPowerPointFont::GetFontSize() { return m_size; }
void CZqOOXMLPowerPointFont::SetFontColor(COLORREF color) { m_color = color; }
COLORREF CZqOOXMLPowerPointFont::GetFontColor() { return m_color; }
void CZqOOXMLPowerPointFont::SetBold(int on) { m_bold = on; }
int CZqOOXMLPowerPointFont::IsBold() { return m_bold; }
void CZqOOXMLPowerPointFont::SetItalic(int on) { m_italic = on; }
int CZqOOXMLPowerPointFont::IsItalic() { return m_italic; }
void CZqOOXMLPowerPointFont::SetUnderline(int on) { m_underline = on; }
int CZqOOXMLPowerPointFont::IsUnderline() { return m_underline; }
void CZqOOXMLPowerPointFont::SetStrikeout(int on) { m_strikeout = on; }
int CZqOOXMLPowerPointFont::IsStrikeout() { return m_strikeout; }

// Compares the stored values exactly, so bold 1 and bold 2 count as different and AddParagraphs
// starts a new run between them.
int CZqOOXMLPowerPointFont::Equals(const CZqOOXMLPowerPointFont& o) {
  return m_name == o.m_name && m_nameE == o.m_nameE && m_size == o.m_size && m_color == o.m_color &&
                 m_bold == o.m_bold && m_italic == o.m_italic && m_underline == o.m_underline &&
                 m_strikeout == o.m_strikeout
             ? 1
             : 0;
}

CZqOOXMLPowerPointChar::CZqOOXMLPowerPointChar(char16_t code, const CZqOOXMLPowerPointFont& font)
    : m_code(code), m_font(font) {}
CZqOOXMLPowerPointChar::CZqOOXMLPowerPointChar(const char* text, const CZqOOXMLPowerPointFont& font) : m_font(font) {
  SetChar(text);
}
CZqOOXMLPowerPointChar::~CZqOOXMLPowerPointChar() = default;

// The caller owns the copy; null comes back if the allocation fails.
CZqOOXMLPowerPointChar* CZqOOXMLPowerPointChar::Clone() { return new (std::nothrow) CZqOOXMLPowerPointChar(*this); }

void CZqOOXMLPowerPointChar::SetChar(const char* text) {
  const std::u16string units = text != nullptr ? platform::Cp932ToUtf16(text) : std::u16string();
  // Only the first UTF-16 unit is kept: "AB" stores A, while null or empty text stores 0.
  m_code = units.empty() ? 0 : units[0];
}
void CZqOOXMLPowerPointChar::SetChar(char16_t code) { m_code = code; }
char16_t CZqOOXMLPowerPointChar::GetChar() { return m_code; }
CString CZqOOXMLPowerPointChar::GetCharS() { return CString(platform::Utf16ToCp932(std::u16string(1, m_code))); }
void CZqOOXMLPowerPointChar::SetFont(const CZqOOXMLPowerPointFont& font) { m_font = font; }
CZqOOXMLPowerPointFont CZqOOXMLPowerPointChar::GetFont() { return m_font; }
int CZqOOXMLPowerPointChar::IsReturn() { return m_code == 0x0A || m_code == 0x0D ? 1 : 0; }

CZqOOXMLPowerPointString::CZqOOXMLPowerPointString(const CZqOOXMLPowerPointString& other) { *this = other; }
CZqOOXMLPowerPointString::~CZqOOXMLPowerPointString() = default;

CZqOOXMLPowerPointString& CZqOOXMLPowerPointString::operator=(const CZqOOXMLPowerPointString& other) {
  // Without this check, clear would destroy the characters about to be copied.
  if (this == &other) return *this;
  m_chars.clear();
  for (const auto& ch : other.m_chars) m_chars.push_back(std::make_unique<CZqOOXMLPowerPointChar>(*ch));
  m_lineSpaces = other.m_lineSpaces;
  return *this;
}

int CZqOOXMLPowerPointString::Add(CZqOOXMLPowerPointChar& ch) {
  m_chars.emplace_back(ch.Clone());
  return static_cast<int>(m_chars.size()) - 1;
}

// Returns a copy, so changing it leaves the string as it is; an index out of range gives a default
// character.
CZqOOXMLPowerPointChar CZqOOXMLPowerPointString::GetAt(int index) {
  if (index < 0 || index >= GetLength()) return CZqOOXMLPowerPointChar();
  return *m_chars[static_cast<size_t>(index)];
}

int CZqOOXMLPowerPointString::GetLength() { return static_cast<int>(m_chars.size()); }

// Replaces the characters but leaves m_lineSpaces alone, which goes by paragraph number and can be
// set before or after the text.
void CZqOOXMLPowerPointString::SetString(const char* text, const CZqOOXMLPowerPointFont& font) {
  m_chars.clear();
  if (text == nullptr) return;
  for (char16_t code : platform::Cp932ToUtf16(text)) m_chars.push_back(std::make_unique<CZqOOXMLPowerPointChar>(code, font));
}

void CZqOOXMLPowerPointString::Empty() { m_chars.clear(); }

void CZqOOXMLPowerPointString::SetLineSpace(int paragraph, float points) {
  if (paragraph < 0) paragraph = 0;
  // Skipped paragraphs get 0, meaning no spacing: setting paragraph 3 in an empty list makes four
  // entries.
  if (static_cast<size_t>(paragraph) >= m_lineSpaces.size()) m_lineSpaces.resize(static_cast<size_t>(paragraph) + 1, 0);
  const double hundredths = std::lround(static_cast<double>(points) * 100.0);
  // Limited while still a double, as converting a value beyond uint32_t would be undefined. 12.5
  // points are stored as 1250; zero or less becomes 0.
  m_lineSpaces[static_cast<size_t>(paragraph)] =
      hundredths > 0 ? static_cast<uint32_t>(std::min(hundredths, 4294967295.0)) : 0;
}

int CZqOOXMLPowerPointString::GetLineSpaceHundredths(int paragraph) const {
  if (paragraph < 0 || static_cast<size_t>(paragraph) >= m_lineSpaces.size()) return 0;
  // 158400 is 1584 points, the most that a:spcPts accepts. A stored 2000 points gives 158400 here,
  // while GetLineSpace still answers 2000.
  return static_cast<int>(std::min<uint32_t>(m_lineSpaces[static_cast<size_t>(paragraph)], 158400));
}

float CZqOOXMLPowerPointString::GetLineSpace(int paragraph) {
  if (paragraph < 0 || static_cast<size_t>(paragraph) >= m_lineSpaces.size()) return 0.0f;
  return static_cast<float>(m_lineSpaces[static_cast<size_t>(paragraph)]) / 100.0f;
}
