// Character classes, classification and the parsers of PDF object texts.
#include "pdf_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// Turns the texts of PDF objects into typed values. The character tests carry the text tests,
// these carry the shape checks, and ClassifyObject uses the shape checks to find an object's kind.
// Dictionaries and arrays keep their members as trimmed texts, which are parsed only when a typed
// getter or another Parse asks for them, so nesting is resolved one level at a time. References
// are recognised but not followed; the caller has to read the object they name. Each Parse returns
// false when the text does not have its shape.
bool IsWhitespaceChar(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// strchr also finds the terminating NUL of its list, so without the first test a zero byte would
// count as a delimiter.
bool IsDelimiterChar(unsigned char c) { return c != 0 && std::strchr("%()/<>[]{}", c) != nullptr; }
bool IsHexChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsNumberChar(unsigned char c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

namespace {
// An empty text passes every such test, so callers for which empty is not valid have to check that
// themselves, as IsNumeric does.
template <typename Pred>
bool AllOf(std::string_view text, Pred pred) {
  for (char c : text)
    if (!pred(static_cast<unsigned char>(c))) return false;
  return true;
}
// Adds a character of a value bracketed by one character (a hex string,
// literal string or array) and counts its brackets; true when the value's
// last bracket has closed.
bool BracketStep(char open, unsigned char c, std::string& value, int& depth) {
  // The caller has already stored the opening bracket and set depth to 1. For "(a(b)c)" depth goes
  // 1, 2, 1, 0, so the inner bracket does not end the value.
  const char close = open == '<' ? '>' : open == '(' ? ')' : ']';
  value += static_cast<char>(c);
  if (c == static_cast<unsigned char>(open)) ++depth;
  else if (c == static_cast<unsigned char>(close)) --depth;
  return depth == 0;
}

// Expects a character that passed IsHexChar; anything else gives a meaningless number.
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
}  // namespace

bool IsWhitespaceText(std::string_view t) { return AllOf(t, IsWhitespaceChar); }
bool IsDelimiterText(std::string_view t) { return AllOf(t, IsDelimiterChar); }
bool IsHexText(std::string_view t) { return AllOf(t, IsHexChar); }
bool IsNumberText(std::string_view t) { return AllOf(t, IsNumberChar); }

std::string TrimText(std::string_view t) {
  size_t b = 0, e = t.size();
  while (b < e && IsWhitespaceChar(static_cast<unsigned char>(t[b]))) ++b;
  while (e > b && IsWhitespaceChar(static_cast<unsigned char>(t[e - 1]))) --e;
  return std::string(t.substr(b, e - b));
}

// A dictionary text also starts with "<" and ends with ">", so it comes out as kPdfString here.
// Callers that may hold a dictionary have to test IsDictionary first, as ValueOfKind does.
int ClassifyObject(std::string_view t) {
  if (CPDFString::GetKind(t) != kPdfNone) return kPdfString;
  if (CPDFArray::IsArray(t)) return kPdfArray;
  if (CPDFName::IsName(t)) return kPdfName;
  if (CPDFReference::IsReference(t)) return kPdfReference;
  if (CPDFNumeric::IsNumeric(t)) return kPdfNumeric;
  return kPdfNone;
}

size_t SplitTokens(std::string_view text, std::vector<std::string>& tokens) {
  // The list is emptied before the text is read, so text must not be a view into one of its
  // strings.
  tokens.clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsWhitespaceChar(static_cast<unsigned char>(text[i]))) ++i;
    size_t b = i;
    while (i < text.size() && !IsWhitespaceChar(static_cast<unsigned char>(text[i]))) ++i;
    if (i > b) tokens.emplace_back(text.substr(b, i - b));
  }
  return text.size();
}

int64_t ToInt64(std::string_view text) {
  // strtoll needs a terminated string, which a view does not promise. It stops at the first
  // character that does not fit, so "12.7" gives 12, and it saturates at the int64_t limits.
  std::string s(text);
  return std::strtoll(s.c_str(), nullptr, 10);
}

