// The XML types of the object root: rapidxml over UTF-8 text. (The wide
// rapidxml classifies characters by their low byte only, so a character such
// as U+4E3C would end a text; UTF-8 bytes above 0x7F never collide.)
// Strings given to a node must outlive it: use the Alloc helpers, which copy
// into the document's pool.
#pragma once
#include <string>
#include <string_view>
#include <rapidxml/rapidxml.hpp>
#include "platform/export.h"

using TYRXmlNode = rapidxml::xml_node<char>;
using TYRXmlAttribute = rapidxml::xml_attribute<char>;
using TYRXmlDocument = rapidxml::xml_document<char>;

namespace TYRXml {
// Copies a text into the document's pool (UTF-16 is converted to UTF-8).
DLL_EXPORT const char* Alloc(TYRXmlNode* anyNode, std::string_view utf8);
DLL_EXPORT const char* Alloc(TYRXmlNode* anyNode, std::u16string_view text);
// Appends an element named `name` (or defaultName when name is null) under
// parent and returns it.
DLL_EXPORT TYRXmlNode* AppendElement(void* parent, const char16_t* name, const char* defaultName);
// Adds an attribute; the value is copied.
DLL_EXPORT void AddAttribute(TYRXmlNode* node, const char* name, std::u16string_view value);
DLL_EXPORT void AddAttribute(TYRXmlNode* node, const char* name, long long value);
// Reads an attribute; the default when it is missing or not a number.
DLL_EXPORT std::u16string GetAttribute(const TYRXmlNode* node, const char* name, std::u16string_view def = {});
DLL_EXPORT long long GetAttributeInt(const TYRXmlNode* node, const char* name, long long def);
// Whether no element of a document text (null-terminated) lies more than
// maxDepth elements deep. The parser recurses once a level, so documents
// are measured with this before they are parsed. Comments, CDATA,
// processing instructions, the document type and quoted attribute values
// are skipped as the parser skips them.
DLL_EXPORT bool WithinDepth(const char* text, int maxDepth);
}  // namespace TYRXml
