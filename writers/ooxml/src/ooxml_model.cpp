// Converter operations on the model: text boxes, blank trimming, text.
#include <algorithm>
#include <cmath>

#include "platform/codepage.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/line.h"
#include "zqdocument/region.h"
#include "zqooxml/ooxml_model.h"

namespace {

// Widens the box by a character's box; the first one is taken unchanged.
struct BoxUnion {
  ZqOOXMLBox box;
  bool any = false;
  void Add(CZqDocCharacter* ch) {
    double l, t, r, b;
    ch->GetRect(l, t, r, b);
    if (l == 0 && t == 0 && r == 0 && b == 0) return;
    if (!any) {
      box = {l, t, r, b};
      any = true;
      return;
    }
    box.left = std::trunc(std::min(box.left, l));
    box.top = std::trunc(std::min(box.top, t));
    box.right = std::trunc(std::max(box.right, r));
    box.bottom = std::trunc(std::max(box.bottom, b));
  }
};

bool IsBlank(char16_t c) { return c == 0x20 || c == 0x3000; }

// Advances of the ASCII characters 0x20 to 0x7E in hundredths of an em:
// the widest of Times and Helvetica (their metric twins Nimbus Roman and
// Nimbus Sans, regular and bold) and of DejaVu Sans and Serif, in which
// LibreOffice on Linux draws the Latin text of the Japanese faces it does
// not have (figures a good tenth wider), and never less than the half em
// of the Gothic faces.
constexpr unsigned char kAsciiAdvance[95] = {
    50, 50, 55, 84, 64, 100, 90, 50, 50, 50, 50, 84, 50, 50, 50, 50,  //  !"#$%&'()*+,-./
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 50, 50, 84, 84, 84, 61,    // 0-9 :;<=>?
    101, 73, 74, 77, 81, 73, 70, 80, 88, 50, 55, 77, 67, 103, 88, 82,  // @A-O
    68, 82, 76, 69, 67, 85, 73, 103, 72, 72, 70, 50, 50, 50, 84, 55,   // P-Z [\]^_
    50, 62, 65, 57, 65, 62, 50, 65, 65, 50, 50, 61, 50, 98, 65, 62,    // `a-o
    65, 65, 50, 55, 50, 65, 60, 86, 60, 60, 53, 64, 50, 64, 84,        // p-z {|}~
};

}  // namespace

double CharAdvanceEm(char16_t code) {
  if (code >= 0x20 && code <= 0x7E) return kAsciiAdvance[code - 0x20] / 100.0;
  if (code >= 0xFF61 && code <= 0xFF9F) return 0.5;  // half-width katakana
  return 1.0;
}

// Readers set Asian text (ideographs, kana, full-width forms) apart from
// Latin letters and figures: LibreOffice by a fifth of an em in text and a
// quarter in presentations, Word by its default "adjust space between
// Asian and Latin text". Each such boundary of a line is given this much
// of the larger size beside it; blanks belong to neither side.
constexpr double kScriptGapEm = 0.3;

bool IsAsianScript(char16_t code) { return code >= 0x2E80; }

double LongestLineRoom(CZqDocDocument* doc, CZqDocRegionCharacter* region) {
  if (doc == nullptr || region == nullptr) return 0;
  double longest = 0;
  for (int l = 0; l < region->GetLineCount(); ++l) {
    CZqDocLine* line = region->GetLine(l);
    if (line == nullptr) break;
    double length = 0, largest = 0, previousSize = 0;
    int previousScript = -1;  // none yet: 0 Latin, 1 Asian
    for (int i = 0; i < line->GetCharacterCount(); ++i) {
      CZqDocCharacter* ch = line->GetCharacter(i);
      if (ch == nullptr) break;
      const char16_t code = ch->GetCode();
      if (code == 0x0A || code == 0x0D) continue;
      const int index = ch->GetFont() < 0 ? 0 : ch->GetFont();
      CZqDocFont* font = index < doc->GetFontCount() ? doc->GetFont(index) : nullptr;
      const double size = std::max(font != nullptr ? double(font->GetFontSize()) : 10.5, 1.0) + 0.5;
      length += CharAdvanceEm(code) * size;
      largest = std::max(largest, size);
      if (IsBlank(code)) continue;
      const int script = IsAsianScript(code) ? 1 : 0;
      if (previousScript >= 0 && script != previousScript) length += kScriptGapEm * std::max(size, previousSize);
      previousScript = script;
      previousSize = size;
    }
    if (length > 0) longest = std::max(longest, length + largest / 4);
  }
  return longest;
}

ZqOOXMLBox UnionTextBox(CZqDocLine* line) {
  BoxUnion u;
  if (line == nullptr) return u.box;
  for (int i = 0; i < line->GetCharacterCount(); ++i)
    if (CZqDocCharacter* ch = line->GetCharacter(i)) u.Add(ch);
  return u.box;
}

ZqOOXMLBox UnionRegionTextBox(CZqDocRegionCharacter* region) {
  BoxUnion u;
  if (region == nullptr) return u.box;
  for (int l = 0; l < region->GetLineCount(); ++l) {
    CZqDocLine* line = region->GetLine(l);
    if (line == nullptr) return u.box;
    for (int i = 0; i < line->GetCharacterCount(); ++i) {
      CZqDocCharacter* ch = line->GetCharacter(i);
      if (ch == nullptr) return u.box;
      u.Add(ch);
    }
  }
  return u.box;
}

int TrimBlankCharacters(CZqDocRegionCharacter* region) {
  if (region == nullptr) return 0;
  // From the end: the last line loses its trailing blanks, and goes when empty.
  while (region->GetLineCount() > 0) {
    const int last = region->GetLineCount() - 1;
    CZqDocLine* line = region->GetLine(last);
    while (line != nullptr && line->GetCharacterCount() > 0) {
      const int end = line->GetCharacterCount() - 1;
      CZqDocCharacter* ch = line->GetCharacter(end);
      if (ch != nullptr && !IsBlank(ch->GetCode())) break;
      line->RemoveCharacter(end);
    }
    if (line != nullptr && line->GetCharacterCount() > 0) break;
    region->RemoveLine(last);
  }
  // From the start, the same way.
  while (region->GetLineCount() > 0) {
    CZqDocLine* line = region->GetLine(0);
    while (line != nullptr && line->GetCharacterCount() > 0) {
      CZqDocCharacter* ch = line->GetCharacter(0);
      if (ch != nullptr && !IsBlank(ch->GetCode())) return ch->GetCode();
      line->RemoveCharacter(0);
    }
    region->RemoveLine(0);
  }
  return 0;
}

CString WideToAnsi(const char16_t* text) {
  if (text == nullptr) return CString();
  return CString(platform::Utf16ToCp932(text));
}
