// The Chinese and Korean class sets. Indexes 0-203 are those of the
// Japanese set (the engine's fixed digit and Latin indexes hold in every
// recognition dictionary); the code page's own characters follow in code
// order, decoded with iconv. Each set keeps below the classifier's record
// limit and the repository's size budget:
//   simplified (936):  GB2312 symbol rows 1-3 and 6, level-1 hanzi (rows 16-55, 3755);
//   traditional (950): Big5 symbols 0xA140-0xA3BF and the frequent hanzi
//                      0xA440-0xC67E (5401), not the rarer 7652;
//   Korean (949):      KS X 1001 symbol rows 1-5 and the 2350 hangul
//                      (rows 16-40), not the 4888 hanja.
// The native two-byte code goes where the Japanese set keeps the Shift_JIS
// cell. Class bits: digits and letters as in the Japanese set, hanzi and
// hangul 0x10000, other symbols 0x2 (0x1 below U+0100).
#include <iconv.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "ClassSet.h"

namespace dicgen {
namespace {

// One two-byte code of the code page to UTF-16, or 0 when it has none.
class Decoder {
 public:
  explicit Decoder(const char* charset) : cd_(iconv_open("UTF-16LE", charset)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("no iconv for ") + charset);
  }
  ~Decoder() { iconv_close(cd_); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  char16_t operator()(unsigned code) const {
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    char out[8];
    char* ip = in;
    char* op = out;
    size_t il = 2, ol = sizeof out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || sizeof out - ol != 2) return 0;
    return static_cast<char16_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8);
  }

 private:
  iconv_t cd_;
};

bool Ideograph(char16_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }
bool Hangul(char16_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

}  // namespace

ClassSet MakeCjkClasses(CjkSet which) {
  const ClassSet japanese = MakeJapaneseClasses();
  ClassSet s;
  s.classes.assign(japanese.classes.begin(), japanese.classes.begin() + 204);
  for (ClassEntry& e : s.classes) e.partner = -1, e.sjis = 0;
  const char* charset = which == CjkSet::kSimplified ? "GB2312" : which == CjkSet::kTraditional ? "BIG5" : "EUC-KR";
  s.codePage = which == CjkSet::kSimplified ? 936 : which == CjkSet::kTraditional ? 950 : 949;
  const Decoder decode(charset);
  auto add = [&](unsigned native) {
    char16_t code = decode(native);
    if (code == 0 || code == 0x3000 || LatinLookAlike(code)) return;
    if (code >= 0xFF01 && code <= 0xFF5E) code = static_cast<char16_t>(code - 0xFF01 + 0x21);
    const int known = s.Index(code);
    if (known >= 0) {
      if (s.classes[known].sjis == 0) s.classes[known].sjis = static_cast<uint16_t>(native);
      return;
    }
    if ((Ideograph(code) || Hangul(code)) && s.firstIdeograph < 0) s.firstIdeograph = static_cast<int>(s.classes.size());
    ClassEntry e{};
    e.code = code;
    e.sjis = static_cast<uint16_t>(native);
    e.bits = Ideograph(code) || Hangul(code) ? 0x10000 : code < 0x100 ? 0x1 : 0x2;
    s.classes.push_back(e);
  };
  // EUC rows (GB2312, KS X 1001): row r, cell c at (0xA0 + r, 0xA0 + c).
  auto addRow = [&](int row) {
    for (int cell = 1; cell <= 94; ++cell) add(static_cast<unsigned>((0xA0 + row) << 8 | (0xA0 + cell)));
  };
  // Big5: trail bytes 0x40-0x7E and 0xA1-0xFE.
  auto addBig5 = [&](unsigned from, unsigned to) {
    for (unsigned lead = from >> 8; lead <= to >> 8; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const unsigned code = lead << 8 | trail;
        if ((trail > 0x7E && trail < 0xA1) || code < from || code > to) continue;
        add(code);
      }
  };
  switch (which) {
    case CjkSet::kSimplified:
      for (int row : {1, 2, 3, 6}) addRow(row);
      for (int row = 16; row <= 55; ++row) addRow(row);
      break;
    case CjkSet::kTraditional:
      addBig5(0xA140, 0xA3BF);
      addBig5(0xA440, 0xC67E);
      break;
    case CjkSet::kKorean:
      for (int row = 1; row <= 5; ++row) addRow(row);
      for (int row = 16; row <= 40; ++row) addRow(row);
      break;
  }
  if (s.firstIdeograph < 0) s.firstIdeograph = static_cast<int>(s.classes.size());
  for (int i = 0; i < 204; ++i)
    if (s.classes[i].code != japanese.classes[i].code) throw std::runtime_error("prefix class " + std::to_string(i));
  if (s.classes.size() >= 10000) throw std::runtime_error("more classes than the classifier takes");
  return s;
}

ClassSet MakeClasses(const char* name) {
  if (std::strcmp(name, "jp") == 0) return MakeJapaneseClasses();
  if (std::strcmp(name, "sc") == 0) return MakeCjkClasses(CjkSet::kSimplified);
  if (std::strcmp(name, "tc") == 0) return MakeCjkClasses(CjkSet::kTraditional);
  if (std::strcmp(name, "kr") == 0) return MakeCjkClasses(CjkSet::kKorean);
  throw std::runtime_error(std::string("unknown class set ") + name);
}

}  // namespace dicgen
