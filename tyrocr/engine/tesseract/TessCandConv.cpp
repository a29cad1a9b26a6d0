/*
 * Prepares candidate records from recognised symbols and, separately, the character list that
 * limits recognition. On the first path a text becomes a 16-bit code and a confidence becomes a
 * value where lower is better; FilterChoices and PutTopChoiceFirst edit a Symbol in place, and
 * MakeCandRecords turns it into linked records. On the second, WhiteList merges class characters
 * with a target set and ToUtf8 encodes a list. The code maps and character sets are built on first
 * use and only read afterwards.
 */
#include "engine/tesseract/TessCandConv.h"

#include <algorithm>
#include <cmath>

#include "velko/cand/ICandFactory.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/text/ITYRUnicode.h"

namespace tess {

const CodeMap& OutputMap() {
  static const CodeMap map = {{0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00A9, 0},
                              {0x00AE, 0},      {0x2014, 0x2015}, {0x20AC, 0}};
  return map;
}

// Reverses the OutputMap entries that have a replacement; the two must be changed together. Codes
// that OutputMap drops have no way back and pass through unchanged.
const CodeMap& InputMap() {
  static const CodeMap map = {{0xFFE0, 0x00A2}, {0xFFE1, 0x00A3}, {0x2015, 0x2014}};
  return map;
}

uint16_t MapCode(const CodeMap& map, uint16_t code) {
  auto it = map.find(code);
  return it == map.end() ? code : it->second;
}

uint16_t FirstCode(const char* utf8) {
  if (utf8 == nullptr || utf8[0] == 0) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(utf8);
  if (b[0] < 0x80) return b[0];
  if (b[0] < 0xC0 || b[0] >= 0xF0) return 0xFFFF;
  // A text cut short ends here or at the next check, because its terminating zero is no
  // continuation byte; nothing past the end is read. Example: E2 82 AC gives 0x2000 | 0x80 | 0x2C
  // = 0x20AC.
  if ((b[1] & 0xC0) != 0x80) return 0xFFFF;
  if (b[0] < 0xE0) return static_cast<uint16_t>(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
  if ((b[2] & 0xC0) != 0x80) return 0xFFFF;
  return static_cast<uint16_t>(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
}

uint16_t ChoiceValue(float confidence) {
  const double c = std::clamp(static_cast<double>(confidence), 0.0, 100.0);
  // Each point below 100 adds 6 and fractions are cut off: 87.5 gives 700 + 75 = 775, 99.9 still
  // gives 700.
  return static_cast<uint16_t>(700 - static_cast<int>(std::trunc((100.0 - c) * -600.0 / 100.0)));
}

void FilterChoices(Symbol& symbol) {
  const CodeMap& map = OutputMap();
  std::vector<Choice> kept;
  for (const Choice& c : symbol.choices) {
    const uint16_t m = MapCode(map, c.code);
    if (m != 0) kept.push_back({m, c.value});
  }
  symbol.choices = kept;
  const uint16_t own = MapCode(map, symbol.code);
  if (own != 0)
    symbol.code = own;
  else if (!kept.empty())
    symbol.code = kept.front().code;
}

void PutTopChoiceFirst(Symbol& symbol) {
  std::vector<Choice>& c = symbol.choices;
  if (c.size() < 2 || c.front().code == symbol.code) return;
  // The front choice has another code, so at least one entry survives and the minimum below is a
  // real value. Example: code a with b 720, a 750, c 800 becomes a 719, b 720, c 800.
  c.erase(std::remove_if(c.begin(), c.end(), [&](const Choice& x) { return x.code == symbol.code; }), c.end());
  uint16_t best = 0xFFFF;
  for (const Choice& x : c) best = std::min(best, x.value);
  const uint16_t value = static_cast<uint16_t>(std::max(700, static_cast<int>(best) - 1));
  c.insert(c.begin(), Choice{symbol.code, value});
  // When the symbol's code was not among ten choices, the insertion makes eleven and the last one
  // goes.
  if (c.size() > kMaxChoices) c.resize(kMaxChoices);
}

std::u16string LigatureLetters(uint16_t code) {
  switch (code) {
    case 0xFB00: return u"ff";
    case 0xFB01: return u"fi";
    case 0xFB02: return u"fl";
    case 0xFB03: return u"ffi";
    case 0xFB04: return u"ffl";
    case 0xFB05: return u"ft";
    case 0xFB06: return u"st";
    default: return {};
  }
}

void LinkRecords(TYR::tagITYRCandInf* a, TYR::tagITYRCandInf* b) {
  // The casts are unchecked: both records must really be _TYRCandInf objects.
  static_cast<_TYRCandInf*>(a)->PutNext(static_cast<_TYRCandInf*>(b));
}

namespace {
TYR::tagITYRCandInf* NewRecord(ICandFactory* factory, const Symbol& s) {
  TYR::tagITYRCandInf* r = factory->Create();
  r->Set2(s.left, s.top, s.right, s.bottom);
  r->eff = s.attributes;
  r->inf = static_cast<uint16_t>(r->inf | TYR::tagITYRCandInf::kFix);
  return r;
}
}  // namespace

TYR::tagITYRCandInf* MakeCandRecords(ICandFactory* factory, const Symbol& symbol, TYR::tagITYRCandInf** last) {
  // The candidates in order; a ligature in first place stands for its
  // letters, elsewhere it is left out.
  std::vector<Choice> cands;
  std::u16string split;
  uint16_t splitValue = 0;
  for (const Choice& c : symbol.choices) {
    const std::u16string letters = LigatureLetters(c.code);
    if (letters.empty()) {
      cands.push_back(c);
    } else if (cands.empty()) {
      cands.push_back({letters[0], c.value});
      split = letters.substr(1);
      splitValue = c.value;
      // The remaining choices are alternatives to the whole ligature, not to its first letter, so
      // they are ignored. ffi at 730 gives three records f, f, i, each with value 730 and the same
      // box.
      break;
    }
  }
  if (cands.empty() && symbol.code != 0 && LigatureLetters(symbol.code).empty())
    cands.push_back({symbol.code, symbol.value});
  // *last is left untouched on this path, so a caller must test the result before using it.
  if (cands.empty()) return nullptr;

  TYR::tagITYRCandInf* head = NewRecord(factory, symbol);
  for (size_t i = 0; i < cands.size() && i < kMaxChoices; ++i) head->cand[i].Set(cands[i].code, cands[i].value);
  TYR::tagITYRCandInf* tail = head;
  for (char16_t letter : split) {
    TYR::tagITYRCandInf* r = NewRecord(factory, symbol);
    r->cand[0].Set(letter, splitValue);
    LinkRecords(tail, r);
    tail = r;
  }
  if (last != nullptr) *last = tail;
  return head;
}

CharSets::CharSets() {
  for (char16_t c = u'0'; c <= u'9'; ++c) digits += c;
  for (char16_t c = u'A'; c <= u'Z'; ++c) upper += c;
  for (char16_t c = u'a'; c <= u'z'; ++c) lower += c;
  letters = upper + lower;
  for (char16_t c = 0x21; c <= 0x7E; ++c) {
    const bool alnum = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    if (!alnum && c != 0x5E && c != 0x60) symbols += c;
  }
  symbols += u"\u00A2\u00A3\u00A5\u00A7\u00AB\u00B0\u00BB\u00E9\u2014\u2018\u2019\u201C\u201D";
  // ClassChars and WhiteList read these members, and the combined sets depend on the single ones
  // being filled first.
  symbols = SortedUnique(symbols);
  all = SortedUnique(symbols + digits + letters);
}

const CharSets& Sets() {
  static const CharSets sets;
  return sets;
}

std::u16string ClassChars(unsigned mask) {
  const CharSets& s = Sets();
  std::u16string out;
  if ((mask & 0x3) != 0) out += s.symbols;
  if ((mask & 0x4) != 0) out += s.digits;
  if ((mask & 0x8) != 0) out += s.upper;
  if ((mask & 0x10) != 0) out += s.lower;
  return out;
}

std::u16string SortedUnique(std::u16string s) {
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
  return s;
}

std::u16string WhiteList(unsigned mask, const std::u16string& target, const std::u16string& excluded) {
  // A full mask adds no class characters, so the list then rests on the target set alone. The
  // excluded set filters only the target: mask 0x4 with target A1 and excluded 1 still gives
  // 0123456789A.
  std::u16string list = (mask & 0x1F) != 0x1F ? ClassChars(mask) : std::u16string();
  for (char16_t c : target)
    if (excluded.find(c) == std::u16string::npos) list += c;
  list = SortedUnique(list);
  const auto has = [&](char16_t c) { return list.find(c) != std::u16string::npos; };
  // A ligature is one character of its own, so allowing only its letters would not admit it;
  // MakeCandRecords splits it again later.
  if (has(u'f')) {
    const bool fi = has(u'i'), fl = has(u'l');
    if (fi) list += u'\uFB01';
    if (fl) list += u'\uFB02';
  }
  return list;
}

std::string ToUtf8(const std::u16string& s) {
  std::string out;
  // One 16-bit unit needs at most three bytes in UTF-8, so four are enough.
  char buf[4];
  for (char16_t c : s) out.append(buf, static_cast<size_t>(ITYRUnicode::utf8(buf, c)));
  return out;
}

}  // namespace tess
