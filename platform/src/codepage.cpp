// Code page 932, UTF-8 and UTF-16 conversion.
#include "platform/codepage.h"

#include <array>
#include <cstring>
#include <memory>

namespace platform {
namespace {

#include "cp932_table.inc"

// Width of one lead byte's row in the decoding table: trails 0x40 to 0xFC make 189 cells. The
// invalid trail 0x7F keeps its cell, so subtracting 0x40 is enough to find the column.
constexpr int kTrailCount = 0xFD - 0x40;

// Closes the gap between the two lead ranges: 0x81-0x9F take rows 0-30 and 0xE0-0xFC rows 31-59.
// Callers must test for -1, a byte that leads no pair, before they index the table.
int LeadSlot(unsigned char lead) {
  if (lead >= 0x81 && lead <= 0x9F) return lead - 0x81;
  if (lead >= 0xE0 && lead <= 0xFC) return lead - 0xE0 + (0x9F - 0x81 + 1);
  return -1;
}

bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Half-width katakana move as a block, so 0xB1 gives 0xFF61 + 0x10 = U+FF71. 0xA0 and 0xFD-0xFF
// get private-use characters, which the reverse table turns back into the same bytes. Lead bytes
// give 0, as does byte 0 itself.
char16_t SingleByteToUnicode(unsigned char b) {
  if (b <= 0x80) return b;
  if (b == 0xA0) return 0xF8F0;
  if (b >= 0xA1 && b <= 0xDF) return static_cast<char16_t>(0xFF61 + (b - 0xA1));
  if (b >= 0xFD) return static_cast<char16_t>(0xF8F1 + (b - 0xFD));
  return 0;
}

// The reverse table, built once from the decoding table. Where a character
// has several codes the lowest wins, except that the NEC-selected copies
// (0xED40-0xEEFC) give way to the IBM extension rows (0xFA40-0xFC4B).
struct ReverseTable {
  // Indexed by UTF-16 unit and zeroed by the trailing (), because 0 means "no code". U+0000 really
  // has code 0, so readers must tell it apart by the character.
  std::unique_ptr<uint16_t[]> codes{new uint16_t[0x10000]()};
  ReverseTable() {
    for (unsigned b = 0; b < 0x100; ++b) {
      char16_t u = SingleByteToUnicode(static_cast<unsigned char>(b));
      // Lead bytes also come back as 0. Without the first test, 0x81 would find codes[0] still 0
      // and become the code of U+0000.
      if ((u != 0 || b == 0) && codes[u] == 0) codes[u] = static_cast<uint16_t>(b);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      int slot = LeadSlot(static_cast<unsigned char>(lead));
      if (slot < 0) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        char16_t u = kCp932DoubleByte[slot * kTrailCount + (trail - 0x40)];
        if (u == 0) continue;
        uint16_t code = static_cast<uint16_t>((lead << 8) | trail);
        uint16_t& cur = codes[u];
        // Codes are visited in ascending order, so the first one stored is the lowest. A character
        // met at 0xED40 and again at 0xFA5C ends with 0xFA5C; one first met at 0x81CA keeps that.
        if (cur == 0 || (cur >= 0xED00 && cur <= 0xEEFF && code >= 0xFA00)) cur = code;
      }
    }
  }
};

const ReverseTable& Reverse() {
  // Built on the first call; threads that arrive meanwhile wait until the table is complete.
  static const ReverseTable table;
  return table;
}

template <typename Out>
void DecodeCp932(std::string_view text, Out&& out) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int slot = LeadSlot(b);
    if (slot >= 0) {
      if (i + 1 < text.size() && IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
        char16_t u = kCp932DoubleByte[slot * kTrailCount + (static_cast<unsigned char>(text[i + 1]) - 0x40)];
        out(u ? u : kCp932DefaultUnicode);
        i += 2;
      } else {
        // Only the lead is consumed, so the next byte is decoded on its own: 0x81 0x20 gives the
        // default character, then a space. A well-formed pair without a mapping consumes both
        // bytes above.
        out(kCp932DefaultUnicode);
        i += 1;
      }
      continue;
    }
    out(SingleByteToUnicode(b));
    ++i;
  }
}

