// The width folds of ITYRUnicode: single table look-ups or fixed offsets by
// code range; nothing allocates and nothing throws.
#include <array>

#include "velko/text/ITYRUnicode.h"

// Indexed by code - 0xFF61, so U+FF76 reads entry 21, the full-width ka. MakeKataTable repeats
// this list, and the two must change together.
const char16_t ITYRUnicode::FullWidthTbl2[0x3F] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',
    u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ',
    u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
    u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'\u309B', u'\u309C'};

// U+00A2..U+00B7: only the cent, pound, yen, broken bar, not sign, macron and
// middle dot have full-width forms.
const char16_t ITYRUnicode::FullWidthTbl[0x16] = {
    0xFFE0, 0xFFE1, 0x00A4, 0xFFE5, 0xFFE4, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0xFFE2,
    0x00AD, 0x00AE, 0xFFE3, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x30FB};

const char16_t ITYRUnicode::ToDicTbl[7] = {0x00A2, 0x00A3, 0x00AC, 0x00AF, 0x00A6, 0x00A5, 0x20A9};

// U+FFE7 and U+FFEF stand for themselves, which keeps the index a plain code - 0xFFE0.
const char16_t ITYRUnicode::HalfWidthTbl2[0x10] = {0x00A2, 0x00A3, 0x00AC, 0x00AF, 0x00A6, 0x00A5,
                                                   0x20A9, 0xFFE7, 0x2502, 0x2190, 0x2191, 0x2192,
                                                   0x2193, 0x25A0, 0x25CB, 0xFFEF};

// Only the first two and last two entries change a code. The nine between map to themselves so
// that one range test is enough.
const char16_t ITYRUnicode::SymbolTbl3[0x0D] = {0xFF64, 0xFF61, 0x3003, 0x3004, 0x3005, 0x3006, 0x3007,
                                                0x3008, 0x3009, 0x300A, 0x300B, 0xFF62, 0xFF63};

namespace {
constexpr char16_t kVoiced = 0xFF9E;
constexpr char16_t kSemiVoiced = 0xFF9F;

// The katakana table is the inverse of FullWidthTbl2, plus the voiced and
// semi-voiced kana of the k, s, t and h rows (one or two codes above their
// base) and the four kana that take a voiced mark outside those rows.
using KataTable = std::array<std::array<char16_t, 2>, 0x62>;
// Fills the table in two passes: a loop applies the general rule to each code, then fixed
// assignments overwrite the sound marks and the irregular kana. The assignments must stay after
// the loop, which would otherwise replace them.
constexpr KataTable MakeKataTable() {
  constexpr char16_t full[0x3F] = {
      u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',
      u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ',
      u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
      u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'\u309B', u'\u309C'};
  KataTable t{};
  // Searches the list backwards from full width to half width; 0 means there is no half-width
  // form.
  auto half = [&](char16_t c) -> char16_t {
    for (int i = 0; i < 0x3F; ++i)
      if (full[i] == c) return static_cast<char16_t>(0xFF61 + i);
    return 0;
  };
  for (char16_t c = 0x3099; c <= 0x30FA; ++c) {
    auto& e = t[c - 0x3099];
    // The default is the code itself without a mark, which is what remains for kana with no
    // half-width form.
    e = {c, 0};
    // The marks U+309B and U+309C are in the list too, but the lower bound leaves them to the
    // assignments below.
    if (char16_t h = half(c); h != 0 && c >= 0x30A1) {
      e = {h, 0};
    } else if (c >= 0x30AC && c <= 0x30DD) {
      // One code back is tried before two. U+30D0 finds its base U+30CF at once, whereas two back
      // is U+30CE, an unrelated kana. U+30D1 finds nothing one back and takes U+30CF with the
      // semi-voiced mark. The upper bound of the range keeps U+30EE from being taken for a voiced
      // U+30ED.
      if (char16_t b = half(static_cast<char16_t>(c - 1)); b != 0) e = {b, kVoiced};
      else if (char16_t p = half(static_cast<char16_t>(c - 2)); p != 0) e = {p, kSemiVoiced};
    }
  }
  // The combining marks U+3099 and U+309A share their half-width forms with the spacing marks
  // U+309B and U+309C.
  t[0x3099 - 0x3099] = {kVoiced, 0};
  t[0x309B - 0x3099] = {kVoiced, 0};
  t[0x309A - 0x3099] = {kSemiVoiced, 0};
  t[0x309C - 0x3099] = {kSemiVoiced, 0};
  t[u'ヴ' - 0x3099] = {0xFF73, kVoiced};
  t[u'ヷ' - 0x3099] = {0xFF9C, kVoiced};
  // This base and the next have no half-width form, so the full-width kana is kept and only the
  // mark is split off.
  t[u'ヸ' - 0x3099] = {u'ヰ', kVoiced};
  t[u'ヹ' - 0x3099] = {u'ヱ', kVoiced};
  t[u'ヺ' - 0x3099] = {0xFF66, kVoiced};
  return t;
}
constexpr KataTable kKata = MakeKataTable();
// These checks stop the build when the general rule breaks: one voiced kana, one semi-voiced, the
// t row where a small kana shifts the codes, and two small kana that must stay unchanged.
static_assert(kKata[u'ガ' - 0x3099][0] == 0xFF76 && kKata[u'ガ' - 0x3099][1] == kVoiced);
static_assert(kKata[u'パ' - 0x3099][0] == 0xFF8A && kKata[u'パ' - 0x3099][1] == kSemiVoiced);
static_assert(kKata[u'ヅ' - 0x3099][0] == 0xFF82 && kKata[u'ッ' - 0x3099][0] == 0xFF6F);
static_assert(kKata[u'ヮ' - 0x3099][0] == u'ヮ' && kKata[u'ヶ' - 0x3099][0] == u'ヶ');
}  // namespace

