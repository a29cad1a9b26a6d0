// A font of the document's font list: face-name normalisation, the logical
// font for a resolution and the font record of the model file.
#include "zqdocument/font.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "face_catalog.h"
#include "model_stream.h"
#include "platform/codepage.h"
#include "zqdocument/gdi.h"

// Holds one font of the document and turns its fields into a LOGFONTA or a fixed-size file record.
// Names given to the constructor or the two name setters go through ConvertFontName, which strips
// and maps the name, checks it against the face catalog and may switch on bold or italic on the
// way. An empty result means no usable face, and the caller then puts in a default. The name table
// must be filled before a conversion, so both constructors call InitFontNames. Read depends on the
// field order of Write.
IMPLEMENT_DYNAMIC(CZqDocFont, CObject)

namespace {
constexpr const char* kDefaultFace = "MS UI Gothic";
constexpr const char* kDefaultLatinFace = "Arial";
constexpr size_t kFaceNameField = 32;  // the face name of a logical font and of the font record

// Ignores the case of ASCII letters. The length test comes first because the pointer arithmetic
// would otherwise start before the string.
bool HasSuffix(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && strncasecmp(s.c_str() + s.size() - n, suffix, n) == 0;
}

// Upper case of the single-byte letters; double-byte characters unchanged.
std::string UpperCp932(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    // The second byte of a pair can have the value of an ASCII letter, so it is skipped; 0x83 0x61
    // would otherwise turn into 0x83 0x41, another character.
    if (platform::IsCp932LeadByte(c) && i + 1 < out.size()) {
      ++i;
    } else if (c < 0x80) {
      out[i] = static_cast<char>(std::toupper(c));
    }
  }
  return out;
}

void WriteNameField(FILE* fp, const CString& name) {
  char field[kFaceNameField] = {};
  // Copies at most 31 bytes into the zeroed field, so the terminator that ReadNameField insists on
  // is there even for a longer name.
  std::strncpy(field, name, kFaceNameField - 1);
  zqdoc::WriteBytes(fp, field, sizeof field);
}

// A name field must hold its terminator; false marks the file malformed.
bool ReadNameField(FILE* fp, CString* name) {
  char field[kFaceNameField];
  if (!zqdoc::ReadBytes(fp, field, sizeof field)) return false;
  // Must come before the assignment below, which reads up to the terminator and would run past the
  // field without one.
  if (!std::memchr(field, 0, sizeof field)) {
    zqdoc::MarkMalformed(fp);
    return false;
  }
  *name = field;
  return true;
}
}  // namespace

CZqDocFont::CZqDocFont() : m_faceName(kDefaultFace) { InitFontNames(); }

CZqDocFont::CZqDocFont(const char* faceName, float size, float width, COLORREF color, int italic, int bold,
                       int underline, int strikeOut, ZqDocFontAlign align)
    : m_size(size),
      m_width(width),
      m_color(color),
      m_italic(italic),
      m_bold(bold),
      m_underline(underline),
      m_strikeOut(strikeOut),
      m_align(align) {
  // Has to precede ConvertFontName, which looks names up in this table. The style flags are
  // already set by then, so a name such as "Arial-Bold" turns bold on even when bold was passed as
  // 0.
  InitFontNames();
  m_faceName = ConvertFontName(faceName);
  if (m_faceName.IsEmpty()) m_faceName = kDefaultFace;
}

CZqDocFont::~CZqDocFont() = default;

void CZqDocFont::InitFontNames() {
  static const char* const kRows[][2] = {
      {"HELVETICA", "Arial"},
      {"MS-GOTHIC", "ＭＳ ゴシック"},
      {"MS-MINCHO", "ＭＳ 明朝"},
      {"ＭＳゴシック", "ＭＳ ゴシック"},
      {"ＭＳ明朝", "ＭＳ 明朝"},
      {"HGSEIKAISHOTAIPRO", "HG正楷書体-PRO"},
  };
  // Keys must be in upper case, because ConvertFontName looks up the result of UpperCp932;
  // "Helvetica" is found as "HELVETICA" and becomes "Arial". Both sides are stored in code page
  // 932, the encoding of the names looked up.
  for (const auto& row : kRows) m_nameTable[platform::Utf8ToCp932(row[0])] = platform::Utf8ToCp932(row[1]);
}

