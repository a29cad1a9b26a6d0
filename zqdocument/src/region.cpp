// The region base and the text region with its lines and text operations.
#include "zqdocument/region.h"

#include <string>

#include "model_stream.h"
#include "zqdocument/line.h"

// Splits a region record into a common head, written by the base class, and a sub-record that
// depends on the type. The text region holds a list of lines; SetText rebuilds that list and
// AddText extends it, both creating lines through AddLine and passing the font on to them. Reading
// is not symmetric with Write: region_factory consumes the type and rectangle first, so Read here
// starts at the sub-record and the rectangle is set afterwards.
IMPLEMENT_DYNAMIC(CZqDocRegion, CObject)
IMPLEMENT_DYNAMIC(CZqDocRegionCharacter, CZqDocRegion)

CZqDocRegion::CZqDocRegion(ZqDocRegionType type) : m_type(type) {}
CZqDocRegion::CZqDocRegion(ZqDocRegionType type, double x1, double y1, double x2, double y2) : m_type(type) {
  // The qualified call picks the base version, since no derived part exists yet during base
  // construction.
  CZqDocRegion::SetRect(x1, y1, x2, y2);
}
CZqDocRegion::~CZqDocRegion() = default;

int CZqDocRegion::IsCharacter() { return m_type == Character; }
int CZqDocRegion::IsTable() { return m_type == Table; }
int CZqDocRegion::IsImage() { return m_type == Image; }
int CZqDocRegion::IsFigure() { return m_type == Figure; }
CZqDocRegion::ZqDocRegionType CZqDocRegion::GetType() { return m_type; }

void CZqDocRegion::SetRect(double x1, double y1, double x2, double y2) { m_rect.Set(x1, y1, x2, y2); }

void CZqDocRegion::GetRect(double& left, double& top, double& right, double& bottom) {
  m_rect.Get(left, top, right, bottom);
}

void CZqDocRegion::Write(FILE* fp) {
  // The enum value itself goes into the file and ReadRegion switches on it, so renumbering the
  // types would make existing files unreadable.
  zqdoc::WriteI32(fp, m_type);
  m_rect.Write(fp);
  WriteSubInfo(fp);
}

CZqDocRegionCharacter::CZqDocRegionCharacter() : CZqDocRegion(Character) {}
CZqDocRegionCharacter::CZqDocRegionCharacter(double x1, double y1, double x2, double y2)
    : CZqDocRegion(Character, x1, y1, x2, y2) {}
CZqDocRegionCharacter::~CZqDocRegionCharacter() { RemoveAllLine(); }

void CZqDocRegionCharacter::SetDirection(int direction) { m_direction = direction; }
int CZqDocRegionCharacter::GetDirection() { return m_direction; }
void CZqDocRegionCharacter::SetCharSpace(float v) { m_charSpace = v; }
float CZqDocRegionCharacter::GetCharSpace() { return m_charSpace; }
void CZqDocRegionCharacter::SetWordSpace(float v) { m_wordSpace = v; }
float CZqDocRegionCharacter::GetWordSpace() { return m_wordSpace; }
void CZqDocRegionCharacter::SetLineSpace(float v) { m_lineSpace = v; }
float CZqDocRegionCharacter::GetLineSpace() { return m_lineSpace; }

// Replaces the content and drops blank lines: "a\r\n\r\nb" becomes the two lines "a" and "b". Null
// text just clears the region.
void CZqDocRegionCharacter::SetText(const char* text, int font) {
  RemoveAllLine();
  if (!text) return;
  std::string s = text;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find_first_of("\r\n", start);
    if (end == std::string::npos) end = s.size();
    if (end > start) GetLine(AddLine())->SetText(s.substr(start, end - start).c_str(), font);
    start = end + 1;
  }
}

// Continues the last line and, unlike SetText, keeps blank lines. With "a" present, adding
// "b\n\nc" gives "ab", an empty line and "c". Null changes nothing, while an empty string still
// creates the first line of an empty region.
void CZqDocRegionCharacter::AddText(const char* text, int font) {
  if (!text) return;
  std::string s = text;
  // Reduces each CR LF pair to its LF so that it counts as one break; a lone CR still breaks the
  // line below.
  for (size_t pos; (pos = s.find("\r\n")) != std::string::npos;) s.erase(pos, 1);
  if (GetLineCount() == 0) AddLine();
  CZqDocLine* line = GetLine(GetLineCount() - 1);
  size_t start = 0;
  // Runs one step past the last character so that text without a final break is added too.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != '\n' && s[i] != '\r') continue;
    if (i > start) line->AddText(s.substr(start, i - start).c_str(), font);
    if (i < s.size()) line = GetLine(AddLine());
    start = i + 1;
  }
}

int CZqDocRegionCharacter::GetLineCount() { return m_lines.GetSize(); }
CZqDocLine* CZqDocRegionCharacter::GetLine(int index) { return m_lines.GetAt(index); }
int CZqDocRegionCharacter::AddLine() { return m_lines.Add(new CZqDocLine); }
void CZqDocRegionCharacter::RemoveLine(int index) { m_lines.RemoveAt(index); }
void CZqDocRegionCharacter::RemoveAllLine() { m_lines.RemoveAll(); }

void CZqDocRegionCharacter::WriteSubInfo(FILE* fp) {
  zqdoc::WriteI32(fp, m_direction);
  zqdoc::WriteF32(fp, m_charSpace);
  zqdoc::WriteF32(fp, m_wordSpace);
  zqdoc::WriteF32(fp, m_lineSpace);
  zqdoc::WriteI32(fp, GetLineCount());
  for (CZqDocLine* line : m_lines) line->Write(fp);
}

void CZqDocRegionCharacter::Read(FILE* fp) {
  int32_t count = 0;
  // The order must match WriteSubInfo. The chain stops at the first failure, leaving later members
  // as they were.
  if (!zqdoc::ReadI32(fp, &m_direction) || !zqdoc::ReadF32(fp, &m_charSpace) || !zqdoc::ReadF32(fp, &m_wordSpace) ||
      !zqdoc::ReadF32(fp, &m_lineSpace) || !zqdoc::ReadCount(fp, &count, zqdoc::kLineRecordBytes)) {
    return;
  }
  // Lines are appended to those already present. Checking the stream first avoids adding empty
  // lines for a count that the data does not fill.
  for (int32_t i = 0; i < count && !zqdoc::StreamEnded(fp); ++i) GetLine(AddLine())->Read(fp);
}
