// Reading lists of engine objects from XML: the object factories the
// readers use and the list reader that numbers, orders and links the
// objects of one element's children.
#pragma once
#include "velko/core/IObjectFactory.h"

class ICandFactory;
class IListElm;

// Empty candidate records from a candidate factory.
class CandFactory : public IObjectFactory {
 public:
  explicit CandFactory(ICandFactory* factory) : m_pFactory(factory) {}
  TYRObject* NewObject() override;

 private:
  ICandFactory* m_pFactory;
};

// Empty lines that read their characters with a candidate factory.
class LineFactory : public IObjectFactory {
 public:
  explicit LineFactory(ICandFactory* factory) : m_pFactory(factory) {}
  TYRObject* NewObject() override;

 private:
  ICandFactory* m_pFactory;
};

namespace tyrxml {
// Reads the children of `parent` named `name`: each one made by the
// factory reads its element; its number is its "No" attribute (decimal,
// empty 0) or its position. A number taken twice keeps the first. The
// objects are linked in ascending order of number; *out gets the first
// (null when none). Returns how many were linked. Code 2 for a null out.
int ElmFromXml(void* parent, const char* name, IObjectFactory& factory, IListElm** out);
// The "%04x" / "%08x" / "%d" attributes of the candidate XML.
void AddFormatted(void* node, const char* name, const char* format, unsigned value);
}  // namespace tyrxml
