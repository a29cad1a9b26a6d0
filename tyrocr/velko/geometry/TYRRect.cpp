#include "velko/geometry/TYRRect.h"

#include <cstdlib>

#include "velko/core/TYRXml.h"

TYRRect::~TYRRect() = default;

void* TYRRect::ToXml(void* parent, const char16_t* name) const {
  TYRXmlNode* node = TYRXml::AppendElement(parent, name, "TYRRect");
  TYRXml::AddAttribute(node, "x", Left());
  TYRXml::AddAttribute(node, "y", Top());
  TYRXml::AddAttribute(node, "w", Width());
  TYRXml::AddAttribute(node, "h", Height());
  return node;
}

namespace {
// Coordinates read from outside text are kept within +-2^29, so that a
// rectangle's far edge and the union of two rectangles stay within int.
constexpr long kCoordinateLimit = 0x1FFFFFFF;

// The leading decimal digits of an attribute (clamped), 0 when missing.
int LeadingInt(const TYRXmlNode* node, const char* name) {
  const TYRXmlAttribute* a = node->first_attribute(name);
  if (a == nullptr) return 0;
  const long v = std::strtol(a->value(), nullptr, 10);
  return static_cast<int>(v < -kCoordinateLimit ? -kCoordinateLimit : v > kCoordinateLimit ? kCoordinateLimit : v);
}
}  // namespace

void TYRRect::FromXml(void* element) {
  const TYRXmlNode* node = static_cast<const TYRXmlNode*>(element);
  if (node == nullptr) return;
  Set(LeadingInt(node, "x"), LeadingInt(node, "y"), LeadingInt(node, "w"), LeadingInt(node, "h"));
}

TYRRectHV::TYRRectHV(const TYRRectHV* r) {
  if (r != nullptr) {
    ITYRRect::Set(*r);
    m_bHorizontal = r->m_bHorizontal;
  }
}

TYRRectHV::~TYRRectHV() = default;
