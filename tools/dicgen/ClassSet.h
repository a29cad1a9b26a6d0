// The character classes of the Japanese recognition dictionary, in the order
// that the engine's fixed class indexes presuppose: the JIS X 0208 symbols
// of row 1 (without the space), row 2 less four rarely printed symbols, the
// digits and Latin letters of row 3 (as ASCII codes), hiragana and katakana
// of rows 4 and 5 (the small kana share the class of the large one, so they
// have none), the Greek and Cyrillic letters that do not look like Latin
// ones, sixty characters of the NEC special row, the level-1 kanji, a
// subset of level-2 kanji, then the 21 vertical-writing variants.
#pragma once
#include <cstdint>
#include <vector>

namespace dicgen {

// The class bits of the kanji (both groups).
constexpr uint32_t kKanjiBits = 0x10000 | 0x20000;

struct ClassEntry {
  char16_t code;      // UTF-16 code of the class
  uint16_t sjis;      // the Shift_JIS cell the class comes from
  uint32_t bits;      // character-class bits
  int partner = -1;   // variants: the class they replace in vertical text
  uint32_t condition = 0, penalty = 0;
};

struct ClassSet {
  std::vector<ClassEntry> classes;   // records 0 to M-1
  std::vector<ClassEntry> variants;  // records M to N-1
  // Worn alternates, records N on: a second model of a kana or kanji class
  // fitted on faded print only (partner: the class with the engine's
  // worn-alternate bit), read beside the class's own record.
  std::vector<ClassEntry> worn;
  int firstIdeograph = -1;           // first kanji (hanzi, hanja) class, or M
  // Characters without a class of their own that are read as a class: the
  // small kana (as their large form).
  struct Form {
    char16_t code;
    int cls;
  };
  std::vector<Form> smallForms;
  // Characters whose vertical-writing form stands elsewhere in its em box
  // (small kana, the comma and the full stop move to the top right): the
  // faces' own vertical forms of these join their class's vertical lists.
  std::vector<Form> verticalForms;
  uint16_t codePage = 932;
  // Training recipe: degraded samples fall at a seeded place on the pixel
  // grid and two more blurred ones at 200 dpi join each class and face
  // (judged on left-out Japanese training faces; the Chinese and Korean
  // sets keep the plain recipe until judged on theirs).
  bool gridVariety = false;
  // The wide recipe of the kanji (TrainingSet.cpp; dicgen --wide, Japanese
  // only): every size from 8 to 16 pt at 200 and 300 dpi, other weights and
  // stroke contrasts, copied and faxed pages, over every face and weight the
  // training families ship (WideTrainingFonts).
  bool wideRecipe = false;
  int Index(char16_t code) const;
  // Whether the wide recipe makes class c: a kanji of a set that has it.
  bool Wide(int c) const {
    return wideRecipe && c >= 0 && c < static_cast<int>(classes.size()) && (classes[c].bits & kKanjiBits) != 0;
  }
};

// Greek letters and Roman numerals whose print looks like a Latin letter
// (and theta, which reads like O or 0) have no class: the Latin class serves.
bool LatinLookAlike(char16_t c);

// The class set; throws std::runtime_error when a fixed index does not hold.
ClassSet MakeJapaneseClasses();

// The Chinese and Korean class sets: the first 204 Japanese classes
// (symbols, digits, Latin letters at the same indexes), then the characters
// of the code page in its own order (CjkClasses.cpp).
enum class CjkSet { kSimplified, kTraditional, kKorean };
ClassSet MakeCjkClasses(CjkSet which);

// "jp", "sc", "tc" or "kr"; throws std::runtime_error for another name.
ClassSet MakeClasses(const char* name);

// Gives every kana and kanji class without a vertical variant a worn
// alternate. It carries no penalty: one of 20 to 80 over the class's own
// distance cost readings of worn print on left-out faces and kept none on
// clean ones.
void AddWornAlternates(ClassSet* set);

}  // namespace dicgen
