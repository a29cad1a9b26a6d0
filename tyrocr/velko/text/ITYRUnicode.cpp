/*
 * Converts text between UTF-16, UTF-8 and code page 932, and gives the code page and converter
 * object for a language number. The UTF-8 functions write only into the caller's memory. The code
 * page 932 functions can also take a buffer from the memory manager, which the caller later hands
 * to Delete. The string forms work one UTF-16 unit at a time and cut at whole characters when the
 * room runs out.
 */
#include "velko/text/ITYRUnicode.h"

#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/text/TYRSjis.h"

namespace {
// Must agree with the lengths the single-character utf8 writes, since the measuring pass and the
// last-character test rely on it.
int Utf8Length(char16_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3; }

IMem* ManagerOr(IMem* mem) { return mem != nullptr ? mem : IMem::Create(); }

size_t Length16(const char16_t* text) { return platform::StrLen16(text); }
}  // namespace

const char* const ITYRUnicode::DEFAULT_LANG = "Japanese_Japan.932";

ITYRUnicode::~ITYRUnicode() = default;

// U+3042 takes the three-byte path: 0xE0 | 3, 0x80 | 1, 0x80 | 2, giving E3 81 82.
int ITYRUnicode::utf8(char* out, char16_t ch) {
  if (ch < 0x80) {
    out[0] = static_cast<char>(ch);
    return 1;
  }
  if (ch < 0x800) {
    out[0] = static_cast<char>(0xC0 | (ch >> 6));
    out[1] = static_cast<char>(0x80 | (ch & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (ch >> 12));
  out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (ch & 0x3F));
  return 3;
}

int ITYRUnicode::utf8(char* out, const char16_t* text, int size) {
  if (text == nullptr) return 0;
  int n = 0;
  const char16_t* p = text;
  if (out == nullptr) {
    for (; *p != 0; ++p) n += Utf8Length(*p);
    return n;
  }
  if (size <= 0) {
    for (; *p != 0; ++p) n += utf8(out + n, *p);
    out[n] = '\0';
    return n;
  }
  // No unit needs more than 3 bytes, so this loop can write without measuring. At most one shorter
  // character follows: with size 4, a kana and "a" fill all 4 bytes and no terminator is written.
  for (; *p != 0 && size - n >= 3; ++p) n += utf8(out + n, *p);
  if (*p != 0 && Utf8Length(*p) <= size - n) n += utf8(out + n, *p);
  if (n < size) out[n] = '\0';
  return n;
}

char16_t ITYRUnicode::utf16(const char* text) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  unsigned b = s[0];
  if (b < 0x80) return static_cast<char16_t>(b);
  // The bytes are tested in order, so nothing past the terminator is read.
  if ((b & 0x40) == 0 || s[1] == 0) return 0xFFFF;
  if ((b & 0x20) == 0) return static_cast<char16_t>((b & 0x1F) << 6 | (s[1] & 0x3F));
  if (s[2] == 0) return 0xFFFF;
  return static_cast<char16_t>((b & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F));
}

int ITYRUnicode::utf16(char16_t* out, const char* text, int size) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  int used = 0;
  int written = 0;
  while (s[used] != 0 && (size <= 0 || written < size - 1)) {
    unsigned b = s[used];
    // The stray byte is counted as consumed but gives no output, so a caller can resume at text +
    // used.
    if (b >= 0x80 && (b & 0x40) == 0) {  // a stray continuation byte
      ++used;
      break;
    }
    int len = b < 0x80 ? 1 : (b & 0x20) != 0 ? 3 : 2;
    bool cut = false;
    // Once a zero byte is seen, `cut` short-circuits the test and later bytes are not read.
    for (int i = 1; i < len; ++i) cut = cut || s[used + i] == 0;
    if (cut) break;  // the text ends inside the sequence
    out[written++] = utf16(text + used);
    used += len;
  }
  out[written] = 0;
  return used;
}