// Returns the cleaned face name, or an empty string for null, a blank name or a face that is not
// installed. For example, " ABCDEF+Helvetica-Bold" is trimmed, loses "-Bold" and sets the bold
// flag, loses "ABCDEF+", and is mapped to "Arial".
CString CZqDocFont::ConvertFontName(const char* name) {
  if (!name) return CString();
  std::string s = name;
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && isSpace(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && isSpace(s[start])) ++start;
  s.erase(0, start);

  // At most one style suffix, tested in this order.
  struct Suffix {
    const char* dash;
    const char* comma;
    bool bold;
    bool italic;
  };
  static const Suffix kSuffixes[] = {
      {"-Bold", ",Bold", true, false},
      {"-Italic", ",Italic", false, true},
      {"-Oblique", ",Oblique", false, true},
      {"-BoldItalic", ",BoldItalic", true, true},
      {"-BoldOblique", ",BoldOblique", true, true},
  };
  for (const Suffix& suffix : kSuffixes) {
    if (HasSuffix(s, suffix.dash) || HasSuffix(s, suffix.comma)) {
      // The dash and comma forms have the same length, so the length of one serves for both.
      s.erase(s.size() - std::strlen(suffix.dash));
      // Flags are only switched on here; a name without a suffix leaves the earlier style as it
      // is.
      if (suffix.bold) SetBold(1);
      if (suffix.italic) SetItalic(1);
      break;
    }
  }

  // A subset prefix ("ABCDEF+") is dropped.
  size_t plus = s.find('+');
  if (plus != std::string::npos) s.erase(0, plus + 1);

  auto hit = m_nameTable.find(UpperCp932(s));
  if (hit != m_nameTable.end()) s = hit->second;

  // Cuts to 31 bytes, leaving room for the terminator in the 32-byte field. This comes before the
  // catalog check, so the name checked is the name kept.
  if (s.size() >= kFaceNameField) s.resize(kFaceNameField - 1);

  int found = 0;
  // The callback is called directly, once, and reports the installed face through found.
  if (!s.empty() && zqdoc::CurrentFaceCatalog().IsInstalled(s)) EnumFontFamExProc(s.c_str(), &found);
  return found ? CString(s) : CString();
}

int CZqDocFont::EnumFontFamExProc(const char*, void* found) {
  *static_cast<int*>(found) = 1;
  return 0;  // the first face ends the enumeration
}

void CZqDocFont::SetFontName(const char* name) {
  CString face = ConvertFontName(name);
  m_faceName = face.IsEmpty() ? CString(kDefaultFace) : face;
}
CString CZqDocFont::GetFontName() { return m_faceName; }

void CZqDocFont::SetFontNameE(const char* name) {
  CString face = ConvertFontName(name);
  m_faceNameE = face.IsEmpty() ? CString(kDefaultLatinFace) : face;
}
// Until a Latin face has been set, the main face stands in for it.
CString CZqDocFont::GetFontNameE() { return m_faceNameE.IsEmpty() ? m_faceName : m_faceNameE; }

void CZqDocFont::SetFontSize(float size) { m_size = size; }
float CZqDocFont::GetFontSize() { return m_size; }
void CZqDocFont::SetFontWidth(float width) { m_width = width; }
float CZqDocFont::GetFontWidth() { return m_width; }
void CZqDocFont::SetFontColor(COLORREF color) { m_color = color; }
COLORREF CZqDocFont::GetFontColor() { return m_color; }
void CZqDocFont::SetItalic(int on) { m_italic = on; }
int CZqDocFont::IsItalic() { return m_italic; }
void CZqDocFont::SetBold(int on) { m_bold = on; }
int CZqDocFont::IsBold() { return m_bold; }
void CZqDocFont::SetUnderLine(int on) { m_underline = on; }
int CZqDocFont::IsUnderLine() { return m_underline; }
void CZqDocFont::SetStrikeOut(int on) { m_strikeOut = on; }
int CZqDocFont::IsStrikeOut() { return m_strikeOut; }
void CZqDocFont::SetAlign(ZqDocFontAlign align) { m_align = align; }
ZqDocFontAlign CZqDocFont::GetAlign() { return m_align; }

