// Text lines and their characters, with the line text operations and their
// model file records.
#include "zqdocument/line.h"

#include <algorithm>

#include "model_stream.h"
#include "platform/codepage.h"

// Holds a line of text as a list of characters, each with its UTF-16 code, font number and
// rectangle. SetText and AddText both end in InsertText, which converts the text and creates one
// character per code unit. Write puts the character count ahead of the characters and the line
// space after them, and Read follows the same order.
IMPLEMENT_DYNAMIC(CZqDocCharacter, CObject)
IMPLEMENT_DYNAMIC(CZqDocLine, CObject)

CZqDocCharacter::CZqDocCharacter() = default;
CZqDocCharacter::~CZqDocCharacter() = default;

void CZqDocCharacter::SetCode(char16_t code) { m_code = code; }
char16_t CZqDocCharacter::GetCode() { return m_code; }
void CZqDocCharacter::SetFont(int font) { m_font = font; }
int CZqDocCharacter::GetFont() { return m_font; }

void CZqDocCharacter::SetRect(double x1, double y1, double x2, double y2) { m_rect.Set(x1, y1, x2, y2); }

void CZqDocCharacter::GetRect(double& left, double& top, double& right, double& bottom) {
  m_rect.Get(left, top, right, bottom);
}

double CZqDocCharacter::GetWidth() { return m_rect.right - m_rect.left; }
double CZqDocCharacter::GetHeight() { return m_rect.bottom - m_rect.top; }

void CZqDocCharacter::Write(FILE* fp) {
  zqdoc::WriteU16(fp, m_code);
  zqdoc::WriteI32(fp, m_font);
  m_rect.Write(fp);
}

void CZqDocCharacter::Read(FILE* fp) {
  uint16_t code = 0;
  if (!zqdoc::ReadU16(fp, &code)) return;
  m_code = code;
  if (zqdoc::ReadI32(fp, &m_font)) m_rect.Read(fp);
}

namespace {
// The UTF-16 code units of a code page 932 text without line breaks.
std::u16string LineUnits(const char* text) {
  // Null text counts as empty, so SetText with null just clears the line.
  std::u16string units = text ? platform::Cp932ToUtf16(text) : std::u16string();
  std::erase_if(units, [](char16_t c) { return c == 10 || c == 13; });
  return units;
}
}  // namespace

CZqDocLine::CZqDocLine() = default;
CZqDocLine::~CZqDocLine() { RemoveAllCharacter(); }

int CZqDocLine::GetCharacterCount() { return m_chars.GetSize(); }
CZqDocCharacter* CZqDocLine::GetCharacter(int index) { return m_chars.GetAt(index); }
int CZqDocLine::AddCharacter() { return m_chars.Add(new CZqDocCharacter); }
void CZqDocLine::RemoveCharacter(int index) { m_chars.RemoveAt(index); }
void CZqDocLine::RemoveAllCharacter() { m_chars.RemoveAll(); }

void CZqDocLine::SetText(const char* text, int font) {
  RemoveAllCharacter();
  AddText(text, font);
}

void CZqDocLine::AddText(const char* text, int font) { InsertText(GetCharacterCount(), text, font); }

void CZqDocLine::InsertText(int position, const char* text, int font) {
  // An out-of-range position is moved to the nearest end: -1 inserts at the front, a position past
  // the count appends.
  int at = std::clamp(position, 0, GetCharacterCount());
  for (char16_t unit : LineUnits(text)) {
    auto* c = new CZqDocCharacter;
    c->SetCode(unit);
    c->SetFont(font);
    // Advancing the position keeps the text in order: "ab" inserted at 1 puts a at 1 and b at 2.
    m_chars.InsertAt(at++, c);
  }
}

// Zero, negative and NaN values are all stored as -1.0.
void CZqDocLine::SetLineSpace(double space) { m_lineSpace = space > 0 ? space : -1.0; }
double CZqDocLine::GetLineSpace() { return m_lineSpace; }

void CZqDocLine::Write(FILE* fp) {
  zqdoc::WriteI32(fp, GetCharacterCount());
  for (CZqDocCharacter* c : m_chars) c->Write(fp);
  zqdoc::WriteF64(fp, m_lineSpace);
}

void CZqDocLine::Read(FILE* fp) {
  int32_t count = 0;
  // On a bad count the line keeps its characters and its line space.
  if (!zqdoc::ReadCount(fp, &count, zqdoc::kCharacterRecordBytes)) return;
  // Characters are appended to those already present. The stream test ends the loop once a record
  // is cut short.
  for (int32_t i = 0; i < count && !zqdoc::StreamEnded(fp); ++i) GetCharacter(AddCharacter())->Read(fp);
  double space = 0;
  // Goes through the setter so that a stored value of zero or less also becomes -1.0.
  if (zqdoc::ReadF64(fp, &space)) SetLineSpace(space);
}
