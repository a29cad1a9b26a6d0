// The XML text of a part object, as it would be saved, without the line
// breaks between elements.
#pragma once
#include <string>

#include "test_support.h"
#include "zqooxml/ooxml_object.h"

namespace xlsxtest {

inline std::string XmlOf(CZqOOXMLObject* object) {
  zqtest::TestFolder folder;
  const std::string path = folder.File("part.xml");
  if (object->Save(path.c_str()) != 1) return "";
  std::string xml = zqtest::ReadFile(path);
  std::erase(xml, '\n');  // elements are written one a line
  return xml;
}

inline int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace xlsxtest
