#include "velko/core/TYRXml.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"

namespace TYRXml {
namespace {
rapidxml::memory_pool<char>* PoolOf(TYRXmlNode* node) {
  TYRXmlDocument* doc = node->document();
  if (doc == nullptr && node->type() == rapidxml::node_document) doc = static_cast<TYRXmlDocument*>(node);
  return doc;
}
}  // namespace

const char* Alloc(TYRXmlNode* anyNode, std::string_view utf8) {
  rapidxml::memory_pool<char>* pool = PoolOf(anyNode);
  char* s = pool->allocate_string(nullptr, utf8.size() + 1);
  utf8.copy(s, utf8.size());
  s[utf8.size()] = '\0';
  return s;
}

const char* Alloc(TYRXmlNode* anyNode, std::u16string_view text) {
  return Alloc(anyNode, std::string_view(platform::Utf16ToUtf8(text)));
}

TYRXmlNode* AppendElement(void* parent, const char16_t* name, const char* defaultName) {
  TYRXmlNode* p = static_cast<TYRXmlNode*>(parent);
  const char* n = name != nullptr ? Alloc(p, std::u16string_view(name)) : Alloc(p, std::string_view(defaultName));
  TYRXmlNode* node = PoolOf(p)->allocate_node(rapidxml::node_element, n);
  p->append_node(node);
  return node;
}

void AddAttribute(TYRXmlNode* node, const char* name, std::u16string_view value) {
  rapidxml::memory_pool<char>* pool = PoolOf(node);
  node->append_attribute(pool->allocate_attribute(Alloc(node, std::string_view(name)), Alloc(node, value)));
}

void AddAttribute(TYRXmlNode* node, const char* name, long long value) {
  std::string text = std::to_string(value);
  rapidxml::memory_pool<char>* pool = PoolOf(node);
  node->append_attribute(pool->allocate_attribute(Alloc(node, std::string_view(name)), Alloc(node, std::string_view(text))));
}

std::u16string GetAttribute(const TYRXmlNode* node, const char* name, std::u16string_view def) {
  const TYRXmlAttribute* a = node != nullptr ? node->first_attribute(name) : nullptr;
  if (a == nullptr) return std::u16string(def);
  return platform::Utf8ToUtf16(std::string_view(a->value(), a->value_size()));
}

long long GetAttributeInt(const TYRXmlNode* node, const char* name, long long def) {
  const TYRXmlAttribute* a = node != nullptr ? node->first_attribute(name) : nullptr;
  if (a == nullptr) return def;
  std::string text(a->value(), a->value_size());
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno != 0) return def;
  return v;
}
}  // namespace TYRXml