// Returns 0 for null. Size and width are compared exactly, without a tolerance.
int CZqDocFont::Equals(CZqDocFont* other) {
  if (!other) return 0;
  return m_faceName == other->GetFontName() && m_size == other->GetFontSize() && m_width == other->GetFontWidth() &&
                 m_color == other->GetFontColor() && m_italic == other->IsItalic() && m_bold == other->IsBold() &&
                 m_underline == other->IsUnderLine() && m_strikeOut == other->IsStrikeOut() &&
                 m_align == other->GetAlign()
             ? 1
             : 0;
}

void CZqDocFont::GetLogFont(LOGFONTA* logfont, int xDpi, int yDpi) {
  // Fills the whole structure first; the character set and the normal weight come from here and
  // stay unless replaced below.
  zqdoc::GetScreenDefaultFont(logfont);
  if (yDpi == 0) yDpi = zqdoc::kScreenDpi;
  if (xDpi == 0) xDpi = zqdoc::kScreenDpi;
  std::memset(logfont->lfFaceName, 0, sizeof logfont->lfFaceName);
  std::strncpy(logfont->lfFaceName, m_faceName, sizeof logfont->lfFaceName - 1);
  // Points to pixels, with the fraction cut off: 12 points at 96 dpi give -16, 10 points give -13.
  // A negative height asks GDI for the character height rather than the cell height.
  logfont->lfHeight = -static_cast<LONG>(static_cast<double>(m_size) * yDpi / 72.0);
  logfont->lfWidth = 0;
  // Half of the converted width: 12 at 96 dpi is 16 pixels and gives -8. A width of 0 leaves
  // lfWidth at 0, so GDI picks the width from the height.
  if (m_width != 0) logfont->lfWidth = -static_cast<LONG>(static_cast<double>(m_width) * xDpi / 72.0 * 0.5);
  logfont->lfItalic = static_cast<BYTE>(m_italic);
  logfont->lfUnderline = static_cast<BYTE>(m_underline);
  logfont->lfStrikeOut = static_cast<BYTE>(m_strikeOut);
  if (m_bold) logfont->lfWeight = FW_BOLD;
}

CZqDocFont* CZqDocFont::Clone() {
  auto* copy = new CZqDocFont(m_faceName, m_size, m_width, m_color, m_italic, m_bold, m_underline, m_strikeOut,
                              m_align);
  // The constructor takes no Latin face, so it is copied separately, as stored.
  copy->m_faceNameE = m_faceNameE;
  return copy;
}

// Two 32-byte names, three 4-byte fields and five 4-byte integers make 96 bytes, the value of
// kFontRecordBytes that Load uses to bound the font count.
void CZqDocFont::Write(FILE* fp) {
  WriteNameField(fp, m_faceName);
  WriteNameField(fp, m_faceNameE);
  zqdoc::WriteF32(fp, m_size);
  zqdoc::WriteF32(fp, m_width);
  zqdoc::WriteU32(fp, m_color);
  for (int v : {m_italic, m_bold, m_underline, m_strikeOut, static_cast<int>(m_align)}) zqdoc::WriteI32(fp, v);
}

void CZqDocFont::Read(FILE* fp) {
  // Names are taken as stored, without conversion.
  if (!ReadNameField(fp, &m_faceName) || !ReadNameField(fp, &m_faceNameE)) return;
  int32_t align = 0;
  // Stops at the first failed read; fields read before it keep their new values, while m_align
  // changes only when the whole record was read.
  if (zqdoc::ReadF32(fp, &m_size) && zqdoc::ReadF32(fp, &m_width) && zqdoc::ReadU32(fp, &m_color) &&
      zqdoc::ReadI32(fp, &m_italic) && zqdoc::ReadI32(fp, &m_bold) && zqdoc::ReadI32(fp, &m_underline) &&
      zqdoc::ReadI32(fp, &m_strikeOut) && zqdoc::ReadI32(fp, &align)) {
    m_align = static_cast<ZqDocFontAlign>(align);
  }
}
