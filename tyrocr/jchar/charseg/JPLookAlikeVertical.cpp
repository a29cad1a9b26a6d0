// Look-alike correction down a vertical line: the worn marks of a face's
// vertical forms. At low resolution a worn full stop or round bracket
// keeps a few pixels of its ring or arc, which read as a dot, a bar or a
// piece of a ring. The comma and the full stop are told by their size and
// their shape on the page (a hook, a ring) wherever in the cell the face
// sets them, and without the page by their place (the full stop at the top
// right of its cell). The opening bracket ︵ stands low in its cell above
// the character it opens on, the closing one ︶ high in its cell below the
// character it closes after, both across the middle of the column; a kanji
// 一 stands in the middle of its cell. The long-vowel mark, a stroke down
// the column, reads as a Latin stem when its end is worn to a wedge, and
// set upright (a stroke across the column) as a bracket or a bar. Corner
// brackets, set upright or in their vertical forms, read in a face the
// dictionaries do not know as letters, signs or black brackets of their
// shape, are told by their shape and place too.
#include "jchar/charseg/JPLookAlikeStep.h"

#include <algorithm>
#include <cstdlib>

#include "preproc/mono/MonoBits.h"

using namespace lookalike;

namespace {

// A reading that a worn mark may take: no kana, and no kanji but 一.
bool MarkReading(char16_t c) { return c == u'一' || (!IsKanji(c) && !IsHiragana(c) && !IsKatakana(c)); }
// A small kana stands high and right in a column as the marks do; it is
// never taken for one.
bool SmallKana(char16_t c) { return In(c, u"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"); }
// The same, for a worn round bracket: no reading as a bracket either.
bool BracketMarkReading(char16_t c) {
  return MarkReading(c) && !In(c, u"()（）︵︶「」『』【】〔〕〈〉《》[]{}\n ");
}

}  // namespace

// The character nearest to record k on its physical line before it (step
// -1) or after it (+1): a record whose longer side is at least half the
// line's character size. Null at the line's end.
const RecogLineStr::Rec* RecogLineStrJP::CharAlongLine(const Chain& chain, int k, int step, int size) {
  for (int i = k + step; i >= 0 && i < static_cast<int>(chain.size()); i += step) {
    const Rec* r = chain[i];
    if (r->GetCode(0) == 10) return nullptr;
    if (r->GetCode(0) != 32 && std::max(r->Width(), r->Height()) * 2 >= size) return r;
  }
  return nullptr;
}

// The place of record k of a vertical line in its cell: the white above it
// down to the character before, the white below it up to the character
// after (-1 where no character is, or where it overlaps the mark along the
// line), and the column's middle across (the mean of those characters'
// middles; -1 when neither is there).
RecogLineStrJP::CellPlace RecogLineStrJP::PlaceInCell(const Chain& chain, int k, int size) {
  const Rec* c = chain[k];
  const Rec* before = CharAlongLine(chain, k, -1, size);
  const Rec* after = CharAlongLine(chain, k, +1, size);
  CellPlace p;
  if (before != nullptr && c->Top() >= before->Bottom()) p.above = c->Top() - before->Bottom();
  if (after != nullptr && after->Top() >= c->Bottom()) p.below = after->Top() - c->Bottom();
  int sum = 0, n = 0;
  for (const Rec* r : {before, after})
    if (r != nullptr) sum += 2 * r->Left() + r->Width(), ++n;
  if (n > 0) p.middle2 = sum / n;
  return p;
}

