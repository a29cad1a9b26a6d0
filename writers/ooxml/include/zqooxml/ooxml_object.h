// CZqOOXMLObject: the root elements of one package part (owned) and its
// saving as a UTF-8 file with the standalone XML declaration. Its two
// special parts: CZqOOXMLContentTypes ([Content_Types].xml, made with the
// package's fixed entries) and CZqOOXMLRelationships (one relationships
// part, whose root the creating writer adds).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "zqooxml/ooxml_element.h"

// Namespace names and relationship types of the package core.
inline constexpr const char* kOOXMLNsContentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* kOOXMLNsRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kOOXMLRelExtendedProperties =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline constexpr const char* kOOXMLRelCoreProperties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr const char* kOOXMLRelOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char* kOOXMLRelImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* kOOXMLRelHeader = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";

class CZqOOXMLObject {
 public:
  CZqOOXMLObject() = default;
  virtual ~CZqOOXMLObject();
  CZqOOXMLObject(const CZqOOXMLObject&) = delete;
  CZqOOXMLObject& operator=(const CZqOOXMLObject&) = delete;

  // Throws CInvalidArgException outside 0 .. count - 1.
  virtual CZqOOXMLElement* GetElement(int index);
  virtual void RemoveAll();
  // Writes the declaration and the roots into a new file at the path
  // (replacing one). 1, or 0 with no file left behind.
  virtual int Save(const char* path);

  CZqOOXMLElement* AddElement(const char* name);
  int GetElementCount() const { return static_cast<int>(m_roots.size()); }

 private:
  std::vector<std::unique_ptr<CZqOOXMLElement>> m_roots;
};

class CZqOOXMLContentTypes : public CZqOOXMLObject {
 public:
  // Root "Types" with the rels and xml defaults and the overrides of
  // docProps/app.xml and docProps/core.xml.
  CZqOOXMLContentTypes();
  // A default goes after the last default, so that the defaults stay
  // ahead of the overrides whatever order they are added in.
  virtual int AddDefault(const char* extension, const char* contentType);
  virtual int AddOverride(const char* partName, const char* contentType);
  // The default of a picture extension with its image content type; an
  // extension already listed (compared without regard to case, as the
  // package rules compare them) adds nothing. 1, or 0 when the entry
  // cannot be made.
  int AddImageDefault(const std::string& extension);

 private:
  int AddEntry(const char* tag, const char* key, const char* name, const char* contentType, int at);
  CZqOOXMLElement* m_types = nullptr;
};

class CZqOOXMLRelationships : public CZqOOXMLObject {
 public:
  // Makes the root "Relationships" with its namespace; the writer that
  // creates the object calls it.
  CZqOOXMLElement* AddRoot();
  // Appends a relationship "rId<n>" to the first root, n being the root's
  // child count after the append; returns n, or -1 without a root.
  virtual int AddRelationship(const char* type, const char* target);
};
