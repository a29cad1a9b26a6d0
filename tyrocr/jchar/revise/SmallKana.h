// Small kana by size, and the mean distance of a result against a reference
// text.
#pragma once
#include "jchar/revise/ReviseChain.h"

// A large kana whose box is as large as the smallest box of its small form
// in the same result (within 20 %) becomes the small form (when the
// dictionary core accepts it) and loses its fix flag.
void ReviseSmallKanaBySize(const ReviseEnv& env, _TYRCandInf* chain);

// The mean distance at which the records of the chain read the reference
// text (position by position; 1000 where the reference is no candidate,
// 1,000,000 where the chain has ended; matches of distance 0 leave the
// divisor).
DLL_EXPORT int getAveSimValue2(const CodePageBase* page, const _TYRCandInf* first, const wchar_t* reference, int count);
