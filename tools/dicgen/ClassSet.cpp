// Builds the class list from JIS row/cell positions through the engine's own
// Shift_JIS table, and checks the fixed class indexes the engine names.
#include "ClassSet.h"

#include <stdexcept>
#include <string>

#include "jchar/DictionaryFormat.h"
#include "velko/text/TYRSjis.h"

namespace dicgen {
namespace {

// Two JIS rows share one lead byte, so odd rows take the lower trail bytes and even rows those
// from 0x9F. Rows above 62 use the larger constant to jump the lead over 0xA0-0xDF: row 62 gives
// 0x9F, row 63 gives 0xE0. Row 16, cell 1 becomes 0x889F, and row 48, cell 1 becomes 0x989F, the
// two bounds by which Entry tells the kanji groups apart.
unsigned JisToSjis(int row, int cell) {
  const unsigned s1 = static_cast<unsigned>((row + (row <= 62 ? 0x101 : 0x181)) / 2);
  unsigned s2;
  // Trail byte 0x7F is not used in Shift_JIS, so cells from 64 on move up by one: cell 63 is 0x7E,
  // cell 64 is 0x80.
  if (row % 2 == 1) s2 = static_cast<unsigned>(cell + 0x3F + (cell >= 64 ? 1 : 0));
  else s2 = static_cast<unsigned>(cell + 0x9E);
  return (s1 << 8) | s2;
}

// Small kana: their glyph class is that of the large form.
const char16_t kSmallKana[] = u"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ";
bool SmallKana(char16_t c) {
  for (const char16_t* p = kSmallKana; *p; ++p)
    if (*p == c) return true;
  return false;
}

// Row 2 symbols left out: the geta mark and three music and per-mille signs.
bool OmittedSymbol(char16_t c) { return c == u'〓' || c == u'‰' || c == u'♯' || c == u'♭'; }

// Level-2 kanji seen in everyday print (names, food, common words).
const char16_t kLevel2[] =
    u"弌丿嘘噂噌叩呟喋嘲拭捗淫痩睨瞑綻腫膝舐蔓訝詮諦謎踵蹴躊躇醤鍋闇頬顎饅鬱鰐麺"
    u"曖昧遡餌蔑喩嗅楷拗揃溜爪璧甥畠痒瘦瞳碍窟箸籠粥絆綺緻繋羨翔脊腎膳臆蕎藁蜘蛛蝕";

// Penalties by the Shift_JIS cell of the class (condition, value).
struct PenaltyRange {
  // Both ends are inclusive and are compared with the Shift_JIS cell, not with the folded UTF-16
  // code.
  uint16_t from, to;
  uint32_t condition, penalty;
};
// A cell that no range covers keeps condition and penalty 0. The casts of -15 and -20 keep the
// two's complement bits (-15 is 0xFFFFFFF1), which the dictionary writer stores unchanged.
const PenaltyRange kPenalties[] = {
    {0x8149, 0x8149, 2, 100}, {0x8162, 0x8162, 2, 100}, {0x8250, 0x8250, 2, 100}, {0x8268, 0x8268, 2, 100},
    {0x8289, 0x828A, 2, 100}, {0x828C, 0x828C, 2, 100}, {0x816E, 0x816E, 1, 100}, {0x8292, 0x8292, 3, 100},
    {0x82B5, 0x82B6, 4, 100}, {0x8352, 0x8353, 4, 100}, {0x835C, 0x835D, 4, 100}, {0x8364, 0x8364, 4, 100},
    {0x836D, 0x836D, 4, 100}, {0x8372, 0x8372, 4, 100}, {0x8375, 0x8375, 4, 100}, {0x93F1, 0x93F1, 4, 100},
    {0x814C, 0x814C, 0, 100}, {0x8152, 0x8156, 0, 100}, {0x8159, 0x8159, 0, 100}, {0x8161, 0x8161, 0, 100},
    {0x817D, 0x817D, 0, 100}, {0x8187, 0x8187, 0, 100}, {0x818C, 0x818C, 0, 100}, {0x818E, 0x818E, 0, 100},
    {0x8190, 0x8191, 0, 100}, {0x81B8, 0x81B9, 0, 100}, {0x81CA, 0x81CA, 0, 100}, {0x81DF, 0x81DF, 0, 100},
    {0x81E5, 0x81E5, 0, 100}, {0x81E7, 0x81E8, 0, 100}, {0x81F5, 0x81F6, 0, 100}, {0x83A1, 0x83A1, 0, 100},
    {0x83A6, 0x83A6, 0, 100}, {0x83AE, 0x83AE, 0, 100}, {0x83B3, 0x83B3, 0, 100}, {0x83B5, 0x83B6, 0, 100},
    {0x83BF, 0x83BF, 0, 100}, {0x83C1, 0x83C6, 0, 100}, {0x83CC, 0x83CC, 0, 100}, {0x83CE, 0x83D0, 0, 100},
    {0x83D4, 0x83D6, 0, 100}, {0x8755, 0x8755, 0, 100}, {0x8757, 0x8757, 0, 100}, {0x8759, 0x875C, 0, 100},
    {0x876F, 0x8773, 0, 100}, {0x8775, 0x8775, 0, 100}, {0x83C7, 0x83C7, 0, 200}, {0x83CB, 0x83CB, 0, 200},
    {0x83D1, 0x83D2, 0, 200}, {0x98A6, 0x98A6, 0, 200}, {0x81AB, 0x81AB, 0, 32},
    {0x816B, 0x816C, 0, 30}, {0x816F, 0x8171, 0, 30}, {0x8183, 0x8183, 0, 30}, {0x8197, 0x8197, 0, 30},
    {0x81BE, 0x81BE, 0, 30}, {0x8270, 0x8270, 0, 30}, {0x8286, 0x8287, 0, 30}, {0x88E8, 0x88E8, 0, 30},
    {0x8954, 0x8954, 0, 30}, {0x895B, 0x895B, 0, 30}, {0x89BE, 0x89BE, 0, 30}, {0x8A6B, 0x8A6B, 0, 30},
    {0x8E4E, 0x8E4E, 0, 30}, {0x8E60, 0x8E60, 0, 30}, {0x8EA3, 0x8EA3, 0, 30}, {0x8EC3, 0x8EC3, 0, 30},
    {0x8FA6, 0x8FA6, 0, 30}, {0x92A8, 0x92A8, 0, 30}, {0x9442, 0x9442, 0, 30}, {0x99D5, 0x99D5, 0, 30},
    {0x9BB3, 0x9BB3, 0, 30}, {0x9BC6, 0x9BC6, 0, 30}, {0x9C9F, 0x9C9F, 0, 30}, {0x9CF0, 0x9CF0, 0, 30},
    {0xE0DB, 0xE0DB, 0, 30}, {0xE46E, 0xE46E, 0, 30}, {0xE581, 0xE581, 0, 30}, {0xE885, 0xE885, 0, 30},
    {0xE944, 0xE944, 0, 30}, {0x82B1, 0x82B1, 0, static_cast<uint32_t>(-15)},
    {0x82B7, 0x82B7, 0, static_cast<uint32_t>(-15)}, {0x82CC, 0x82CC, 0, static_cast<uint32_t>(-15)},
    {0x82EA, 0x82EA, 0, static_cast<uint32_t>(-15)}, {0x97BC, 0x97BC, 0, static_cast<uint32_t>(-15)},
    {0x8363, 0x8363, 0, static_cast<uint32_t>(-20)},
};

// The vertical-writing variants, by the Shift_JIS cell of their class.
const uint16_t kVariants[] = {0x8169, 0x816A, 0x816B, 0x816C, 0x816D, 0x816E, 0x816F, 0x8170, 0x8171, 0x8172, 0x8173,
                              0x8174, 0x8175, 0x8176, 0x8177, 0x8178, 0x8179, 0x817A, 0x815D, 0x8160, 0x815B};

// The bits are chosen from the folded code first and from the cell only when no digit, letter or
// kana range fits. Cell 0x824F (U+FF10) thus becomes code 0x30 with bits 0x4, while the long vowel
// mark U+30FC lies past the katakana range and gets 0x2.
ClassEntry Entry(unsigned sjis, char16_t code) {
  ClassEntry e{};
  e.sjis = static_cast<uint16_t>(sjis);
  // Full-width ASCII forms become the ASCII code (the engine's text is
  // half-width for them); the yen sign stays.
  if (code >= 0xFF01 && code <= 0xFF5E) code = static_cast<char16_t>(code - 0xFF01 + 0x21);
  e.code = code;
  if (code >= u'0' && code <= u'9') e.bits = 0x4;
  else if (code >= u'A' && code <= u'Z') e.bits = 0x8;
  else if (code >= u'a' && code <= u'z') e.bits = 0x10;
  else if (code >= 0x3041 && code <= 0x3096) e.bits = 0x100;
  else if (code >= 0x30A1 && code <= 0x30FA) e.bits = 0x200;
  else if (sjis >= 0x889F && sjis < 0x989F) e.bits = 0x10000;
  else if (sjis >= 0x989F) e.bits = 0x20000;
  else e.bits = code < 0x100 ? 0x1 : 0x2;
  // The loop does not stop at a match, so if ranges were to overlap, the later row would win.
  for (const PenaltyRange& p : kPenalties)
    if (sjis >= p.from && sjis <= p.to) e.condition = p.condition, e.penalty = p.penalty;
  return e;
}

}  // namespace

// Both set builders drop these characters before they append a class, so adding or removing one
// here moves the indexes of the classes that follow it.
bool LatinLookAlike(char16_t c) {
  static const char16_t kSame[] = u"ΑΒΕΖΗΙΚΜΝΟΡΤΧΘⅠⅤⅩ";
  for (const char16_t* p = kSame; *p; ++p)
    if (*p == c) return true;
  return false;
}

// A linear search that returns the lowest index with this code, or -1. The builders also call it
// on a half-built set, where it sees only the classes appended so far.
int ClassSet::Index(char16_t code) const {
  for (size_t i = 0; i < classes.size(); ++i)
    if (classes[i].code == code) return static_cast<int>(i);
  return -1;
}

// A class's index is its position in the order of the pushes below, so the loops must keep their
// order and their filters. One class more or less shifts its successors, which the anchor check
// near the end is there to catch.
ClassSet MakeJapaneseClasses() {
  ClassSet s;
  auto add = [&](int row, int cell) {
    const unsigned sjis = JisToSjis(row, cell);
    const char16_t code = TYRSjis::ToUnicode2(sjis);
    if (code == 0xFFFF || code == TYRSjis::kFiller) return;
    if (SmallKana(code) || OmittedSymbol(code) || LatinLookAlike(code)) return;
    s.classes.push_back(Entry(sjis, code));
  };
  auto validJis = [](int row, int cell) {
    const char16_t code = TYRSjis::ToUnicode2(JisToSjis(row, cell));
    return code != 0xFFFF && code != TYRSjis::kFiller;
  };
  for (int cell = 2; cell <= 94; ++cell) add(1, cell);
  // Row 1 gives 93 classes and row 2 gives 49, which puts '0' at 142. Ten digits and twice 26
  // letters then end at 203, and the kana start at 204.
  for (int row = 2; row <= 6; ++row)
    for (int cell = 1; cell <= 94; ++cell)
      if (validJis(row, cell)) add(row, cell);
  // The engine's code page has no Cyrillic row; the first 60 characters of
  // the NEC special row follow (circled digits, Roman numerals, units).
  const size_t special = s.classes.size() + 60;
  // The limit counts classes actually appended. Roman numerals that add rejects as Latin
  // look-alikes do not use up any of the sixty places.
  for (int cell = 1; cell <= 94 && s.classes.size() < special; ++cell)
    if (validJis(13, cell)) add(13, cell);
  // With 一 (cell 76 of row 16) fixed at 520, this block has to start at 445.
  for (int row = 16; row <= 47; ++row)
    for (int cell = 1; cell <= 94; ++cell)
      if (validJis(row, cell)) add(row, cell);
  // The outer loops walk the JIS cells, so the classes come out in code order whatever the order
  // of kLevel2. The break keeps a character listed twice there from getting two classes.
  for (int row = 48; row <= 84; ++row)
    for (int cell = 1; cell <= 94; ++cell) {
      const unsigned sjis = JisToSjis(row, cell);
      const char16_t code = TYRSjis::ToUnicode(sjis);
      for (const char16_t* p = kLevel2; *p; ++p)
        if (*p == code) {
          s.classes.push_back(Entry(sjis, code));
          break;
        }
    }
  int number = 0;
  for (uint16_t sjis : kVariants) {
    // Going through Entry folds full-width brackets to ASCII as was done for their classes.
    // Without that, the lookup of 0x8169 would search for U+FF08 and miss the class '('.
    const char16_t code = Entry(sjis, TYRSjis::ToUnicode(sjis)).code;
    ClassEntry v = Entry(sjis, code);
    // Entry may have taken a penalty from the table, such as 30 for 0x816B. A variant carries
    // none.
    v.condition = 0, v.penalty = 0;
    v.partner = s.Index(code);
    if (v.partner < 0) throw std::runtime_error("variant without a class");
    // The link runs both ways: the variant holds the class index, and the class holds -40 minus
    // the variant's number. The first variant, '(', has partner 40 and gives class 40 the partner
    // -40; the 21st gives its class -60. These values stay clear of -1, which means no variant.
    s.classes[v.partner].partner = -number - 40;
    s.variants.push_back(v);
    ++number;
  }

  struct Anchor {
    int index;
    char16_t code;
  };
  // Samples from the successive blocks, so that a gain or loss in one block shows up at the next
  // anchor. The last two check that the level-2 kanji start right after the level-1 ones, at 3410.
  const Anchor anchors[] = {
      {3, u'.'},     {5, u':'},     {10, u'゜'},   {11, u'´'},    {25, u'〇'},   {26, u'ー'},  {27, u'―'},
      {28, u'‐'},    {40, u'('},    {48, u'〈'},   {50, u'《'},   {58, u'+'},    {60, u'±'},   {63, u'='},
      {65, u'<'},    {73, u'°'},    {74, u'′'},    {120, u'∃'},   {128, u'≪'},   {142, u'0'},  {151, u'9'},
      {152, u'A'},   {177, u'Z'},   {178, u'a'},   {203, u'z'},   {210, u'が'},  {213, u'く'}, {253, u'へ'},
      {254, u'べ'},  {255, u'ぺ'},  {268, u'り'},  {277, u'ア'},  {280, u'エ'},  {282, u'カ'}, {302, u'タ'},
      {310, u'ト'},  {313, u'ニ'},  {316, u'ノ'},  {317, u'ハ'},  {326, u'ヘ'},  {327, u'ベ'}, {328, u'ペ'},
      {341, u'リ'},  {344, u'ロ'},  {351, u'Γ'},   {353, u'Λ'},   {354, u'Ξ'},   {357, u'Υ'},  {369, u'ι'},
      {520, u'一'},  {1299, u'工'}, {1695, u'十'}, {2021, u'千'}, {2595, u'二'}, {2604, u'日'}, {2712, u'八'},
      {3410, u'弌'}, {3411, u'丿'}};
  // The bounds test comes first, so a list that is too short ends in the exception and not in a
  // read past its end. The message gives the code found there as a decimal number, or 0 when the
  // index is out of range.
  for (const Anchor& a : anchors)
    if (a.index >= static_cast<int>(s.classes.size()) || s.classes[a.index].code != a.code)
      throw std::runtime_error("fixed class index " + std::to_string(a.index) + " holds " +
                               std::to_string(a.index < static_cast<int>(s.classes.size()) ? s.classes[a.index].code : 0));
  s.firstIdeograph = s.Index(u'亜');
  for (const char16_t* p = kSmallKana; *p; ++p) {
    // In Unicode a small kana stands directly before its large form (ぁ U+3041, あ U+3042). ヵ and ヶ
    // stand at the end of the katakana block, far from カ and ケ, and need their own cases.
    const char16_t large = *p == u'ヵ' ? u'カ' : *p == u'ヶ' ? u'ケ' : static_cast<char16_t>(*p + 1);
    s.smallForms.push_back({*p, s.Index(large)});
    s.verticalForms.push_back({*p, s.Index(large)});
  }
  // These two have classes of their own, so they map to themselves and do not belong in
  // smallForms.
  for (char16_t c : {u'、', u'。'}) s.verticalForms.push_back({c, s.Index(c)});
  s.gridVariety = true;
  return s;
}

// Call it when the classes and their partners are final, since the alternates copy entries and
// store class indexes. Clearing the list first makes a second call rebuild it and not double it.
void AddWornAlternates(ClassSet* set) {
  set->worn.clear();
  for (size_t c = 0; c < set->classes.size(); ++c) {
    const ClassEntry& e = set->classes[c];
    // The choice goes by code and partner, not by class bits, so hangul qualify too. ー is above
    // the limit but has a vertical variant, hence a partner other than -1, and is skipped.
    if (e.code < 0x3040 || e.partner != -1) continue;
    ClassEntry w = e;
    // The dictionary's table of class bits covers the classes alone, so an alternate needs no
    // bits.
    w.bits = 0;
    // The low part keeps the index of the class, and the added bit marks the record as an
    // alternate. AddAlternatesOnto tests for this bit.
    w.partner = dicfile::kWornAlternate | static_cast<int>(c);
    w.condition = 0;
    w.penalty = 0;
    set->worn.push_back(w);
  }
}

}  // namespace dicgen
