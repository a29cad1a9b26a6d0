// The kana rules of CJapanese over the romanisation table.
#include <array>

#include "jchar/CJapanese.h"

namespace {
using Entry = CJapanese::RomaKataEntry;
using Table = std::array<Entry, 183>;

// The hiragana half, U+3041..U+3096: consonant, vowel and flags.
struct Kana {
  char siin;
  char boin;
  uint8_t flags;
};
constexpr uint8_t S = CJapanese::kSmall, V = CJapanese::kVoiced, P = CJapanese::kSemiVoiced;
// An entry's position is its code: entry i stands for U+3041 + i, so dropping or inserting one
// shifts every kana after it. Consonants are upper case here, since MakeTable derives the katakana
// letters by lowering them.
constexpr Kana kHiragana[0x56] = {
    {'A', 'a', S}, {'A', 'a', 0}, {'A', 'i', S}, {'A', 'i', 0}, {'A', 'u', S}, {'A', 'u', 0},  // ぁ..う
    {'A', 'e', S}, {'A', 'e', 0}, {'A', 'o', S}, {'A', 'o', 0},                                // ぇ..お
    {'K', 'a', 0}, {'G', 'a', V}, {'K', 'i', 0}, {'G', 'i', V}, {'K', 'u', 0}, {'G', 'u', V},  // か..ぐ
    {'K', 'e', 0}, {'G', 'e', V}, {'K', 'o', 0}, {'G', 'o', V},                                // け..ご
    {'S', 'a', 0}, {'Z', 'a', V}, {'S', 'i', 0}, {'Z', 'i', V}, {'S', 'u', 0}, {'Z', 'u', V},  // さ..ず
    {'S', 'e', 0}, {'Z', 'e', V}, {'S', 'o', 0}, {'Z', 'o', V},                                // せ..ぞ
    {'T', 'a', 0}, {'D', 'a', V}, {'T', 'i', 0}, {'D', 'i', V},                                // た..ぢ
    {'T', 'u', S | CJapanese::kSmallTsu}, {'T', 'u', 0}, {'D', 'u', V},                        // っ つ づ
    {'T', 'e', 0}, {'D', 'e', V}, {'T', 'o', 0}, {'D', 'o', V},                                // て..ど
    {'N', 'a', 0}, {'N', 'i', 0}, {'N', 'u', 0}, {'N', 'e', 0}, {'N', 'o', 0},                 // な..の
    {'H', 'a', 0}, {'B', 'a', V}, {'P', 'a', P}, {'H', 'i', 0}, {'B', 'i', V}, {'P', 'i', P},  // は..ぴ
    {'H', 'u', 0}, {'B', 'u', V}, {'P', 'u', P}, {'H', 'e', 0}, {'B', 'e', V}, {'P', 'e', P},  // ふ..ぺ
    {'H', 'o', 0}, {'B', 'o', V}, {'P', 'o', P},                                               // ほ..ぽ
    {'M', 'a', 0}, {'M', 'i', 0}, {'M', 'u', 0}, {'M', 'e', 0}, {'M', 'o', 0},                 // ま..も
    {'Y', 'a', S}, {'Y', 'a', 0}, {'Y', 'u', S}, {'Y', 'u', 0}, {'Y', 'o', S}, {'Y', 'o', 0},  // ゃ..よ
    {'R', 'a', 0}, {'R', 'i', 0}, {'R', 'u', 0}, {'R', 'e', 0}, {'R', 'o', 0},                 // ら..ろ
    {'W', 'a', S}, {'W', 'a', 0}, {'W', 'i', 0}, {'W', 'e', 0}, {'W', 'o', 0}, {'N', 'n', 0},  // ゎ..ん
    {'V', 'u', CJapanese::kVoicedU}, {'K', 'a', CJapanese::kSmallKaKe},                        // ゔ ゕ
    {'K', 'e', CJapanese::kSmallKaKe}};                                                        // ゖ

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

// Both scripts are filled from the one list, because a katakana lies 0x60 above its hiragana. The
// index is the code minus 0x3040: か, i = 10, goes to entry 11 and カ to entry 107. The largest i,
// 0x55, reaches entry 182, the last of the 183.
constexpr Table MakeTable() {
  Table t{};
  // Entry 0 and the gap U+3097..U+30A0 keep this blank, so a lookup there finds no rule flag set.
  for (Entry& e : t) e = {' ', ' ', CJapanese::kEntry, 0};
  for (int i = 0; i < 0x56; ++i) {
    const Kana& k = kHiragana[i];
    uint8_t flags = static_cast<uint8_t>(CJapanese::kEntry | k.flags);
    t[1 + i] = {k.siin, k.boin, flags, 0};                   // U+3041 + i
    t[1 + i + 0x60] = {Lower(k.siin), k.boin, flags, 0};     // U+30A1 + i
  }
  return t;
}
constexpr Table kTable = MakeTable();
// These pin the last katakana, the last hiragana of the N row and the first blank after the
// hiragana, so a miscounted list fails to compile.
static_assert(kTable[0x30F6 - 0x3040].siin == 'k' && kTable[0x30F6 - 0x3040].boin == 'e');
static_assert(kTable[0x3093 - 0x3040].siin == 'N' && kTable[0x3097 - 0x3040].siin == ' ');

// Previous katakana and the small kana that may follow it.
struct YouonRule {
  const char16_t* previous;
  const char16_t* small;
};
// Written in katakana only; IsValidYouon shifts hiragana up before it looks here. The first row
// that holds the previous kana decides, so a kana should stand in one row only.
constexpr YouonRule kYouonRules[] = {
    {u"クグ", u"ヮァィェォ"}, {u"ツ", u"ァィェォ"},      {u"イキギシジチヂニミリ", u"ェ"},
    {u"ウ", u"ィェォ"},      {u"スズ", u"ィ"},          {u"テデ", u"ィャュョ"},
    {u"トド", u"ゥ"},        {u"フヴ", u"ァィェォャュョ"}};

bool Contains(const char16_t* list, char16_t code) {
  for (; *list != 0; ++list)
    if (*list == code) return true;
  return false;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }
}  // namespace

