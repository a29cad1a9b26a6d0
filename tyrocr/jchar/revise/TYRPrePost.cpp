/*
 * Settles look-alike characters from the characters around them. A pre-pass joins loose voicing
 * marks and offers kana variants as candidates; then two passes walk the chain, with an optional
 * post-processor between them. For each record a pass tries the line rules in horizontal text,
 * skips what is fixed, loads the neighbours into members and lets the rule of the record's type
 * choose. The fix flag links the passes: a record fixed in the first is open only to the line
 * rules in the second. ApplyType reads the neighbour members, so FindContext has to run before it.
 */
#include "jchar/revise/TYRPrePost.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "jchar/CJapanese.h"

using namespace revise;

namespace {

// The look-alike types and their codes.
struct TypeGroup {
  int type;
  const char16_t* codes;
};
const TypeGroup kTypeGroups[] = {
    {0, u"V∨"}, {1, u"U∪"}, {2, u"+"}, {3, u"±"}, {4, u"<≪〈《く"}, {5, u"r「『"}, {6, u"∧"}, {7, u"三"},
    {8, u"Y"}, {9, u"丿"}, {10, u"!1Iil|⊥"}, {11, u"-·‐―ー一"}, {12, u"∃ヨ"}, {13, u"へべぺヘベペ"},
    {14, u"°゜"}, {15, u"´′"}, {16, u"8B"}, {17, u"7ア"}, {18, u"】"}, {19, u"]コ"}, {20, u"りリ"},
    {21, u"Qの"}, {22, u",.、。ヽ"}, {23, u"ぃェュ"}, {24, u"0Oo○〇"}, {25, u"タ夕"}, {26, u"カヵ力"},
    {27, u"ニ二"}, {28, u"エ工"}, {29, u"□ロ口"}, {30, u"ト卜"}, {31, u"Xx×"}, {32, u"J"}, {33, u"」』"},
    {34, u"∥"}, {35, u"¬"}, {36, u")}"}, {37, u"({"}, {38, u">≫〉》"}, {39, u"‘’"}, {40, u":="},
    {41, u"j"}, {42, u"っユ"}, {43, u"ソン"}, {44, u"問間"}, {45, u"はばぱ"}, {46, u"ひびぴ"},
    {47, u"ふぶぷ"}, {48, u"ぼぽ"}, {49, u"ハバパ八"}, {50, u"ヒビピ"}, {51, u"ブプ"}, {52, u"ホボポ"},
    {53, u"/〆ノ"}, {54, u"∇▽"}, {55, u"ヌ又"}, {56, u"b"}, {57, u"#井"}, {58, u"ゞヾ"}, {59, u"グダ"},
    {60, u"うろ"}, {61, u"しじ"}, {62, u"曰"}, {63, u"ι"}, {64, u"∠"}, {65, u"9g"}, {66, u"c"}, {67, u"Υ"},
    {68, u"∫"}, {69, u"ガ"}, {70, u"干"},
};

using TypeRow = std::pair<char16_t, int16_t>;

// Flattened on the first call into rows sorted by code, so that TypeOf can use a binary search.
const std::vector<TypeRow>& TypeTable() {
  static const std::vector<TypeRow> table = [] {
    std::vector<TypeRow> rows;
    for (const TypeGroup& g : kTypeGroups)
      for (const char16_t* c = g.codes; *c != 0; ++c) rows.emplace_back(*c, static_cast<int16_t>(g.type));
    std::sort(rows.begin(), rows.end());
    return rows;
  }();
  return table;
}

// Types held back from the first pass, so that their rules run only after the post-processor. Type
// 10 waits in vertical text only.
bool FirstPassExcluded(int type, bool horizontal) {
  static const int kExcluded[] = {2,  11, 12, 13, 17, 20, 21, 23, 25, 26, 27, 28, 29, 30, 42, 43, 44, 45,
                                  46, 47, 48, 49, 50, 51, 52, 53, 55, 57, 58, 59, 60, 62, 69, 70};
  if (!horizontal && type == 10) return true;
  return std::find(std::begin(kExcluded), std::end(kExcluded), type) != std::end(kExcluded);
}

bool IsKanjiNumeral(char16_t c) { return c != 0 && IsOneOf(c, u"〇一七万三九二五億兆八六十千四百"); }
bool IsCounter(char16_t c) { return c != 0 && IsOneOf(c, u"万倍億兆円分千台号名字年才日時月条枚次着秒行通部銭頁"); }
bool IsMath(char16_t c) { return c != 0 && IsOneOf(c, u"+-<=>¬±×÷⇒⇔∀∂∃∇∈∋√∝∞∠∧∨∩∪∫∬∴∵∽≒≠≡≦≧≪≫⊂⊃⊆⊇⊥⌒♀♂"); }
bool IsNumeric(char16_t c) { return IsDigit(c) || c == u',' || c == u'.'; }
bool IsLongBar(char16_t c, bool horizontal) {
  return c != 0 && IsOneOf(c, horizontal ? u"-‐―ー一" : u"-‐―ー");
}
bool IsKataBar(char16_t c) { return IsKata(c) || c == u'ー'; }
bool IsHiraBar(char16_t c) { return IsHira(c) || c == u'ー'; }

// Where the voiced or semi-voiced mark joins a kana: 1 voiced, 2 semi-voiced.
int MarkJoin(char16_t kana, char16_t mark) {
  static const char16_t kVoicable[] = u"かきくけこさしすせそたちつてとカキクケコサシスセソタチツテト";
  static const char16_t kSemi[] = u"はひふへほハヒフヘホ";
  // The return value is the distance in code from the plain kana. A round or unclear mark voices か
  // to が (+1) but makes は into ぱ (+2), as only the は row has semi-voiced forms; the marks of the
  // second list give +1 for both rows.
  if (IsOneOf(mark, u"^¨°‘“゜")) {
    if (IsOneOf(kana, kVoicable)) return 1;
    if (IsOneOf(kana, kSemi)) return 2;
  } else if (IsOneOf(mark, u"”゛")) {
    if (IsOneOf(kana, kVoicable) || IsOneOf(kana, kSemi)) return 1;
  }
  return 0;
}

}  // namespace

