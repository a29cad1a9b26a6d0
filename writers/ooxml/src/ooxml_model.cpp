// Converter operations on the model: text boxes, blank trimming, text.
#include <cmath>

#include "platform/codepage.h"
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

}  // namespace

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