// A built-in array cannot be initialised from a std::array, so the macros spell out each pair: 12
// groups of 8 plus 2 make the 0x62 rows.
const char16_t ITYRUnicode::HalfWidthKataTbl[0x62][2] = {
#define K(i) {kKata[i][0], kKata[i][1]}
#define K8(i) K(i), K(i + 1), K(i + 2), K(i + 3), K(i + 4), K(i + 5), K(i + 6), K(i + 7)
    K8(0),  K8(8),  K8(16), K8(24), K8(32), K8(40), K8(48), K8(56), K8(64), K8(72), K8(80), K8(88),
    K(96),  K(97)
#undef K8
#undef K
};

char16_t ITYRUnicode::ToDic(char16_t code) {
  if (code == 0x3000) return 0x20;
  // Must come before the half-width kana range, whose table would turn U+FF65 into U+30FB instead
  // of the shared U+00B7.
  if (code == 0x30FB || code == 0xFF65) return 0x00B7;
  if (code >= 0xFF01 && code <= 0xFF5E) return static_cast<char16_t>(code - 0xFEE0);
  if (code == 0xFF5F) return 0x2985;
  if (code == 0xFF60) return 0x2986;
  if (code >= 0xFF61 && code <= 0xFF9F) return FullWidthTbl2[code - 0xFF61];
  if (code >= 0xFFE0 && code <= 0xFFE6) return ToDicTbl[code - 0xFFE0];
  if (code == 0xFFFF) return 0;
  return code;
}

char16_t ITYRUnicode::ToFull(char16_t code) {
  if (code == 0x20) return 0x3000;
  // The full-width forms run parallel to ASCII: 0x41 + 0xFEE0 is 0xFF21.
  if (code >= 0x21 && code <= 0x7E) return static_cast<char16_t>(code + 0xFEE0);
  // Codes in this range without a full-width form come back unchanged, because the table holds the
  // code itself there.
  if (code >= 0xA2 && code <= 0xB7) return FullWidthTbl[code - 0xA2];
  switch (code) {
    case 0x20A9: return 0xFFE6;
    case 0x2985: return 0xFF5F;
    case 0x2986: return 0xFF60;
    case 0xFFE8: return 0x2502;
    case 0xFFED: return 0x25A0;
    case 0xFFEE: return 0x25CB;
    default: break;
  }
  if (code >= 0xFF61 && code <= 0xFF9F) return FullWidthTbl2[code - 0xFF61];
  if (code >= 0xFFE9 && code <= 0xFFEC) return static_cast<char16_t>(code - 0xFFE9 + 0x2190);
  return code;
}

// `out` needs room for two units and gets no terminator beyond them. U+30AC gives 0xFF76 and
// 0xFF9E.
char16_t* ITYRUnicode::ToHalf(char16_t* out, char16_t code) {
  // Cleared first because only the kana branch sets a second unit.
  out[1] = 0;
  char16_t half = code;
  if (code >= 0xFF01 && code <= 0xFF5E) {
    half = static_cast<char16_t>(code - 0xFEE0);
  } else if (code == 0xFF5F || code == 0xFF60) {
    half = code == 0xFF5F ? 0x2985 : 0x2986;
  } else if (code >= 0xFFE0 && code <= 0xFFEF) {
    half = HalfWidthTbl2[code - 0xFFE0];
  } else if (code >= 0x3001 && code <= 0x300D) {
    half = SymbolTbl3[code - 0x3001];
  } else if (code >= 0x3099 && code <= 0x30FA) {
    half = HalfWidthKataTbl[code - 0x3099][0];
    out[1] = HalfWidthKataTbl[code - 0x3099][1];
  } else if (code == 0x30FB || code == 0x30FC) {
    // These two codes lie just past the end of the kana table, at U+30FA, so they are handled
    // apart.
    half = code == 0x30FB ? 0xFF65 : 0xFF70;
  } else if (code == 0x2502) {
    half = 0xFFE8;
  } else if (code == 0x25A0) {
    half = 0xFFED;
  } else if (code == 0x25CB) {
    half = 0xFFEE;
  } else if (code >= 0x2190 && code <= 0x2193) {
    // The reverse of the arrow offset in ToFull: U+2192 becomes U+FFEB.
    half = static_cast<char16_t>(code - 0x2190 + 0xFFE9);
  }
  out[0] = half;
  return out;
}