int32_t ToInt32(std::string_view text) {
  int64_t v = ToInt64(text);
  // Clamping keeps an oversized number from wrapping round: "4294967296" becomes 2147483647, not
  // 0.
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Cuts towards zero, so 3.9 gives 3 and -3.9 gives -3. The limits are tested first because
// converting a double outside the target range is undefined in C++.
int32_t TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int64_t TruncToInt64(double v) {
  if (std::isnan(v)) return 0;
  // The bound lies a little below the int64_t maximum, so the cast is reached only by values that
  // fit.
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

int64_t ParseInteger(std::string_view text) {
  if (text.empty()) return 0;
  if (IsNumberText(text)) return ToInt64(text);
  // Takes only a lower-case "0x" prefix with at least one digit; "0x1F" gives 1 * 16 + 15 = 31.
  // Beyond 16 digits the leading ones are shifted out of the unsigned value.
  if (text.size() > 2 && text[0] == '0' && text[1] == 'x' && IsHexText(text.substr(2))) {
    uint64_t v = 0;
    for (char c : text.substr(2)) v = v * 16 + static_cast<uint64_t>(HexValue(static_cast<unsigned char>(c)));
    return static_cast<int64_t>(v);
  }
  return 0;
}

// ---- dictionaries ----

bool CPDFDictionary::IsDictionary(std::string_view t) {
  // The minimum length keeps the two bracket pairs from overlapping, and Parse relies on it when
  // it subtracts 4 from the size.
  return t.size() >= 4 && t.substr(0, 2) == "<<" && t.substr(t.size() - 2) == ">>";
}

void CPDFDictionary::Clear() {
  m_keys.clear();
  m_values.clear();
}

// Runs a state machine over the text between the outer brackets and fills two parallel lists,
// where m_values[i] belongs to m_keys[i]. Any new path has to add one value for each key, as
// GetValue uses one index for both. An empty key, as in "//", stops the parse with false, and the
// entries found before it remain.
bool CPDFDictionary::Parse(std::string_view text) {
  Clear();
  if (!IsDictionary(text)) return false;
  const std::string body = TrimText(text.substr(2, text.size() - 4));
  enum { kBetween, kKey, kValueStart, kDict, kHex, kLiteral, kArray, kNameValue, kPlain };
  int state = kBetween;
  int depth = 0;
  std::string key, value;
  auto push = [&] {
    m_values.push_back(TrimText(value));
    value.clear();
    state = kBetween;
  };
  const size_t n = body.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    const bool twoOpen = i + 1 < n && body[i] == '<' && body[i + 1] == '<';
    const bool twoClose = i + 1 < n && body[i] == '>' && body[i + 1] == '>';
    switch (state) {
      case kBetween:
        if (c == '/') {
          key.clear();
          state = kKey;
        }
        ++i;
        break;
      case kKey:
        if (IsWhitespaceChar(c) || IsDelimiterChar(c)) {
          if (key.empty()) return false;
          m_keys.push_back(key);
          depth = 1;
          state = kValueStart;
          // In "/Type/Page" the second slash ends the key but also begins the value, so it must
          // not be consumed here.
          if (IsWhitespaceChar(c)) ++i;  // a delimiter is read again
        } else {
          key += static_cast<char>(c);
          ++i;
        }
        break;
      case kValueStart:
        if (IsWhitespaceChar(c)) {
          ++i;
          break;
        }
        // The first character decides how the value ends. "<" alone starts a hex string, while
        // "<<" starts a dictionary, which is why twoOpen is tested first.
        value.assign(1, static_cast<char>(c));
        if (twoOpen) state = kDict;
        else if (c == '<') state = kHex;
        else if (c == '(') state = kLiteral;
        else if (c == '[') state = kArray;
        else if (c == '/') state = kNameValue;
        else state = kPlain;
        ++i;
        break;
      case kDict:
        value += static_cast<char>(c);
        if (twoOpen) ++depth;
        else if (twoClose) --depth;
        ++i;
        if (depth == 0) {
          value += '>';
          ++i;
          push();
        }
        break;
      case kHex:
      case kLiteral:
      case kArray: {
        ++i;
        if (BracketStep(state == kHex ? '<' : state == kLiteral ? '(' : '[', c, value, depth)) push();
        break;
      }
      case kNameValue:
        if (IsWhitespaceChar(c) || IsDelimiterChar(c)) {
          push();  // the ending character is read again
        } else {
          value += static_cast<char>(c);
          ++i;
        }
        break;
      case kPlain:
        // Whitespace does not end a plain value, so a reference stays whole: in "/Parent 3 0 R
        // /Count 2" the value is "3 0 R", ended by the next slash and trimmed in push.
        if (c == '/') {
          push();
        } else {
          value += static_cast<char>(c);
          ++i;
        }
        break;
    }
  }
  // A name or plain value at the end of the body has no character after it to end it, so it is
  // added here. Without this the last key would have no value.
  if (!value.empty()) m_values.push_back(TrimText(value));
  return true;
}

bool CPDFDictionary::GetValue(std::string_view key, std::string& value) const {
  // With duplicate keys the first one wins. Keys are compared as written, without decoding "#"
  // escapes, and on a miss value is left alone.
  for (size_t i = 0; i < Count(); ++i)
    if (m_keys[i] == key) {
      value = m_values[i];
      return true;
    }
  return false;
}

bool CPDFDictionary::ValueOfKind(std::string_view key, int kind, std::string& value) const {
  if (!GetValue(key, value)) return false;
  // Needed because ClassifyObject would report a dictionary as a string.
  if (IsDictionary(value)) return false;
  return ClassifyObject(value) == kind;
}

bool CPDFDictionary::GetReference(std::string_view key, CPDFReference& out) const {
  std::string v;
  // When the key is missing or its value is of another kind, out keeps its old contents; the
  // getters below share this rule.
  return ValueOfKind(key, kPdfReference, v) && out.Parse(v);
}
bool CPDFDictionary::GetName(std::string_view key, CPDFName& out) const {
  std::string v;
  return ValueOfKind(key, kPdfName, v) && out.Parse(v);
}
bool CPDFDictionary::GetArray(std::string_view key, CPDFArray& out) const {
  std::string v;
  return ValueOfKind(key, kPdfArray, v) && out.Parse(v);
}
bool CPDFDictionary::GetNumeric(std::string_view key, CPDFNumeric& out) const {
  std::string v;
  return ValueOfKind(key, kPdfNumeric, v) && out.Parse(v);
}
bool CPDFDictionary::GetDictionary(std::string_view key, CPDFDictionary& out) const {
  std::string v;
  // The value is copied into v before out is parsed, so out may even be the dictionary being
  // searched.
  return GetValue(key, v) && IsDictionary(v) && out.Parse(v);
}

// ---- arrays ----

bool CPDFArray::IsArray(std::string_view t) { return t.size() >= 2 && t.front() == '[' && t.back() == ']'; }

// An index past the end gives an empty text, not an error.
std::string CPDFArray::GetAt(size_t index) const { return index < m_items.size() ? m_items[index] : std::string(); }

// Works in two steps: the state machine cuts the body into elements, then the three words of each
// reference are joined. m_items is filled only at the end, so after a failure the array is empty.
bool CPDFArray::Parse(std::string_view text) {
  m_items.clear();
  if (!IsArray(text)) return false;
  const std::string body = TrimText(text.substr(1, text.size() - 2));
  enum { kBetween, kDict, kHex, kLiteral, kArray, kToken };
  int state = kBetween;
  int depth = 0;
  std::string item;
  std::vector<std::string> items;
  auto push = [&] {
    items.push_back(TrimText(item));
    item.clear();
    state = kBetween;
  };
  const size_t n = body.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    const bool twoOpen = i + 1 < n && body[i] == '<' && body[i + 1] == '<';
    const bool twoClose = i + 1 < n && body[i] == '>' && body[i + 1] == '>';
    switch (state) {
      case kBetween:
        if (IsWhitespaceChar(c)) {
          ++i;
          break;
        }
        depth = 1;
        item.assign(1, static_cast<char>(c));
        if (twoOpen) {
          item += '<';
          i += 2;
          state = kDict;
          break;
        }
        state = c == '<' ? kHex : c == '(' ? kLiteral : c == '[' ? kArray : kToken;
        ++i;
        break;
      case kDict:
        if (twoOpen) {
          ++depth;
          // Both characters are taken at once, so ">>>>" closes exactly two levels.
          item += "<<";
          i += 2;
        } else if (twoClose) {
          --depth;
          item += ">>";
          i += 2;
          if (depth == 0) push();
        } else {
          item += static_cast<char>(c);
          ++i;
        }
        break;
      case kHex:
      case kLiteral:
      case kArray: {
        ++i;
        if (BracketStep(state == kHex ? '<' : state == kLiteral ? '(' : '[', c, item, depth)) push();
        break;
      }
      case kToken:
        if (IsWhitespaceChar(c) || IsDelimiterChar(c)) {
          // The ending character may open the next element, as in "/A/B" or "1[2]", so i stays on
          // it.
          push();  // read again between elements
        } else {
          item += static_cast<char>(c);
          ++i;
        }
        break;
    }
  }
  // Catches the last token, which ends with the body: the 2 of "[1 2]" is added here.
  if (!TrimText(item).empty()) items.push_back(TrimText(item));
  // Join "n g R" into one element, walking from the last element back.
  std::vector<std::string> joined;
  for (size_t k = items.size(); k > 0;) {
    --k;
    if (items[k] == "R") {
      // An "R" without two numbers in front of it makes the whole array invalid.
      if (k < 2 || !IsNumberText(items[k - 1]) || !IsNumberText(items[k - 2])) return false;
      joined.push_back(items[k - 2] + " " + items[k - 1] + " R");
      // Steps over the two numbers already joined. "[1 0 R 5]" is walked as 5, then "1 0 R", and
      // the reversed copy below restores the order.
      k -= 2;
    } else {
      joined.push_back(std::move(items[k]));
    }
  }
  m_items.assign(joined.rbegin(), joined.rend());
  return true;
}

