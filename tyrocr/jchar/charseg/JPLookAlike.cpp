// Look-alike correction of a revised run: the digit one against I, l and
// the bar, the dashes against the long-vowel mark and the kanji one, zero
// against O, o and the kanji zero. Each character is settled from the codes
// of its neighbours, its place in its line and whether the classifier
// marked it uncertain; a decision makes a code the first candidate.
#include <initializer_list>
#include <string_view>

#include "jchar/charseg/RecogLineStrJP.h"

namespace {

using Rec = RecogLineStr::Rec;

bool In(char16_t c, std::u16string_view set) { return c != 0 && set.find(c) != std::u16string_view::npos; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsNumeric(char16_t c) { return IsDigit(c) || c == u',' || c == u'.'; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsLetter(char16_t c) { return IsUpper(c) || IsLower(c); }
bool IsKatakana(char16_t c) { return c >= 0x30A1 && c <= 0x30F4; }
bool IsKataLong(char16_t c) { return IsKatakana(c) || c == 0x30FC; }
bool IsKanji(char16_t c) { return c >= 0x4E00; }
bool IsKanjiNumeral(char16_t c) { return In(c, u"〇一二三四五六七八九十百千万億兆"); }
bool IsCounter(char16_t c) { return In(c, u"日月年秒分時次号条通名部円千万億兆枚頁銭才着字行倍台番般本"); }
bool IsNumberPrefix(char16_t c) { return In(c, u"\u00A5図第約"); }
bool IsKatakanaLike(char16_t c) { return IsKatakana(c) || In(c, u"\u2203\u25A1二力口"); }
bool IsSpaceOrFeed(char16_t c) { return c == 32 || c == 10; }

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

// The current character of the pass with its context.
struct RecogLineStrJP::LookAlikeStep {
  RecogLineStr::Chain& chain;
  int k;
  Rec* c;
  char16_t c0, a;
  int s0, s1;
  bool rejected, endOfLine;
  char16_t P, P2, N, N2;
  ITYRDicCore* dic;

  void Make(char16_t code) { c->SetCode(0, code, static_cast<uint16_t>(s0), dic); }
  void Keep() {
    if (a != 0xFFFF) Make(a);
  }
  // The character sits low beside its reference: the next character that
  // is no space or line feed, else ref when it has a width.
  bool IsLowPos(const Rec* ref) const {
    const Rec* r = nullptr;
    for (size_t i = k + 1; i < chain.size() && r == nullptr; ++i)
      if (!IsSpaceOrFeed(chain[i]->GetCode(0))) r = chain[i];
    if (r == nullptr) r = ref != nullptr && ref->Width() != 0 ? ref : nullptr;
    if (r == nullptr) return false;
    auto up = [](const Rec* x) { return x->IsHorizontal() ? x->Top() : x->Left(); };
    const int h = r->Height();
    return up(c) > up(r) + (h + 1) / 2 && up(c) + c->Height() > up(r) + (3 * h + 3) / 4;
  }
};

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
  if (IsDigit(P) && IsDigit(N)) return s.Make(u'1');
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
  const bool numberAfter = IsKanjiNumeral(N) || IsCounter(N);
  if (numberAfter && In(s.c0, u"-―‐ー一")) return s.Make(u'一');
  if (!numberAfter && IsKatakanaLike(P) && (IsKatakana(N) || In(N, u"\u2203\u25A1力口"))) return s.Make(u'ー');
  if (IsNumberPrefix(P)) return s.Make(u'一');
  if (m_bHorizontal) {
    if (s.a == u'·') return s.Make(s.IsLowPos(s.k > 0 ? s.chain[s.k - 1] : nullptr) ? u'.' : u'·');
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
  if (a == u'○') {
    s.Make(upper ? u'O' : (IsLower(P) && IsLower(N)) ? u'o' : u'○');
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

void RecogLineStrJP::ReviseLookAlike(Chain& chain, int threshold) {
  lookPrev = lookPrev2 = lookNext = lookNext2 = 0;
  const int n = static_cast<int>(chain.size());
  for (int k = 0; k < n; ++k) {
    Rec* c = chain[k];
    lookNext = lookNext2 = 0;
    for (int i = k + 1; i < n && lookNext2 == 0; ++i) {
      if (IsSpaceOrFeed(chain[i]->GetCode(0))) continue;
      (lookNext == 0 ? lookNext : lookNext2) = chain[i]->GetRankedChar();
    }
    LookAlikeStep s{chain, k, c, c->GetCode(0), c->GetRankedChar(), c->GetValue(0), c->GetValue(1), c->IsReject(),
                    k + 1 >= n || chain[k + 1]->GetCode(0) == 10, lookPrev, lookPrev2, lookNext, lookNext2,
                    m_pDicCore};
    if (In(s.c0, u"!1Iil|\u00B6\u22A5")) DigitOneRule(s);
    else if (In(s.c0, u"-·‐―ー一")) DashRule(s);
    else if (In(s.c0, u"0Oo○〇")) ZeroRule(s, threshold);
    else s.Keep();
    const char16_t f = c->GetCode(0);
    if (const char16_t partner = KanaPartner(f))
      c->SetCode(1, partner, static_cast<uint16_t>(s.s0 + 1), m_pDicCore);
    if (!IsSpaceOrFeed(f)) lookPrev2 = lookPrev, lookPrev = f;
  }
}
