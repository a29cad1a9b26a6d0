// Re-reading of doubtful kana and kanji with the classifier narrowed to the
// character's own class, followed by the Latin context rules.
#pragma once
#include "jchar/revise/ReReadServices.h"

void RecogAgainByClass(const ReviseEnv& env, IClassReader& reader, _TYRCandInf* chain);
