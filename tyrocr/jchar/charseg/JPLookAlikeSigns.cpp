// Look-alike correction, Latin letters, Greek letters and signs: brackets
// that read as zero, corner brackets read as square ones, plus against the
// kanji ten, punctuation, slashes, digits against letters and katakana,
// letters whose case or alphabet the neighbours tell, and the signs that
// stand for letters.
#include "jchar/CJapanese.h"
#include "jchar/charseg/JPLookAlikeStep.h"

#include <algorithm>

using namespace lookalike;

namespace {

bool Either(char16_t P, char16_t N, bool (*test)(char16_t)) { return test(P) || test(N); }
bool Both(char16_t P, char16_t N, bool (*test)(char16_t)) { return test(P) && test(N); }
bool NotOlo(char16_t c) { return IsLetter(c) && !In(c, u"Olo"); }
// An arrow ↑ or ↓ in a horizontal line whose box is at most half as wide as
// high: narrower than the arrows of the Japanese fonts, as wide as a stem.
bool NarrowArrow(bool horizontal, char16_t c0, int width, int height) {
  return horizontal && In(c0, u"↑↓") && width * 2 <= height;
}

}  // namespace

// A worn full stop falls apart into an open ring that reads as a closing
// bracket or a ring sign: a mark at most two fifths of the line's
// character height both ways, sitting low after Japanese text in a
// horizontal line.
bool RecogLineStrJP::SmallLowMark(const LookAlikeStep& s) const {
  const int size = m_nCharHeight;
  return s.horizontal && IsJapanese(s.P) && size > 0 && s.c->Width() * 5 <= size * 2 &&
         s.c->Height() * 5 <= size * 2 && s.IsLowPos(s.Prev());
}

// The iteration marks repeat the kana before them: ヽ and ヾ follow a
// katakana, ゝ and ゞ a hiragana. Read after anything else (or first in the
// text), the mark is a comma that its place in the line ranked as the
// look-alike: the comma is taken when the classifier offers it, or when the
// box is at most two fifths of the line's character height both ways.
bool RecogLineStrJP::IterationMarkOutOfPlace(const LookAlikeStep& s) const {
  const char16_t f = s.First();
  const bool katakanaMark = In(f, u"ヽヾ"), hiraganaMark = In(f, u"ゝゞ");
  if (!katakanaMark && !hiraganaMark) return false;
  if (katakanaMark ? IsKatakana(s.P) : IsHiragana(s.P)) return false;
  const int size = m_nCharHeight;
  return s.c->IsNominated(u'、') >= 0 ||
         (size > 0 && s.c->Width() * 5 <= size * 2 && s.c->Height() * 5 <= size * 2);
}

