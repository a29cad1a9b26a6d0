/*
 * Turns the same-named children of an XML element into a linked list of engine objects, and writes
 * numbers back as formatted attributes. A factory supplies each empty object, which then fills
 * itself from its own element. The objects wait in a map keyed by number, so document order does
 * not matter, and they are linked only after every child has been read.
 */
#include "engine/TYRCandXmlList.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/TYRCandLine.h"
#include "velko/cand/ICandFactory.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRXml.h"

TYRObject* CandFactory::NewObject() {
  auto* record = dynamic_cast<_TYRCandInf*>(m_pFactory->Create());
  if (record == nullptr) TYR_THROW(2, u"CandFactory::Create");
  return record;
}

TYRObject* LineFactory::NewObject() {
  auto* line = new TYRCandLine();
  line->SetCandFactory(m_pFactory);
  return line;
}

namespace tyrxml {
namespace {
// The number of an element: its "No" read as a decimal integer (clamped;
// empty or not a number gives 0), or its position without one.
long long NumberOf(const TYRXmlNode* node, long long position) {
  // The value is copied by its size so that strtoll gets a terminated string. "12a" gives 12.
  const TYRXmlAttribute* no = node->first_attribute("No");
  if (no == nullptr) return position;
  const std::string text(no->value(), no->value_size());
  errno = 0;
  const long long n = std::strtoll(text.c_str(), nullptr, 10);
  return errno == ERANGE ? (n < 0 ? LLONG_MIN : LLONG_MAX) : n;
}

IListElm* AsElement(TYRObject* object) {
  auto* e = dynamic_cast<IListElm*>(object);
  if (e == nullptr) {
    delete object;
    TYR_THROW(2, u"IListElm::ElmFromXml() : factory made no list element");
  }
  return e;
}
}  // namespace

int ElmFromXml(void* parent, const char* name, IObjectFactory& factory, IListElm** out) {
  if (out == nullptr) TYR_THROW(2, u"IListElm::ElmFromXml() : ppElmTop must be correct value");
  *out = nullptr;
  auto* node = static_cast<TYRXmlNode*>(parent);
  std::map<long long, TYRObject*> kept;
  try {
    long long position = 0;
    for (TYRXmlNode* child = node != nullptr ? node->first_node(name) : nullptr; child != nullptr;
         child = child->next_sibling(name), ++position) {
      TYRObject* object = factory.NewObject();
      try {
        AsElement(object);
        object->FromXml(child);
      } catch (...) {
        delete object;
        throw;
      }
      // Explicit numbers and positions share one key space: if the first child has No="2", a third
      // child without "No" is also 2 and is dropped here.
      if (!kept.emplace(NumberOf(child, position), object).second) delete object;
    }
  } catch (...) {
    // Nothing is linked yet, so the map is the only way to reach the objects already read.
    for (auto& [number, object] : kept) delete object;
    throw;
  }
  IListElm* tail = nullptr;
  for (auto& [number, object] : kept) {
    IListElm* e = dynamic_cast<IListElm*>(object);
    if (tail == nullptr) *out = e;
    else tail->PutNext(e);
    tail = e;
  }
  return static_cast<int>(kept.size());
}

void AddFormatted(void* node, const char* name, const char* format, unsigned value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  auto* n = static_cast<TYRXmlNode*>(node);
  // Name and text are copied into the document's memory, because the attribute outlives the local
  // buffer.
  n->append_attribute(n->document()->allocate_attribute(TYRXml::Alloc(n, std::string_view(name)),
                                                        TYRXml::Alloc(n, std::string_view(text))));
}
}  // namespace tyrxml