// A built-in array can't be initialised from a std::array, so the entries are spelled out one by
// one. All values are constant expressions, which makes RomaKata ready before any dynamic
// initialisation runs. The blocks must add up to the array size: 22 * 8 + 7 = 183.
#define ROMA(i) {kTable[i].siin, kTable[i].boin, kTable[i].flags, 0}
#define ROMA8(i) ROMA(i), ROMA(i + 1), ROMA(i + 2), ROMA(i + 3), ROMA(i + 4), ROMA(i + 5), ROMA(i + 6), ROMA(i + 7)
const CJapanese::RomaKataEntry CJapanese::RomaKata[183] = {
    ROMA8(0),   ROMA8(8),   ROMA8(16),  ROMA8(24),  ROMA8(32),  ROMA8(40),  ROMA8(48),  ROMA8(56),
    ROMA8(64),  ROMA8(72),  ROMA8(80),  ROMA8(88),  ROMA8(96),  ROMA8(104), ROMA8(112), ROMA8(120),
    ROMA8(128), ROMA8(136), ROMA8(144), ROMA8(152), ROMA8(160), ROMA8(168), ROMA(176),  ROMA(177),
    ROMA(178),  ROMA(179),  ROMA(180),  ROMA(181),  ROMA(182)};
#undef ROMA8
#undef ROMA

const char16_t CJapanese::UKaKe[3] = {u'ウ', u'カ', u'ケ'};

// Each of these indexes is also in alp_tbl. Both tables depend on the order of the dictionary's
// classes and must change with it.
const int CJapanese::suji_tbl[15] = {2, 3, 5, 28, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, -1};

const int CJapanese::alp_tbl[102] = {
    2,   3,   5,   6,   7,   8,   14,  15,  16,  28,  29,  30,  31,  33,  36,  37,  38,  39,  40,  41,  42,
    43,  44,  45,  46,  47,  52,  53,  58,  63,  65,  66,  77,  78,  81,  82,  83,  84,  85,  142, 143, 144,
    145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165,
    166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186,
    187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, -1};

const CJapanese::RomaKataEntry* CJapanese::Entry(char16_t code) {
  return code >= 0x3041 && code <= 0x30F6 ? &RomaKata[code - 0x3040] : &RomaKata[0];
}

