// Letters of Latin words that the classifier cannot tell from their
// look-alikes by shape: the thin upright stroke (I, l, the bar, and a one
// that an I or l ties) and a Greek letter read among Latin ones.
#pragma once
#include "jchar/revise/ReviseChain.h"

// Horizontal results, line by line. A Greek letter beside a Latin letter
// (and beside no Greek one) takes its best Latin candidate. A thin upright
// beside a letter is settled by its height when the line shows one: a
// twelfth taller than the line's capitals it is an l, a twelfth shorter
// than its ascender letters (b d f h k) an I. Where the heights do not
// tell, after a lower-case letter it is an l (a one only when the word has
// two letters before it), and an I or l that begins a word right after
// Japanese text, before a lower-case letter, is a capital I. Codes change
// only through the dictionary core; without one nothing changes.
void ReviseLatinWords(const ReviseEnv& env, _TYRCandInf* chain);
