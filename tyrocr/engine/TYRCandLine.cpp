/*
 * Holds recognised characters as a linked chain with a running rectangle and count, and carries
 * lines to text and to XML and back. Giving up or freeing the chain clears the count but leaves
 * the rectangle standing, which the merge in the document reader relies on. The document walks the
 * line list and reuses the lines' own writers. A candidate factory must be set before either
 * FromXml runs.
 */
#include "engine/TYRCandLine.h"

#include <climits>
#include <cstdlib>

#include "engine/TYRCandXmlList.h"
#include "velko/cand/CandWidthForms.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/core/TYRXml.h"
#include "velko/geometry/TYRRect.h"

namespace {
const char16_t kNoFactory[] = u"you must specify Factory class before using TYRCandLine::FromXml()\n";

_TYRCandInf* Next(const _TYRCandInf* r) { return r->GetNextCand(); }

// The line's memory manager; a line made where no thread manager exists
// uses the process-wide one.
IMem* MemoryOf(const TYRObject& object) {
  if (object.GetMemory() != nullptr) return object.GetMemory();
  return TYRThreadBlock::m_pMem != nullptr ? TYRThreadBlock::m_pMem : IMem::Create();
}

_TYRCandInf* Tail(_TYRCandInf* r) { return r != nullptr ? static_cast<_TYRCandInf*>(r->GetTail()) : nullptr; }
}  // namespace

TYRCandLine::TYRCandLine(_TYRCandInf* chars, unsigned char attribute, tagTYRDirection direction)
    : m_pChars(chars), m_nAttribute(attribute), m_nDirection(direction) {
  TYR::ITYRRect::Set(0, 0, 0, 0);
  for (const _TYRCandInf* r = chars; r != nullptr; r = Next(r)) {
    *this += static_cast<const TYR::ITYRRect&>(*r);
    ++m_nLength;
  }
}

TYRCandLine::TYRCandLine() = default;