// The shape of a small mark on the page: a ring (the full stop: its middle
// white, ink on at least three of its four sides), a dot (a middle dot or a
// speck: dense, its box filled by more than two thirds) or neither (the
// comma's hook: a stroke across its box). Unknown without the page.
RecogLineStrJP::MarkShape RecogLineStrJP::ShapeOfMark(const Rec* c) const {
  const tagTYR_IMAGE* im = m_pImage;
  if (im == nullptr || im->bits == nullptr) return MarkShape::kUnknown;
  const int l = std::max(c->Left(), 0), t = std::max(c->Top(), 0);
  const int r = std::min(c->Right(), im->width), b = std::min(c->Bottom(), im->height);
  const int w = r - l, h = b - t;
  if (w < 3 || h < 3) return MarkShape::kUnknown;
  int ink = 0, middle = 0;
  bool side[4] = {false, false, false, false};  // left, right, top, bottom quarter
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      if (!mono::GetPixel(*im, x, y)) continue;
      ++ink;
      const int dx = x - l, dy = y - t;
      if (3 * dx >= w && 3 * dx < 2 * w && 3 * dy >= h && 3 * dy < 2 * h) ++middle;
      side[0] = side[0] || 4 * dx < w;
      side[1] = side[1] || 4 * dx >= 3 * w;
      side[2] = side[2] || 4 * dy < h;
      side[3] = side[3] || 4 * dy >= 3 * h;
    }
  if (3 * ink > 2 * w * h) return MarkShape::kDot;
  const int sides = side[0] + side[1] + side[2] + side[3];
  // The middle ninth of a ring holds hardly any ink.
  if (sides >= 3 && 9 * middle * 4 <= w * h) return MarkShape::kRing;
  return MarkShape::kHook;
}

// The comma or the full stop of the vertical forms: a mark at most two
// fifths of the character size both ways after Japanese text, within the
// column (across it, inside the column's extent), clear of the character
// before it (a voiced mark overlaps the kana it belongs to; first in the
// column, half the character size of white below it), with a character,
// not another small mark, after it: the pieces of a bracket come in twos.
// Faces set the marks in other places of the cell (the comma high and
// right, or low and left; the full stop high and right, or in the middle),
// and a face the dictionaries do not know, or wear, makes such a mark read
// as another small mark or as a kana (the comma as ゝ, the full stop as り,
// う, ら or ο); a whole kana fills its cell and a small one is larger, so
// neither stands there. The shape tells the two: a ring is the full stop,
// any other stroke the comma; a dense dot (a middle dot) is neither. Without
// the page to look at, the comma where it reads as a stroke of the comma's
// shape (ゝ, ヽ, 丶) and the full stop otherwise, for a mark right of the
// column's middle and high in its cell only. A reading as the comma or the
// full stop stays. 0 when the rule does not apply.
char16_t RecogLineStrJP::StopByPlaceDown(const LookAlikeStep& s) const {
  if (s.horizontal || In(s.c0, u"、。\n ") || (IsKanji(s.c0) && s.c0 != u'一') || SmallKana(s.c0) || !IsJapanese(s.P))
    return 0;
  const int size = std::max(m_nCharWidth, m_nCharHeight);
  const Rec* c = s.c;
  if (size <= 0 || c->Width() * 5 > size * 2 || c->Height() * 5 > size * 2) return 0;
  for (size_t i = static_cast<size_t>(s.k) + 1; i < s.chain.size(); ++i) {
    const Rec* r = s.chain[i];
    if (r->GetCode(0) == 32) continue;
    if (r->GetCode(0) != 10 && std::max(r->Width(), r->Height()) * 2 < size) return 0;
    break;
  }
  const CellPlace p = PlaceInCell(s.chain, s.k, size);
  if (p.middle2 < 0 || std::abs(2 * c->Left() + c->Width() - p.middle2) > size) return 0;
  const bool first = CharAlongLine(s.chain, s.k, -1, size) == nullptr;
  if (first ? (p.below < 0 || p.below * 2 < size) : p.above < 0) return 0;
  switch (ShapeOfMark(c)) {
    case MarkShape::kRing: return u'。';
    case MarkShape::kHook: return u'、';
    case MarkShape::kDot: return 0;
    case MarkShape::kUnknown: break;
  }
  // Without the page: by its place, right of the middle and high in its cell.
  if (2 * c->Left() < p.middle2) return 0;
  if (!first && (p.above * 3 > size || (p.below >= 0 && p.below < 2 * p.above))) return 0;
  return In(s.c0, u"ゝヽ丶") ? u'、' : u'。';
}

