// Package parts: the root list and its file, content types, relationships.
#include <cstdio>
#include <new>

#include "zqooxml/ooxml_object.h"
#include "zqooxml/ooxml_values.h"

// Builds XML parts of a package in memory and writes them out in one go. A part holds its root
// elements in a list, and Save writes the XML declaration and then the roots in order. The content
// types part makes its root and fixed entries when it is constructed, so more can be added at
// once. The relationships part needs AddRoot before the first AddRelationship, because
// relationships go under the first root.
CZqOOXMLObject::~CZqOOXMLObject() = default;

CZqOOXMLElement* CZqOOXMLObject::GetElement(int index) {
  if (index < 0 || index >= GetElementCount()) AfxThrowInvalidArgException();
  return m_roots[static_cast<size_t>(index)].get();
}

void CZqOOXMLObject::RemoveAll() { m_roots.clear(); }

CZqOOXMLElement* CZqOOXMLObject::AddElement(const char* name) {
  // The list owns the new root and the caller just borrows the pointer. When memory runs out the
  // result is null and the list is unchanged.
  CZqOOXMLElement* root = new (std::nothrow) CZqOOXMLElement(name);
  if (root != nullptr) m_roots.emplace_back(root);
  return root;
}

int CZqOOXMLObject::Save(const char* path) {
  if (path == nullptr) return 0;
  CZqOOXMLFile file;
  if (!file.Open(path, "wb")) return 0;
  bool ok = file.WriteFormat("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") == 1;
  for (size_t i = 0; ok && i < m_roots.size(); ++i) ok = m_roots[i] != nullptr && m_roots[i]->Write(&file) == 1;
  // Close runs even after a failed write, and its own failure counts too, since buffered data may
  // reach the disk only then.
  if (!file.Close()) ok = false;
  if (!ok) std::remove(path);  // a part is whole or absent
  return ok ? 1 : 0;
}

CZqOOXMLContentTypes::CZqOOXMLContentTypes() {
  m_types = AddElement("Types");
  if (m_types == nullptr) return;
  m_types->SetAttribute("xmlns", kOOXMLNsContentTypes);
  AddDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
  AddDefault("xml", "application/xml");
  AddOverride("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  AddOverride("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
}

int CZqOOXMLContentTypes::AddEntry(const char* tag, const char* key, const char* name, const char* contentType,
                                   int at) {
  CZqOOXMLElement* entry = m_types != nullptr ? m_types->InsertChild(at, tag) : nullptr;
  if (entry == nullptr) return 0;
  entry->SetAttribute(key, name);
  entry->SetAttribute("ContentType", contentType);
  return 1;
}

int CZqOOXMLContentTypes::AddDefault(const char* extension, const char* contentType) {
  // Keeps the Default entries together ahead of the Override entries. After the constructor the
  // children are two Defaults and two Overrides, so the next Default goes in at index 2.
  int at = 0;
  if (m_types != nullptr)
    while (at < m_types->GetChildCount() && m_types->GetChild(at)->GetName() == "Default") ++at;
  return AddEntry("Default", "Extension", extension, contentType, at);
}

int CZqOOXMLContentTypes::AddOverride(const char* partName, const char* contentType) {
  return AddEntry("Override", "PartName", partName, contentType, m_types != nullptr ? m_types->GetChildCount() : 0);
}

int CZqOOXMLContentTypes::AddImageDefault(const std::string& extension) {
  if (m_types == nullptr) return 0;
  // A picture without an extension has nothing to register, which counts as success.
  if (extension.empty()) return 1;
  const std::string lower = OOXMLLower(extension);
  for (int i = 0; i < m_types->GetChildCount(); ++i) {
    CZqOOXMLElement* entry = m_types->GetChild(i);
    // Override entries are walked as well, so the attribute can be null and is tested before it is
    // made into a string.
    const char* listed = entry->GetAttribute("Extension");
    // Case is ignored: "PNG" after "png" adds no second entry.
    if (entry->GetName() == "Default" && listed != nullptr && OOXMLLower(listed) == lower) return 1;
  }
  return AddDefault(extension.c_str(), OOXMLImageContentType(extension).c_str());
}

CZqOOXMLElement* CZqOOXMLRelationships::AddRoot() {
  CZqOOXMLElement* root = AddElement("Relationships");
  if (root != nullptr) root->SetAttribute("xmlns", kOOXMLNsRelationships);
  return root;
}

int CZqOOXMLRelationships::AddRelationship(const char* type, const char* target) {
  // GetElement throws on a bad index, so a part without a root is caught here and gives -1
  // instead.
  if (GetElementCount() == 0) return -1;
  CZqOOXMLElement* root = GetElement(0);
  CZqOOXMLElement* rel = root->AddChild("Relationship");
  if (rel == nullptr) return -1;
  // Counted after the child was added, so the first relationship is rId1 and the result is 1. The
  // ids stay distinct as long as children are only added, not removed.
  const int number = root->GetChildCount();
  char id[24];
  std::snprintf(id, sizeof id, "rId%d", number);
  rel->SetAttribute("Type", type);
  rel->SetAttribute("Target", target);
  rel->SetAttribute("Id", id);
  return number;
}
