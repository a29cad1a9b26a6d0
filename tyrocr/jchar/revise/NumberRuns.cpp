#include "jchar/revise/NumberRuns.h"

#include <algorithm>

#include "jchar/charseg/JPLookAlikeStep.h"
#include "jchar/revise/EnglishRuns.h"
#include "jchar/revise/ReviseChain.h"

namespace revise {

namespace {

bool IsNumberSignCode(char16_t c) { return c == u',' || c == u'.' || c == u'-' || c == u'/'; }

bool IsDigitRecord(const _TYRCandInf* r) { return r != nullptr && r->Width() > 0 && IsDigit(Code(r)); }

// A record with ink that is no digit and no sign of a number.
bool IsPieceCandidate(const _TYRCandInf* r) {
  return r != nullptr && r->Width() > 0 && r->Height() > 0 && !r->IsCR() && !IsDigit(Code(r)) &&
         !IsNumberSignCode(Code(r));
}

// The nearest digit before (step -1) or after (step 1) r, two records away
// at most.
const _TYRCandInf* NearDigit(const _TYRCandInf* r, int step) {
  for (int i = 0; i < 2; ++i) {
    r = step < 0 ? Prev(r) : Next(r);
    if (r == nullptr || r->Width() <= 0) return nullptr;
    if (IsDigit(Code(r))) return r;
  }
  return nullptr;
}

// A short bar at the middle of digit d's height: at most half as high as
// wide, from a quarter to three quarters of d's height wide (a full stop is
// a dot; the kanji one, the long vowel mark and a wave dash are as wide as
// a kanji, wider than a digit is high).
bool BarOfHyphen(const _TYRCandInf* r, const _TYRCandInf* d) {
  const int dh = d->Height();
  if (dh <= 0 || 2 * r->Height() > r->Width() || 4 * r->Width() < dh || 4 * r->Width() > 3 * dh) return false;
  const int middle2 = r->Top() + r->Bottom();  // twice the bar's middle
  return 4 * middle2 > 2 * (4 * d->Top() + dh) && 4 * middle2 < 2 * (4 * d->Bottom() - dh);
}

// Whether r lies within the height of digit d: a hyphen and a digit, two
// digits or a digit's piece read as one character stand exactly as high as
// the digits; a kana or kanji is taller (a twelfth of the digit's height is
// left for the edge of the print).
bool WithinDigitHeight(const _TYRCandInf* r, const _TYRCandInf* d) {
  const int tolerance = std::max(1, d->Height() / 12);
  return r->Top() >= d->Top() - tolerance && r->Bottom() <= d->Bottom() + tolerance &&
         r->Height() <= d->Height() + tolerance;
}

// Whether r, standing before the digit d of its number, is a digit and the
// comma after it read as one character (bold type: 9,999 read 乳999): as
// high as the digits at the top, its foot reaching down to where a comma's
// tail reaches, a quarter of d's height below d's foot at most.
bool DigitWithItsComma(const _TYRCandInf* r, const _TYRCandInf* d) {
  const int tolerance = std::max(1, d->Height() / 12);
  return r->Top() >= d->Top() - tolerance && r->Bottom() > d->Bottom() + tolerance &&
         4 * (r->Bottom() - d->Bottom()) <= d->Height() + 4 * tolerance;
}

// Whether r is a full stop or comma of digit d's number: at most half as
// high as d, below its middle, and its tail no more than a quarter of d's
// height below d's foot.
bool MarkOfNumber(const _TYRCandInf* r, const _TYRCandInf* d) {
  return 2 * r->Height() <= d->Height() && 2 * r->Top() >= d->Top() + d->Bottom() &&
         4 * (r->Bottom() - d->Bottom()) <= d->Height();
}

// Whether r, next to the digit d of its number, is a piece of the number.
bool NumberPiece(const _TYRCandInf* r, const _TYRCandInf* d) {
  if (BarOfHyphen(r, d)) return true;
  const char16_t c = Code(r);
  // A counter between digits is the number's unit (2026年4月).
  if (c != 0 && lookalike::IsCounter(c)) return false;
  if (!WithinDigitHeight(r, d) && !MarkOfNumber(r, d)) return false;
  const int v = r->GetValue(0);
  return c == 0 || v >= kWeakDistance || (v >= kPoorDistance && TwoDigitsWide(r));
}

bool IsNumberSign(const _TYRCandInf* r) {
  return r != nullptr && r->Width() > 0 && (IsNumberSignCode(Code(r)) || StandsAsHyphen(r));
}

}  // namespace

bool TwoDigitsWide(const _TYRCandInf* r) {
  const _TYRCandInf* digit = Prev(r);
  while (digit != nullptr && digit->Width() > 0 && !IsDigit(Code(digit))) digit = Prev(digit);
  return digit != nullptr && IsDigit(Code(digit)) && 5 * r->Width() >= 8 * digit->Width();
}

bool WiderThanItsDigits(const _TYRCandInf* r) {
  int widest = 0;
  for (int step : {-1, 1}) {
    int digits = 0;
    for (const _TYRCandInf* d = step < 0 ? Prev(r) : Next(r); d != nullptr && d->Width() > 0 && digits < 4;
         d = step < 0 ? Prev(d) : Next(d)) {
      if (IsDigit(Code(d))) {
        widest = std::max(widest, d->Width());
        ++digits;
      } else if (!IsNumberSignCode(Code(d))) {
        break;
      }
    }
  }
  return widest > 0 && 4 * r->Width() >= 5 * widest;
}

bool TallerThanItsDigits(const _TYRCandInf* r) {
  const _TYRCandInf* d = NearDigit(r, -1);
  if (d == nullptr) d = NearDigit(r, 1);
  return d != nullptr && 10 * r->Height() > 11 * d->Height();
}

bool StandsAsHyphen(const _TYRCandInf* r) {
  if (r == nullptr || r->Width() <= 0 || r->IsCR() || IsDigit(Code(r))) return false;
  const _TYRCandInf* before = NearDigit(r, -1);
  const _TYRCandInf* after = NearDigit(r, 1);
  return before != nullptr && after != nullptr && BarOfHyphen(r, before);
}

namespace {
constexpr int kMostPieces = 4;  // the pieces of two touching digits at most

// The white between r and its neighbour n after it (step 1) or before it
// (step -1).
int GapBetween(const _TYRCandInf* r, const _TYRCandInf* n, int step) {
  return step > 0 ? n->Left() - r->Right() : r->Left() - n->Right();
}

const _TYRCandInf* Step(const _TYRCandInf* r, int step) { return step < 0 ? Prev(r) : Next(r); }

// Whether x is one of a row of three or four records next to a digit,
// each a piece of that digit's number: touching bold digits the cut-out
// parted into pieces that the classifier read as signs or left unread
// (500 read 5(Ω). Fewer pieces are the rules below's to judge.
bool InPieceRow(const _TYRCandInf* x) {
  if (!IsPieceCandidate(x)) return false;
  for (int step : {-1, 1}) {
    const _TYRCandInf* digit = x;
    int steps = 0;
    do {
      digit = Step(digit, step);
      ++steps;
    } while (IsPieceCandidate(digit) && steps <= kMostPieces);
    if (!IsDigitRecord(digit)) continue;
    int pieces = 0;
    bool holdsX = false;
    for (const _TYRCandInf* r = Step(digit, -step);
         pieces <= kMostPieces && IsPieceCandidate(r) && NumberPiece(r, digit); r = Step(r, -step)) {
      ++pieces;
      holdsX = holdsX || r == x;
    }
    if (holdsX && pieces >= 3 && pieces <= kMostPieces) return true;
  }
  return false;
}

// Whether x lies between digits of a number.
bool InsideNumber(const _TYRCandInf* x) {
  if (!IsPieceCandidate(x)) return false;
  int pieces = 1;
  const _TYRCandInf* before = Prev(x);
  if (IsPieceCandidate(before)) {
    ++pieces;
    before = Prev(before);
  }
  if (IsNumberSign(before)) before = Prev(before);
  if (!IsDigitRecord(before)) return false;
  const _TYRCandInf* after = Next(x);
  // A percent sign right after x ends the number as a digit would (2.5%
  // read 2』%).
  const bool percent = after != nullptr && after->Width() > 0 && Code(after) == u'%';
  if (!percent) {
    if (pieces < 2 && IsPieceCandidate(after)) after = Next(after);
    if (IsNumberSign(after)) after = Next(after);
    if (!IsDigitRecord(after)) return false;
  }
  for (const _TYRCandInf* r = Next(before); r != after; r = Next(r))
    if (IsPieceCandidate(r) && !NumberPiece(r, before)) return false;
  return true;
}

// Whether x, read as a kana, kanji or sign, begins or ends a number of two
// digits or more (a sign may stand between them and x, and a sign or a
// piece of a digit read weakly between its two digits) and lies within the
// height of its digits (before them, down to a comma's tail), read weakly
// (or poorly and not settled, beside a digit read surely): two digits read
// as one kanji (6,540 read 6,5梱, 080 read 闘0), a digit read as a sign
// (7,001 read 7,00↓), a digit and its comma read as one kanji. The kana and kanji
// a line holds before or after a number are taller than the digits and
// read surely; a counter is the number's unit.
bool EdgeOfNumber(const _TYRCandInf* x) {
  if (!IsPieceCandidate(x) || IsEngLikeChar(Code(x))) return false;
  const char16_t c = Code(x);
  const int v = x->GetValue(0);
  if (c != 0 && lookalike::IsCounter(c)) return false;
  for (int step : {-1, 1}) {
    const _TYRCandInf* digit = Step(x, step);
    if (IsNumberSign(digit)) digit = Step(digit, step);
    if (!IsDigitRecord(digit)) continue;
    const _TYRCandInf* inner = Step(digit, step);  // the number's record after its first digit
    // (a percent sign after the digit ends a number as a digit would: 2.5%
    // read Σ5%)
    const bool percent = step > 0 && inner != nullptr && inner->Width() > 0 && Code(inner) == u'%';
    const _TYRCandInf* more = inner;
    if (IsNumberSign(more) || (IsPieceCandidate(more) && NumberPiece(more, digit))) more = Step(more, step);
    const bool moreDigits = IsDigitRecord(more) || InPieceRow(more) || percent;
    // x stands as close to the number as its characters stand together: a
    // word space parts a kana or kanji from the number beside it (から 9,999
    // read か5 9,999 in a heavy face, whose kana stand as high as its digits).
    const int innerGap = inner != nullptr && inner->Width() > 0 ? std::max(0, GapBetween(digit, inner, step)) : 0;
    if (GapBetween(x, Step(x, step), step) > innerGap + std::max(2, digit->Height() / 8)) continue;
    const _TYRCandInf* other = Step(x, -step);
    const bool sureDigit = digit->IsFix() && digit->GetValue(0) < kPoorDistance;
    const bool height = WithinDigitHeight(x, digit) || (step > 0 && DigitWithItsComma(x, digit));
    if (moreDigits && !IsDigitRecord(other) && !IsNumberSign(other) && height &&
        (c == 0 || v >= kWeakDistance || (v >= kPoorDistance && !x->IsFix() && sureDigit)))
      return true;
  }
  return false;
}
}  // namespace

bool PiecesBesideDigit(const _TYRCandInf* first, const _TYRCandInf* last) {
  for (const _TYRCandInf* digit : {Prev(first), Next(last)}) {
    if (!IsDigitRecord(digit)) continue;
    bool within = true;
    for (const _TYRCandInf* r = first; within; r = Next(r)) {
      if (r->Width() > 0 && !r->IsSpace())
        within = WithinDigitHeight(r, digit) && 4 * r->Height() >= 3 * digit->Height();
      if (r == last) break;
    }
    if (within) return true;
  }
  return false;
}

bool InNumber(const _TYRCandInf* x) { return InsideNumber(x) || EdgeOfNumber(x) || InPieceRow(x); }

bool ReadsAsNumberPart(_TYRCandInf* const* first, _TYRCandInf* const* end) {
  bool any = false;
  for (_TYRCandInf* const* e = first; e != end; ++e) {
    const char16_t c = Code(*e);
    if ((*e)->Width() <= 0) continue;
    if (!IsDigit(c) && !IsNumberSignCode(c)) return false;
    any = true;
  }
  return any;
}

}  // namespace revise
