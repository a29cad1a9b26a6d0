// The XML pieces every Office writer builds its package parts from.
// CZqOOXMLFile: one part file being written; text handed to it is code page
// 932 and goes to the file as UTF-8. CZqOOXMLElement: one element with its
// attributes, its children (owned, in insertion order) and its text (used
// only when there are no children). Trees live only during the writer call
// that builds and saves them.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zqdocument/afx.h"

class CZqOOXMLFile {
 public:
  CZqOOXMLFile() = default;
  virtual ~CZqOOXMLFile();  // closes an open stream
  CZqOOXMLFile(const CZqOOXMLFile&) = delete;
  CZqOOXMLFile& operator=(const CZqOOXMLFile&) = delete;

  // Mode "wb" when null. 1 when opened, else 0.
  virtual int Open(const char* path, const char* mode);
  // 1 when the stream was closed without a write error, else 0.
  virtual int Close();
  // printf-style code page 932 text, written as UTF-8. Characters that XML
  // cannot carry (C0 controls other than tab, line feed and carriage
  // return) are left out. 1 when every byte was written, else 0.
  virtual int WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The stream's length, its position kept; 0 when closed.
  virtual long GetSize();
  virtual int Seek(long offset);

 private:
  int WriteText(const std::string& cp932);
  std::FILE* m_fp = nullptr;
};

class CZqOOXMLElement {
 public:
  explicit CZqOOXMLElement(const char* name);
  virtual ~CZqOOXMLElement();
  CZqOOXMLElement(const CZqOOXMLElement&) = delete;
  CZqOOXMLElement& operator=(const CZqOOXMLElement&) = delete;

  // Setting a name again replaces its value.
  virtual void SetAttribute(const char* name, int value);
  virtual void SetAttribute(const char* name, const char* value);
  // Appends an element; the parent takes it over.
  virtual void AddChild(CZqOOXMLElement* child);
  virtual CZqOOXMLElement* AddChildText(const char* name, const char* text);
  // A new empty child, appended; null when it cannot be made.
  virtual CZqOOXMLElement* AddChild(const char* name);
  // A new empty child at the index (clamped to 0 .. count); null when it
  // cannot be made.
  CZqOOXMLElement* InsertChild(int index, const char* name);
  // Throws CInvalidArgException outside 0 .. count - 1.
  virtual CZqOOXMLElement* GetChild(int index);
  virtual void RemoveAll();
  virtual int GetChildCount();
  // Index of the first child of that name (case-sensitive), or -1.
  virtual int FindChild(const char* name);
  virtual void SetText(const char* text);
  // Writes the element and its children depth first; 1, or 0 when a write
  // failed. Attribute values and text are escaped (& < > ").
  virtual int Write(CZqOOXMLFile* file);

  const CString& GetName() const { return m_name; }
  const CString& GetText() const { return m_text; }
  // The value of an attribute, null when it is not set.
  const char* GetAttribute(const char* name) const;

 private:
  CString m_name;
  std::vector<std::pair<std::string, std::string>> m_attributes;  // in the order first set
  std::vector<std::unique_ptr<CZqOOXMLElement>> m_children;
  CString m_text;
};

// The text with & < > and the double quote as character references.
std::string EscapeXmlText(const std::string& text);
