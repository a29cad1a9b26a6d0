// Code conversions of the flat records: the dictionary form of a UTF-16
// code (what engine records hold) and the Shift-JIS code of one.
#pragma once
#include <cstdint>

namespace tyrflat {
// Ideographic space to space, middle dots to U+00B7, full-width ASCII to
// ASCII, half-width katakana and symbols to their full-width forms, 0xFFFF
// to 0; every other code unchanged.
char16_t ToDic(char16_t code);
// Codes below 0xA0 unchanged; others through the code page 932 table ('?'
// for a character without a code).
uint16_t ToSjis(char16_t code);
}  // namespace tyrflat
