#include "jchar/revise/LongVowelWords.h"

#include <memory>
#include <string>

using namespace revise;

namespace {

constexpr int kMaxKatakanaWord = 12;  // characters looked back over

bool IsCounter(char16_t c) { return IsOneOf(c, u"日月年秒分時次号条通名部円千万億兆枚頁銭才着字行倍台番般本"); }

// Flat: along a horizontal line any dash is; across a vertical column only
// a stroke at least twice as wide as high (the mark set upright).
bool Flat(const ReviseEnv& env, const _TYRCandInf* r) { return env.horizontal || r->Width() >= 2 * r->Height(); }

// The katakana a character reads as: itself, or the katakana a kanji of the
// same shape stands for (夕 for タ); 0 for any other.
char16_t KatakanaOf(char16_t c) {
  static constexpr char16_t kTwins[] = u"夕タ力カ工エ口ロ二ニ八ハ卜ト千チ才オ三ミ又ヌ匕ヒ一ー";
  if (IsKataLike(c)) return c;
  for (const char16_t* t = kTwins; *t != 0; t += 2)
    if (*t == c) return t[1];
  return 0;
}

// The character after r, over a line's end; null at a space or the end.
const _TYRCandInf* CharAfter(const _TYRCandInf* r) {
  const _TYRCandInf* n = Next(r);
  while (n != nullptr && n->IsCR()) n = Next(n);
  return n != nullptr && !n->IsSpace() ? n : nullptr;
}

}  // namespace

void ReviseLongVowelByWords(const ReviseEnv& env, IWordLexicon& words, _TYRCandInf* chain) {
  for (_TYRCandInf* r = NonBlankFrom(chain); r != nullptr; r = NextNonBlank(r)) {
    const char16_t c = Code(r);
    if ((c != u'ー' && c != u'一') || !Flat(env, r)) continue;
    // The katakana word before it (a word runs on over a line's end).
    std::u16string kana;
    for (const _TYRCandInf* p = Prev(r); p != nullptr && kana.size() < kMaxKatakanaWord; p = Prev(p)) {
      if (p->IsCR()) continue;
      if (p->IsSpace() || !IsKataLike(Code(p))) break;
      kana.insert(kana.begin(), Code(p));
    }
    if (kana.empty() || kana == u"ー") continue;
    const _TYRCandInf* next = CharAfter(r);
    const char16_t n = Code(next);
    const char16_t n2 = next != nullptr ? Code(CharAfter(next)) : 0;
    std::u16string withMark = kana + u'ー';
    bool markWord = words.IsWord(withMark.data(), static_cast<int>(withMark.size()));
    // The katakana word may run on through the mark (コンピュータ), its
    // next character misread as the kanji it looks like (夕 for タ): then
    // what follows is no kanji to begin a word with.
    bool runsOn = false;
    for (const _TYRCandInf* a = next; a != nullptr && !runsOn && withMark.size() < kMaxKatakanaWord; a = CharAfter(a)) {
      const char16_t k = KatakanaOf(Code(a));
      if (k == 0) break;
      withMark += k;
      runsOn = words.IsWord(withMark.data(), static_cast<int>(withMark.size()));
    }
    markWord = markWord || runsOn;
    // A second flat dash after this one (ー一同, ー一覧) is the kanji one that
    // begins the next word: two kanji ones begin no word, so this is the mark.
    const bool dashAfter = next != nullptr && (n == u'一' || n == u'ー') && Flat(env, next);
    const char16_t one[3] = {u'一', n, n2};
    const bool oneWord =
        !runsOn && !dashAfter && n != 0 && (words.IsWord(one, 2) || (n2 != 0 && words.IsWord(one, 3)));
    char16_t made = 0;
    if (oneWord && !markWord) made = u'一';
    else if (markWord && !oneWord) made = u'ー';
    else if (!markWord && !oneWord) {
      const bool numberAfter = !dashAfter && (IsKanji(n) || (IsOneOf(n, u"かカヵケヶ") && IsCounter(n2)));
      made = numberAfter ? u'一' : u'ー';
    }
    if (made != 0 && made != c) r->ChangeCode(made, env.dic);
  }
}

_TYRCandInf* SplitMarkAndOne(const ReviseEnv& env, _TYRCandInf* chain) {
  if (env.horizontal) return chain;
  for (_TYRCandInf* r = NonBlankFrom(chain); r != nullptr; r = NextNonBlank(r)) {
    if (!IsOneOf(Code(r), u"ニ二エ工")) continue;
    const _TYRCandInf* before = Prev(r);
    if (before == nullptr || before->IsSpace() || !IsKata(Code(before))) continue;
    if (r->Height() <= r->Width() || r->Height() <= before->Height()) continue;
    std::unique_ptr<_TYRCandInf> mark(new _TYRCandInf(*r));
    std::unique_ptr<_TYRCandInf> one(new _TYRCandInf(*r));
    mark->Set(r->Left(), r->Top(), r->Width(), r->Height() / 2);
    one->Set(r->Left(), r->Top() + r->Height() / 2, r->Width(), r->Height() - r->Height() / 2);
    mark->ChangeCode(u'ー', env.dic);
    one->ChangeCode(u'一', env.dic);
    _TYRCandInf* second = one.release();
    mark->Append(second);
    chain = ReplaceRun(chain, r, r, mark.release());
    r = second;
  }
  return chain;
}
