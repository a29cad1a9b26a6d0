/*
 * Builds and reads rapidxml trees and measures the nesting of a text before it is parsed. Nodes
 * store bare pointers, so names and values are first copied into the pool of the document that
 * owns the node. A node must therefore already hang in a document when it is given attributes or
 * children. The readers return the caller's default when the node or attribute is missing.
 */
#include "velko/core/TYRXml.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
  // The extra byte holds the terminator and also keeps the size above 0, which rapidxml takes as
  // an order to measure the null source.
  char* s = pool->allocate_string(nullptr, utf8.size() + 1);
  utf8.copy(s, utf8.size());
  s[utf8.size()] = '\0';
  return s;
}

const char* Alloc(TYRXmlNode* anyNode, std::u16string_view text) {
  // The temporary UTF-8 string lives until the end of this statement, by which time its bytes are
  // in the pool.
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
  // An attribute that is present but empty gives an empty string, not the default.
  if (a == nullptr) return std::u16string(def);
  return platform::Utf8ToUtf16(std::string_view(a->value(), a->value_size()));
}

namespace {
// Moves p past the first occurrence of `end` (to the text's end when there
// is none).
const char* SkipPast(const char* p, const char* end) {
  const char* at = std::strstr(p, end);
  return at != nullptr ? at + std::strlen(end) : p + std::strlen(p);
}
}  // namespace

// With maxDepth 2, "<a><b/><c></c></a>" counts a as 1, leaves b uncounted, counts c as 2 and
// passes; with maxDepth 1 it fails at c.
bool WithinDepth(const char* text, int maxDepth) {
  int depth = 0;
  const char* p = text;
  while ((p = std::strchr(p, '<')) != nullptr) {
    // The longer "<!" forms are tested before the general one, since a comment or CDATA section
    // may itself contain '>'.
    if (std::strncmp(p, "<!--", 4) == 0) {
      p = SkipPast(p + 4, "-->");
    } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
      p = SkipPast(p + 9, "]]>");
    } else if (p[1] == '?') {
      p = SkipPast(p + 2, "?>");
    } else if (std::strncmp(p, "<!DOCTYPE", 9) == 0 && p[9] != '\0' && std::strchr(" \t\n\r", p[9]) != nullptr) {
      // To its '>', past a bracketed internal subset.
      int brackets = 0;
      for (p += 9; *p != '\0' && (*p != '>' || brackets > 0); ++p) {
        if (*p == '[') ++brackets;
        else if (*p == ']' && brackets > 0) --brackets;
      }
      if (*p != '\0') ++p;
    } else if (p[1] == '!') {
      p = SkipPast(p + 2, ">");
    } else if (p[1] == '/') {
      // A stray end tag must not push the depth below 0, or later elements would gain extra
      // levels.
      if (depth > 0) --depth;
      p = SkipPast(p + 2, ">");
    } else {
      // A start tag: to its '>', past quoted values; "/>" opens nothing.
      const char* q = p + 1;
      while (*q != '\0' && *q != '>') {
        // A '>' inside quotes, as in t="x>y", does not end the tag.
        if (*q == '"' || *q == '\'') {
          const char* close = std::strchr(q + 1, *q);
          q = close != nullptr ? close + 1 : q + std::strlen(q);
        } else {
          ++q;
        }
      }
      if (*q == '\0') return true;  // cut off: the parser refuses it without going deeper
      if (q[-1] != '/' && ++depth > maxDepth) return false;
      p = q + 1;
    }
  }
  return true;
}

long long GetAttributeInt(const TYRXmlNode* node, const char* name, long long def) {
  const TYRXmlAttribute* a = node != nullptr ? node->first_attribute(name) : nullptr;
  if (a == nullptr) return def;
  std::string text(a->value(), a->value_size());
  char* end = nullptr;
  errno = 0;
  // strtoll sets errno only on failure, hence the reset before it. "12" gives 12, while "12px", an
  // empty value and a number out of range give the default.
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno != 0) return def;
  return v;
}
}  // namespace TYRXml