int TYRPrePost::TypeOf(char16_t code) {
  const auto& t = TypeTable();
  // INT16_MIN sorts before each type number, so the search lands on the code's own row if there is
  // one.
  const auto it = std::lower_bound(t.begin(), t.end(), TypeRow{code, INT16_MIN});
  return it != t.end() && it->first == code ? it->second : -1;
}

void TYRPrePost::PutFirst(char16_t code, _TYRCandInf* r) {
  int k = 0;
  while (k < TYR::tagITYRCandInf::kCands && r->GetCode(k) != 0 && r->GetCode(k) != code) ++k;
  if (k < TYR::tagITYRCandInf::kCands && r->GetCode(k) == code) {
    // The value is read before the shift overwrites slot k. Candidates A, B, C with C asked for
    // become C, A, B.
    const uint16_t v = r->GetValue(k);
    for (int i = k; i > 0; --i) r->cand[i] = r->cand[i - 1];
    r->cand[0].Set(code, v);
  } else {
    const uint16_t v = r->GetValue(0);
    for (int i = TYR::tagITYRCandInf::kCands - 1; i > 0; --i) r->cand[i] = r->cand[i - 1];
    r->cand[0].Set(code, v);
  }
  r->SetFix(true);
}

void TYRPrePost::PrePass(_TYRCandInf* chain) {
  if (chain == nullptr) return;
  // Starts at the second record: a mark needs a kana before it, and the head is thus never freed
  // here, so the caller's pointer stays valid.
  for (_TYRCandInf* cur = Next(chain); cur != nullptr; cur = Next(cur)) {
    _TYRCandInf* prev = Prev(cur);
    if (horizontal_ && prev != nullptr) {
      const int join = MarkJoin(Code(prev), Code(cur));
      if (join != 0) {
        prev->cand[0].SetCode(static_cast<uint16_t>(Code(prev) + join));
        cur->RemoveMe();
        ITYRCandInfBase::DestroyOne(cur);
        // Steps back to the joined kana, so the loop goes on with the record after the freed mark
        // and the katakana step below sees the new code. This can make cur the head, which gets no
        // variants.
        cur = prev;
      }
    }
    const char16_t k = Code(cur);
    if (cur != chain && IsKata(k)) {
      // The plain, voiced and semi-voiced forms are offered 2 % behind the first candidate: a
      // value of 500 gives 510.
      const uint16_t d = static_cast<uint16_t>(cur->GetValue(0) * 102 / 100);
      const char16_t b = CJapanese::BaseChar(k);
      cur->SetNth(1, b, d);
      if (const unsigned e = CJapanese::Dakutenable(b)) cur->SetNth(1, static_cast<char16_t>(b + e), d);
      if (const unsigned h = CJapanese::Handakutenable(b)) cur->SetNth(1, static_cast<char16_t>(b + h), d);
    }
  }
}

