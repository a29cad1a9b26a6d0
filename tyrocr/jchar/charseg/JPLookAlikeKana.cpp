// Look-alike correction, kana and kanji: katakana against the kanji they
// resemble (ロ 口, エ 工, カ 力, タ 夕, ト 卜, ニ 二, ハ 八), hiragana against
// katakana (へ ヘ, り リ), small kana that read as dots, the voiced ガ that
// is a が, small ッ read as ソ or ン, and kanji that read as Greek letters
// or other kanji.
#include "jchar/charseg/JPLookAlikeStep.h"

using namespace lookalike;

namespace {

bool Either(char16_t P, char16_t N, bool (*test)(char16_t)) { return test(P) || test(N); }
bool Both(char16_t P, char16_t N, bool (*test)(char16_t)) { return test(P) && test(N); }
bool IsKanaOrDash(char16_t c) { return IsKatakana(c) || IsDashMark(c); }
bool IsCommaOrStop(char16_t c) { return c == u'、' || c == u'。'; }
constexpr std::u16string_view kNumerals = u"〇一七三九二五八六十四百";

}  // namespace

// A katakana between katakana or dashes; a kanji between kanji.
void RecogLineStrJP::RoRule(LookAlikeStep& s) {
  const char16_t P = s.P, N = s.N;
  const std::u16string_view dashes = s.horizontal ? u"-‐―ー一" : u"-‐―ー";
  if (s.endOfLine) return IsKanaOrDash(P) ? s.Make(u'ロ') : s.Keep();
  if (Both(P, N, IsKataLong) || (IsCommaOrStop(P) && IsKataLong(N)) || (IsKataLong(P) && IsCommaOrStop(N)))
    return s.Make(u'ロ');
  if (IsKataLong(P) && In(N, dashes)) return s.Make(u'ロ');
  if (Both(P, N, IsKanji)) return s.Make(u'口');
  if (s.rejected) {
    if (Both(P, N, IsNumeric)) return s.Make(u'0');
    if (Both(P, N, IsUpper)) return s.Make(u'O');
    if (IsLetter(P) && IsLetter(N) && ((IsUpper(P) && IsLower(N)) || IsLower(P))) return s.Make(u'o');
  }
  s.ClearFix();
  if (Either(P, N, IsKanaOrDash)) return s.Make(u'ロ');
  s.Keep();
}

// A thin upright stroke is I, or the one beside a digit or before a
// thousands or decimal separator and a digit (a number first in its line or
// table cell, "1,980"); else katakana or kanji by the neighbours.
void RecogLineStrJP::ERule(LookAlikeStep& s) {
  const char16_t P = s.P, N = s.N;
  const int along = s.horizontal ? s.c->Width() : s.c->Height();
  const int across = s.horizontal ? s.c->Height() : s.c->Width();
  const char16_t kana = s.a == u'ェ' ? u'ェ' : u'エ';
  if (along * 100 <= across * 46) {
    const bool number = IsDigit(P) || IsDigit(N) || (In(N, u",.，．") && IsDigit(s.N2));
    return s.Make(number ? u'1' : u'I');
  }
  if (s.endOfLine) return s.Keep();
  if (Both(P, N, IsKataLong)) return s.Make(kana);
  if (Both(P, N, IsKanji)) return s.Make(u'工');
  if (IsKataLong(P) && In(N, s.horizontal ? u"-‐―ー一" : u"-‐―ー")) return s.Make(kana);
  if (!IsKanaOrDash(P) && !IsKanaOrDash(N)) {
    s.Keep();
    return s.ClearFix();
  }
  s.Make(u'エ');
}

void RecogLineStrJP::NiRule(LookAlikeStep& s) {
  const char16_t P = s.P, N = s.N, N2 = s.N2, a = s.a;
  if (a == u'=') return s.Make(u'=');
  if (a == u'こ') return s.Make(u'こ');
  if (a == u'ニ' || a == u'二') {
    if (s.endOfLine) return IsKataLong(P) || In(P, u"―‐-一") ? s.Make(u'ニ') : s.Keep();
    if (Both(P, N, IsKanji)) return s.Make(N == u'長' ? u'ニ' : u'二');
    if (Both(P, N, IsKataLong) || In(P, u"ャュョッ")) return s.Make(u'ニ');
    if (IsKanjiNumeral(N) || IsCounter(N)) return s.Make(u'二');
    if (IsKataLong(P) && In(N, u"ー―‐-")) return s.Make(u'ニ');
    if (IsKanjiNumeral(P)) return s.Make(u'二');
    auto kanaOrDash = [](char16_t x) { return IsKataLong(x) || In(x, u"―‐-"); };
    if (!kanaOrDash(P) && !kanaOrDash(N)) return s.Keep();
    return s.Make(u'ニ');
  }
  if (s.endOfLine) return s.Keep();
  if (IsKanjiNumeral(N) || IsCounter(N) || (In(N, u"カヵ") && IsCounter(N2))) s.Make(u'二');
  if (Either(P, N, IsKataLong)) s.Make(u'ニ');
}

