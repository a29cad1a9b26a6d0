// Look-alike correction of worn punctuation across a horizontal line. At
// low resolution a worn full stop, corner bracket, parenthesis or
// long-vowel mark keeps only pieces of its strokes, and the pieces read as
// Latin marks or signs (a colon, a macron, an underscore, a set sign, an
// arrow). Where a piece stands in the line and how big it is tell which
// Japanese mark it is: the rules below read both against the line's upper
// and base lines and the Japanese text beside it.
#include <algorithm>
#include <cstdlib>

#include "jchar/charseg/JPLookAlikeStep.h"

using namespace lookalike;

namespace {

bool IsLatin(char16_t c) { return IsLetter(c) || IsDigit(c); }

}  // namespace

int RecogLineStrJP::MarkSpan(const LookAlikeStep& s, int* upper, int* base) {
  *upper = s.line->UpperLine();
  *base = s.line->BaseLine();
  for (const Rec* r : {s.Prev(), s.Next()})
    if (r != nullptr && r->Width() > 0 && IsJapanese(r->GetCode(0)))
      *upper = std::min(*upper, r->Top()), *base = std::max(*base, r->Bottom());
  return std::max(0, *base - *upper);
}

// A worn full stop keeps a few specks of its ring: the arcs above and below
// its centre read as a colon or as ニ (two short bars), an open ring as a
// closing bracket or a ring sign, its lower half as a V (between Japanese
// characters), a whole ring run into a speck beside it as a sigma (not
// before a Latin letter), and the specks at its sides stand apart or are
// lost. A heavy face fills the ring in: read very poorly (rejected) as a
// small o, e or り, before Japanese text or last on its line. A colon's dots
// stand about the middle of the line. So such a reading after Japanese
// text in a horizontal line, at most two fifths of the line's height both
// ways (half for a sigma or a filled ring), wholly in the lower half of
// the line and reaching its lowest quarter, is the full stop; read as a
// closing corner bracket while an opening one stands open before it, it is
// that bracket's worn arm (ClosingBracketOpen).
bool RecogLineStrJP::BrokenFullStop(const LookAlikeStep& s) {
  const bool sigma = s.c0 == u'σ';
  const bool letter = In(s.c0, u"Vv");
  const bool filled = In(s.c0, u"oeり");
  if (!s.horizontal || !In(s.c0, u":;ニ二」』⊃◯∨√Vvσoeり") || !IsJapanese(s.P)) return false;
  if (filled && !(s.rejected && (s.endOfLine || IsJapanese(s.N)))) return false;
  if (letter && !IsJapanese(s.N)) return false;
  if (sigma && IsLetter(s.N)) return false;
  int upper = 0, base = 0;
  const int h = MarkSpan(s, &upper, &base);
  const Rec* c = s.c;
  const int most = sigma || filled ? 5 : 4;
  return h > 0 && c->Width() * 10 <= h * most && c->Height() * 10 <= h * most && c->Top() * 2 >= upper + base &&
         c->Bottom() * 4 >= base * 4 - h && !ClosingBracketOpen(s);
}

// A worn full stop or comma may keep a single speck of its ring or its
// tail, read as a period the classifier is unsure of. A Japanese mark
// stands at the left of a cell of its own whose rest stays white; a Latin
// period keeps close to the letter before it and to the word after it. So
// such a speck (rejected, at most a quarter of the line's height both
// ways, reaching the line's lowest quarter) after Japanese text, before
// Japanese text with at least half the line's height of white up to it, or
// last on its line, is the mark: the comma when the classifier ranks a
// comma's shape above a ring's, else the full stop.
char16_t RecogLineStrJP::LoneStopSpeck(const LookAlikeStep& s) {
  if (!s.horizontal || !s.rejected || !In(s.c0, u".．") || !(IsJapanese(s.P) || In(s.P, u"）)」』"))) return 0;
  int upper = 0, base = 0;
  const int h = MarkSpan(s, &upper, &base);
  const Rec* c = s.c;
  if (h <= 0 || c->Width() * 4 > h || c->Height() * 4 > h || c->Bottom() * 4 < base * 4 - h) return 0;
  const Rec* next = s.Next();
  const bool lineEnd = next == nullptr || next->GetCode(0) == 10;
  if (!lineEnd && !(IsJapanese(s.N) && GapBeside(s, false) * 2 >= h)) return 0;
  const char16_t shape = c->GetFirstNominated(u",，、』⊃◯○。□");
  return In(shape, u",，、") ? u'、' : u'。';
}