void TYRPrePost::FindContext(_TYRCandInf* r) {
  // A missing neighbour is null and its code 0, which belongs to none of the character classes.
  // Line feeds are skipped as blanks, so the context reaches across lines.
  prev1_ = PrevNonBlank(r);
  prev2_ = PrevNonBlank(prev1_);
  next1_ = NextNonBlank(r);
  next2_ = NextNonBlank(next1_);
  prev1Code_ = Code(prev1_);
  prev2Code_ = Code(prev2_);
  next1Code_ = Code(next1_);
  next2Code_ = Code(next2_);
  _TYRCandInf* before = Prev(r);
  blankBefore_ = IsBlank(before) ? before : nullptr;
}

bool TYRPrePost::LineRules(_TYRCandInf* r) {
  const char16_t c = Code(r);
  _TYRCandInf* prev = Prev(r);
  _TYRCandInf* after = Next(r);
  if (c == u'-' || c == u'―' || c == u'一') {
    // A bar that is not fixed ends here and does not reach the type rules.
    if (!r->IsFix()) return true;
    FindContext(r);
    // Between two hiragana or two katakana a fixed bar may be the long-vowel bar, so it is
    // released and ー becomes the second candidate, one behind the first: 300 gives 301.
    if ((IsHiraBar(prev1Code_) && IsHiraBar(next1Code_)) || (IsKataBar(prev1Code_) && IsKataBar(next1Code_))) {
      r->SetFix(false);
      int p = 1;
      while (p < TYR::tagITYRCandInf::kCands && r->GetCode(p) != 0 && r->GetCode(p) != u'ー') ++p;
      // When ー is not listed, the last slot is given up for it.
      if (p >= TYR::tagITYRCandInf::kCands || r->GetCode(p) != u'ー') p = TYR::tagITYRCandInf::kCands - 1;
      for (int i = p; i > 1; --i) r->cand[i] = r->cand[i - 1];
      r->cand[1].Set(u'ー', static_cast<uint16_t>(r->GetValue(0) + 1));
      return true;
    }
    return false;
  }
  if (c == u'J') {
    if (r->IsFix() || IsLatin(Code(prev)) || IsLatin(Code(after)) || prev == nullptr || prev->IsCR()) return false;
    bool open = false;
    // Walks back on the same line: 「 met first means a bracket is open, 」 met first that it was
    // closed already.
    for (_TYRCandInf* x = prev; x != nullptr && !x->IsCR(); x = Prev(x)) {
      if (Code(x) == u'」') break;
      if (Code(x) == u'「') {
        open = true;
        break;
      }
    }
    if (!open) return false;
    PutFirst(u'」', r);
    r->SetHankaku(false);
    return true;
  }
  if (c == u'r' || c == u'Γ') {
    if (c == u'r' && (IsLatin(Code(prev)) || IsLatin(Code(after)))) return false;
    // The mirror case: a 」 ahead on the line, with no other 「 before it, shows that r opens the
    // bracket. The fix flag is not asked, so a fixed record can still change.
    for (_TYRCandInf* x = after; x != nullptr; x = Next(x)) {
      if (x->IsCR() || Code(x) == u'「') return false;
      if (Code(x) == u'」') {
        PutFirst(u'「', r);
        r->SetHankaku(false);
        return true;
      }
    }
  }
  return false;
}

void TYRPrePost::RunPass(_TYRCandInf* chain, bool firstPass) {
  head_ = chain;
  for (_TYRCandInf* r = chain; r != nullptr; r = Next(r)) {
    // Comes before the fix test because the bar and r rules also act on fixed records.
    if (horizontal_ && LineRules(r)) continue;
    if (r->IsFix()) continue;
    // Looked up anew for each record, as rules on earlier records may have changed their codes.
    FindContext(r);
    const int type = TypeOf(Code(r));
    if (type < 0 || (firstPass && FirstPassExcluded(type, horizontal_))) continue;
    ApplyType(type, r);
  }
}

