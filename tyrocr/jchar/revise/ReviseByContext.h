// One pass of the character context rules over a recognised Japanese result:
// look-alikes settled by their neighbours and boxes, number runs made
// half-width digits, small kana validated, the comma and full-stop style of
// the whole result aligned, bracket pairs repaired, half-width runs marked
// and pieces of one character joined. The chain's first record stays its
// first record (a merge keeps the earlier record).
#pragma once
#include "jchar/revise/ReviseChain.h"

void ReviseByContext(const ReviseEnv& env, _TYRCandInf* chain);

// The number run from cur (digits and their look-alikes, with a "+" or "±"
// prefix): the run's last record when it was settled, else cur.
_TYRCandInf* ReviseNumberRun(_TYRCandInf* cur);