// ---- names, numbers, strings, references, rectangles ----

bool CPDFName::IsName(std::string_view t) {
  if (t.size() < 2 || t[0] != '/') return false;
  for (char c : t.substr(1))
    if (IsDelimiterChar(static_cast<unsigned char>(c))) return false;
  return true;
}

bool CPDFName::Parse(std::string_view t) {
  m_name.clear();
  if (!IsName(t)) return false;
  std::string out;
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] != '#') {
      out += t[i];
      continue;
    }
    // Both digits have to lie inside the text. In "/A#20B" the escape gives the character 0x20, so
    // the name is "A B". The shape was checked before decoding, so an escape may yield a delimiter
    // such as "/".
    if (i + 2 >= t.size()) return false;  // fewer than two characters follow
    std::string_view digits = t.substr(i + 1, 2);
    if (!IsHexText(digits)) return false;
    // The prefix makes ParseInteger read the digits as hexadecimal; a bare "20" would be taken as
    // decimal.
    out += static_cast<char>(ParseInteger("0x" + std::string(digits)));
    i += 2;
  }
  m_name = std::move(out);
  return true;
}

bool CPDFNumeric::IsNumeric(std::string_view t) {
  if (t.empty() || !IsNumberText(t)) return false;
  int points = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    // A sign may stand only in front, and one decimal point is allowed: "-1.5" passes, "1-5" and
    // "1.2.3" do not. A lone sign or point passes too, and Parse then gives 0.
    if ((t[i] == '+' || t[i] == '-') && i != 0) return false;
    if (t[i] == '.' && ++points > 1) return false;
  }
  return true;
}

