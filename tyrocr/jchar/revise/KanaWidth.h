// Width and case settlements of a recognised result: the half-width flag of
// kana runs (by the majority of the run) and the case of the Latin letters
// whose two cases differ only in size (by the line's x-height).
#pragma once
#include "jchar/revise/ReviseChain.h"

// Horizontal results: in every run of two or more records of kana (blanks
// inside the run belong to it) the hiragana take the half-width flag when
// at least as many of them carry it as do not, and so do the katakana and
// "ー" by their own count.
void ReviseKanaWidth(_TYRCandInf* chain);

// c o s u v w x z: upper case when the record is more than 1.2 times the
// median height of the a e m n r of its line (up to a line feed; of the
// lines of its size where it has none), else lower case.
// Codes change only through the dictionary core; without one nothing
// changes.
void ReviseEngCase(_TYRCandInf* chain, ITYRDicCore* dic);