// The mark is read first as a closing corner bracket (」 or 』) and the
// nearest corner bracket before it in the run, within kBracketReach
// characters, is an opening one of the same kind.
bool RecogLineStrJP::ClosingBracketOpen(const LookAlikeStep& s) {
  const char16_t open = s.c0 == u'」' ? u'「' : s.c0 == u'』' ? u'『' : 0;
  if (open == 0) return false;
  for (int i = s.k - 1; i >= 0 && i >= s.k - kBracketReach; --i) {
    const char16_t c = s.chain[i]->GetCode(0);
    if (c == open) return true;
    if (c == s.c0) return false;
  }
  return false;
}

// A speck at most a fifth of the line's height both ways that touches the
// full stop before it (at most an eighth of the line's height to its right)
// and lies within its height is a side of the ring that stood apart: it
// joins the full stop.
bool RecogLineStrJP::FullStopSpeck(const LookAlikeStep& s) {
  const Rec* stop = s.Prev();
  if (!s.horizontal || stop == nullptr || stop->GetCode(0) != u'。' || IsSpaceOrFeed(s.c0)) return false;
  int upper = 0, base = 0;
  const int h = MarkSpan(s, &upper, &base);
  const Rec* c = s.c;
  return h > 0 && c->Width() * 5 <= h && c->Height() * 5 <= h && c->Left() * 8 <= stop->Right() * 8 + h &&
         c->Top() + 1 >= stop->Top() && c->Bottom() <= stop->Bottom() + 1;
}

// A worn corner bracket may keep only its arm: a short flat bar read as a
// macron, an underscore or a dash. The opening bracket's arm lies along the
// top of the line, the closing one's along the bottom, where no dash of a
// Japanese line stands. So a flat box (at least three times as wide as
// high, from a fifth to a half of the line's height wide) in a horizontal
// line is 「 when wholly in the line's top quarter with Japanese text after
// it and no Latin letter or digit before it, and 」 when wholly in the
// bottom quarter with Japanese text before it and no Latin letter or digit
// after it.
char16_t RecogLineStrJP::CornerBracketArm(const LookAlikeStep& s) {
  if (!s.horizontal || !In(s.c0, u"¯_‾ー一-―‐~～\u0304\u0305\u0332")) return 0;
  int upper = 0, base = 0;
  const int h = MarkSpan(s, &upper, &base);
  const Rec* c = s.c;
  const int w = c->Width();
  if (h <= 0 || w < 3 * c->Height() || w * 5 < h || w * 2 > h) return 0;
  if (c->Bottom() * 4 <= upper * 4 + h && IsJapanese(s.N) && !IsLatin(s.P)) return u'「';
  if (c->Top() * 4 >= base * 4 - h && IsJapanese(s.P) && !IsLatin(s.N)) return u'」';
  return 0;
}

// A worn corner bracket whose arm and stem are left reads as their Latin
// or Greek look-alike (Γ, J, and C or F between Japanese characters), or
// as a character beyond the ASCII signs (a kanji, a kana, a sign) that the
// classifier is unsure of (rejected, or read worse than a whole character
// reads), while the characters beside it read well (not pieces of a worn
// character that all read badly). The bracket's place in the line settles
// it (CornerBracketByPlace); an unsure reading must also span three
// quarters of the line, as the bracket's stem does, and keep the bracket's
// open side clear of its neighbour, as the bracket's cell leaves it.
int RecogLineStrJP::BracketReading(const LookAlikeStep& s) {
  for (const Rec* r : {s.Prev(), s.Next()})
    if (r != nullptr && !IsSpaceOrFeed(r->GetCode(0)) && r->GetValue(0) > kWholeReadingBound) return 0;
  if (In(s.c0, u"ΓJ") || (In(s.c0, u"CF") && IsJapanese(s.P) && IsJapanese(s.N))) return kBracketLookAlike;
  const bool ascii = s.c0 < 0x80 || (s.c0 >= 0xFF01 && s.c0 <= 0xFF5E);
  return !ascii && (s.rejected || s.s0 > kWholeReadingBound) ? kBracketUnsure : 0;
}

// The white gap between the mark and the character before it (before:
// true) or after it on its line, in pixels; a line's end leaves room.
int RecogLineStrJP::GapBeside(const LookAlikeStep& s, bool before) {
  const Rec* r = before ? s.Prev() : s.Next();
  if (r == nullptr || r->Width() == 0 || IsSpaceOrFeed(r->GetCode(0))) return s.c->Height();
  return before ? s.c->Left() - r->Right() : r->Left() - s.c->Right();
}