bool CPDFNumeric::Parse(std::string_view t) {
  m_value = 0;
  if (!IsNumeric(t)) return false;
  std::string s(t);
  // IsNumeric has already kept out exponents, hex prefixes and words such as "nan", which strtod
  // would accept.
  m_value = std::strtod(s.c_str(), nullptr);
  return true;
}

// Looks only at the outer characters: 0 is a literal string, 1 a hex string.
int CPDFString::GetKind(std::string_view t) {
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') return 0;
  if (t.size() >= 2 && t.front() == '<' && t.back() == '>') return 1;
  return kPdfNone;
}

bool CPDFString::Parse(std::string_view t) {
  m_text.clear();
  m_kind = GetKind(t);
  if (m_kind == kPdfNone) return false;
  // Only the brackets are removed; escapes and hex digits stay as written.
  m_text = std::string(t.substr(1, t.size() - 2));
  return true;
}

uint16_t CPDFString::ToCode() const {
  if (m_text.size() > 4) return 0;
  // Short texts are filled with zeros on the left, so "41" becomes "0041" and gives 65. More than
  // four characters give 0. The digits are read as hexadecimal whatever m_kind says.
  const std::string padded = std::string(4 - m_text.size(), '0') + m_text;
  uint16_t code = 0;
  for (char ch : padded) {
    const unsigned char c = static_cast<unsigned char>(ch);
    int v = 0;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
    // Each character adds four bits, and the mask keeps letters after F from spilling into the
    // digits before them.
    code = static_cast<uint16_t>((code << 4) | (v & 0xF));
  }
  return code;
}

