// Conversion of Tesseract's symbols into candidate records and the character
// filter of the Tesseract engine, apart from the library so that the rules
// can be driven with made-up symbols: code maps, the value scale of choice
// confidences, the reordering of choices, ligature splitting and the white
// list built from the class mask and the target and excluded sets.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ICandFactory;
namespace TYR {
struct tagITYRCandInf;
}

namespace tess {

using CodeMap = std::map<uint16_t, uint16_t>;

// One choice of a symbol: a code and its value (700 best .. 1300 worst).
struct Choice {
  uint16_t code;
  uint16_t value;
};

// One recognised symbol as the result iterator gives it.
struct Symbol {
  uint16_t code = 0;            // first character of the symbol's text
  std::vector<Choice> choices;  // in the iterator's order, at most ten
  int left = 0, top = 0, right = 0, bottom = 0;
  int32_t attributes = 0;       // bit 0 bold, 1 italic, 2 underlined, 6 small caps
  uint16_t value = 1300;        // the symbol's own value, used when it has no choices
};

constexpr int kMaxChoices = 10;

// Maps of what Tesseract reports (0: drop) and of what callers give.
const CodeMap& OutputMap();
const CodeMap& InputMap();
uint16_t MapCode(const CodeMap& map, uint16_t code);

// The first character of a UTF-8 text as one 16-bit code (one to three
// bytes; a stray continuation byte or a longer sequence gives 0xFFFF);
// 0 for an empty text.
uint16_t FirstCode(const char* utf8);

// The record value of a Tesseract confidence (100 gives 700, 0 gives 1300).
uint16_t ChoiceValue(float confidence);

// Through the output map: dropped choices removed, the others mapped; a
// dropped symbol code takes the first remaining choice's code.
void FilterChoices(Symbol& symbol);
// Puts the symbol's own code first (value of the best other choice minus
// 1, not below 700) when the first choice differs from it.
void PutTopChoiceFirst(Symbol& symbol);
// The letters of a Latin ligature (U+FB00..U+FB06), empty otherwise.
std::u16string LigatureLetters(uint16_t code);

// Links record b after record a (both the engine's records).
void LinkRecords(TYR::tagITYRCandInf* a, TYR::tagITYRCandInf* b);

// The records of one symbol, chained; *last receives the last
// of them. Null when the symbol yields no code.
TYR::tagITYRCandInf* MakeCandRecords(ICandFactory* factory, const Symbol& symbol, TYR::tagITYRCandInf** last);

// The character sets of the filter.
struct CharSets {
  std::u16string symbols, digits, upper, lower, letters, all;
  CharSets();
};
const CharSets& Sets();

// The sets that the class mask selects (symbols 0x3, digits 0x4, upper
// case 0x8, lower case 0x10), in that order.
std::u16string ClassChars(unsigned mask);
// Sorted and without duplicates.
std::u16string SortedUnique(std::u16string s);
// The white list: the classes of a mask other than 0x1F, the target set
// minus the excluded set, sorted and unique, with the fi and fl ligatures
// when their letters are in it.
std::u16string WhiteList(unsigned mask, const std::u16string& target, const std::u16string& excluded);
// The UTF-8 form of a list.
std::string ToUtf8(const std::u16string& s);

}  // namespace tess
