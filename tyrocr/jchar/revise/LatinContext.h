// The Latin and look-alike context rules that follow the re-reading by
// class: digits and letters among letters, katakana and kanji look-alikes
// by their katakana neighbours, and shapes that only a line's band tells.
#pragma once
#include "jchar/revise/ReviseChain.h"

// The band of one line across the writing direction from the records of
// `first` up to the next line feed; both 0 when no record qualifies.
void CalcLineBand(const _TYRCandInf* first, bool vertical, int& farOut, int& nearOut);
// The words that count things after a number.
bool IsCounterWord(char16_t code);
void ReviseLatinContext(const ReviseEnv& env, _TYRCandInf* chain, bool vertical);
