// Numbers of a Japanese line read badly in part: a hyphen, a hyphen and
// the digit after it, a comma, two digits, or a digit broken into pieces,
// that the classifier read as a kana, a kanji or a sign ("1234-5" read
// 1234ろ, "0420-77" read 0420一石, "1,980" read 1や980, "6,540" read
// 6,5梱, a bold 1 read as a flag and ¶). The English-run re-reading takes
// such a piece into the number's run and keeps the Latin engine's digits
// and signs for it.
#pragma once
#include "velko/cand/TYRCandInf.h"

namespace revise {

// From this distance on a reading is one of a shape the dictionaries hardly
// know.
constexpr int kWeakDistance = 1000;
// From this distance on a reading is a poor one (a letter the classifier
// read surely stands closer).
constexpr int kPoorDistance = 850;

// Whether r is as wide as two of the digits before it in its number: two
// half-width characters read as one.
bool TwoDigitsWide(const _TYRCandInf* r);

// Whether r is a quarter wider than the widest digit of its number beside
// it (four on either side at most): a hyphen and a narrow digit read as one
// digit (-1 read 4).
bool WiderThanItsDigits(const _TYRCandInf* r);

// Whether r stands a tenth higher than the nearest digit beside it: a kana
// or kanji of its own, not two digits or a hyphen and a digit read as one.
bool TallerThanItsDigits(const _TYRCandInf* r);

// Whether r is a short bar at the middle of the digits beside it, no wider
// than about half a digit's height, read as something other than a digit:
// a hyphen (the kanji one, the long vowel mark and a macron are wider or
// stand elsewhere in their own print). Its code may be the hyphen itself.
bool StandsAsHyphen(const _TYRCandInf* r);

// Whether r, read as no digit and no sign of a number, is a piece of one.
// Either it lies between the digits of a number (a hyphen, comma, full stop
// or slash may stand on either side) with at most one more such record
// beside it, and every such record there is a piece of the number: a bar
// where a hyphen stands, or a record left unread or read weakly (or poorly
// and as wide as two digits) that lies within the height of the number's
// digits or stands low as a full stop or comma does. Or, read as a kana,
// kanji or sign weakly (or poorly and not settled, beside a digit read
// surely) and within the height of the digits, it begins or ends a number
// of two digits or more. A kana
// or kanji the line holds around a number (3つ, 5分, 4月一日, 2026年) is
// taller than the digits or read surely, and a counter is the number's unit.
// Or it is one of a row of three or four records next to a digit, each
// such a piece of its number: touching digits cut apart.
bool InNumber(const _TYRCandInf* r);

// Whether the records first to last of a line (none of them a digit) lie
// next to a digit, before or after them, and each of those with ink lies
// within that digit's height and stands three quarters as high at least:
// the pieces of touching digits that the cut-out parted and the classifier
// read as signs (bold 500 read 5(Ω). Specks are smaller.
bool PiecesBesideDigit(const _TYRCandInf* first, const _TYRCandInf* last);

// Whether the Latin engine's records [first, end) read as a number's
// characters only: digits and the signs , . - / (at least one of them).
bool ReadsAsNumberPart(_TYRCandInf* const* first, _TYRCandInf* const* end);

}  // namespace revise
