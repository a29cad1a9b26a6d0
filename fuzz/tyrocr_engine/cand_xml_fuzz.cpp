// The candidate XML readers (documents, lines, their characters and the
// list reader) over arbitrary XML, then what is read written back and its
// text taken. Inputs are parsed by rapidxml first; texts larger than 64 KB
// or nested deeper than the candidate XML ever is are not parsed.
#include <cstddef>
#include <cstdint>
#include <string>

#include <rapidxml/rapidxml.hpp>

#include "engine/TYRCandInfFactory.h"
#include "engine/TYRCandLine.h"
#include "engine/TYREngineCreator.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRXml.h"

namespace {
constexpr size_t kMaxInput = 1 << 16;
constexpr int kMaxDepth = 16;

void DeleteLines(TYRCandLine* line) {
  while (line != nullptr) {
    TYRCandLine* next = line->GetNextLine();
    delete line;
    line = next;
  }
}

void UseLines(TYRCandLine* lines) {
  if (lines == nullptr) return;
  int length = 0;
  TYR2MemFree(lines->GetString(nullptr, &length, true));
  char16_t small[4];
  length = 4;
  lines->GetString(small, &length, false);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    TyrOcrInitializer0();
    return true;
  }();
  (void)started;
  if (size > kMaxInput) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  // The engine refuses such documents before parsing (object XML).
  if (!TYRXml::WithinDepth(text.c_str(), kMaxDepth)) return 0;
  TYRXmlDocument doc;
  try {
    doc.parse<0>(text.data());
  } catch (const rapidxml::parse_error&) {
    return 0;
  }
  TYRXmlNode* root = doc.first_node();
  if (root == nullptr) return 0;
  TYRCandInfFactory factory;

  for (bool keep : {true, false}) {
    TYRCandDoc reader;
    reader.SetCandFactory(&factory);
    reader.SetKeepLine(keep);
    try {
      reader.FromXml(root);
    } catch (const TYR::ITYRException&) {
      continue;
    }
    TYRCandLine* lines = reader.GetLines();
    UseLines(lines);
    TYRXmlDocument out;
    reader.ToXml(&out, nullptr);
    DeleteLines(lines);
  }

  TYRCandLine line;
  line.SetCandFactory(&factory);
  try {
    line.FromXml(root);
    UseLines(&line);
    TYRXmlDocument out;
    line.ToXml(&out, u"TYRString");
    TYRCandLine copy(&line);
  } catch (const TYR::ITYRException&) {
  }
  return 0;
}
