// Look-alike correction of a revised run: the pass over the run's
// characters with their context, and the rules of the digit one against I,
// l and the bar, the dashes against the long-vowel mark, the kanji one and
// the dots, zero against O, o and the kanji zero. Each character is settled
// from the codes of its neighbours, its place in its line and whether the
// classifier marked it uncertain; a decision makes a code the first
// candidate. The other look-alikes are in JPLookAlikeSigns.cpp and
// JPLookAlikeKana.cpp, the worn marks of vertical lines in
// JPLookAlikeVertical.cpp, the middle dot in JPLookAlikeMiddleDot.cpp.
#include <algorithm>

#include "jchar/charseg/JPLookAlikeStep.h"

using namespace lookalike;

namespace {

// The kana that differs from c only by size (0 when none).
char16_t KanaPartner(char16_t c) {
  constexpr std::u16string_view small = u"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ";
  if (In(c, small)) return static_cast<char16_t>(c + 1);
  for (char16_t s : small)
    if (c == s + 1) return s;
  if (c == u'カ') return u'ヵ';
  if (c == u'ヵ') return u'カ';
  if (c == u'ケ') return u'ヶ';
  if (c == u'ヶ') return u'ケ';
  return 0;
}

}  // namespace

// A one with its flag and its foot reads like the square characters 工 土
// 士 エ, whose glyphs are never as narrow as a narrow kanji (narrower than
// seven tenths of their height). Such a box beside a digit, after a number
// prefix or before a counter is a one in a horizontal line, and the
// digit-one rule settles it as a "1". (Thinner 工 and エ boxes are the e
// rule's upright strokes.)
bool RecogLineStrJP::IsNarrowOne(const LookAlikeStep& s) {
  if (!s.horizontal || !In(s.c0, u"工土士エ")) return false;
  const int w = s.c->Width(), h = s.c->Height();
  if (w * 10 >= h * 7 || (In(s.c0, u"工エ") && w * 100 <= h * 46)) return false;
  return IsDigit(s.P) || IsDigit(s.N) || IsNumberPrefix(s.P) || IsCounter(s.N);
}

void RecogLineStrJP::DigitOneRule(LookAlikeStep& s) {
  const char16_t P = s.P, P2 = s.P2, N = s.N, N2 = s.N2, a = s.a;
  auto makeUnlessI = [&s]() {
    if (s.c0 != u'i') s.Make(u'l');
  };
  bool madeI = false;
  if (a == u'I' && s.s1 - s.s0 > 50) s.Make(u'I'), madeI = true;
  if (!s.rejected && (a == u'!' || a == u'i')) return s.Keep();
  if (s.rejected && !m_bHorizontal) {
    if (IsKataLong(P)) return s.Make(u'ー');
    if (s.c0 == u'|') return s.Make(u'-');
  }
  if (!madeI && ((IsDigit(P2) && IsNumeric(P)) || ((P2 == u',' || P2 == u'.') && IsDigit(P)))) return s.Make(u'1');
  if (IsCounter(N) && In(s.c0, u"1Il")) return s.Make(u'1');
  // A stem before a thousands or decimal separator and a digit begins a
  // number ("1,980" first in a table cell, where nothing stands before it).
  if (In(N, u",.，．") && IsDigit(N2) && In(s.c0, u"1Il|")) return s.Make(u'1');
  if (IsDigit(P) && IsDigit(N)) return s.Make(u'1');
  if (CapitalIBeginsWord(s)) return s.Make(u'I');
  if (const char16_t letter = StemRunInLatinWord(s)) return s.Make(letter);
  if (LStartsLatinWord(s)) return s.Make(u'l');
  if (s.rejected && IsUpper(P) && IsUpper(N)) return s.Make(u'I');
  if (IsLower(P) && IsLower(N)) return makeUnlessI();
  if (IsUpper(P) && IsLower(N)) return makeUnlessI();
  const size_t k = static_cast<size_t>(s.k);
  if (k + 2 < s.chain.size() && s.chain[k + 2]->GetCode(0) != 10 && IsLower(P) &&
      ((In(N, u"|1lI") && IsLower(N2)) || (N == 32 && IsLetter(N2))))
    return makeUnlessI();
  if (!m_bHorizontal) {
    if (a == u'1' && !s.rejected) return s.Make(u'1');
    if (IsDigit(P) || IsDigit(N) || IsNumberPrefix(P)) return s.Make(u'1');
    if (IsLower(P) || IsLower(N)) return s.Make(u'l');
    if (IsUpper(P) || IsUpper(N)) return s.Make(u'I');
    if (IsKataLong(P) || IsKataLong(N)) return s.Make(u'ー');
    return s.Keep();
  }
  const bool digit = IsDigit(P) || IsDigit(N), lower = IsLower(P) || IsLower(N), upper = IsUpper(P) || IsUpper(N);
  switch (a) {
    case u'·':
      return s.Make(s.IsLowPos(nullptr) ? u'.' : u'·');
    case u'|':
      if (lower) return s.Make(u'l');
      if (digit) return s.Make(u'1');
      if (upper) return s.Make(u'I');
      if (IsNumberPrefix(P)) return s.Make(u'1');
      return s.Keep();
    case u'1':
      if (!s.rejected || digit) return s.Make(u'1');
      if (lower) return s.Make(u'l');
      if (upper) return s.Make(u'I');
      return s.Keep();
    case u'l':
      if (lower) return s.Make(u'l');
      if (digit || IsNumberPrefix(P)) return s.Make(u'1');
      if (upper) return s.Make(u'I');
      return s.Keep();
    case u'I':
      if (!s.rejected || upper) return s.Make(u'I');
      if (lower) return s.Make(u'l');
      if (digit || IsNumberPrefix(P)) return s.Make(u'1');
      return s.Keep();
    default:
      return s.Keep();
  }
}

