// What the engine reads off a drawing's strokes. A pen or pencil line is
// no printed character: the engine reads it as a scatter of signs (bits of
// punctuation, box pieces), or, where the strokes run on like handwriting,
// as a row of unlikely characters: readings it is far from, rare signs
// and symbols, in boxes of every shape. Printed type, however poorly it
// is read (small type at a low resolution, a worn face), stands in square
// boxes of one size.
#include <algorithm>
#include <cctype>
#include <vector>

#include "region_list.h"

namespace zqcnv {
namespace {

// A reading farther than this (a distance; a clean print reads at 740 to
// 800, a letter of the Latin alphabet at about 702 whatever it is) is one
// the engine is unsure of.
constexpr uint16_t kUnsureReading = 880;
// A small label (8 points at 200 dpi) reads at up to about 910; what the
// engine reads off a pencil's strokes as kana or kanji, at 1100 or more.
constexpr uint16_t kLabelReading = 940;
// A block of unlikely readings: at least this many characters, this share
// (percent) of them unlikely, fewer than this share kana or kanji read
// surely, and fewer than this share in a square box (printed kana and
// kanji stand in one).
constexpr size_t kLeastReadings = 8;
constexpr size_t kUnlikelyShare = 40;
constexpr size_t kSureShare = 10;
constexpr size_t kSquareShare = 40;

// Signs no running text is made of alone: ASCII punctuation, the
// full-width marks and symbols, half-width punctuation, box-drawing pieces.
bool IsSign(uint16_t code) {
  if (code < 0x80) return code > 0x20 && !std::isalnum(code);
  return (code >= 0xA1 && code <= 0xA5) || (code >= 0x8141 && code <= 0x81FC) || (code >= 0x849F && code <= 0x84BE);
}

// Latin letters and figures, half-width or full-width.
bool IsLatin(uint16_t code) { return (code < 0x80 && std::isalnum(code)) || (code >= 0x824F && code <= 0x829A); }

// Kana and kanji (Shift-JIS).
bool IsKanaOrKanji(uint16_t code) { return (code >= 0x829F && code <= 0x8396) || code >= 0x889F; }

// Greek, Cyrillic, the circled figures, units and the other symbols of
// row 13: read off strokes far more often than printed in running text.
bool IsRareSymbol(uint16_t code) {
  return (code >= 0x839F && code <= 0x83D6) || (code >= 0x8440 && code <= 0x8491) || (code >= 0x8740 && code <= 0x879C);
}

// A sign, a rare symbol, or a reading other than a Latin letter or
// figure that the engine is unsure of.
bool IsUnlikely(const _TYR_CandInf& c) {
  const uint16_t code = c.cand[0].code;
  return IsSign(code) || IsRareSymbol(code) || (!IsLatin(code) && c.cand[0].value >= kUnsureReading);
}

bool IsSquare(const _TYR_CandInf& c) { return c.width * 4 >= c.height * 3 && c.height * 4 >= c.width * 3; }

// A sign, or an unlikely reading in a box no printed kana or kanji
// stands in (type read poorly stays out).
bool IsStrayMark(const _TYR_CandInf& c) { return IsSign(c.cand[0].code) || (IsUnlikely(c) && !IsSquare(c)); }

bool IsBlank(const _TYR_CandInf& c) {
  const uint16_t code = c.cand[0].code;
  return c.width <= 0 || c.height <= 0 || code == 0x20 || code == 0x8140 || IsLineEnd(code);
}

}  // namespace

bool IsScatter(const _APL_REGN& r) {
  if (r.attr.kind != APL_KIND_TEXT) return false;
  const std::vector<uint8_t> printed = PrintedWords(r);
  size_t walked = 0, characters = 0, marks = 0, inRuns = 0, run = 0, words = 0;
  auto endRun = [&] {
    if (run >= 3) inRuns += run;
    run = 0;
  };
  const _TYR_CandInf* c = static_cast<const _TYR_CandInf*>(r.recogPr);
  for (; c != nullptr && walked < kMaxChainWalk; c = c->next, ++walked) {
    if (IsBlank(*c) || printed[walked] != 0) {
      words += printed[walked];
      endRun();
      continue;
    }
    ++characters;
    if (IsStrayMark(*c)) {
      ++marks;
      endRun();
    } else {
      ++run;
    }
  }
  endRun();
  return c == nullptr && characters > 0 && marks * 3 >= characters && inRuns * 4 < characters && words <= marks;
}

std::vector<uint8_t> PrintedWords(const _APL_REGN& r) {
  std::vector<uint8_t> printed;
  if (r.attr.kind != APL_KIND_TEXT) return printed;
  size_t walked = 0, run = 0;
  auto endRun = [&] {
    if (run >= 2) std::fill(printed.end() - long(run), printed.end(), uint8_t(1));
    run = 0;
  };
  for (auto* c = static_cast<const _TYR_CandInf*>(r.recogPr); c != nullptr && walked < kMaxChainWalk;
       c = c->next, ++walked) {
    const bool sure = !IsBlank(*c) && IsKanaOrKanji(c->cand[0].code) && c->cand[0].value < kUnsureReading;
    if (!sure) endRun();
    printed.push_back(0);
    run += sure;
  }
  endRun();
  return printed;
}

bool ReadsAsPrintedWords(const _APL_REGN& r) {
  const std::vector<uint8_t> printed = PrintedWords(r);
  size_t walked = 0, characters = 0, words = 0, near = 0;
  for (auto* c = static_cast<const _TYR_CandInf*>(r.recogPr); c != nullptr && walked < printed.size();
       c = c->next, ++walked) {
    if (IsBlank(*c)) continue;
    ++characters;
    words += printed[walked];
    near += IsKanaOrKanji(c->cand[0].code) && c->cand[0].value < kLabelReading;
  }
  return characters > 0 && (words * 2 >= characters || (characters >= 2 && near == characters));
}

bool ReadsAsStrokes(const _APL_REGN& r) {
  if (r.attr.kind != APL_KIND_TEXT) return false;
  const std::vector<uint8_t> printed = PrintedWords(r);
  size_t walked = 0, characters = 0, unlikely = 0, sure = 0, square = 0, words = 0;
  const _TYR_CandInf* c = static_cast<const _TYR_CandInf*>(r.recogPr);
  for (; c != nullptr && walked < kMaxChainWalk; c = c->next, ++walked) {
    words += printed[walked];
    if (IsBlank(*c) || printed[walked] != 0) continue;
    ++characters;
    unlikely += IsUnlikely(*c);
    sure += IsKanaOrKanji(c->cand[0].code) && c->cand[0].value < kUnsureReading;
    square += IsSquare(*c);
  }
  return c == nullptr && characters >= kLeastReadings && unlikely * 100 >= characters * kUnlikelyShare &&
         sure * 100 < characters * kSureShare && square * 100 < characters * kSquareShare && words <= unlikely;
}

}  // namespace zqcnv
