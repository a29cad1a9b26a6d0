#include "velko/geometry/TYRRect.h"

#include <climits>
#include <cstdlib>

#include "velko/core/TYRException.h"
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
// Coordinates read from outside text must lie within +-2^29, far edges
// included, so that edges, sizes and the union of any two rectangles stay
// within int.
constexpr long long kCoordinateLimit = 0x1FFFFFFF;

// The leading decimal digits of an attribute, 0 when missing (saturated
// far outside the int range, so that range checks see them).
long long LeadingInt(const TYRXmlNode* node, const char* name) {
  const TYRXmlAttribute* a = node->first_attribute(name);
  if (a == nullptr) return 0;
  return std::strtoll(a->value(), nullptr, 10);
}

bool InRange(long long v) { return v >= -kCoordinateLimit && v <= kCoordinateLimit; }
}  // namespace

void TYRRect::FromXml(void* element) {
  const TYRXmlNode* node = static_cast<const TYRXmlNode*>(element);
  if (node == nullptr) return;
  const long long x = LeadingInt(node, "x"), y = LeadingInt(node, "y");
  const long long w = LeadingInt(node, "w"), h = LeadingInt(node, "h");
  // Every edge, far ones included, must lie within the limit.
  if (!InRange(x) || !InRange(y) || !InRange(w) || !InRange(h) || !InRange(x + w) || !InRange(y + h))
    TYR_THROW(0x10003, u"specified file is not valid xml format");
  Set(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}

TYRRectHV::TYRRectHV(const TYRRectHV* r) {
  if (r != nullptr) {
    ITYRRect::Set(*r);
    m_bHorizontal = r->m_bHorizontal;
  }
}

TYRRectHV::~TYRRectHV() = default;
