// The element tree and its writing.
#include <cstdio>
#include <cstring>
#include <new>

#include "zqooxml/ooxml_element.h"

// Holds an element tree in memory and writes it depth first into a part file that the caller has
// opened. Names, attribute values and text are stored as given, and values and text are escaped
// only in Write, so callers pass them unescaped. A parent owns its children from the moment they
// are added, so the pointers handed out stay good only until RemoveAll or the parent's end.
std::string EscapeXmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Going byte by byte is sound for code page 932, whose trail bytes start at 0x40, above all
    // four characters.
    switch (c) {
      case '&': out += "&#38;"; break;
      case '<': out += "&#60;"; break;
      case '>': out += "&#62;"; break;
      case '"': out += "&#34;"; break;
      default: out += c;
    }
  }
  return out;
}

CZqOOXMLElement::CZqOOXMLElement(const char* name) : m_name(name) {}
CZqOOXMLElement::~CZqOOXMLElement() = default;

void CZqOOXMLElement::SetAttribute(const char* name, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetAttribute(name, text);
}

void CZqOOXMLElement::SetAttribute(const char* name, const char* value) {
  if (name == nullptr) return;
  // A null value is stored as an empty string, so GetAttribute then returns "" and not null.
  const std::string v = value != nullptr ? value : "";
  for (auto& [key, held] : m_attributes) {
    if (key == name) {
      held = v;
      return;
    }
  }
  m_attributes.emplace_back(name, v);
}

const char* CZqOOXMLElement::GetAttribute(const char* name) const {
  // The pointer leads into the stored string; a later SetAttribute may change or move it.
  for (const auto& [key, held] : m_attributes)
    if (name != nullptr && key == name) return held.c_str();
  return nullptr;
}

void CZqOOXMLElement::AddChild(CZqOOXMLElement* child) {
  // The child must come from new and be added to one parent only, since the parent deletes it.
  if (child != nullptr) m_children.emplace_back(child);
}

CZqOOXMLElement* CZqOOXMLElement::AddChildText(const char* name, const char* text) {
  CZqOOXMLElement* child = AddChild(name);
  if (child != nullptr) child->SetText(text);
  return child;
}

CZqOOXMLElement* CZqOOXMLElement::AddChild(const char* name) {
  CZqOOXMLElement* child = new (std::nothrow) CZqOOXMLElement(name);
  if (child != nullptr) m_children.emplace_back(child);
  return child;
}

CZqOOXMLElement* CZqOOXMLElement::InsertChild(int index, const char* name) {
  CZqOOXMLElement* child = new (std::nothrow) CZqOOXMLElement(name);
  if (child == nullptr) return nullptr;
  // With three children, -1 becomes 0 and 7 becomes 3, which appends.
  const int at = index < 0 ? 0 : index > GetChildCount() ? GetChildCount() : index;
  m_children.emplace(m_children.begin() + at, child);
  return child;
}

CZqOOXMLElement* CZqOOXMLElement::GetChild(int index) {
  if (index < 0 || index >= GetChildCount()) AfxThrowInvalidArgException();
  return m_children[static_cast<size_t>(index)].get();
}

void CZqOOXMLElement::RemoveAll() { m_children.clear(); }

int CZqOOXMLElement::GetChildCount() { return static_cast<int>(m_children.size()); }

int CZqOOXMLElement::FindChild(const char* name) {
  for (size_t i = 0; i < m_children.size(); ++i)
    if (name != nullptr && m_children[i]->m_name == name) return static_cast<int>(i);
  return -1;
}

void CZqOOXMLElement::SetText(const char* text) { m_text = text; }

int CZqOOXMLElement::Write(CZqOOXMLFile* file) {
  if (file == nullptr) return 0;
  if (!file->WriteFormat("<%s", m_name.GetString())) return 0;
  for (const auto& [key, value] : m_attributes)
    if (!file->WriteFormat(" %s=\"%s\"", key.c_str(), EscapeXmlText(value).c_str())) return 0;
  // Children win over text: with a child b, element a gives "<a>", "<b/>" and "</a>" on separate
  // lines, and its own text is not written.
  if (m_children.empty()) {
    if (m_text.IsEmpty()) return file->WriteFormat("/>");
    return file->WriteFormat(">%s</%s>", EscapeXmlText(m_text.str()).c_str(), m_name.GetString());
  }
  if (!file->WriteFormat(">")) return 0;
  for (const auto& child : m_children) {
    if (!file->WriteFormat("\n") || !child->Write(file)) return 0;
  }
  return file->WriteFormat("\n</%s>", m_name.GetString());
}
