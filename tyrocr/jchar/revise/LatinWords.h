// Letters of Latin words that the classifier cannot tell from their
// look-alikes by shape: the thin upright stroke (I, l, the bar, and a one
// that an I or l ties), a Greek letter read among Latin ones, and the full
// stop read as a middle dot.
#pragma once
#include "jchar/revise/ReviseChain.h"

// Horizontal results, line by line. A Greek letter beside a Latin letter
// (and beside no Greek one), and each of two or three Greek letters between
// Latin ones, takes its best Latin candidate. A thin upright
// beside a letter and no digit is settled by its height when the line shows
// one: a twelfth taller than the line's capitals it is an l, a twelfth
// shorter than its ascender letters (b d f h k) an I. (In many faces the
// capitals and the ascenders are within a pixel or two of each other; then
// the heights tell nothing.) Where they do not tell, one after a lower-case
// letter and before no capital is an l (a one only when the word has two
// letters before it); a word's first letter stays as read. A middle dot
// after a letter or digit on the baseline of the line's letters is a full
// stop. Codes change only through the dictionary core; without one nothing
// changes.
void ReviseLatinWords(const ReviseEnv& env, _TYRCandInf* chain);
