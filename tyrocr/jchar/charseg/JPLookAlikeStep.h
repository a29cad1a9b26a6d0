// The look-alike correction's view of one character of a revised run: its
// codes and values, its neighbours' codes, its physical line, and the
// character classes the rules test. Shared by the rule files of the pass.
#pragma once
#include <string_view>

#include "jchar/charseg/RecogLineStrJP.h"
#include "jchar/charseg/TYRStrLine.h"
#include "velko/cand/ITYRDicCore.h"

namespace lookalike {

using Rec = RecogLineStr::Rec;

inline bool In(char16_t c, std::u16string_view set) { return c != 0 && set.find(c) != std::u16string_view::npos; }
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsNumeric(char16_t c) { return IsDigit(c) || c == u',' || c == u'.'; }
inline bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
inline bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
inline bool IsLetter(char16_t c) { return IsUpper(c) || IsLower(c); }
inline bool IsGreek(char16_t c) { return c >= 0x0391 && c <= 0x03C9; }
inline bool IsHiragana(char16_t c) { return c >= 0x3041 && c <= 0x3093; }
inline bool IsKatakana(char16_t c) { return c >= 0x30A1 && c <= 0x30F4; }
inline bool IsKanaLong(char16_t c) { return IsHiragana(c) || c == 0x30FC; }
inline bool IsKataLong(char16_t c) { return IsKatakana(c) || c == 0x30FC; }
// 0xFFFF is "no ranked candidate", never a kanji.
inline bool IsKanji(char16_t c) { return c >= 0x4E00 && c != 0xFFFF; }
inline bool IsJapanese(char16_t c) { return IsKanji(c) || IsHiragana(c) || IsKataLong(c); }
inline bool IsDashMark(char16_t c) { return In(c, u"-‐―ー一"); }
inline bool IsKanjiNumeral(char16_t c) { return In(c, u"〇一二三四五六七八九十百千万億兆"); }
inline bool IsCounter(char16_t c) { return In(c, u"日月年秒分時次号条通名部円千万億兆枚頁銭才着字行倍台番般本"); }
inline bool IsNumberPrefix(char16_t c) { return In(c, u"\u00A5図第約"); }
inline bool IsKatakanaLike(char16_t c) { return IsKatakana(c) || In(c, u"\u2203\u25A1二力口"); }
inline bool IsSpaceOrFeed(char16_t c) { return c == 32 || c == 10; }

}  // namespace lookalike

// The current character of the pass with its context.
struct RecogLineStrJP::LookAlikeStep {
  using Rec = RecogLineStr::Rec;
  RecogLineStr::Chain& chain;
  int k;
  Rec* c;
  char16_t c0, a;
  int s0, s1;
  bool rejected, endOfLine, horizontal;
  char16_t P, P2, N, N2;
  ITYRDicCore* dic;
  TYRStrLine* line;

  // Makes code the first candidate (nothing when the dictionary refuses a
  // code that is no candidate); TryMake tells whether it was refused.
  void Make(char16_t code) { TryMake(code); }
  bool TryMake(char16_t code) { return c->SetCode(0, code, static_cast<uint16_t>(s0), dic) >= 0; }
  void Keep() {
    if (a != 0xFFFF) Make(a);
  }
  void ClearFix() { c->SetFix(false); }
  Rec* Prev() const { return k > 0 ? chain[k - 1] : nullptr; }
  Rec* Next() const { return static_cast<size_t>(k) + 1 < chain.size() ? chain[k + 1] : nullptr; }
  char16_t First() const { return c->GetCode(0); }
  bool Allowed(char16_t code) const { return dic != nullptr && dic->GetIndexTgt(code) != -1; }
  // The character sits low beside its reference: the next character that
  // is no space or line feed, else ref when it has a width.
  bool IsLowPos(const Rec* ref) const {
    const Rec* r = nullptr;
    for (size_t i = k + 1; i < chain.size() && r == nullptr; ++i)
      if (!lookalike::IsSpaceOrFeed(chain[i]->GetCode(0))) r = chain[i];
    if (r == nullptr) r = ref != nullptr && ref->Width() != 0 ? ref : nullptr;
    if (r == nullptr) return false;
    auto up = [](const Rec* x) { return x->IsHorizontal() ? x->Top() : x->Left(); };
    const int h = r->Height();
    return up(c) > up(r) + (h + 1) / 2 && up(c) + c->Height() > up(r) + (3 * h + 3) / 4;
  }
  // Whether c or a character after it on its physical line has first code x.
  bool LineHas(char16_t x) const {
    for (size_t i = k; i < chain.size() && chain[i]->GetCode(0) != 10; ++i)
      if (chain[i]->GetCode(0) == x) return true;
    return false;
  }
  // Index of the nearest 「 at or before c on its physical line, -1 when none.
  int FindOpenBracket() const {
    for (int i = k; i >= 0 && chain[i]->GetCode(0) != 10; --i)
      if (chain[i]->GetCode(0) == u'「') return i;
    return -1;
  }
};