char* ITYRUnicode::sjis(IMem* mem, char* out, const char16_t* text, unsigned size) {
  if (text == nullptr) return nullptr;
  size_t length = Length16(text);
  // A unit gives at most two bytes, so 3 units need 7 with the terminator.
  if (size == 0) size = static_cast<unsigned>(length * 2 + 1);
  char* buffer = out != nullptr ? out : static_cast<char*>(ManagerOr(mem)->MemAlloc(size));
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    uint16_t code = platform::UnicodeToCp932Code(text[i]);
    // On failure the caller's own buffer is left as an empty string, and one taken here is freed.
    if (code == 0) {
      if (out == nullptr) Delete(buffer);
      else out[0] = '\0';
      return nullptr;
    }
    size_t need = code > 0xFF ? 2 : 1;
    // With size 4, a second double-byte character would need 2 + 2 bytes where 3 are usable, so it
    // is dropped. Characters after the cut are not checked for a missing code.
    if (n + need > size - 1) break;  // never half a character
    if (need == 2) buffer[n++] = static_cast<char>(code >> 8);
    buffer[n++] = static_cast<char>(code & 0xFF);
  }
  buffer[n] = '\0';
  // The last byte is written even for a short text, so `out` must really hold `size` bytes.
  buffer[size - 1] = '\0';
  return buffer;
}

char* ITYRUnicode::sjis(IMem* mem, const char16_t* text, unsigned size) { return sjis(mem, nullptr, text, size); }

char16_t* ITYRUnicode::unicode(IMem* mem, char16_t* out, const char* text, unsigned size) {
  if (text == nullptr) return nullptr;
  size_t length = std::strlen(text);
  if (size == 0) size = static_cast<unsigned>(length + 1);
  // The product is formed in 64 bits because 0x80000000 characters would wrap to 0 bytes in 32.
  if (out == nullptr && static_cast<uint64_t>(size) * sizeof(char16_t) > 0xFFFFFFFFu)
    throw TYRException(1);  // beyond what a manager can give
  char16_t* buffer = out != nullptr ? out
                                    : static_cast<char16_t*>(ManagerOr(mem)->MemAlloc(size * sizeof(char16_t)));
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t n = 0;
  for (size_t i = 0; i < length && n < size - 1;) {
    uint16_t code = s[i];
    size_t step = 1;
    if (platform::IsCp932LeadByte(s[i])) {
      code = static_cast<uint16_t>(s[i] << 8 | s[i + 1]);  // s[i + 1] is at worst the terminator
      step = 2;
    }
    // A lead byte at the end of the text has the terminator as its trail and fails like an
    // undefined code.
    char16_t ch = s[i + step - 1] == 0 ? 0 : platform::Cp932CodeToUnicode(code);
    if (ch == 0) {
      if (out == nullptr) Delete(buffer);
      else out[0] = 0;
      return nullptr;
    }
    buffer[n++] = ch;
    i += step;
  }
  buffer[n] = 0;
  buffer[size - 1] = 0;
  return buffer;
}

char16_t* ITYRUnicode::unicode(IMem* mem, const char* text, unsigned size) {
  return unicode(mem, nullptr, text, size);
}

// The pointer goes straight to free, so it must be a heap block and never a caller's stack buffer.
void ITYRUnicode::Delete(char* text) { std::free(text); }
void ITYRUnicode::Delete(char16_t* text) { std::free(text); }

unsigned ITYRUnicode::CodePage(int lang) {
  switch (lang) {
    case 1: return 932;
    case 2: return 950;
    case 3: return 936;
    case 4: return 949;
    default: return 1200;
  }
}

unsigned ITYRUnicode::GetRequestedSize(int lang) {
  return lang == 0 || lang == 1 ? static_cast<unsigned>(sizeof(TYRSjis)) : 0;
}

// The block must hold GetRequestedSize(1) bytes, be aligned for TYRSjis and outlive the object.
ITYRUnicode* ITYRUnicode::Create(void* block, int lang) {
  if (lang != 1 || block == nullptr) return nullptr;
  return new (block) TYRSjis();
}

bool ITYRUnicode::IsHalf(char16_t ch) { return (ch >= 0x21 && ch <= 0x7F) || (ch >= 0xFF61 && ch <= 0xFF9F); }

// Full-width letters give 0 unless folded first: U+FF21 has class 0, but ToDic makes it "A", class
// 1.
int ITYRUnicode::GetAsciiCharClass(char16_t ch) {
  if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z')) return 1;
  if ((ch >= u'0' && ch <= u'9') || (ch >= 0x2C && ch <= 0x2F)) return 2;
  return 0;
}
