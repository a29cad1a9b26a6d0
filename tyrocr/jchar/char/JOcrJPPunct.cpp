// After a chain-dictionary reading: punctuation, bars and small kana chosen
// by where the character stands in its line's band (a = the band's
// thickness, b = from the character's upper or left edge to the band's
// lower or right edge).
#include <algorithm>
#include <iterator>

#include "jchar/Dictionary.h"
#include "jchar/char/JOcrJP.h"

namespace {
// The entries pair up with those of SmallKana's table, because ChoosePunctuation turns either form
// into the other; a code added here needs its small partner there.
bool LargeKana(char16_t c) {
  static constexpr char16_t kCodes[] = {0x3042, 0x3044, 0x3046, 0x3048, 0x304A, 0x3064, 0x3084, 0x3086,
                                        0x3088, 0x308F, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
                                        0x30B1, 0x30C4, 0x30E4, 0x30E6, 0x30E8, 0x30EF};
  return std::find(std::begin(kCodes), std::end(kCodes), c) != std::end(kCodes);
}
bool SmallKana(char16_t c) {
  static constexpr char16_t kCodes[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085,
                                        0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
                                        0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6};
  return std::find(std::begin(kCodes), std::end(kCodes), c) != std::end(kCodes);
}
// A small kana sits one code below its large form, 0x3042 to 0x3041, except for the two katakana
// mapped by hand. Pass only codes from LargeKana's table: any other code is shifted by one as
// well.
char16_t SmallOf(char16_t large) {
  return large == 0x30AB ? 0x30F5 : large == 0x30B1 ? 0x30F6 : static_cast<char16_t>(large - 1);
}
char16_t LargeOf(char16_t small) {
  return small == 0x30F5 ? 0x30AB : small == 0x30F6 ? 0x30B1 : static_cast<char16_t>(small + 1);
}
}  // namespace

void JOcrJP::ChoosePunctuation(ITYRCandInfBase* cand, int a, int b) {
  TYRDic* core = m_pDic;
  auto ok = [core](char16_t c) { return core->IsTargetChar(c); };
  char16_t c0 = cand->cand[0].code;
  const int w = cand->Width(), h = cand->Height();
  const bool horizontal = m_bHorizontal;
  char16_t chosen = 0;
  if (w <= 4 && h <= 4) {
    if (ok(u'.')) chosen = u'.';
  } else {
    // d is the extent across the line and other the extent along it, so one set of tests serves
    // rows and columns. With a = 30, b = 28 and d = 8, above is 2 and below is 20: the mark hangs
    // near the band's upper or left edge.
    const int d = horizontal ? h : w, other = horizontal ? w : h;
    // 64-bit: the band measures come from the caller.
    const int64_t above = int64_t{a} - b, below = int64_t{b} - d;
    // Positive when the character is longer along the line than across it: 30 along and 10 across
    // give 50.
    const int e = d == 0 ? 0 : (other - d) * 100 / (d + other);
    const unsigned char* m = m_mesh;
    auto sum = [m](std::initializer_list<int> cells) {
      int s = 0;
      for (int i : cells) s += m[i];
      return s;
    };
    int middle = 0;
    for (int i = 14; i <= 34; ++i) middle += m[i];
    // Only the local copy changes. The record still holds 0x2203, so the comparison at the end
    // lets the kana be written.
    if (c0 == 0x2203 && ok(0x30E8)) c0 = 0x30E8;
    const bool barKanji = c0 == 0x4E00 && (core->IsTargeted(TYR_CLASS_DIGIT) ||
                                           core->IsTargeted(TYR_CLASS_UPPER | TYR_CLASS_LOWER));
    switch (c0) {
      case u'(': case u'^': case 0x2312:
        if (!horizontal && ok(u'(')) chosen = u'(';
        break;
      case u',': case 0x2019:
        if (ok(0x2019) && ok(u',')) chosen = above < below ? 0x2019 : u',';
        break;
      case u'.':
        if (ok(0x3002) && ok(0x3001) && ok(u',')) {
          // A well inked centre means a solid mark, told apart by which corners are empty; a light
          // centre is taken as the ring 0x3002.
          if (sum({16, 17, 18, 23, 24, 25, 30, 31, 32}) >= 900) {
            if (sum({5, 6, 13, 35, 42, 43}) < 550) chosen = 0x3001;
            else if (sum({21, 28, 35}) < 400 && sum({41, 47, 48}) < 400) chosen = u',';
          } else {
            chosen = 0x3002;
          }
        }
        break;
      case u':': case u';':
        if (e >= -39 || (e >= -49 && middle > 630) || middle > 1260) chosen = cand->cand[1].code;
        break;
      case u'`': case 0x2018: case 0x3001:
        if (ok(0x2018) && ok(0x3001)) chosen = above < below ? 0x2018 : 0x3001;
        break;
      case 0xAC: case 0x300C:
        if (!horizontal && ok(0x300C)) chosen = 0x300C;
        break;
      case 0xB0: case 0xB7: case 0x3002: case 0x309C:
        if (ok(0xB0) && ok(0x3002) && ok(0x2015)) chosen = 3 * above < a ? 0xB0 : 3 * below < a ? 0x3002 : 0x2015;
        break;
      case 0x201D:
        if (ok(u',') && 3 * below < a) chosen = u',';
        break;
      default:
        if (LargeKana(c0) || SmallKana(c0)) {
          const char16_t large = LargeKana(c0) ? c0 : LargeOf(c0);
          // The size that was read is ignored and the extent across the line decides. With a = 30,
          // d = 20 gives the large form and d = 19 the small one.
          chosen = 3 * d >= 2 * int64_t{a} ? large : SmallOf(large);
        } else if (barKanji || c0 == u'-' || c0 == u'_' || c0 == u'~' || c0 == 0xAF || c0 == 0x2010 ||
                   c0 == 0x2015 || c0 == 0x30FC) {
          if (horizontal || e >= -55) {
            if (e >= 0) {
              if (horizontal && !(ok(0xAF) && ok(u'_') && ok(u'~') && ok(0x30FC))) break;
              if (!horizontal && !(ok(u'~') && ok(0x30FC))) break;
              // The edge tests come before the length test, so a short bar close to the band's
              // edge does not become a tilde.
              if (horizontal && 7 * above < a) chosen = 0xAF;
              else if (horizontal && 4 * below < a) chosen = u'_';
              else if (3 * other < 10 * d) chosen = u'~';
              else if (c0 != u'~') chosen = 0x30FC;
            } else if (horizontal) {
              if (ok(u'1')) chosen = u'1';
            } else if (ok(0x4E00)) {
              chosen = 0x4E00;
            }
          } else if (ok(0x4E00)) {
            chosen = 0x4E00;
          }
        }
        break;
    }
  }
  // Second-candidate and kana choices are first checked against the target set here. If nothing is
  // chosen or the code is unchanged, the value stays too; otherwise it drops to nine tenths, 1005
  // becoming 904.
  if (chosen != 0 && chosen != cand->cand[0].code && ok(chosen))
    cand->SetNth(0, chosen, static_cast<uint16_t>(cand->cand[0].value * 0.9));
}