TYRCandLine::TYRCandLine(const TYRCandLine* source) {
  if (source == nullptr) return;
  TYR::ITYRRect::Set(static_cast<const TYR::ITYRRect&>(*source));
  _TYRCandInf* tail = nullptr;
  try {
    for (const _TYRCandInf* r = source->m_pChars; r != nullptr; r = Next(r)) {
      auto* copy = new (MemoryOf(*this)) _TYRCandInf(*r);
      copy->SetCenterOfRect(r->GetCenterOfRect());
      if (tail == nullptr) m_pChars = copy;
      else tail->PutNext(copy);
      tail = copy;
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the copies linked so
    // far have to be freed here.
    FreeChars();
    throw;
  }
  m_nLength = source->m_nLength;
  m_nAttribute = source->m_nAttribute;
  m_nDirection = source->m_nDirection;
}

TYRCandLine::TYRCandLine(const TYRCandLine& other)
    : TYRObject(other), ITYRCandLine(other), m_nLength(other.m_nLength), m_pChars(other.m_pChars),
      m_nAttribute(other.m_nAttribute), m_pFactory(other.m_pFactory), m_nDirection(other.m_nDirection) {}

TYRCandLine& TYRCandLine::operator=(const TYRCandLine& other) {
  if (this == &other) return *this;
  TYRObject::operator=(other);
  TYR::ITYRRect::Set(static_cast<const TYR::ITYRRect&>(other));
  IListElm::operator=(other);
  m_nLength = other.m_nLength;
  m_pChars = other.m_pChars;
  m_nAttribute = other.m_nAttribute;
  m_pFactory = other.m_pFactory;
  m_nDirection = other.m_nDirection;
  return *this;
}

TYRCandLine::~TYRCandLine() { FreeChars(); }

void TYRCandLine::FreeChars() {
  ITYRCandInfBase::Destroy(m_pChars);
  m_pChars = nullptr;
  m_nLength = 0;
}

// Passing the pointer picks the cloning constructor. Passing *this would pick the one that shares
// the characters, and both lines would then free the same chain.
IListElm* TYRCandLine::CloneElm() const { return new (MemoryOf(*this)) TYRCandLine(this); }

_TYRCandInf* TYRCandLine::GetAndEmptyChars() {
  _TYRCandInf* chars = m_pChars;
  m_pChars = nullptr;
  m_nLength = 0;
  return chars;
}

// The count is added as given, so it must equal the number of records in chars; the rectangle
// grows even when chars is null.
void TYRCandLine::AppendChars(_TYRCandInf* chars, int count, const TYR::ITYRRect& rect) {
  if (chars != nullptr) {
    if (_TYRCandInf* tail = Tail(m_pChars)) tail->PutNext(chars);
    else m_pChars = chars;
  }
  *this += rect;
  m_nLength += count;
}

// --- Text ---------------------------------------------------------------------

char16_t* TYRCandLine::GetString(char16_t* buffer, int* length, bool newline) const {
  char16_t* allocated = nullptr;
  long long capacity = 0;
  if (buffer == nullptr) {
    for (const TYRCandLine* line = this; line != nullptr; line = line->GetNextLine())
      for (const _TYRCandInf* r = line->m_pChars; r != nullptr; r = Next(r)) ++capacity;
    // Two more places a line cover its line feed and the terminator: one line of 3 characters gets
    // capacity 5, writes 3 units and a line feed, and ends with the terminator at index 4.
    for (const TYRCandLine* line = this; line != nullptr; line = line->GetNextLine()) capacity += 2;
    // Keeps the byte size, capacity * 2 + 2, within int.
    if (capacity > (INT_MAX - 2) / 2) TYR_THROW(1, u"TYRCandLine::GetString");
    allocated = static_cast<char16_t*>(MemoryOf(*this)->MemAlloc(static_cast<unsigned>(capacity * 2 + 2)));
    buffer = allocated;
  } else {
    capacity = length != nullptr ? *length : 0;
  }
  long long written = 0;
  try {
    for (const TYRCandLine* line = this; line != nullptr; line = line->GetNextLine()) {
      // Asking for two free places keeps one for the terminator: a caller's buffer of 5 takes at
      // most 4 units, and the 0 goes to index 4.
      for (const _TYRCandInf* r = line->m_pChars; r != nullptr && capacity - written >= 2; r = Next(r))
        buffer[written++] = CandWidthForms::ToFull(r->GetCode(0));
      if (newline) {
        if (capacity - written < 2) break;
        buffer[written++] = u'\n';
      }
    }
  } catch (...) {
    TYR2MemFree(allocated);
    throw;
  }
  buffer[written] = 0;
  if (length != nullptr) *length = static_cast<int>(written);
  return buffer;
}

// --- XML ----------------------------------------------------------------------

namespace {
void WriteLineHead(TYRXmlNode* node, tagTYRDirection direction, unsigned attribute) {
  TYRXml::AddAttribute(node, "dir", direction != TYR_DIR_HORIZONTAL ? std::u16string_view(u"V") : u"H");
  tyrxml::AddFormatted(node, "attr", "%08x", attribute & 0xFF);
}
}  // namespace

// The counter belongs to the caller, so numbering can run on across lines: lines of 3 and 2
// characters sharing one counter are numbered 0 to 4.
void TYRCandLine::WriteChars(void* node, int* number) const {
  for (const _TYRCandInf* r = m_pChars; r != nullptr; r = Next(r)) {
    void* element = r->ToXml(node, u"TYRChar");
    tyrxml::AddFormatted(element, "No", "%d", static_cast<unsigned>((*number)++));
  }
}

void* TYRCandLine::ToXml(void* parent, const char16_t* name) const {
  TYRXmlNode* node = TYRXml::AppendElement(parent, name, "TYRString");
  WriteLineHead(node, Direction(), m_nAttribute);
  TYRRect(static_cast<const TYR::ITYRRect&>(*this)).ToXml(node, nullptr);
  int number = 0;
  WriteChars(node, &number);
  return node;
}

void TYRCandLine::FromXml(void* element) {
  if (m_pFactory == nullptr) TYR_THROW(2, kNoFactory);
  auto* node = static_cast<TYRXmlNode*>(element);
  if (node == nullptr) return;
  const std::u16string dir = TYRXml::GetAttribute(node, "dir");
  const TYRXmlAttribute* attr = node->first_attribute("attr");
  // The value is copied by its size to give strtoul a terminated string. It is read as
  // hexadecimal, so 00000041 becomes 65; a missing attribute gives 0.
  const unsigned long attribute = attr != nullptr ? std::strtoul(std::string(attr->value(), attr->value_size()).c_str(), nullptr, 16) : 0;
  TYRRect rect;
  if (TYRXmlNode* r = node->first_node("TYRRect")) rect.FromXml(r);

  CandFactory factory(m_pFactory);
  IListElm* first = nullptr;
  // The new chain is built in locals before the old one is freed, so an exception here leaves the
  // line as it was.
  const int count = tyrxml::ElmFromXml(node, "TYRChar", factory, &first);
  FreeChars();
  // A dir that does not start with H, or is missing, reads as vertical, though a new line starts
  // out horizontal.
  m_nDirection = !dir.empty() && dir[0] == u'H' ? TYR_DIR_HORIZONTAL : TYR_DIR_VERTICAL;
  m_nAttribute = static_cast<uint32_t>(attribute);
  TYR::ITYRRect::Set(static_cast<const TYR::ITYRRect&>(rect));
  // The cast is unchecked, so the installed factory must make _TYRCandInf records.
  m_pChars = static_cast<_TYRCandInf*>(first);
  m_nLength = count;
}

// --- Document -----------------------------------------------------------------

TYRCandDoc::TYRCandDoc(const TYRCandLine* first) : m_pLines(const_cast<TYRCandLine*>(first)) {}
TYRCandDoc::TYRCandDoc() = default;
TYRCandDoc::~TYRCandDoc() = default;

void* TYRCandDoc::ToXml(void* parent, const char16_t* name) const {
  TYRXmlNode* node = TYRXml::AppendElement(parent, name, "TYRDocument");
  if (m_bKeepLine) {
    int number = 0;
    for (const TYRCandLine* line = m_pLines; line != nullptr; line = line->GetNextLine())
      tyrxml::AddFormatted(line->ToXml(node, nullptr), "No", "%d", static_cast<unsigned>(number++));
    return node;
  }
  if (m_pLines == nullptr) return node;
  TYRXmlNode* string = TYRXml::AppendElement(node, nullptr, "TYRString");
  // Direction and attribute of the merged line come from the first line alone.
  WriteLineHead(string, m_pLines->Direction(), m_pLines->GetAttribute());
  TYRRect all(0, 0, 0, 0);
  int number = 0;
  for (const TYRCandLine* line = m_pLines; line != nullptr; line = line->GetNextLine()) {
    line->WriteChars(string, &number);
    all += static_cast<const TYR::ITYRRect&>(*line);
  }
  // The union is complete only after the loop, so the rectangle follows the characters here; the
  // reader finds it by name, not by place.
  all.ToXml(string, nullptr);
  return node;
}

void TYRCandDoc::FromXml(void* element) {
  if (m_pFactory == nullptr) TYR_THROW(2, kNoFactory);
  if (element == nullptr) return;
  LineFactory factory(m_pFactory);
  IListElm* first = nullptr;
  tyrxml::ElmFromXml(element, "TYRString", factory, &first);
  auto* lines = static_cast<TYRCandLine*>(first);
  m_pLines = lines;
  if (m_bKeepLine || lines == nullptr) return;
  // Deleting a merged line takes it out of the list, so the one after it becomes the next
  // neighbour: lines of 3, 2 and 4 characters grow the first to 5, then to 9.
  while (TYRCandLine* next = lines->GetNextLine()) {
    // GetAndEmptyChars sets the length to 0, so the count has to be read before it.
    const int count = next->GetLength();
    lines->AppendChars(next->GetAndEmptyChars(), count, *next);
    delete next;
  }
}