void RecogLineStrJP::DashRule(LookAlikeStep& s) {
  const char16_t P = s.P, N = s.N;
  if (!s.rejected) return s.Keep();
  if (s.c0 != u'·' && IsKatakanaLike(P)) return s.Make(u'ー');
  // 一 before か月, ヵ月, ケ月 counts months.
  const bool numberAfter = IsKanjiNumeral(N) || IsCounter(N) || (In(N, u"かカヵケヶ") && IsCounter(s.N2));
  if (numberAfter && In(s.c0, u"-―‐ー一")) return s.Make(u'一');
  if (!numberAfter && IsKatakanaLike(P) && (IsKatakana(N) || In(N, u"\u2203\u25A1力口"))) return s.Make(u'ー');
  if (IsNumberPrefix(P)) return s.Make(u'一');
  if (m_bHorizontal) {
    if (s.a == u'·') return s.Make(s.IsLowPos(nullptr) ? u'.' : u'·');
    if (IsKatakanaLike(P)) return s.Make(u'ー');
    if (IsDigit(P) || IsDigit(N)) return s.Make(u'-');
    if (IsKanji(N) || N == u'つ') {
      if (s.a == u'-') s.Make(u'一'), s.c->SetFix(false);
      return;
    }
  }
  s.c->SetFix(false);
  s.Keep();
}

void RecogLineStrJP::ZeroRule(LookAlikeStep& s, int threshold) {
  const char16_t P = s.P, P2 = s.P2, N = s.N, N2 = s.N2, a = s.a;
  if (s.k == 0 && s.endOfLine && a == u'〇') return s.Make(u'〇');
  if (a == u'。' || a == u'゜') return s.Make(a);
  if (IsKanjiNumeral(P) || ((P == u'、' || P == u'·') && IsKanjiNumeral(P2))) return s.Make(u'〇');
  if ((P == u',' || P == u'.') && IsDigit(P2)) return s.Make(u'0');
  if (s.endOfLine) {
    if (IsNumeric(P)) return s.Make(u'0');
    if (IsUpper(P)) return s.Make(u'O');
    if (IsLower(P)) return s.Make(u'o');
    return s.Keep();
  }
  if (IsNumeric(P) && IsCounter(N)) return s.Make(u'0');
  if (N == u'、' || N == u'·') {
    if (IsKanjiNumeral(N2)) return s.Make(u'〇');
    if (IsSpaceOrFeed(N2) && static_cast<size_t>(s.k) + 2 == s.chain.size()) return;
  } else {
    if ((N == u',' || N == u'.') && IsDigit(N2)) return s.Make(u'0');
    if (IsUpper(P) && IsUpper(N)) return s.Make(u'O');
  }
  const bool upper = IsUpper(P) || IsUpper(N), lower = IsLower(P) || IsLower(N);
  const char16_t bySize = s.c->Height() < threshold ? u'o' : u'O';
  // A ring of a line of digits only, such as a table cell's amount, is
  // measured against the digits' height and may read as the large circle.
  if (a == u'○' || a == u'◯') {
    s.Make(upper ? u'O' : (IsLower(P) && IsLower(N)) ? u'o' : a);
    if (IsNumeric(P)) return s.Make(u'0');
    if (lower) return s.Make(bySize);
    if (upper) return s.Make(u'O');
    if (IsNumeric(N)) return s.Make(u'0');
    if (N == u'「') return s.Make(u'O');
    if (N == u'|') return s.Make(u'0');
    return;
  }
  if (a == u'0' || a == u'O') {
    if (IsNumeric(P) || IsNumeric(N)) return s.Make(u'0');
    if (upper) s.Make(u'O');
    else if (IsLower(P) && IsLower(N)) s.Make(u'o');
    if (lower) return s.Make(bySize);
    if (upper) return s.Make(u'O');
    return;
  }
  s.Keep();
}