bool CPDFReference::IsReference(std::string_view t) {
  std::vector<std::string> tokens;
  // Splitting first allows any amount of whitespace between the three parts.
  SplitTokens(t, tokens);
  return tokens.size() == 3 && !tokens[0].empty() && IsNumberText(tokens[0]) && IsNumberText(tokens[1]) &&
         tokens[2] == "R";
}

bool CPDFReference::Parse(std::string_view t) {
  if (!IsReference(t)) return false;
  std::vector<std::string> tokens;
  SplitTokens(t, tokens);
  // Out-of-range numbers are clamped by ToInt32. When the shape does not fit, the function has
  // already returned and the old number and generation remain.
  m_number = ToInt32(tokens[0]);
  m_generation = ToInt32(tokens[1]);
  return true;
}

// Accepts any two opposite corners and sorts them, keeping both the exact values and values cut to
// integers. For "[10.9 20 0 -5.5]" lowX is 0, highX 10.9, lowY -5.5 and highY 20, while left is 0,
// right 10, top -5 and bottom 20. Members are set only after all four numbers have parsed.
bool CPDFRect::Parse(std::string_view t) {
  CPDFArray a;
  if (!a.Parse(t) || a.GetSize() != 4) return false;
  int32_t v[4];
  double exact[4];
  for (size_t i = 0; i < 4; ++i) {
    CPDFNumeric n;
    if (!n.Parse(a.GetAt(i))) return false;
    exact[i] = n.Value();
    v[i] = TruncToInt(exact[i]);
  }
  lowX = std::min(exact[0], exact[2]);
  highX = std::max(exact[0], exact[2]);
  lowY = std::min(exact[1], exact[3]);
  highY = std::max(exact[1], exact[3]);
  left = std::min(v[0], v[2]);
  right = std::max(v[0], v[2]);
  top = std::min(v[1], v[3]);
  bottom = std::max(v[1], v[3]);
  return true;
}
