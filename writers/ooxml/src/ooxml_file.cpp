// The part file: code page 932 text out as UTF-8.
#include <cstdarg>

#include "platform/codepage.h"
#include "zqooxml/ooxml_element.h"

namespace {

// XML 1.0 carries tab, line feed, carriage return and U+0020 upwards, but
// neither lone surrogates nor U+FFFE and U+FFFF.
bool XmlCarries(char32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF;
}

// The lead byte carries the top bits and each further byte six more: U+3042 becomes E3 81 82.
void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

CZqOOXMLFile::~CZqOOXMLFile() { Close(); }

int CZqOOXMLFile::Open(const char* path, const char* mode) {
  if (path == nullptr) return 0;
  Close();
  m_fp = std::fopen(path, mode != nullptr ? mode : "wb");
  return m_fp != nullptr ? 1 : 0;
}

int CZqOOXMLFile::Close() {
  // Nothing open counts as success, so the destructor may follow an explicit Close.
  if (m_fp == nullptr) return 1;
  // The error flag must be read before fclose ends the stream. Since fclose also flushes buffered
  // bytes, a full disk may show only here, even after every WriteFormat returned 1.
  const bool failed = std::ferror(m_fp) != 0;
  const int closed = std::fclose(m_fp);
  m_fp = nullptr;
  return failed || closed != 0 ? 0 : 1;
}

int CZqOOXMLFile::WriteFormat(const char* format, ...) {
  if (m_fp == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up the first argument list, so the formatting pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    // One extra byte takes vsnprintf's terminator; the second resize cuts it off so that it never
    // reaches the conversion.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  if (length < 0) return 0;
  return WriteText(text);
}

int CZqOOXMLFile::WriteText(const std::string& cp932) {
  const std::u16string units = platform::Cp932ToUtf16(cp932);
  std::string bytes;
  // Three bytes per unit is the upper bound, as a surrogate pair takes four bytes for two units.
  bytes.reserve(units.size() * 3);
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Joins a pair and steps over its low half: D83D DE00 gives U+1F600. An unpaired half stays
      // as it is and is dropped by XmlCarries.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    if (XmlCarries(c)) AppendUtf8(&bytes, c);
  }
  // Text that is empty, or left empty by the filter, counts as written.
  if (bytes.empty()) return 1;
  return std::fwrite(bytes.data(), 1, bytes.size(), m_fp) == bytes.size() ? 1 : 0;
}

long CZqOOXMLFile::GetSize() {
  if (m_fp == nullptr) return 0;
  const long here = std::ftell(m_fp);
  if (here < 0 || std::fseek(m_fp, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(m_fp);
  // Puts the position back so that the next write continues where it was.
  std::fseek(m_fp, here, SEEK_SET);
  return size < 0 ? 0 : size;
}

int CZqOOXMLFile::Seek(long offset) {
  if (m_fp == nullptr) return 0;
  return std::fseek(m_fp, offset, SEEK_SET) == 0 ? 1 : 0;
}