// A dash glyph that is not flat in a horizontal line is a dot: a bullet
// when wider than 60 % of the line's height, else a period or a middle dot
// by its place.
bool RecogLineStrJP::DotShapeRule(LookAlikeStep& s) {
  const int w = s.c->Width(), h = s.c->Height(), upper = s.line->UpperH();
  if (!s.horizontal || 2 * w >= 3 * h || upper == 0) return false;
  if (upper * 60 < w * 100) s.Make(u'●');
  else s.Make(s.IsLowPos(s.Prev()) ? u'.' : u'·');
  return true;
}

// A piece of the record before it (a speck of a worn full stop's ring, the
// second half of a broken mark) joins that record and leaves the line's
// path as a blank. Returns the record it joined.
RecogLineStr::Rec* RecogLineStrJP::JoinIntoPrev(Chain& chain, int k, int value) {
  Rec* prev = chain[k - 1];
  Rec* piece = chain[k];
  piece->SetCode(0, 32, static_cast<uint16_t>(value), m_pDicCore);
  *prev += *piece;
  SetNextIndex(prev, NextIndex(piece));
  return prev;
}

void RecogLineStrJP::ReviseLookAlike(Chain& chain, int threshold) {
  lookPrev = lookPrev2 = lookNext = lookNext2 = 0;
  const int n = static_cast<int>(chain.size());
  TYRStrLine line;
  for (int k = 0; k < n; ++k) {
    Rec* c = chain[k];
    if (k == 0 || chain[k - 1]->GetCode(0) == 10) {
      int count = 0;
      while (k + count < n && chain[k + count]->GetCode(0) != 10) ++count;
      line.CalcLineOf(chain.data() + k, count);
    }
    lookNext = lookNext2 = 0;
    for (int i = k + 1; i < n && lookNext2 == 0; ++i) {
      if (IsSpaceOrFeed(chain[i]->GetCode(0))) continue;
      (lookNext == 0 ? lookNext : lookNext2) = chain[i]->GetRankedChar();
    }
    LookAlikeStep s{chain,     k,        c,        c->GetCode(0),
                    c->GetRankedChar(), c->GetValue(0), c->GetValue(1), c->IsReject(),
                    k + 1 >= n || chain[k + 1]->GetCode(0) == 10,        m_bHorizontal,
                    lookPrev,  lookPrev2, lookNext, lookNext2,
                    m_pDicCore, &line};
    if (const char16_t dot = MiddleDotByPlace(s)) {
      s.Make(dot);
    } else if (const char16_t mark = WornMarkAcross(s)) {
      s.Make(mark);
    } else if (FullStopSpeck(s)) {
      JoinIntoPrev(chain, k, s.s0);
    } else if (LongVowelHalves(s)) {
      // The second bar joins the first, which becomes the mark.
      Rec* first = JoinIntoPrev(chain, k, s.s0);
      first->SetCode(0, u'ー', static_cast<uint16_t>(std::min<int>(s.s0, first->GetValue(0))), m_pDicCore);
      lookPrev = first->GetCode(0);
    } else if (const char16_t stop = StopByPlaceDown(s)) {
      s.Make(stop);
    } else if (const char16_t corner = CornerBracketDown(s)) {
      s.Make(corner);
    } else if (const char16_t bracket = WornBracketDown(s)) {
      s.Make(bracket);
    } else if (LongVowelStemDown(s)) {
      s.Make(u'ー');
    } else if (WornBarDown(s)) {
      s.Make(u'一');
    } else if (IsNarrowOne(s)) {
      s.c0 = s.a = u'1';
      DigitOneRule(s);
    } else if (In(s.c0, u"!1Iil|\u00B6\u22A5")) DigitOneRule(s);
    else if (In(s.c0, u"-·‐―ー一")) {
      if (!DotShapeRule(s)) DashRule(s);
    } else if (In(s.c0, u"0Oo○◯〇")) ZeroRule(s, threshold);
    else if (!SignRule(s) && !KanaRule(s)) s.Keep();
    if (IterationMarkOutOfPlace(s)) s.Make(u'、');
    const char16_t f = c->GetCode(0);
    if (const char16_t partner = KanaPartner(f))
      c->SetCode(1, partner, static_cast<uint16_t>(s.s0 + 1), m_pDicCore);
    if (!IsSpaceOrFeed(f)) lookPrev2 = lookPrev, lookPrev = f;
  }
}
