// The middle dot of Japanese text. The dictionaries hold ・ and the Latin
// middle dot as one class, U+00B7; among Japanese text the dot is the
// katakana middle dot U+30FB, the character a reader searches for
// (メール・電話).
#pragma once
#include "jchar/revise/ReviseChain.h"

// Every U+00B7 with a kana, kanji or long-vowel mark on one side and no
// Latin letter or digit on either side (over a line's end, not over a
// space) becomes U+30FB. That dot, the Japanese comma and the full stop
// are full-width whatever their cell, but beside half-width katakana.
void WriteKatakanaMiddleDots(_TYRCandInf* chain);
