// XML writing and reading of the object root.
// rapidxml's inlined node code trips a false maybe-uninitialized warning.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRObject.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/core/TYRXml.h"

const char* const kTYRXmlMakerComment = "Lumidesk";

namespace {
const char16_t kNoPath[] = u"file name of xml must be specified.";
const char16_t kNotXml[] = u"specified file is not valid xml format";
// Larger files are refused as not XML rather than read.
constexpr long kMaxXmlFile = 0x7FFFFFF0;
// No object writes elements deeper than a few levels; deeper documents are
// refused before the (recursive) parser sees them.
constexpr int kMaxXmlDepth = 16;

// A block of the object's manager, given back on every path.
class ManagedBuffer {
 public:
  ManagedBuffer(IMem* mem, unsigned size) : mem_(mem), p_(static_cast<char*>(mem->MemAlloc(size))) {}
  ~ManagedBuffer() { mem_->MemFree(p_); }
  ManagedBuffer(const ManagedBuffer&) = delete;
  ManagedBuffer& operator=(const ManagedBuffer&) = delete;
  char* get() const { return p_; }

 private:
  IMem* mem_;
  char* p_;
};
}  // namespace

void TYRObject::Serialize(const char* path) {
  if (path == nullptr) TYR_THROW(2, kNoPath);
  TYRXmlDocument doc;
  TYRXmlNode* decl = doc.allocate_node(rapidxml::node_declaration);
  decl->append_attribute(doc.allocate_attribute("version", "1.0"));
  decl->append_attribute(doc.allocate_attribute("encoding", "UTF-8"));
  doc.append_node(decl);
  std::string comment = std::string(" ") + kTYRXmlMakerComment + " ";
  doc.append_node(doc.allocate_node(rapidxml::node_comment, nullptr, doc.allocate_string(comment.c_str())));
  ToXml(static_cast<TYRXmlNode*>(&doc), nullptr);

  std::string text;
  rapidxml::print(std::back_inserter(text), doc, 0);
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void TYRObject::Deserialize(const char* path) {
  if (path == nullptr) TYR_THROW(2, kNoPath);
  long length = 0;
  FILE* f = std::fopen(path, "rb");
  if (f != nullptr && std::fseek(f, 0, SEEK_END) == 0) {
    length = std::ftell(f);
    if (length < 0 || length > kMaxXmlFile || std::fseek(f, 0, SEEK_SET) != 0) length = 0;
  }
  IMem* mem = GetMemory() != nullptr ? GetMemory() : IMem::Create();
  ManagedBuffer buffer(mem, static_cast<unsigned>(length) + 1);
  char* text = buffer.get();
  size_t got = 0;
  if (f != nullptr) {
    got = length > 0 ? std::fread(text, 1, static_cast<size_t>(length), f) : 0;
    std::fclose(f);
  }
  text[got] = '\0';

  // Close up the carriage returns, then skip a byte-order mark.
  size_t w = 0;
  for (size_t r = 0; r < got; ++r)
    if (text[r] != '\r') text[w++] = text[r];
  text[w] = '\0';
  if (w >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
  if (std::strncmp(text, "<?xml ", 6) != 0) TYR_THROW(0x10003, kNotXml);
  if (!TYRXml::WithinDepth(text, kMaxXmlDepth)) TYR_THROW(0x10003, kNotXml);

  TYRXmlDocument doc;
  try {
    doc.parse<0>(text);
  } catch (const rapidxml::parse_error& e) {
    throw TYRException(0x10003, e.what());
  }
  TYRXmlNode* root = doc.first_node();
  if (root == nullptr) TYR_THROW(0x10003, kNotXml);
  FromXml(root);
}
