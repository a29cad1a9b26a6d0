// Font resources and their ToUnicode character maps. They are read and kept;
// no text is ever drawn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pdf_objects.h"

struct _PDF_RANGE {
  int32_t low;
  int32_t high;
};
struct _PDF_BFRANGEDATA {
  int32_t code;
  int32_t unicode;
};

class CPDFCMap {
 public:
  bool Load(const std::string& path);
  void CopyFrom(const CPDFCMap& other) { *this = other; }
  std::vector<_PDF_RANGE> m_ranges;
  std::vector<_PDF_BFRANGEDATA> m_bfrange;
};

class CPDFFont {
 public:
  bool Load(const std::string& resourceName, const std::string& objectText);
  std::string m_name;
  int m_subtype = 0xFFFF;
  std::string m_baseFont;
  int32_t m_firstChar = 0, m_lastChar = 0;
  CPDFArray m_widths;
  CPDFDictionary m_descriptor;
  int m_encodingKind = 0xFFFF;
  std::string m_encodingName;
  CPDFDictionary m_encoding;
  CPDFCMap m_toUnicode;
};