// The round bracket that a flat mark across the middle of a vertical
// column stands for, between two characters (0 when none): at least twice
// as wide as high, at most half the character size wide (a bracket worn
// down to a stretch of its arc; a whole one reads as itself), its middle within a sixth of the character size of the
// column's; the opening one when the white above it is at least one and a
// half times the white below, the closing one the other way round.
char16_t RecogLineStrJP::FlatBracketByPlace(const Chain& chain, int k, int size) {
  const Rec* c = chain[k];
  const int w = c->Width(), h = c->Height();
  if (size <= 0 || w < 2 * h || w * 2 > size) return 0;
  const CellPlace p = PlaceInCell(chain, k, size);
  if (p.middle2 < 0 || p.above < 0 || p.below < 0) return 0;
  if (std::abs(2 * c->Left() + w - p.middle2) * 6 > size * 2) return 0;
  if (p.above * 2 >= p.below * 3) return u'(';
  if (p.below * 2 >= p.above * 3) return u')';
  return 0;
}

// A worn round bracket of the vertical forms (see FlatBracketByPlace),
// read as a bar or a dot (a reading as another bracket stays): taken when it pairs, the opening one with a
// closing one ahead in the text (read so, or a flat mark that places as
// one) before any other opening one, the closing one with an opening one
// behind it. A speck of its arc left as a record of its own beside it (at
// most a sixth of the character size both ways) is blanked.
char16_t RecogLineStrJP::WornBracketDown(const LookAlikeStep& s) const {
  if (s.horizontal || !BracketMarkReading(s.c0)) return 0;
  const int size = std::max(m_nCharWidth, m_nCharHeight);
  const char16_t bracket = FlatBracketByPlace(s.chain, s.k, size);
  if (bracket == 0) return 0;
  constexpr int kPairReach = 40;  // records looked through for the other bracket
  const int n = static_cast<int>(s.chain.size()), step = bracket == u'(' ? 1 : -1;
  bool paired = false;
  for (int i = s.k + step, seen = 0; i >= 0 && i < n && seen < kPairReach && !paired; i += step, ++seen) {
    const char16_t x = s.chain[i]->GetCode(0);
    const char16_t placed = BracketMarkReading(x) ? FlatBracketByPlace(s.chain, i, size) : 0;
    if (In(x, bracket == u'(' ? u"(（︵" : u")）︶") || placed == bracket) break;
    paired = In(x, bracket == u'(' ? u")）︶" : u"(（︵") || (placed != 0 && placed != bracket);
  }
  if (!paired) return 0;
  for (int i : {s.k - 1, s.k + 1}) {
    if (i < 0 || i >= n) continue;
    Rec* r = s.chain[i];
    if (r->GetCode(0) == 10 || r->GetCode(0) == 32 || std::max(r->Width(), r->Height()) * 6 > size) continue;
    r->SetCode(0, 32, static_cast<uint16_t>(r->GetValue(0)), s.dic);
  }
  return bracket;
}

// The long-vowel mark of the vertical forms is a stroke down the column;
// worn, its wedge-shaped end makes it read as a Latin stem (t, l, I, the
// digit one), and a stroke that swells in its middle, as some faces draw
// it, as a closing bracket (】, 〕). A stroke at least five times as long as wide and half the
// character size long, read as such a stem after katakana or the mark
// itself and before no Latin letter or digit, is the mark: a Latin letter
// or digit set in a column stands upright at its own width. So is the
// mark set upright, a stroke across the column at least three times as
// wide as high and half the character size wide, read as such a bracket,
// a bar, a dash or an arrow, or at least five times as wide as high read as a
// closing corner bracket, whose hook is higher (the kanji one, as flat, is
// left to the words it makes).
bool RecogLineStrJP::LongVowelStemDown(const LookAlikeStep& s) const {
  if (s.horizontal || !IsKataLong(s.P) || IsLetter(s.N) || IsDigit(s.N)) return false;
  const int size = std::max(m_nCharWidth, m_nCharHeight), w = s.c->Width(), h = s.c->Height();
  if (size <= 0) return false;
  const bool down = In(s.c0, u"tlIi1|!¶ι】〕]｜") && h >= 5 * w && h * 2 >= size;
  const bool across = ((In(s.c0, u"】〕]｜[【〔-‐―_~→←") && w >= 3 * h) || (In(s.c0, u"」』﹂") && w >= 5 * h)) &&
                      w * 2 >= size;
  return down || across;
}