// A corner bracket at low resolution or worn thin reads as the square
// bracket or the frame it resembles (「 as [ or 口, 」 as ] or ∃), and the
// classifier may not offer it at all. A square bracket or a frame spans
// the line from its upper line to its base line; the corner brackets are
// narrow strokes that stand in the upper or the lower part of the line. So
// a box at most half as wide as high and at least half the line's height,
// read as such a look-alike or offering the corner bracket, in a
// horizontal line, is the opening bracket when it starts at the upper line
// and keeps an eighth of the line's height clear of the base line, with
// Japanese text after it and no Latin letter or digit before it, and the
// closing bracket the other way round. The base line (upper line) is the
// lowest (highest) of the line's mean and the Japanese characters beside
// the box: kana sit higher than kanji, and a line of katakana has a high
// mean base line. A worn bracket may also read as a look-alike of its arm
// and stem, or as a character the classifier is unsure of: then it spans
// three quarters of the line's height, and its open side keeps a quarter of
// it clear of its neighbour.
char16_t RecogLineStrJP::CornerBracketByPlace(const LookAlikeStep& s) {
  if (!s.horizontal) return 0;
  int upper = s.line->UpperLine(), base = s.line->BaseLine();
  for (const Rec* r : {s.Prev(), s.Next()})
    if (r != nullptr && IsJapanese(r->GetCode(0)))
      upper = std::min(upper, r->Top()), base = std::max(base, r->Bottom());
  const int h = base - upper, top = s.c->Top(), bottom = s.c->Bottom(), height = s.c->Height();
  if (h <= 0 || s.c->Width() * 2 > height || height * 2 < h) return 0;
  auto latin = [](char16_t c) { return IsLetter(c) || IsDigit(c); };
  const bool nearUpper = top * 8 <= upper * 8 + h, nearBase = bottom * 8 >= base * 8 - h;
  const int worn = BracketReading(s);
  const bool lookAlike = worn == kBracketLookAlike, unsure = worn == kBracketUnsure && height * 4 >= h * 3;
  const bool opening = In(s.c0, u"[口") || s.c->IsNominated(u'「') >= 0 || lookAlike ||
                       (unsure && GapBeside(s, true) * 4 >= h);
  const bool closing = In(s.c0, u"]∃") || s.c->IsNominated(u'」') >= 0 || lookAlike ||
                       (unsure && GapBeside(s, false) * 4 >= h);
  if (opening && nearUpper && !nearBase && IsJapanese(s.N) && !latin(s.P))
    return u'「';
  if (closing && nearBase && !nearUpper && IsJapanese(s.P) && !latin(s.N))
    return u'」';
  return 0;
}

// Down a vertical line a long-vowel mark set flat (a face without vertical
// forms, or marks set upright) reads as an arrow. A long thin stroke (one
// side at least twice the other) read as an arrow after katakana, before
// no Latin letter or digit, is the mark: the kana rules after it (タ
// against 夕) need it now, where the context pass would settle it later.
bool RecogLineStrJP::LongVowelDown(const LookAlikeStep& s) {
  if (s.horizontal || !In(s.c0, u"→←") || !IsKataLong(s.P) || IsLetter(s.N) || IsDigit(s.N)) return false;
  const int w = s.c->Width(), h = s.c->Height();
  return std::max(w, h) >= 2 * std::min(w, h);
}

// The stem of a serifed l or I whose ends are wedges reads as an arrow. A
// box at most half as wide as it is high beside a Latin letter in a
// horizontal line is the letter: l beside a small letter, else I. A
// neighbour that is itself a stem (1 l I |, still undecided, as in "ful↓")
// lets the letter beyond it count. Arrows between Japanese characters or
// digits stay.
char16_t RecogLineStrJP::StemInLatinWord(const LookAlikeStep& s) {
  if (!NarrowArrow(s.horizontal, s.c0, s.c->Width(), s.c->Height())) return 0;
  const char16_t before = In(s.P, u"1lI|") ? s.P2 : s.P;
  const char16_t after = In(s.N, u"1lI|") ? s.N2 : s.N;
  if (Either(before, after, IsLower)) return u'l';
  if (Either(before, after, IsUpper)) return u'I';
  return 0;
}

// The serifed digit one, whose flag and foot are wedges, reads as an arrow
// before a number ("約↓,500", "↑0時"). A box at most half as wide as high
// in a horizontal line, directly before a digit or before a comma or full
// stop and a digit, and no taller than that digit by a tenth, is the one.
// An arrow of the Japanese fonts rises above the digits' height, so an
// arrow before a number stays.
bool RecogLineStrJP::OneBeforeDigits(const LookAlikeStep& s) {
  if (!NarrowArrow(s.horizontal, s.c0, s.c->Width(), s.c->Height())) return false;
  const Rec* digit = s.Next();
  if (digit != nullptr && In(digit->GetCode(0), u",.")) {
    const size_t after = static_cast<size_t>(s.k) + 2;
    digit = after < s.chain.size() ? s.chain[after] : nullptr;
  }
  return digit != nullptr && IsDigit(digit->GetCode(0)) && s.c->Height() * 10 <= digit->Height() * 11;
}

