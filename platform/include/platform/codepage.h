// Text conversion between code page 932 (Windows' Shift-JIS), UTF-16 and
// UTF-8. The code page 932 table is Windows' own: 0x5C is U+005C, 0x8160 is
// U+FF5E; an unknown double-byte code reads as U+30FB and a character with
// no code writes as '?'. When several codes share a character, the one
// Windows writes is chosen (the IBM extension rows over their NEC copies).
#pragma once
#include <string>
#include <string_view>
#include "platform/wintypes.h"

namespace platform {

inline constexpr UINT CP_ACP = 932;
inline constexpr UINT CP_932 = 932;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr char16_t kCp932DefaultUnicode = 0x30FB;

bool IsCp932LeadByte(unsigned char b);

// Decodes code page 932 bytes.
std::u16string Cp932ToUtf16(std::string_view text);
// Encodes UTF-16; *usedDefault tells whether some character had no code.
std::string Utf16ToCp932(std::u16string_view text, bool* usedDefault = nullptr);
// UTF-8 and UTF-16; malformed UTF-8 and lone surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::string Cp932ToUtf8(std::string_view text);
std::string Utf8ToCp932(std::string_view text, bool* usedDefault = nullptr);

// The single-character steps: the UTF-16 code of one code page 932 code
// (a byte below 0x100 or a lead/trail pair), 0 when there is none; and the
// code of one UTF-16 character, 0 when there is none (U+0000 gives 0 too).
char16_t Cp932CodeToUnicode(uint16_t code);
uint16_t UnicodeToCp932Code(char16_t ch);

// The Windows functions for CP_ACP/932 and CP_UTF8. A source length of -1
// includes the terminating null; a destination length of 0 asks for the
// needed length. Returns the units written, or 0 when the buffer is too
// small or the code page is unknown.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, char16_t* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault);

// Length of a null-terminated UTF-16 string.
size_t StrLen16(const char16_t* s);

}  // namespace platform