bool RecogLineStrJP::KanaRule(LookAlikeStep& s) {
  const char16_t c0 = s.c0, a = s.a, P = s.P, N = s.N, N2 = s.N2;
  if (In(c0, u"□ロ口")) {
    RoRule(s);
  } else if (In(c0, u"エ工")) {
    ERule(s);
  } else if (In(c0, u"ニ二")) {
    NiRule(s);
  } else if (In(c0, u"ぃェュ")) {
    // Lower than a fifth of the line: a period.
    const int size = s.horizontal ? m_nCharHeight : m_nCharWidth + 1;
    const bool dot = size > 0 && (s.c->Height() * 1000 / size + 5) / 10 < 20;
    if (dot && (Both(P, N, IsDigit) || In(P, u"Il") || In(N, u"Il"))) s.Make(u'.');
    else s.Keep();
  } else if (In(c0, u"へべぺヘベペ")) {
    for (std::u16string_view pair : {u"へヘ", u"べベ", u"ぺペ"})
      if (In(a, pair)) {
        const bool hiragana = !IsKanaOrDash(P) && !IsKanaOrDash(N) && s.Next() != nullptr;
        s.Make(pair[hiragana ? 0 : 1]);
      }
  } else if (In(c0, u"りリ")) {
    if (a == u'の') s.Make(u'の');
    else if (s.endOfLine) s.Keep();
    else if (IsKataLong(P) && (IsKataLong(N) || IsCommaOrStop(N))) s.Make(u'リ');
    else if (Both(P, N, IsKanji) || (IsKanaLong(P) && (IsKanaLong(N) || IsCommaOrStop(N)))) s.Make(u'り');
    else s.Keep();
  } else if (In(c0, u"Qの")) {
    s.Keep();
  } else if (In(c0, u"カヵ力")) {
    if (s.endOfLine) s.Keep();
    else if ((IsDigit(P) || IsKanjiNumeral(P)) && (IsCounter(N) || N == u'所')) s.Make(u'ヵ');
    else if (In(P, u"入出")) s.Make(u'力');
    else if (Either(P, N, IsKataLong)) s.Make(u'カ'), s.ClearFix();
    else s.Keep();
  } else if (c0 == u'ガ') {
    // Only a close second reading: が unless katakana is around.
    if (s.s1 - s.s0 <= 50 && !IsKataLong(P) && !IsKatakana(N) && !In(N, u"がとにのはをー")) s.Make(u'が');
  } else if (In(c0, u"ソン")) {
    Rec* prev = s.Prev();
    if (s.line->IsKogaki(*s.c) && prev != nullptr) {
      // A small ッ whose left stroke stood apart.
      if (In(prev->GetCode(0), u"·ヽ")) {
        prev->SetCode(0, 32, static_cast<uint16_t>(prev->GetValue(0)), s.dic);
        *s.c += *prev;
      }
      s.Make(u'ッ');
    } else {
      s.Keep();
    }
  } else if (In(c0, u"タ夕")) {
    if (s.endOfLine) {
      if (IsKataLong(P) || IsDashMark(P)) s.Make(u'タ');
      else s.Keep(), s.ClearFix();
    } else if (!IsKataLong(P) && !IsKataLong(N) && !IsKataLong(N2) && !In(P, u"-‐―一") && !In(N, u"-‐―一")) {
      s.Keep();
    } else {
      s.Make(u'タ');
    }
  } else if (In(c0, u"ト卜")) {
    if (s.rejected && s.endOfLine && IsKanaOrDash(P)) s.Make(u'ト');
    else if (s.rejected && !s.endOfLine && Both(P, N, IsKataLong)) s.Make(u'ト');
    else s.Keep();
  } else if (In(c0, u"ハバパ八")) {
    if (In(N, u"カケヵヶ")) {
      if (In(N2, u"年月")) s.Make(u'八');
      else s.Keep();
    } else if (Both(P, N, IsKataLong)) {
      if (In(a, u"ハバパ")) s.Keep();
      else s.Make(u'ハ');
    } else if (IsCounter(N) || (IsKanjiNumeral(P) && P != u'一') || In(N, kNumerals)) {
      s.Make(u'八');
    } else {
      s.Keep();
    }
  } else if (c0 == u'丁') {
    if (Either(P, N, IsLetter)) s.Make(u'T');
  } else if (c0 == u'三') {
    if (Either(P, N, IsGreek)) s.Make(u'Ξ'), s.ClearFix();
    else s.Keep();
  } else if (c0 == u'丿') {
    if (Either(P, N, IsKanaOrDash)) s.Make(u'ノ');
    else s.Keep();
  } else if (c0 == u'干') {
    if (In(N, kNumerals) || IsCounter(N)) s.Make(u'千');
  } else if (c0 == u'憶') {
    if (!s.c->IsFix() && (IsCounter(N) || IsDigit(P) || IsKanjiNumeral(P))) s.Make(u'億'), s.c->SetFix(true);
  } else if (c0 == u'曰') {
    if (!s.endOfLine && N == u'く') s.Keep();
    else s.Make(u'日');
  } else {
    return false;
  }
  return true;
}