// The serifed l's of a Latin word read as digit ones or bars ("fu11" for
// "full", "11st" for "list"). A run of two or more stems (1 l I |) with a
// small letter on one side is the letter l, unless a digit stands on either
// side, a counter follows, or a digit and its separator come before it: a
// number stays a number ("11台", "No.11"). A run between Japanese
// characters stays as read ("11" or "ll" alone cannot be told apart).
char16_t RecogLineStrJP::StemRunInLatinWord(const LookAlikeStep& s) {
  constexpr std::u16string_view stems = u"1lI|";
  if (!s.horizontal || !In(s.c0, stems)) return 0;
  const int n = static_cast<int>(s.chain.size());
  auto code = [&s, n](int i) -> char16_t { return i >= 0 && i < n ? s.chain[i]->GetCode(0) : 0; };
  int first = s.k, last = s.k;
  while (In(code(first - 1), stems)) --first;
  while (In(code(last + 1), stems)) ++last;
  if (first == last) return 0;
  const char16_t before = code(first - 1), after = code(last + 1);
  if (IsDigit(before) || IsDigit(after) || IsCounter(after)) return 0;
  if (In(before, u",.") && IsDigit(code(first - 2))) return 0;
  return IsLower(before) || IsLower(after) ? u'l' : 0;
}

// Where a face draws its capitals and ascenders at one height, the capital
// I and the small l are one stem. No English word begins with l and a
// consonant other than l or y, and many begin with I and one ("In", "If",
// "It", "Info", "Image"): a stem ranked as a letter that begins a word
// (after no letter or digit) before such a small consonant is the I.
bool RecogLineStrJP::CapitalIBeginsWord(const LookAlikeStep& s) {
  return s.horizontal && In(s.c0, u"lI|") && In(s.a, u"lI|") && !IsLetter(s.P) && !IsNumeric(s.P) &&
         IsLower(s.N) && !In(s.N, u"aeiouly");
}

// A stem that the classifier reads first as l but that ranks as the digit
// one, before a small letter and another letter and after no digit, is the
// l that begins a word ("list" read "11st" once its i also became a one).
bool RecogLineStrJP::LStartsLatinWord(const LookAlikeStep& s) {
  return s.horizontal && s.c0 == u'l' && s.a == u'1' && !IsNumeric(s.P) && IsLower(s.N) && IsLetter(s.N2);
}

// A worn 一 down a vertical line keeps little more than the wedge at its
// end, or a short stretch of its bar, and reads as a quote, a dot, a
// macron or an arrow. Such a mark, flat (at least 1.3 times as wide as
// high) between kanji or hiragana, is the 一 when the classifier offers
// it within kWornBarMargin of the first reading, or when it stands after a
// number prefix (第‘週) or before a counter or kanji numeral, as the dash
// rule settles a dash there; read first as 一 (tied with a dot), it stays
// 一. Beside katakana (a middle dot) and in horizontal lines the mark stays.
bool RecogLineStrJP::WornBarDown(const LookAlikeStep& s) {
  if (s.horizontal || s.endOfLine || !In(s.c0, u"‘’`'·¯→←一")) return false;
  if (s.c->Width() * 10 < s.c->Height() * 13) return false;
  auto japanese = [](char16_t c) { return IsKanji(c) || IsHiragana(c); };
  if (!japanese(s.P) || !japanese(s.N)) return false;
  const int p = s.c->IsNominated(u'一');
  if (p >= 0 && s.c->GetValue(p) - s.c->GetValue(0) <= kWornBarMargin) return true;
  return IsNumberPrefix(s.P) || IsKanjiNumeral(s.N) || IsCounter(s.N);
}

