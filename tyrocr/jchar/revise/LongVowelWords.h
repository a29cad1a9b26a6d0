// The long-vowel mark against the kanji one after katakana, settled by the
// words they make. Set flat, the two are one shape (a stroke along a
// horizontal line, or across a vertical column where the mark stands
// upright), and only the words tell them: ー ends the katakana word before
// it (サーバー, ユーザー名), 一 begins a word with what follows (データ一覧,
// メーカー一社) or counts (ページ一枚).
#pragma once
#include "jchar/revise/ReviseChain.h"

// The word lists the correction asks.
class IWordLexicon {
 public:
  virtual ~IWordLexicon() = default;
  // Whether the characters (in reading order) are a word.
  virtual bool IsWord(const char16_t* chars, int count) = 0;
};

// Every flat 一 or ー after katakana or the mark (rejected by the classifier
// or not) becomes: 一 where 一 and the one or two characters after it are a
// word and the katakana before it and ー are none; ー where the katakana and
// ー are a word, or a katakana word runs on through ー and the characters
// after it read as katakana (a kanji of a katakana's shape read as that
// katakana), and 一 makes none; where neither is a word, 一 before a kanji
// or before a small ka or ke and a counter, ー before anything else; where
// both are, it stays as read.
void ReviseLongVowelByWords(const ReviseEnv& env, IWordLexicon& words, _TYRCandInf* chain);

// In a column, an upright long-vowel mark after katakana and the kanji one
// under it (メーカー一社) may be cut as one character: two flat strokes one
// above the other read as ニ or 二 (as エ or 工 where a Mincho face's stroke
// ends join them), taller than wide and taller than the katakana before it
// (a printed ニ or エ is lower than wide, or than a katakana). Such a record
// becomes ー and 一, each in its half of the box. Returns the chain's head.
_TYRCandInf* SplitMarkAndOne(const ReviseEnv& env, _TYRCandInf* chain);
