#include "velko/cand/CandWidthForms.h"

namespace CandWidthForms {
namespace {
constexpr char16_t kVoiced = 0xFF9E;
constexpr char16_t kSemiVoiced = 0xFF9F;

// Full-width forms of the half-width katakana U+FF61 to U+FF9F.
constexpr char16_t kFullKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// The half-width katakana of a full-width form, 0 when there is none.
char16_t HalfKana(char16_t code) {
  for (int i = 0; i < 63; ++i)
    if (kFullKana[i] == code) return static_cast<char16_t>(0xFF61 + i);
  return 0;
}

// Katakana that take the voiced mark: ka to to, ha to ho (and u for vu).
bool TakesVoice(char16_t base) {
  return (base >= 0x30AB && base <= 0x30C8 && base != 0x30C3) || (base >= 0x30CF && base <= 0x30DB);
}
bool IsHaRow(char16_t base) { return base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0; }
bool IsKaToTo(char16_t base) {
  // Bases of the rows ka, sa, ta: every other code, with tsu shifted by the
  // small tsu before it.
  if (base >= 0x30AB && base <= 0x30C2) return (base - 0x30AB) % 2 == 0;
  return base == 0x30C4 || base == 0x30C6 || base == 0x30C8;
}
}  // namespace

int ToHalf(char16_t code, char16_t out[2]) {
  out[1] = 0;
  if (code == 0x3000) {
    out[0] = 0x20;
    return 1;
  }
  if (code >= 0xFF01 && code <= 0xFF5E) {
    out[0] = static_cast<char16_t>(code - 0xFEE0);
    return 1;
  }
  if (char16_t half = HalfKana(code)) {
    out[0] = half;
    return 1;
  }
  if (code == 0x30F4) {  // vu
    out[0] = 0xFF73;
    out[1] = kVoiced;
    return 2;
  }
  const auto base1 = static_cast<char16_t>(code - 1);
  const auto base2 = static_cast<char16_t>(code - 2);
  if (TakesVoice(base1) && (IsKaToTo(base1) || IsHaRow(base1))) {
    out[0] = HalfKana(base1);
    out[1] = kVoiced;
    return 2;
  }
  if (IsHaRow(base2)) {
    out[0] = HalfKana(base2);
    out[1] = kSemiVoiced;
    return 2;
  }
  out[0] = code;
  return 1;
}

char16_t ToFull(char16_t code) {
  if (code == 0x20) return 0x3000;
  if (code >= 0x21 && code <= 0x7E) return static_cast<char16_t>(code + 0xFEE0);
  if (code >= 0xFF61 && code <= 0xFF9F) return kFullKana[code - 0xFF61];
  return code;
}
}  // namespace CandWidthForms