bool RecogLineStrJP::SignRule(LookAlikeStep& s) {
  const char16_t c0 = s.c0, a = s.a, P = s.P, P2 = s.P2, N = s.N, N2 = s.N2;
  // The centre of the character across the line in percent of the line's
  // character size.
  const int centre = s.c->GetCenter();
  if (LongVowelDown(s)) {
    s.Make(u'ー');
  } else if (In(c0, u"({")) {
    if (!s.horizontal) return true;
    Rec* next = s.Next();
    if (next != nullptr && next->GetCode(0) == u')') {
      // "()" closed on nothing is a zero or an O.
      next->SetCode(0, 32, static_cast<uint16_t>(next->GetValue(0)), s.dic);
      s.Make(IsNumeric(P) || IsNumeric(N2) ? u'0' : u'O');
    } else if (c0 == u'{' && IsNumeric(P) && IsNumeric(N)) {
      s.Make(u'1');
    } else if (N2 == u')') {
      s.Make(u'(');
    } else {
      s.Keep();
    }
  } else if (In(c0, u")}")) {
    if (P2 == u'(') s.Make(u')');
    else s.Keep();
  } else if (c0 == u'+') {
    if (IsKanjiNumeral(P) || IsKanjiNumeral(N)) s.Make(u'十');
    else if ((IsKanji(P) || IsKanaLong(P)) && (IsKanji(N) || IsKanaLong(N))) s.Make(u'十');
    else s.Make(u'+');
  } else if (In(c0, u",.、。ヽ")) {
    switch (a) {
      case u',': s.Make(u','); break;
      case u'、': s.Make(u'、'); break;
      case u'。': s.Make(IsDigit(P) ? u'.' : u'。'); break;
      case u'.': s.Make(u'.'); break;
      case u'ヽ': s.Make(u'ヽ'); break;
      default: s.Keep();
    }
    if (s.First() == u'·' && s.horizontal && s.IsLowPos(s.Prev())) s.Make(u'.');
    // A worn comma or full stop that loses its tail or its ring reads as a
    // Latin full stop; after Japanese text, not before a letter or digit,
    // the Japanese mark ranked after it is taken.
    const char16_t second = s.c->GetCode(1);
    if (s.First() == u'.' && s.horizontal && IsJapanese(P) && !IsLetter(N) && !IsDigit(N) && In(second, u"、。"))
      s.Make(second);
  } else if (In(c0, u"/〆ノ")) {
    if (!s.rejected) return true;
    if (Either(P, N, IsKataLong)) s.Make(u'ノ');
    else if (IsLetter(P) || IsDigit(P) || IsLetter(N) || IsDigit(N)) s.Make(u'/');
    else s.Keep();
  } else if (In(c0, u"7フ了")) {
    if (!s.rejected) s.Keep();
    else if (IsDigit(P) || (IsDigit(P2) && In(P, u",."))) s.Make(u'7');
    else if (IsKataLong(P) || IsKatakana(N)) s.Make(u'フ');
    else if (IsDigit(N)) s.Make(u'7');
    else if (N == u'ー') s.Make(u'フ');
    else s.Keep();
  } else if (In(c0, u"8B")) {
    if (!s.endOfLine && s.rejected && (Both(P, N, IsNumeric) || IsCounter(N))) s.Make(u'8');
    else s.Keep();
  } else if (In(c0, u"9g")) {
    if (Both(P, N, IsNumeric)) s.Make(u'9');
    else if (NotOlo(P) && NotOlo(N)) s.Make(u'g');
    else if (IsCounter(N)) s.Make(u'9');
    else s.Keep();
  } else if (In(c0, u"<≪〈《く")) {
    const bool lineCloses = s.LineHas(u'〉') || s.LineHas(u'》') || s.LineHas(u'>') || s.LineHas(u'≫');
    // What a kana ending before a kanji is measured against: that kanji, or
    // the character before it where the line breaks after it.
    const Rec* reference = s.endOfLine ? s.Prev() : s.Next();
    if (!s.horizontal && a == u'く') s.Make(u'く');
    else if (!s.endOfLine && Both(P, N, IsKanaLong)) s.Make(u'く');
    // The kana ending of a word written with a kanji (低く, 多くの): not
    // where the line closes such a bracket or sign.
    else if (s.horizontal && !s.endOfLine && IsKanji(P) && IsKanaLong(N) && !lineCloses)
      s.Make(u'く');
    // The same before a kanji (多く出る, よく育つ; also where the line
    // breaks after the kana), for a mark nearly as tall as its reference: a
    // less-than sign is shorter.
    else if (s.horizontal && (IsKanji(P) || IsKanaLong(P)) && IsKanji(N) && !lineCloses && reference != nullptr &&
             s.c->Height() * 4 >= reference->Height() * 3)
      s.Make(u'く');
    else if (!s.horizontal) s.Keep();
    else if (a == 0xFFFF) {
      if (c0 == u'く') s.Make(u'〈');
    } else if (s.LineHas(u'〉')) {
      s.Make(u'〈');
    } else if (s.LineHas(u'>')) {
      s.Make(u'<');
    } else if (a == u'〈') {
      s.Make(u'く');
    } else {
      s.Keep();
    }
  } else if (In(c0, u"Cc")) {
    s.Keep();
    if (s.First() == u'c' && Both(P, N, IsUpper)) s.Make(u'C');
  } else if (c0 == u'J') {
    if (a == u'J') s.Make(Both(P, N, IsKanji) ? u'丿' : u'J');
    else if (a == u'j') s.Make(u'j');
  } else if (In(c0, u"」』⊃◯") && SmallLowMark(s)) {
    s.Make(u'。');
  } else if (In(c0, u"」』")) {
    if (s.horizontal && !s.endOfLine && IsLetter(N)) s.Make(u'J');
    else s.Keep();
  } else if (In(c0, u"U∪")) {
    if (Both(P, N, IsLower)) s.Make(u'u');
    else if (Both(P, N, IsLetter)) s.Make(u'U');
    else if (!s.TryMake(u'U')) s.Keep();
  } else if (In(c0, u"V∨")) {
    if (Either(P, N, IsLower)) s.Make(u'v');
    else if (Either(P, N, IsUpper)) s.Make(u'V');
    else if (!s.TryMake(u'V')) s.Keep();
  } else if (const char16_t letter = StemInLatinWord(s)) {
    s.Make(letter);
  } else if (OneBeforeDigits(s)) {
    s.Make(u'1');
  } else if (In(c0, u"Xx×")) {
    const int upper = s.line->UpperH(), h = s.c->Height();
    if (upper != 0 && centre - h * 100 / (2 * upper) < -10) s.Make(u'χ');
    else if (s.endOfLine) {
      if (IsLower(P)) s.Make(u'x');
      else if (IsUpper(P)) s.Make(u'X');
      else s.Keep();
    } else if (Both(P, N, IsDigit)) {
      s.Make(u'×');
    } else if (Either(P, N, IsLower)) {
      s.Make(u'x');
    } else if (Either(P, N, IsUpper)) {
      s.Make(u'X');
    } else {
      s.Keep();
    }
  } else if (c0 == u'Y') {
    if (IsGreek(P) || (!s.endOfLine && IsGreek(N))) s.Make(u'Υ');
    else s.Keep();
  } else if (const char16_t bracket = CornerBracketByPlace(s)) {
    s.Make(bracket);
  } else if (In(c0, u"]コ")) {
    if (Both(P, N, IsNumeric)) s.Make(u'1');
    else s.Keep();
  } else if (c0 == u'b') {
  } else if (c0 == u'j') {
    if (Both(P, N, IsKanji)) s.Make(u'丿');
    else if (!s.horizontal) s.Keep();
    else if (s.Allowed(u'j') && !s.Allowed(u'J') && s.Allowed(u'」')) s.Make(u'j');
    else if (!s.Allowed(u'j') && s.Allowed(u'J') && !s.Allowed(u'」')) s.Make(u'J');
    else if (const int open = s.FindOpenBracket(); open >= 0 && open + 1 != s.k) s.Make(u'」');
    else s.Keep();
  } else if (In(c0, u"r「『")) {
    if (!s.horizontal) {
      if (c0 != u'r') s.Keep();
    } else if (Both(P, P2, IsLetter)) {
      s.Make(u'r');
    } else if (s.endOfLine) {
      s.Keep();
    } else if (Either(P, N, IsGreek)) {
      s.Make(u'Γ');
    } else if (Both(P, N, IsLetter)) {
      s.Make(u'r');
    } else if (static_cast<size_t>(s.k) + 2 < s.chain.size() && s.chain[s.k + 2]->GetCode(0) != 10 && IsLetter(P) &&
               N == 32 && IsLetter(N2)) {
      s.Make(u'r');
    } else if (c0 != u'r') {
      s.Keep();
    }
  } else if (In(c0, u"°゜")) {
    if (a == u'·') s.Make(u'·');
    else if (IsLetter(P) || IsDigit(P)) s.Make(u'°');
    // A ring after Japanese that takes no semi-voiced mark (まで゜) is
    // the full stop: a free-standing ゜ belongs to no word.
    else if (IsJapanese(P) && CJapanese::Handakutenable(P) == 0) s.Make(u'。');
    else s.Make(u'゜');
  } else if (c0 == u'±') {
    s.Make(IsLetter(N) || IsDigit(N) ? u'±' : u'土');
  } else if (In(c0, u"´′")) {
    s.Make(IsDigit(P) ? u'′' : u'´');
  } else if (c0 == u'Ξ') {
    // The Greek capital and 三 share a glyph in Gothic faces.
    if (Either(P, N, IsGreek)) s.Keep();
    else s.Make(u'三');
  } else if (c0 == u'Υ') {
    if (IsGreek(P) || (!s.endOfLine && IsGreek(N))) s.Make(u'Υ');
    else s.Make(u'T');
  } else if (In(c0, u"ε∈")) {
    if (Either(P, N, IsLetter)) s.Make(u'E');
  } else if (c0 == u'ι') {
    if (!s.endOfLine && Either(P, N, IsGreek)) s.Make(u'ι');
    else s.Make(u'(');
  } else if (c0 == u'ρ') {
    if (Either(P, N, IsLetter)) s.Make(u'p');
  } else if (In(c0, u"‘’")) {
    if (s.horizontal && centre <= 60) s.Make(centre >= 40 ? u'·' : u',');
    else s.Keep();
    if (s.First() == u'·' && 3 * s.c->Height() < 2 * s.c->Width()) s.Make(u'-');
  } else if (c0 == u'Å') {
    if (Either(P, N, IsLetter)) s.Make(u'A');
  } else if (In(c0, u"∃ヨ")) {
    if (!s.endOfLine && IsGreek(N)) s.Make(u'∃');
    else s.Keep();
  } else if (c0 == u'∥') {
    if (s.horizontal) s.Keep();
    else s.Make(u'=');
  } else if (c0 == u'∧') {
    if (Either(P, N, IsGreek)) s.Make(u'Λ');
    else s.Keep();
  } else if (c0 == u'∩') {
    if (Either(P, N, IsLetter)) s.Make(u'n');
  } else if (c0 == u'∫') {
    if (IsNumeric(P) || IsNumeric(N) || IsCounter(N)) s.Make(u'5');
    else s.Keep();
  } else if (c0 == u'】') {
    if (!s.rejected) s.Keep();
    else if (!s.horizontal) s.Keep(), s.ClearFix();
    else if (Either(P, N, IsNumeric)) s.Make(u'1');
  } else {
    return false;
  }
  return true;
}