// A code outside the table gives 0, not the blank of entry 0; GetBoin gives the blank ' ' in that
// case.
char CJapanese::GetSiin(char16_t code) {
  return code >= 0x3041 && code <= 0x30F6 ? GetSiin(Entry(code)) : 0;
}
char CJapanese::GetSiin(const RomaKataEntry* e) { return Upper(e->siin); }
char CJapanese::GetBoin(char16_t code) { return Entry(code)->boin; }

// kEntry is masked off first because every entry has it; a kana with no other flag is its own
// base.
char16_t CJapanese::BaseChar(char16_t code) {
  const uint8_t flags = Entry(code)->flags & ~kEntry;
  if (flags == 0) return code;
  // These bases aren't neighbours of their kana, so they come from UKaKe, less 0x60 for hiragana:
  // ゔ gives U+30A6 - 0x60 = U+3046, う.
  if ((flags & (kSmallKaKe | kVoicedU)) != 0) {
    const bool kata = code >= 0x30A1;
    const int which = code == u'ゔ' || code == u'ヴ' ? 0 : code == u'ゕ' || code == u'ヵ' ? 1 : 2;
    return kata ? UKaKe[which] : static_cast<char16_t>(UKaKe[which] - 0x60);
  }
  // The low three flag bits turn into the distance: small 4 - 3 = +1 (ぁ to あ), voiced 2 - 3 = -1
  // (が to か), semi-voiced 1 - 3 = -2 (ぱ to は).
  return static_cast<char16_t>(code + (flags & 7) - 3);
}

// ウ is the exception, as U+30A6 + 78 = U+30F4, ヴ; hiragana う gives 0. Elsewhere the voiced form is
// the next code, and the range keeps code + 1 inside the table.
unsigned CJapanese::Dakutenable(char16_t code) {
  if (code == u'ウ') return 78;
  if (code >= 0x3040 && code <= 0x30F5 && (Entry(static_cast<char16_t>(code + 1))->flags & kVoiced) != 0) return 1;
  return 0;
}

// は is U+306F and ぱ U+3071, so the result is 2; ば gives 0 because two codes on is ひ. The bounds
// keep code + 2 within U+3041..U+30F6.
unsigned CJapanese::Handakutenable(char16_t code) {
  if (code < 0x303F || code > 0x30F4) return 0;
  return (Entry(static_cast<char16_t>(code + 2))->flags & kSemiVoiced) != 0 ? 2 : 0;
}

// Both kana must be of one script. The general rule for ャュョ is tried first, then the rows of
// kYouonRules; a previous kana found in neither is refused.
bool CJapanese::IsValidYouon(char16_t previous, char16_t current, char16_t) {
  if (!IsYouon(current)) return false;
  const bool hira = IsHiraGana(previous) && IsHiraGana(current);
  const bool kata = IsKataKana(previous) && IsKataKana(current);
  if (!hira && !kata) return false;
  // After a small kana only the same one again passes, as in ァァ.
  if (IsYouon(previous)) return previous == current;
  const char siin = GetSiin(previous);
  // This takes キャ, ジュ or ヒョ, but not イャ or ヰャ. GetSiin gives upper case for either script, so one
  // test serves both.
  if (GetBoin(previous) == 'i' && siin != 'A' && siin != 'W' && GetSiin(current) == 'Y') return true;
  const char16_t p = hira ? static_cast<char16_t>(previous + 0x60) : previous;
  const char16_t c = hira ? static_cast<char16_t>(current + 0x60) : current;
  for (const YouonRule& rule : kYouonRules)
    if (Contains(rule.previous, p)) return Contains(rule.small, c);
  return false;
}

// Within one script any previous kana will do except the four listed. Across scripts the kana
// ranges lie below U+4E00, so カっ is refused, while a kanji before っ or ッ is accepted.
bool CJapanese::IsValidSokuon(char16_t previous, char16_t current, char16_t) {
  if (!IsSokuon(current)) return false;
  if (IsKataKana(previous) && IsKataKana(current)) return !Contains(u"ヰヱヲン", previous);
  if (IsHiraGana(previous) && IsHiraGana(current)) return !Contains(u"ゐゑをん", previous);
  return previous >= 0x4E00;
}