// A worn parenthesis reads as the set sign of its curve (⊂ ⊆ ∈ for the
// opening one, ⊃ ⊇ ∋ for the closing one) or, between Japanese
// characters, as the letter C. The signs and the letter are more than half
// as wide as high, and only a parenthesis reaches from a line's upper line
// to its base line. So such a box at most half as wide as high in a
// horizontal line, its ends within an eighth of the line's height of those
// lines, is the parenthesis the classifier also offers, else the one the
// sign opens to. (A corner bracket keeps clear of one of them.)
char16_t RecogLineStrJP::ParenthesisForSetSign(const LookAlikeStep& s) {
  const bool letter = In(s.c0, u"Cc");
  if (!s.horizontal || !(In(s.c0, u"⊂⊆∈⊃⊇∋") || (letter && IsJapanese(s.P) && IsJapanese(s.N)))) return 0;
  int upper = 0, base = 0;
  const int h = MarkSpan(s, &upper, &base);
  const Rec* c = s.c;
  if (h <= 0 || c->Width() * 2 > c->Height() || c->Top() * 8 > upper * 8 + h || c->Bottom() * 8 < base * 8 - h)
    return 0;
  if (const char16_t offered = c->GetFirstNominated(u"()（）")) return offered;
  return In(s.c0, u"⊂⊆∈Cc") ? u'(' : u')';
}

// A worn long-vowel mark across a horizontal line keeps a wedge at one end
// and reads as an arrow. An arrow's head makes its box more than a quarter
// as high as wide: a box at least four times as wide as high read as an
// arrow after katakana, that the classifier also reads as ー, is the mark.
bool RecogLineStrJP::LongVowelAcross(const LookAlikeStep& s) {
  return s.horizontal && In(s.c0, u"→←") && IsKataLong(s.P) && s.c->Width() >= 4 * s.c->Height() &&
         s.c->IsNominated(u'ー') >= 0;
}

// A worn long-vowel mark across a horizontal line may also lose the middle
// of its stroke and fall into two flat bars, each read as a dash, a hyphen
// or the kanji one. A bar after such a bar after katakana (or a kanji or
// sign it is read as, as the dash rule takes them), both flat (at least
// twice as wide as high) about the middle of the line, side by side with a
// gap of at most half the line's height, and together from half to six
// fifths of the line's height wide, is the mark's second half. (Two dashes
// or kanji ones set whole span two cells.)
bool RecogLineStrJP::LongVowelHalves(const LookAlikeStep& s) {
  constexpr std::u16string_view bars = u"-‐―−ー一~～";
  const Rec* first = s.Prev();
  if (!s.horizontal || first == nullptr || first->GetCode(0) != s.P || !In(s.P, bars) || !In(s.c0, bars) ||
      !(IsKataLong(s.P2) || IsKatakanaLike(s.P2)))
    return false;
  int upper = 0, base = 0;
  const int h = MarkSpan(s, &upper, &base);
  if (h <= 0) return false;
  const auto middle = [&](const Rec* r) {
    return r->Width() >= 2 * r->Height() && std::abs(r->Top() + r->Bottom() - upper - base) * 2 <= h;
  };
  const int gap = s.c->Left() - first->Right(), span = s.c->Right() - first->Left();
  return middle(first) && middle(s.c) && gap >= 0 && gap * 2 <= h && span * 2 >= h && span * 5 <= h * 6;
}

char16_t RecogLineStrJP::WornMarkAcross(const LookAlikeStep& s) {
  if (s.horizontal && ClosingBracketOpen(s)) return s.c0;
  // A worn comma falls apart the same way: offered, where the full stop is
  // not, it is taken.
  if (BrokenFullStop(s)) return s.c->IsNominated(u'、') >= 0 && s.c->IsNominated(u'。') < 0 ? u'、' : u'。';
  if (const char16_t mark = LoneStopSpeck(s)) return mark;
  if (const char16_t bracket = CornerBracketArm(s)) return bracket;
  if (BracketReading(s) != 0)
    if (const char16_t bracket = CornerBracketByPlace(s)) return bracket;
  if (const char16_t parenthesis = ParenthesisForSetSign(s)) return parenthesis;
  if (LongVowelAcross(s)) return u'ー';
  return 0;
}
