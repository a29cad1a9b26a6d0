// Re-reading of doubtful kana and kanji with the classifier narrowed to the
// character's own class, followed by the Latin context rules.
#pragma once
#include "jchar/revise/ReReadServices.h"

void RecogAgainByClass(const ReviseEnv& env, IClassReader& reader, _TYRCandInf* chain);

// A poorly read character (first value above 787, as a worn glyph reads)
// beside a kana or kanji, on a line of more kana and kanji than Latin
// letters, whose first candidate is a kana or kanji in doubt,
// or a sign or letter, gets the candidates the statistical classifier reads for it among kana and
// first-group kanji, their values scaled to the record's first value, where
// they fall within the range the word step considers: a worn さ the main
// classifier reads ⊃ gets さ, so that the word step can spell its word.
void OfferClassCandidates(const ReviseEnv& env, IClassReader& reader, _TYRCandInf* chain);
