// The XML form of a candidate record: <TYRChar inf= eff= clr= cnt=> with a
// Rect child (the TYRRect form), ten Cand children (text: the character;
// No, cd in hexadecimal, sv) and a Font child (text: the face name; sz).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRXml.h"
#include "velko/geometry/TYRRect.h"
#include "velko/text/ITYRUnicode.h"

namespace {
// rapidxml keeps only pointers to names and values, so the local text must go into the document's
// memory before this returns. Sixteen bytes hold the longest output, eight hex digits or a signed
// decimal of eleven characters.
void AddFormatted(TYRXmlNode* node, const char* name, const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  TYRXmlNode* doc = node;
  node->append_attribute(
      node->document()->allocate_attribute(TYRXml::Alloc(doc, std::string_view(name)), TYRXml::Alloc(doc, std::string_view(text))));
}

TYRXmlNode* AppendChild(TYRXmlNode* parent, const char* name, std::string_view text) {
  TYRXmlNode* node = TYRXml::AppendElement(parent, nullptr, name);
  if (!text.empty()) node->value(TYRXml::Alloc(parent, text));
  return node;
}

// An attribute read with strtoul in the base (0 when missing).
unsigned long ReadNumber(const TYRXmlNode* node, const char* name, int base) {
  const TYRXmlAttribute* a = node->first_attribute(name);
  if (a == nullptr) return 0;
  return std::strtoul(a->value(), nullptr, base);
}
}  // namespace

void* _TYRCandInf::ToXml(void* parent, const char16_t* name) const {
  TYRXmlNode* node = TYRXml::AppendElement(parent, name, "TYRChar");
  TYRRect(static_cast<const TYR::ITYRRect&>(*this)).ToXml(node, u"Rect");
  // Unused slots are written too, with cd 0000, so reading the element into a used record also
  // clears its old candidates.
  for (int i = 0; i < kCands; ++i) {
    // A single UTF-16 unit takes at most three UTF-8 bytes, which leaves one for the terminator.
    // FromXml takes the code from cd and does not read this text.
    char text[4] = {};
    if (cand[i].code != 0) ITYRUnicode::utf8(text, static_cast<char16_t>(cand[i].code));
    TYRXmlNode* c = AppendChild(node, "Cand", text);
    AddFormatted(c, "No", "%d", static_cast<unsigned>(i));
    AddFormatted(c, "cd", "%04x", cand[i].code);
    AddFormatted(c, "sv", "%d", cand[i].value);
  }
  AddFormatted(node, "inf", "%04x", inf);
  AddFormatted(node, "eff", "%04x", static_cast<unsigned>(eff));
  // Through unsigned, a colour of -1 is written as ffffffff, and the narrowing to 32 bits in
  // FromXml gives -1 again.
  AddFormatted(node, "clr", "%04x", static_cast<unsigned>(clr));

  // The face name: code page 932 to UTF-16, at most 15 characters.
  char face[sizeof font + 1] = {};
  // The extra zero byte ends the name even when all 32 bytes of font are in use.
  std::memcpy(face, font, sizeof font);
  char16_t wide[16] = {};
  if (ITYRUnicode::unicode(GetMemory(), wide, face, 16) == nullptr) wide[0] = 0;
  TYRXmlNode* f = AppendChild(node, "Font", platform::Utf16ToUtf8(wide));
  AddFormatted(f, "sz", "%d", static_cast<unsigned>(sz));
  AddFormatted(node, "cnt", "%04x", m_wCnt);
  return node;
}

void _TYRCandInf::FromXml(void* element) {
  auto* node = static_cast<TYRXmlNode*>(element);
  if (node == nullptr) return;
  // A missing Rect leaves the box as it was, and slots that no Cand names keep their candidates.
  // The flag words and the colour, by contrast, become 0 when their attribute is missing.
  if (TYRXmlNode* r = node->first_node("Rect")) {
    TYRRect rect;
    rect.FromXml(r);
    ITYRRect::Set(rect);
  }
  for (TYRXmlNode* c = node->first_node("Cand"); c != nullptr; c = c->next_sibling("Cand")) {
    const TYRXmlAttribute* no = c->first_attribute("No");
    // The throw leaves the box and any earlier Cands already stored.
    if (no == nullptr) TYR_THROW(2, u"_TYRCandInf::FromXml - Cand No");
    const long n = std::strtol(no->value(), nullptr, 10);
    if (n < 0 || n >= kCands) continue;  // not a candidate slot
    cand[n].Set(static_cast<uint16_t>(ReadNumber(c, "cd", 16)), static_cast<uint16_t>(ReadNumber(c, "sv", 10)));
  }
  inf = static_cast<uint16_t>(ReadNumber(node, "inf", 16));
  eff = static_cast<int32_t>(ReadNumber(node, "eff", 16));
  clr = static_cast<int32_t>(ReadNumber(node, "clr", 16));
  if (TYRXmlNode* f = node->first_node("Font")) {
    const std::u16string face = platform::Utf8ToUtf16(std::string_view(f->value(), f->value_size()));
    std::memset(font, 0, sizeof font);
    // Cleared again on failure so that no partly converted name stays behind.
    if (ITYRUnicode::sjis(GetMemory(), font, face.c_str(), sizeof font) == nullptr) std::memset(font, 0, sizeof font);
    sz = static_cast<int32_t>(std::strtol(f->first_attribute("sz") ? f->first_attribute("sz")->value() : "0", nullptr, 10));
  }
  m_wCnt = static_cast<uint16_t>(ReadNumber(node, "cnt", 16));
}
