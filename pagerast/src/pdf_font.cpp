// Font resources and ToUnicode maps (first code-space block and first
// bfrange block only).
#include "pdf_font.h"

#include "pdf_document.h"
#include "pdf_file.h"
#include "pdf_stream.h"

namespace {
// A map larger than this many codes is refused; codes are 16 bits, so no
// font needs more than a few full ranges.
constexpr size_t kMaxMapEntries = size_t{1} << 20;
// A character map inflates to no more than this (a Flate bomb stops here).
constexpr uint64_t kMaxMapBytes = uint64_t{16} << 20;
}  // namespace

// Collects all words of the map first, then walks them with a state machine: 0 waits for
// begincmap, 1 for the code-space block, 2 collects its pairs, 3 waits for the bfrange block, 4
// collects its triples and 5 waits for endcmap. Only endcmap in state 5 gives true, so a map that
// lacks a block or is cut short fails, and the lists may then be partly filled.
bool CPDFCMap::Load(const std::string& path) {
  m_ranges.clear();
  m_bfrange.clear();
  CPDFFile file;
  if (!file.Open(path)) return false;
  std::vector<std::string> tokens, unitTokens;
  for (;;) {
    const int64_t before = file.GetPosition();
    std::string unit = file.ReadToken();
    SplitTokens(unit, unitTokens);
    tokens.insert(tokens.end(), unitTokens.begin(), unitTokens.end());
    // An empty unit does not mean the end, since a blank line gives one too; a position that no
    // longer advances does.
    if (file.GetPosition() <= before) break;
  }
  int state = 0;
  std::vector<std::string> low, high, dest;
  int turn = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    switch (state) {
      case 0:
        if (t == "begincmap") state = 1;
        break;
      case 1:
        if (t == "begincodespacerange") {
          CPDFNumeric n;
          // The word in front of the keyword is the entry count of the block and has to be a
          // number from 1 to 100.
          if (i == 0 || !n.Parse(tokens[i - 1]) || n.Value() < 1 || n.Value() > 100) return false;
          low.clear();
          high.clear();
          turn = 0;
          state = 2;
        }
        break;
      case 2:
        if (t == "endcodespacerange") {
          if (low.size() != high.size()) return false;
          for (size_t k = 0; k < low.size(); ++k) {
            CPDFString a, b;
            if (!a.Parse(low[k]) || !b.Parse(high[k])) return false;
            m_ranges.push_back({a.ToCode(), b.ToCode()});
          }
          state = 3;
        } else {
          (turn++ % 2 == 0 ? low : high).push_back(t);
        }
        break;
      case 3:
        if (t == "beginbfrange") {
          low.clear();
          high.clear();
          dest.clear();
          turn = 0;
          state = 4;
        }
        break;
      case 4:
        if (t == "endbfrange") {
          if (low.size() != high.size() || low.size() != dest.size()) return false;
          for (size_t k = 0; k < low.size(); ++k) {
            CPDFString a, b, d;
            // Each destination has to be a single string; one given as an array does not parse,
            // and the whole map is refused.
            if (!a.Parse(low[k]) || !b.Parse(high[k]) || !d.Parse(dest[k])) return false;
            const int32_t lo = a.ToCode(), hi = b.ToCode(), to = d.ToCode();
            // Expands the range to one entry per code: <0041> <0043> <0061> gives 65 to 97, 66 to
            // 98 and 67 to 99. The first test keeps the entry for lo even when hi is smaller.
            // Codes have 16 bits, so the int32_t sums cannot overflow.
            for (int32_t code = lo; code == lo || code <= hi; ++code) {
              if (m_bfrange.size() >= kMaxMapEntries) return false;
              m_bfrange.push_back({code, to + (code - lo)});
            }
          }
          state = 5;
        } else {
          const int which = turn++ % 3;
          (which == 0 ? low : which == 1 ? high : dest).push_back(t);
        }
        break;
      case 5:
        if (t == "endcmap") return true;
        break;
    }
  }
  return false;
}

bool CPDFFont::Load(const std::string& resourceName, const std::string& objectText) {
  m_encodingKind = 0xFFFF;
  if (resourceName.empty()) return false;
  m_name = resourceName;
  static const char* const kSubtypes[] = {"Type0",    "Type1",        "MMType1",     "Type3",
                                          "TrueType", "CIDFontType0", "CIDFontType2"};
  CPDFDictionary dict;
  CPDFName type, subtype;
  if (!dict.Parse(objectText) || !dict.GetName("Type", type) || !type.Equals("Font")) return false;
  if (!dict.GetName("Subtype", subtype)) return false;
  m_subtype = 0xFFFF;
  // m_subtype is the index in kSubtypes, so the order of that table is part of the stored value:
  // "Type0" gives 0 and "TrueType" gives 4.
  for (int i = 0; i < 7; ++i)
    if (subtype.Equals(kSubtypes[i])) m_subtype = i;
  if (m_subtype == 0xFFFF) return false;
  CPDFName base;
  if (dict.GetName("BaseFont", base)) m_baseFont = base.GetText();
  CPDFNumeric n;
  if (dict.GetNumeric("FirstChar", n)) m_firstChar = TruncToInt(n.Value());
  if (dict.GetNumeric("LastChar", n)) m_lastChar = TruncToInt(n.Value());
  CPDFUtils* doc = GetThreadDocument();
  CPDFReference ref;
  if (dict.GetReference("Widths", ref)) {
    std::string body;
    // Widths behind a reference have to be read and parsed or the font is refused, which also
    // happens when the thread has no document. Direct widths are optional, so the result of
    // GetArray below is ignored.
    if (!doc || !doc->ReadObject(ref, body) || !m_widths.Parse(body)) return false;
  } else {
    dict.GetArray("Widths", m_widths);
  }
  dict.GetDictionary("FontDescriptor", m_descriptor);
  CPDFName encoding;
  // The kind tells which member holds the encoding: 0 for m_encodingName, 1 for m_encoding. It
  // stays 0xFFFF when the entry is absent or is neither a name nor a direct dictionary.
  if (dict.GetName("Encoding", encoding)) {
    m_encodingKind = 0;
    m_encodingName = encoding.GetText();
  } else if (dict.GetDictionary("Encoding", m_encoding)) {
    m_encodingKind = 1;
  }
  if (!dict.GetReference("ToUnicode", ref)) return true;
  CPDFStream map;
  // Once a ToUnicode reference is present, its map has to load completely: a failed read, a failed
  // decoding or an exceeded limit refuses the whole font.
  if (!doc || !doc->ReadStreamObject(ref, map) || !map.Decode(kMaxMapBytes) || map.m_overLimit) return false;
  return m_toUnicode.Load(map.GetWorkFileName());
}