template <typename Out>
void EncodeUtf8(std::u16string_view text, Out&& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
      // written below as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // An unpaired surrogate has no valid UTF-8 form, so U+FFFD (EF BF BD) replaces it.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out(static_cast<char>(c));
    } else if (c < 0x800) {
      out(static_cast<char>(0xC0 | (c >> 6)));
      out(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out(static_cast<char>(0xE0 | (c >> 12)));
      out(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out(static_cast<char>(0xF0 | (c >> 18)));
      out(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

template <typename Out>
void DecodeUtf8(std::string_view text, Out&& out) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c;
    int extra;
    // Smallest value that needs this sequence length; anything lower is an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused.
    uint32_t min;
    if (b < 0x80) {
      out(static_cast<char16_t>(b));
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, extra = 3, min = 0x10000;
    } else {
      out(u'\xFFFD');
      ++i;
      continue;
    }
    size_t j = i + 1;
    int k = 0;
    for (; k < extra && j < n; ++k, ++j) {
      unsigned char t = static_cast<unsigned char>(text[j]);
      if ((t & 0xC0) != 0x80) break;
      c = (c << 6) | (t & 0x3F);
    }
    if (k != extra || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out(u'\xFFFD');
      // Skips the continuation bytes already taken but not the byte that broke the sequence: E3 81
      // 41 gives one U+FFFD, then 'A'.
      i = (k == 0) ? i + 1 : j;
      continue;
    }
    i = j;
    if (c >= 0x10000) {
      c -= 0x10000;
      out(static_cast<char16_t>(0xD800 + (c >> 10)));
      out(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out(static_cast<char16_t>(c));
    }
  }
}

}  // namespace

bool IsCp932LeadByte(unsigned char b) { return LeadSlot(b) >= 0; }

// Returns 0 for a malformed or unmapped code, where DecodeCp932 would put out the default
// character.
char16_t Cp932CodeToUnicode(uint16_t code) {
  if (code < 0x100) return SingleByteToUnicode(static_cast<unsigned char>(code));
  int slot = LeadSlot(static_cast<unsigned char>(code >> 8));
  unsigned char trail = static_cast<unsigned char>(code & 0xFF);
  if (slot < 0 || !IsTrailByte(trail)) return 0;
  return kCp932DoubleByte[slot * kTrailCount + (trail - 0x40)];
}

uint16_t UnicodeToCp932Code(char16_t ch) { return Reverse().codes[ch]; }

std::u16string Cp932ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  DecodeCp932(text, [&](char16_t c) { out.push_back(c); });
  return out;
}

namespace {
std::string EncodeCp932(std::u16string_view text, std::string_view defaultText, bool* usedDefault) {
  const ReverseTable& rev = Reverse();
  std::string out;
  out.reserve(text.size() * 2);
  bool defaulted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    uint16_t code = rev.codes[c];
    if (code == 0 && c != 0) {
      defaulted = true;
      out += defaultText;
      // A surrogate pair is one character, so its second half is skipped and the default text
      // appears once, not twice.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
      continue;
    }
    if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
  }
  if (usedDefault) *usedDefault = defaulted;
  return out;
}
}  // namespace

std::string Utf16ToCp932(std::u16string_view text, bool* usedDefault) { return EncodeCp932(text, "?", usedDefault); }

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough without regrowth: no byte yields more than one unit, and a four-byte sequence yields
  // two.
  out.reserve(text.size());
  DecodeUtf8(text, [&](char16_t c) { out.push_back(c); });
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  EncodeUtf8(text, [&](char c) { out.push_back(c); });
  return out;
}

std::string Cp932ToUtf8(std::string_view text) { return Utf16ToUtf8(Cp932ToUtf16(text)); }

std::string Utf8ToCp932(std::string_view text, bool* usedDefault) {
  return Utf16ToCp932(Utf8ToUtf16(text), usedDefault);
}

size_t StrLen16(const char16_t* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, char16_t* dst, int dstLen) {
  if (!src || dstLen < 0 || (dstLen > 0 && !dst)) return 0;
  // A negative length counts the terminator too, so "AB" with -1 converts three units and the
  // result is terminated. With an explicit length of 2 nothing is appended.
  size_t n = srcLen < 0 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
  std::u16string out;
  if (codePage == CP_ACP || codePage == CP_932)
    out = Cp932ToUtf16(std::string_view(src, n));
  else if (codePage == CP_UTF8)
    out = Utf8ToUtf16(std::string_view(src, n));
  else
    return 0;
  if (out.size() > 0x7FFFFFFF) return 0;
  // A zero dstLen asks for the size needed. A buffer that is too small returns 0 and is left
  // untouched, never partly filled.
  if (dstLen == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(dstLen)) return 0;
  std::memcpy(dst, out.data(), out.size() * sizeof(char16_t));
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault) {
  if (!src || dstLen < 0 || (dstLen > 0 && !dst)) return 0;
  size_t n = srcLen < 0 ? StrLen16(src) + 1 : static_cast<size_t>(srcLen);
  std::string out;
  bool defaulted = false;
  if (codePage == CP_ACP || codePage == CP_932) {
    out = EncodeCp932(std::u16string_view(src, n), defaultChar && *defaultChar ? defaultChar : "?", &defaulted);
  } else if (codePage == CP_UTF8) {
    out = Utf16ToUtf8(std::u16string_view(src, n));
  } else {
    return 0;
  }
  // Set before the size checks, so a size query reports substitutions as well. For UTF-8 it is
  // FALSE, even where an unpaired surrogate became U+FFFD.
  if (usedDefault) *usedDefault = defaulted ? TRUE : FALSE;
  if (out.size() > 0x7FFFFFFF) return 0;
  if (dstLen == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(dstLen)) return 0;
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // namespace platform