void TYRPrePost::ApplyType(int type, _TYRCandInf* r) {
  const char16_t c = Code(r), p1 = prev1Code_, p2 = prev2Code_, n1 = next1Code_, n2 = next2Code_;
  // `to` sets the character and fixes the record, `fix` keeps the reading and fixes it; a plain
  // return leaves the record open, so a later pass may try again. T asks whether the dictionary
  // core accepts a character.
  auto to = [&](char16_t x) { PutFirst(x, r); };
  auto fix = [&] { r->SetFix(true); };
  switch (type) {
    case 0:
    case 1: {
      const char16_t x = type == 0 ? u'V' : u'U';
      const bool left = prev1_ == nullptr || IsLatin(p1);
      const bool right = next1_ == nullptr || IsLatin(n1);
      if (T(x) && left && right) return to(x);
      return fix();
    }
    case 2:
      if (T(u'十')) {
        if (IsKanjiNumeral(p1) || IsKanjiNumeral(n1)) return to(u'十');
      } else if (T(u'+')) {
        return to(u'+');
      }
      return fix();
    case 3:
      if (T(u'±') && p1 < 0x4E00 && IsAlnum(n1)) return to(u'±');
      return fix();
    case 4:
      if (!horizontal_ && T(u'く') && c == u'く') return to(u'く');
      if (c != u'く') {
        static const char16_t kClose[] = u">〉》≫";
        static const char16_t kOpen[] = u"<〈《≪";
        // The first closing bracket ahead on the line picks its opening partner at the same index:
        // 《 with 〉 ahead becomes 〈. When the dictionary core refuses the partner, the walk goes on
        // to the next closing bracket.
        for (_TYRCandInf* x = Next(r); x != nullptr && !x->IsCR(); x = Next(x)) {
          const char16_t* at = std::char_traits<char16_t>::find(kClose, 4, Code(x));
          if (at == nullptr) continue;
          const char16_t o = kOpen[at - kClose];
          if (T(o)) return to(o);
        }
      }
      return fix();
    case 5:
      if (horizontal_) {
        if (T(u'r') && IsLatin(p1) && (IsLatin(p2) || IsLatin(n1))) return to(u'r');
        if (T(u'Γ') && IsGreek(p1) && (IsGreek(p2) || IsGreek(n1))) return to(u'Γ');
      }
      return fix();
    case 6:
    case 7:
    case 8: {
      const char16_t x = type == 6 ? u'Λ' : type == 7 ? u'Ξ' : u'Υ';
      if (!T(x)) return;
      if (IsGreek(p1) || IsGreek(n1)) return to(x);
      return fix();
    }
    case 9:
      if (!T(u'ノ')) return;
      if (IsKataBar(p1) || IsKataBar(n1)) return to(u'ノ');
      return fix();
    case 10:
      if (!horizontal_) {
        // In a column the long bar runs downwards and can be read as |; after kana it becomes ー,
        // otherwise ―.
        if (T(u'ー') && (IsKataBar(p1) || IsHira(p1)) && c == u'|') return to(u'ー');
        if (T(u'―') && c == u'|') return to(u'―');
      }
      if (T(u'1') && IsOneOf(c, u"1lI") && IsCounter(n1)) return to(u'1');
      if (T(u'1') && IsDigit(p1) && IsDigit(n1)) return to(u'1');
      if (c == u'1') {
        if (T(u'I') && IsUpper(p1) && IsUpper(n1)) return to(u'I');
        if (T(u'l') && IsLower(n1) && IsLatin(p1)) return to(u'l');
      }
      return fix();
    case 11:
      if (T(u'ー') && c != u'·' && (IsKataBar(p1) || IsHira(p1))) {
        // A blank directly before the bar holds the change back and leaves the record unfixed.
        if (blankBefore_ == nullptr) return to(u'ー');
        return;
      }
      if (horizontal_ && T(u'一') && (IsCounter(n1) || IsKanjiNumeral(n1)) && IsOneOf(c, u"―‐-一")) return to(u'一');
      return fix();
    case 12:
      if (T(u'∃') && (IsMath(p1) || IsLatin(n1) || IsGreek(n1) || IsMath(n1))) return to(u'∃');
      return fix();
    case 13: {
      // The voicing is kept and only the script changes: べ beside katakana becomes ベ, and ベ
      // without such a neighbour becomes べ.
      const int form = IsOneOf(c, u"へヘ") ? 0 : IsOneOf(c, u"べベ") ? 1 : 2;
      static const char16_t kKata[] = u"ヘベペ";
      static const char16_t kHira[] = u"へべぺ";
      if (IsKataBar(p1) || IsKataBar(n1)) {
        if (T(kKata[form])) to(kKata[form]);
      } else if (T(kHira[form])) {
        to(kHira[form]);
      }
      return;
    }
    case 14:
      if (IsAlnum(p1)) {
        if (T(u'°')) return to(u'°');
      } else if (T(u'゜')) {
        return to(u'゜');
      }
      return fix();
    case 15:
      if (IsDigit(p1)) {
        if (T(u'′')) to(u'′');
      } else if (T(u'´')) {
        to(u'´');
      }
      return;
    case 16:
      if (T(u'8') && (IsCounter(n1) || (IsNumeric(p1) && IsNumeric(n1)))) return to(u'8');
      return fix();
    case 17:
      // A separator after a digit counts as well: in 3.ア the last character becomes 7.
      if (T(u'7') && (IsDigit(p1) || ((p1 == u',' || p1 == u'.') && IsDigit(p2)))) return to(u'7');
      if (T(u'ア') && (IsKataBar(p1) || IsKataBar(n1))) return to(u'ア');
      return fix();
    case 18:
      if (horizontal_ && T(u'1') && IsNumeric(p1) && IsNumeric(n1)) return to(u'1');
      return fix();
    case 19:
      if (T(u'1') && IsNumeric(p1) && IsNumeric(n1)) return to(u'1');
      return fix();
    case 20:
      if (T(u'リ') && IsKataBar(p1) && (IsKataBar(n1) || n1 == u'、' || n1 == u'。')) return to(u'リ');
      if (T(u'り') && ((IsKanji(p1) && IsKanji(n1)) || (IsHiraBar(p1) && (IsHiraBar(n1) || n1 == u'、' || n1 == u'。'))))
        return to(u'り');
      return fix();
    case 22:
      if (T(u'.') && c == u'。' && IsDigit(p1)) return to(u'.');
      return fix();
    case 24:
      // The order settles overlaps: kanji zero first, then the digit, then the letter. 二O gives 〇,
      // 3,O gives 0, and O between capitals stays a letter.
      if (T(u'〇') && (IsKanjiNumeral(p1) || ((p1 == u'、' || p1 == u'·') && IsKanjiNumeral(p2)) ||
                      ((n1 == u'、' || n1 == u'·') && IsKanjiNumeral(n2))))
        return to(u'〇');
      if (T(u'0') && (((p1 == u',' || p1 == u'.') && IsDigit(p2)) || (IsNumeric(p1) && IsCounter(n1)) ||
                      ((n1 == u',' || n1 == u'.') && IsDigit(n2))))
        return to(u'0');
      if (T(u'O') && IsUpper(p1) && IsUpper(n1)) return to(u'O');
      if (c == u'○') {
        if (T(u'O') && (IsUpper(p1) || IsUpper(n1))) return to(u'O');
        if (T(u'o') && IsLower(p1) && IsLower(n1)) return to(u'o');
      }
      if (c == u'O' && T(u'o') && IsLower(p1) && IsLower(n1)) return to(u'o');
      return fix();
    case 25:
      if (T(u'タ') && (IsKataBar(p1) || IsKataBar(n1))) return to(u'タ');
      return fix();
    case 26:
      if (T(u'カ')) {
        // 三カ月 takes the small ヵ, which is why this test comes before the one for katakana
        // neighbours.
        if ((IsKanjiNumeral(p1) || IsDigit(p1)) && IsCounter(n1)) return to(u'ヵ');
        if (IsKataBar(p1) || IsKataBar(n1)) return to(u'カ');
      }
      return fix();
    case 27: {
      // next1_ skips line feeds, so the end of the line is looked for in the direct follower.
      _TYRCandInf* after = Next(r);
      if (T(u'ニ') && (after == nullptr || after->IsCR()) && IsKataBar(p1)) return to(u'ニ');
      if (IsKanji(p1) && IsKanji(n1)) {
        // Between kanji the katakana is wanted only before 長 or 短, as in ニ長調; otherwise 二 is.
        if (n1 == u'長' || n1 == u'短') {
          if (T(u'ニ')) return to(u'ニ');
          return;
        }
        if (T(u'二')) return to(u'二');
        return;
      }
      if (T(u'ニ') && (IsOneOf(p1, u"ャュョッ") || (IsKataBar(p1) && (IsKataBar(n1) || IsLongBar(n1, horizontal_)))))
        return to(u'ニ');
      if (T(u'二') && (IsKanjiNumeral(n1) || IsCounter(n1))) return to(u'二');
      return fix();
    }
    case 28:
      if (T(u'エ') && IsKataBar(p1) && (IsKataBar(n1) || IsLongBar(n1, horizontal_))) return to(u'エ');
      if (T(u'工') && IsKanji(p1) && IsKanji(n1)) return to(u'工');
      return fix();
    case 29: {
      const bool kp = IsKataBar(p1), kn = IsKataBar(n1);
      const bool sp = p1 == u'、' || p1 == u'。', sn = n1 == u'、' || n1 == u'。';
      if (T(u'ロ') && ((kp && kn) || (sp && kn) || (kp && sn) || (kp && IsLongBar(n1, horizontal_)))) return to(u'ロ');
      return fix();
    }
    case 30:
      if (T(u'ト') && (IsKataBar(p1) || IsLongBar(p2, horizontal_)) && (IsKataBar(n2) || IsLongBar(n1, horizontal_)))
        return to(u'ト');
      return fix();
    case 32:
    case 41:
      if (T(u'丿') && IsKanji(p1) && IsKanji(n1)) return to(u'丿');
      return fix();
    case 33:
      if (T(u'J') && IsLatin(n1)) return to(u'J');
      return fix();
    case 34:
      if (!horizontal_ && T(u'=')) return to(u'=');
      return fix();
    case 37:
      if (horizontal_ && T(u'1') && c == u'{' && IsNumeric(p1) && IsNumeric(n1)) return to(u'1');
      return fix();
    case 49:
      if (T(u'八') && IsOneOf(n1, u"ヵヶカケ") && (n2 == u'月' || n2 == 0xE574)) return to(u'八');
      if (c == u'八' && IsKataBar(p1) && IsKataBar(n1)) {
        // The first listed ハ, バ or パ wins, so a voiced form that ranks before the plain one is
        // kept; ハ is the fallback.
        for (int i = 1; i < TYR::tagITYRCandInf::kCands && r->GetCode(i) != 0; ++i)
          if (IsOneOf(r->GetCode(i), u"ハバパ")) return to(r->GetCode(i));
        if (T(u'ハ')) return to(u'ハ');
        return;
      }
      if (T(u'八') && (IsCounter(n1) || IsKanjiNumeral(p1) || IsKanjiNumeral(n1))) return to(u'八');
      return fix();
    case 62:
      // 曰く is a word of its own, so 曰 stays before く.
      if (T(u'日') && n1 != u'く') return to(u'日');
      return fix();
    case 63:
    case 67: {
      const char16_t x = type == 63 ? u'ι' : u'Υ';
      if (T(x)) {
        if (IsGreek(p1) || IsGreek(n1)) return to(x);
        return fix();
      }
      // Reached when the Greek letter is not accepted; ( or T is then tried in its place.
      const char16_t other = type == 63 ? u'(' : u'T';
      if (T(other)) return to(other);
      return fix();
    }
    case 65:
      if (T(u'9') && ((IsNumeric(p1) && IsNumeric(n1)) || IsCounter(n1))) return to(u'9');
      return fix();
    case 68:
      if (T(u'5') && (IsNumeric(p1) || IsNumeric(n1) || IsCounter(n1))) return to(u'5');
      return fix();
    case 69:
      if (T(u'が') && !IsKataBar(p1) && !IsKataBar(n1) && !IsOneOf(n1, u"はがのをにと")) return to(u'が');
      return fix();
    case 70:
      if (T(u'千') && (IsCounter(n1) || IsKanjiNumeral(n1))) return to(u'千');
      return fix();
    default:
      // Types without a rule of their own keep their reading and are fixed.
      return fix();
  }
}

void ReviseByCharType(const ReviseEnv& env, bool englishMode, IRevisePost* post, _TYRCandInf* chain, bool strict) {
  if (englishMode || chain == nullptr) return;
  TYRPrePost pass(env.horizontal, env.dic);
  pass.PrePass(chain);
  pass.RunPass(chain, true);
  if (post != nullptr) {
    // The strict setting holds only for this call of Do. Do has to leave the first record in
    // place, since the second pass starts from the same pointer.
    post->SetStrictCand(strict);
    post->Do(chain);
    post->SetStrictCand(false);
  }
  pass.RunPass(chain, false);
}
