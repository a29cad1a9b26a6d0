// PDF objects kept as their source text and parsed on demand. A dictionary
// holds the text of each value; a caller that wants a nested value parses
// that text again with the parser of the kind it expects. References are
// never followed here. Texts are bytes (one char a byte of the file); the
// character classes look at the byte only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Kinds reported by ClassifyObject.
inline constexpr int kPdfNumeric = 1;
inline constexpr int kPdfString = 2;
inline constexpr int kPdfName = 3;
inline constexpr int kPdfArray = 4;
inline constexpr int kPdfReference = 7;
inline constexpr int kPdfNone = 0xFFFF;

bool IsWhitespaceChar(unsigned char c);
bool IsDelimiterChar(unsigned char c);
bool IsHexChar(unsigned char c);
bool IsNumberChar(unsigned char c);
// Every character of the text belongs to the class (an empty text passes).
bool IsWhitespaceText(std::string_view text);
bool IsDelimiterText(std::string_view text);
bool IsHexText(std::string_view text);
bool IsNumberText(std::string_view text);
std::string TrimText(std::string_view text);
int ClassifyObject(std::string_view text);
// Clears the list and appends every maximal run of non-whitespace; returns
// the length of the text.
size_t SplitTokens(std::string_view text, std::vector<std::string>& tokens);
// A number-character text as a decimal integer, or "0x" and hex digits.
int64_t ParseInteger(std::string_view text);
// Leading decimal integer of a text, as a C conversion reads it (saturated).
int64_t ToInt64(std::string_view text);
int32_t ToInt32(std::string_view text);
// Truncation toward zero that saturates instead of overflowing (NaN is 0).
int32_t TruncToInt(double v);
int64_t TruncToInt64(double v);

class CPDFReference;
class CPDFName;
class CPDFArray;
class CPDFNumeric;

class CPDFDictionary {
 public:
  virtual ~CPDFDictionary() = default;
  static bool IsDictionary(std::string_view text);
  bool Parse(std::string_view text);
  void Clear();
  size_t Count() const { return m_values.size() < m_keys.size() ? m_values.size() : m_keys.size(); }
  const std::string& KeyAt(size_t i) const { return m_keys[i]; }
  const std::string& ValueAt(size_t i) const { return m_values[i]; }
  bool GetValue(std::string_view key, std::string& value) const;
  bool GetReference(std::string_view key, CPDFReference& out) const;
  bool GetName(std::string_view key, CPDFName& out) const;
  bool GetArray(std::string_view key, CPDFArray& out) const;
  bool GetNumeric(std::string_view key, CPDFNumeric& out) const;
  bool GetDictionary(std::string_view key, CPDFDictionary& out) const;
  // Copies the key and value lists only.
  void CopyEntries(const CPDFDictionary& other) {
    m_keys = other.m_keys;
    m_values = other.m_values;
  }

 protected:
  // The value text of the key when it is not a dictionary and is of the kind.
  bool ValueOfKind(std::string_view key, int kind, std::string& value) const;
  std::vector<std::string> m_keys;
  std::vector<std::string> m_values;
};

class CPDFArray {
 public:
  static bool IsArray(std::string_view text);
  bool Parse(std::string_view text);
  // The element text at the index; empty at or past the end.
  std::string GetAt(size_t index) const;
  size_t GetSize() const { return m_items.size(); }
  void Clear() { m_items.clear(); }
  void Add(std::string item) { m_items.push_back(std::move(item)); }

 private:
  std::vector<std::string> m_items;
};

class CPDFName {
 public:
  static bool IsName(std::string_view text);
  bool Parse(std::string_view text);
  std::string GetText() const { return m_name; }
  bool Equals(std::string_view text) const { return m_name == text; }
  std::string ToText() const { return "/" + m_name; }

 private:
  std::string m_name;
};

class CPDFNumeric {
 public:
  static bool IsNumeric(std::string_view text);
  bool Parse(std::string_view text);
  double Value() const { return m_value; }
  void Set(double v) { m_value = v; }

 private:
  double m_value = 0;
};

class CPDFString {
 public:
  static int GetKind(std::string_view text);
  bool Parse(std::string_view text);
  // The inner text (at most four hex digits) as a 16-bit character code.
  uint16_t ToCode() const;
  int Kind() const { return m_kind; }
  const std::string& Inner() const { return m_text; }

 private:
  int m_kind = 0;
  std::string m_text;
};

class CPDFReference {
 public:
  CPDFReference() = default;
  CPDFReference(int32_t number, int32_t generation) : m_number(number), m_generation(generation) {}
  static bool IsReference(std::string_view text);
  bool Parse(std::string_view text);
  int32_t Number() const { return m_number; }
  int32_t Generation() const { return m_generation; }
  bool operator<(const CPDFReference& o) const {
    return m_number != o.m_number ? m_number < o.m_number : m_generation < o.m_generation;
  }

 private:
  int32_t m_number = 0;
  int32_t m_generation = 0;
};

class CPDFRect {
 public:
  bool Parse(std::string_view text);
  bool IsEmpty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  void SetEmpty() {
    left = top = right = bottom = 0;
    lowX = lowY = highX = highY = 0;
  }
  // The corners truncated: left and right, top the lower y, bottom the upper.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // The corners as written (lower left, upper right), for placing images.
  double lowX = 0, lowY = 0, highX = 0, highY = 0;
};
