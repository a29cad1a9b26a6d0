// Look-alike correction of the middle dot ・. Normalised to the classifier's
// cell, the small round dot of ・ reads as whatever blob it resembles (テ,
// イ, ミ, the Latin middle dot, a tilde down a column). Its place tells it:
// the dot stands alone in the middle of a cell of its own, across the line
// on the middle of the characters beside it and along the line halfway
// between their middles. The comma and the full stop stand
// low and left in a horizontal cell (high and right down a column), a voiced
// mark touches its kana, and a small kana or a speck is larger or smaller
// than a dot or stands off the middle.
#include <algorithm>
#include <cstdlib>

#include "jchar/charseg/JPLookAlikeStep.h"
#include "preproc/mono/MonoBits.h"

using namespace lookalike;

char16_t RecogLineStrJP::MiddleDotByPlace(const LookAlikeStep& s) const {
  if (In(s.c0, u"·・、。\n ") || IsLetter(s.P) || IsDigit(s.P) || IsLetter(s.N) || IsDigit(s.N)) return 0;
  if (!IsJapanese(s.P) && !IsJapanese(s.N)) return 0;
  const int size = std::max(m_nCharWidth, m_nCharHeight);
  const Rec* c = s.c;
  const int w = c->Width(), h = c->Height();
  // A dot: from a twelfth to two fifths of the character size both ways
  // (a black face's dot is three tenths of it and more), about as wide as
  // high.
  if (size <= 0 || std::min(w, h) < 2 || std::min(w, h) * 12 < size || std::max(w, h) * 5 > size * 2 ||
      std::max(w, h) > 2 * std::min(w, h) + 1)
    return 0;
  const Rec* before = CharAlongLine(s.chain, s.k, -1, size);
  const Rec* after = CharAlongLine(s.chain, s.k, +1, size);
  if (before == nullptr || after == nullptr) return 0;
  // Along the line (x across a horizontal line, y down a column) and across it.
  const bool hor = s.horizontal;
  auto lo = [hor](const Rec* r) { return hor ? r->Left() : r->Top(); };
  auto hi = [hor](const Rec* r) { return hor ? r->Right() : r->Bottom(); };
  auto mid2 = [hor](const Rec* r) { return hor ? r->Top() + r->Bottom() : r->Left() + r->Right(); };
  // Clear of both, and halfway between their middles (a flat long-vowel
  // mark before it leaves more white than a kana does, its cell none).
  auto along2 = [hor](const Rec* r) { return hor ? r->Left() + r->Right() : r->Top() + r->Bottom(); };
  const int toBefore2 = along2(c) - along2(before), toAfter2 = along2(after) - along2(c);
  if (lo(c) - hi(before) < 1 || lo(after) - hi(c) < 1 || toBefore2 * 5 < size * 4 || toAfter2 * 5 < size * 4 ||
      std::abs(toBefore2 - toAfter2) * 3 > size)
    return 0;
  const int middle2 = (mid2(before) + mid2(after)) / 2;
  if (std::abs(mid2(c) - middle2) * 4 > size) return 0;
  // No ring: a face may set the full stop in the middle of its cell. A
  // light face's dot thresholded at a low resolution fills too little of
  // its box to be told from a hook by its shape (no comma stands in the
  // middle of its cell), but half of it still; a fragment of a worn stroke
  // less.
  // (the dictionaries hold the dot as U+00B7; the result writes it as the
  // katakana middle dot where it stands among Japanese text)
  // A comma may stand there too (a Mincho face sets it in the middle of its
  // cell down a column): a stroke that falls from its upper left to its
  // lower right, however densely a low resolution fills its box.
  const MarkShape shape = ShapeOfMark(c);
  if (shape == MarkShape::kRing || (shape == MarkShape::kHook && (!HalfInked(c) || SlantsAsComma(c)))) return 0;
  return u'·';
}

// Whether the record's ink lies along the falling diagonal of its box: at
// least twice as much of it, and four pixels more, in the upper left and
// lower right quarters as in the other two (a round dot holds about as
// much in each; the comma's stroke falls from its head to its tail).
bool RecogLineStrJP::SlantsAsComma(const Rec* c) const {
  const tagTYR_IMAGE* im = m_pImage;
  if (im == nullptr || im->bits == nullptr) return false;
  const int l = std::max(c->Left(), 0), t = std::max(c->Top(), 0);
  const int r = std::min(c->Right(), im->width), b = std::min(c->Bottom(), im->height);
  const int w = r - l, h = b - t;
  int falling = 0, rising = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      if (!mono::GetPixel(*im, x, y)) continue;
      // (doubled offsets from the middle: the middle row or column of an
      // odd box counts for neither)
      const int dx = 2 * (x - l) + 1 - w, dy = 2 * (y - t) + 1 - h;
      if (dx * dy > 0) ++falling;
      else if (dx * dy < 0) ++rising;
    }
  return falling >= 2 * rising && falling >= rising + 4;
}

// Whether at least half of the pixels of the record's box are ink.
bool RecogLineStrJP::HalfInked(const Rec* c) const {
  const tagTYR_IMAGE* im = m_pImage;
  if (im == nullptr || im->bits == nullptr) return false;
  const int l = std::max(c->Left(), 0), t = std::max(c->Top(), 0);
  const int r = std::min(c->Right(), im->width), b = std::min(c->Bottom(), im->height);
  int ink = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) ink += mono::GetPixel(*im, x, y) ? 1 : 0;
  return r > l && b > t && 2 * ink >= (r - l) * (b - t);
}