// A corner bracket in a vertical column reads as a Latin letter or a sign
// of its shape (「 set upright as F, Γ or r, 」 as J, either as the black
// bracket 【 or 】; the vertical forms ﹁ and ﹂ as 二, フ, し, 口 or ⊆) where
// the face is one the dictionaries do not know. Its shape and place in the cell tell it. Set upright, either is
// a stem with an arm: at most half the character size wide, at least half
// of it high, between one and a quarter and four times as high as wide
// (a stroke alone is thinner); the opening one stands right of the
// column's middle and higher in its cell than low, the closing one left
// of it and low (an eighth of the character size of slack about the
// middle, which the characters beside the mark set; a face that centres
// the brackets is told by the reading, F, Γ or r against J or j). In its
// vertical form it is a flat hook across the middle of the column (at
// least half the character size wide, at most half of it and three
// quarters of its width high; read as a black bracket or an arrow, or
// after katakana, more than a fifth of its width high, which the
// long-vowel mark set upright is not (after katakana, read as the kanji
// one before a middle dot, whose white below it looked like the hook's;
// a worn hook is as flat, after other text); its
// middle within a quarter of the character size of the column's), the closing one high in its cell (the white below
// it at least twice the white above), the opening one low. A Latin letter
// or digit set in a column stands across its middle, a kanji or kana fills
// its cell; of the kana only those of the brackets' shapes (し, フ, コ, エ)
// are taken, for a small kana is as flat as the hook and stands as high.
// Not taken when the nearest bracket the other way along the text
// is a round one that the mark would close or open.
char16_t RecogLineStrJP::CornerBracketDown(const LookAlikeStep& s) const {
  if (s.horizontal || In(s.c0, u"「」『』()（）︵︶﹁﹂[]〔〕、。\n ")) return 0;
  const int size = std::max(m_nCharWidth, m_nCharHeight);
  const Rec* c = s.c;
  const int w = c->Width(), h = c->Height();
  if (size <= 0) return 0;
  const CellPlace p = PlaceInCell(s.chain, s.k, size);
  if (p.middle2 < 0) return 0;
  char16_t bracket = 0;
  const bool kana = (IsHiragana(s.c0) || IsKatakana(s.c0)) && !In(s.c0, u"しフコエ");
  if (!kana && w * 2 <= size && h * 2 >= size && 4 * h >= 5 * w && h <= 4 * w) {
    const bool right = 2 * c->Left() + size / 4 >= p.middle2;
    const bool left = 2 * (c->Left() + w) <= p.middle2 + size / 4;
    const bool high = p.above >= 0 && (p.below < 0 || p.above < p.below);
    const bool low = p.below >= 0 && (p.above < 0 || p.below < p.above);
    if (high && (right || In(s.c0, u"FΓr"))) bracket = u'「';
    else if (low && (left || In(s.c0, u"Jj"))) bracket = u'」';
  } else if (!kana && w * 2 >= size && h * 2 <= size && 4 * h <= 3 * w &&
             (5 * h > w || (!In(s.c0, u"【】→←") && !IsKataLong(s.P))) &&
             std::abs(2 * c->Left() + w - p.middle2) * 4 <= size * 2) {
    if (p.above >= 0 && p.below >= 2 * p.above) bracket = u'」';
    else if (p.below >= 0 && p.above >= 2 * p.below) bracket = u'「';
  }
  if (bracket == 0) return 0;
  constexpr int kPairReach = 40;  // records looked through for the other bracket
  const int n = static_cast<int>(s.chain.size()), step = bracket == u'「' ? 1 : -1;
  for (int i = s.k + step, seen = 0; i >= 0 && i < n && seen < kPairReach; i += step, ++seen) {
    const char16_t x = s.chain[i]->GetCode(0);
    if (In(x, bracket == u'「' ? u")）︶" : u"(（︵")) return 0;
    if (In(x, u"「」『』()（）︵︶")) break;
  }
  return bracket;
}
