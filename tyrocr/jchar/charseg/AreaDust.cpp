// Dust standing alone in an area: a speck of at most 0.45 mm both ways is
// cleared from the page before the area is cut into lines, so that it
// neither makes lines of its own nor swells the line boxes nor is read as
// a sign, when it stands off every other box by 0.4 mm (a character's
// detached pieces, serifs cut off by the threshold, the strokes of a voiced
// mark, the dots of a colon stand closer to their neighbours) and is no dot
// over the stem of an i or j nor a full stop after a letter (at 250 dpi
// and above; on an area that is not dusty, as far after the letter as half
// its height, as a light face at a large size sets it). A mark of
// that size of the text stands alone only as a middle dot or a dot of a
// leader does: halfway between ink before and after it along the writing
// direction, on the same row (column), or evenly spaced with two more
// specks at its level; so do a dot over a stroke below it and a short thin
// dash (dust is round and thicker). Specks near
// characters are left to the line's dust test (LineDust.cpp), which knows
// the line's band; on a dusty area they are cleared here too.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "jchar/charseg/TYRJCharSeg.h"
#include "preproc/mono/MonoBits.h"

namespace {

// The white from the box to the first ink along its middle row (hor) or
// column, one way (step -1 or +1), within reach; -1 when none.
int WhiteTo(const tagTYR_IMAGE& im, const _OUTBOX& b, bool hor, int step, int reach) {
  const int mid = hor ? (b.y0 + b.y1) / 2 : (b.x0 + b.x1) / 2;
  const int start = step < 0 ? (hor ? b.x0 : b.y0) - 1 : (hor ? b.x1 : b.y1) + 1;
  for (int d = 0; d < reach; ++d) {
    const int at = start + step * d;
    if (at < 0 || at >= (hor ? im.width : im.height)) return -1;
    for (int o = -1; o <= 1; ++o) {
      const int x = hor ? at : mid + o, y = hor ? mid + o : at;
      if (x >= 0 && y >= 0 && x < im.width && y < im.height && mono::GetPixel(im, x, y)) return d;
    }
  }
  return -1;
}

}  // namespace

// Below this resolution a speck of dust is a pixel or two, as small as the
// pieces a thin stroke breaks into and as far from the rest of it.
constexpr int kLeastDpi = 250;

_OUTBOX* TYRJCharSeg::ClearAreaDust(_OUTBOX* chain) {
  m_nAreaDust = 0;
  if (m_pImage == nullptr || m_pImage->bits == nullptr) return chain;
  const int limit = (m_nDpi * 45 + 1270) / 2540;               // 0.45 mm
  const int apart = (m_nDpi * 40 + 1270) / 2540;               // 0.4 mm from any box
  const int offText = (m_nDpi * 100 + 1270) / 2540;             // 1 mm: a Latin mark's letter
  const int overStroke = (m_nDpi * 60 + 1270) / 2540;           // 0.6 mm: a dot's stroke below it
  const int reach = m_nDpi * 3 / 25;                           // 3 mm: a middle dot's neighbours
  if (m_nDpi < kLeastDpi) return chain;
  auto dust = [&](const _OUTBOX* b) { return b->x1 - b->x0 + 1 <= limit && b->y1 - b->y0 + 1 <= limit; };
  // The boxes by their left edges, to find those near a speck.
  std::vector<const _OUTBOX*> boxes;
  int widest = 0;
  for (const _OUTBOX* b = chain; b != nullptr; b = b->next) {
    boxes.push_back(b);
    widest = std::max(widest, b->x1 - b->x0 + 1);
  }
  std::sort(boxes.begin(), boxes.end(), [](const _OUTBOX* a, const _OUTBOX* b) { return a->x0 < b->x0; });
  // A full stop after the letter b: right of it, its foot on the letter's
  // (after a letter with a descender the full stop's foot stands in the
  // letter's lower half, above the letter's own foot).
  auto stopAfter = [&](const _OUTBOX& s, const _OUTBOX& b) {
    return s.x0 > b.x1 && b.y0 < s.y0 &&
           (std::abs(s.y1 - b.y1) <= limit || (s.y1 < b.y1 && 2 * s.y1 >= b.y0 + b.y1));
  };
  // Alone: no box within 0.4 mm; nor a Latin mark of a larger box within
  // 1 mm: the dot over a narrow stem, the full stop after a letter (its
  // foot on the letter's); down a column, where Latin lies turned a quarter
  // clockwise, the dot right of a short flat stem.
  // On a dusty area (see below) nearness keeps no speck.
  bool dusty = false;
  auto alone = [&](const _OUTBOX& s) {
    const auto from = std::lower_bound(boxes.begin(), boxes.end(), s.x0 - offText - widest,
                                       [](const _OUTBOX* b, int x) { return b->x0 < x; });
    for (auto it = from; it != boxes.end() && (*it)->x0 <= s.x1 + offText; ++it) {
      const _OUTBOX* b = *it;
      if (b == &s || b->x1 < s.x0 - offText || b->x0 > s.x1 + offText) continue;
      if (!dusty && b->x1 >= s.x0 - apart && b->x0 <= s.x1 + apart && b->y0 <= s.y1 + apart && s.y0 <= b->y1 + apart)
        return false;
      if (dust(b) || dusty) continue;
      // (a dot over a stroke 0.6 mm below it: of an i, or of 宀 and 亠 in either direction)
      if (b->x0 <= s.x1 && s.x0 <= b->x1 && b->y0 > s.y1 && b->y0 - s.y1 <= overStroke) return false;
      if (m_bHorizontal) {
        const bool stem = b->x1 - b->x0 + 1 <= 3 * limit && b->x0 <= s.x1 && s.x0 <= b->x1 && b->y0 > s.y1 &&
                          b->y0 - s.y1 <= offText;
        if (stem || stopAfter(s, *b)) return false;
      } else if (b->y1 - b->y0 + 1 <= 3 * limit && b->x1 - b->x0 < 2 * offText && b->y0 <= s.y1 && s.y0 <= b->y1 &&
                 s.x0 > b->x1 && s.x0 - b->x1 <= offText) {
        return false;  // the stem of a Latin letter turned down a column, its dot right of it
      }
    }
    return true;
  };
  // A dot of a leader: two more specks at its level, evenly spaced with it
  // along the writing direction within reach.
  const bool hor = m_bHorizontal;
  auto leader = [&](const _OUTBOX& s) {
    const int mid2 = hor ? s.y0 + s.y1 : s.x0 + s.x1;
    std::vector<int> at;
    const auto from = std::lower_bound(boxes.begin(), boxes.end(), s.x0 - reach - limit,
                                       [](const _OUTBOX* b, int x) { return b->x0 < x; });
    for (auto it = from; it != boxes.end() && (*it)->x0 <= s.x1 + reach; ++it) {
      const _OUTBOX* o = *it;
      if (!dust(o) || std::abs((hor ? o->y0 + o->y1 : o->x0 + o->x1) - mid2) > limit) continue;
      const int along = hor ? o->x0 : o->y0;
      if (std::abs(along - (hor ? s.x0 : s.y0)) <= reach) at.push_back(along);
    }
    std::sort(at.begin(), at.end());
    const int self = hor ? s.x0 : s.y0;
    for (size_t i = 0; i + 2 < at.size(); ++i) {
      const int g1 = at[i + 1] - at[i], g2 = at[i + 2] - at[i + 1];
      if (at[i] <= self && self <= at[i + 2] && g1 > limit && std::abs(g1 - g2) <= 2) return true;
    }
    return false;
  };
  // A short thin dash (at least twice as long as thick, 0.25 mm thick or
  // less) is a mark: dust is round and thicker. On a dusty area it is
  // 0.35 mm long at least: a speck of a pixel or two looks as thin.
  const int thin = (m_nDpi * 25 + 1270) / 2540;
  auto dash = [&](const _OUTBOX& s) {
    const int w = s.x1 - s.x0 + 1, h = s.y1 - s.y0 + 1;
    if (dusty && std::max(w, h) * 2540 < m_nDpi * 35) return false;
    return (w >= 2 * h || h >= 2 * w) && std::min(w, h) <= thin;
  };
  // A dot of a colon: another speck of its size (within half again) right
  // over or under it within 1.5 mm, or beside it so (a colon turned down a
  // column). Only on a clean area (below) is that told from dust.
  const int colonGap = (m_nDpi * 150 + 1270) / 2540;
  auto colon = [&](const _OUTBOX& s) {
    const int w = s.x1 - s.x0 + 1, h = s.y1 - s.y0 + 1;
    const auto like = [&](const _OUTBOX* o) {
      const int ow = o->x1 - o->x0 + 1, oh = o->y1 - o->y0 + 1;
      return 2 * std::max(w, ow) <= 3 * std::min(w, ow) && 2 * std::max(h, oh) <= 3 * std::min(h, oh);
    };
    for (auto it = std::lower_bound(boxes.begin(), boxes.end(), s.x0 - colonGap - limit,
                                    [](const _OUTBOX* b, int x) { return b->x0 < x; });
         it != boxes.end() && (*it)->x0 <= s.x1 + colonGap; ++it) {
      const _OUTBOX* o = *it;
      if (o == &s || !dust(o) || !like(o)) continue;
      const bool overUnder = o->x0 <= s.x1 && s.x0 <= o->x1 && std::max(o->y0 - s.y1, s.y0 - o->y1) <= colonGap;
      const bool side = o->y0 <= s.y1 && s.y0 <= o->y1 && std::max(o->x0 - s.x1, s.x0 - o->x1) <= colonGap;
      if (overUnder || side) return true;
    }
    return false;
  };
  // A full stop after a letter as far from it as the letter's type sets it:
  // half the letter's height (a light face at a large size sets its stop
  // further than 1 mm from the letter), up to 3 mm.
  const int farthest = (m_nDpi * 300 + 1270) / 2540;
  auto stopAfterLetter = [&](const _OUTBOX& s) {
    if (!m_bHorizontal) return false;
    const auto from = std::lower_bound(boxes.begin(), boxes.end(), s.x0 - farthest - widest,
                                       [](const _OUTBOX* b, int x) { return b->x0 < x; });
    for (auto it = from; it != boxes.end() && (*it)->x0 < s.x0; ++it) {
      const _OUTBOX* b = *it;
      if (b == &s || dust(b) || b->x1 >= s.x0) continue;
      const int reach = std::clamp((b->y1 - b->y0 + 1) / 2, offText, farthest);
      if (s.x0 - b->x1 <= reach && stopAfter(s, *b)) return true;
    }
    return false;
  };
  std::vector<const _OUTBOX*> cleared;
  auto clear = [&]() {
    for (const _OUTBOX* b : boxes) {
      if (!dust(b) || !alone(*b) || leader(*b) || dash(*b)) continue;
      const int before = WhiteTo(*m_pImage, *b, m_bHorizontal, -1, reach);
      const int after = WhiteTo(*m_pImage, *b, m_bHorizontal, 1, reach);
      if (!dusty && before >= 0 && after >= 0 && std::abs(before - after) * 4 <= std::max(before + after, 8)) continue;
      cleared.push_back(b);
    }
  };
  clear();
  // An area with a speck of dust standing alone for every square
  // centimetre or more is dusty (a clean page, worn or not, has next to
  // none). Only specks of 0.15 mm or more across count: dust is round,
  // while a pixel or two of a scanner's noise tells nothing and such a
  // page keeps its small marks. On a dusty area a speck beside a character
  // is far likelier dust than a mark, so every speck of dust's size goes
  // but a leader's dots and thin dashes; the marks of the text that are
  // that small (the dot of an i, a Latin full stop) go with it, while
  // those of Japanese text are larger. At twice that (very dusty) the
  // line's dust test takes specks touching a character's box as well.
  if (cleared.empty()) {
    m_nAreaDust = -1;  // (no lone speck: clean)
  } else {
    int x0 = m_pImage->width, y0 = m_pImage->height, x1 = -1, y1 = -1;
    for (const _OUTBOX* b : boxes) {
      x0 = std::min<int>(x0, b->x0), y0 = std::min<int>(y0, b->y0);
      x1 = std::max<int>(x1, b->x1), y1 = std::max<int>(y1, b->y1);
    }
    // (6.4516 square centimetres to the square inch)
    const double squareCm = double(x1 - x0 + 1) * (y1 - y0 + 1) * 6.4516 / (double(m_nDpi) * m_nDpi);
    const int fleck = (m_nDpi * 15 + 1270) / 2540;  // 0.15 mm
    int specks = 0;
    for (const _OUTBOX* b : cleared) specks += std::min(b->x1 - b->x0 + 1, b->y1 - b->y0 + 1) >= fleck;
    if (specks >= 3 && specks >= squareCm) {
      dusty = true;
      m_nAreaDust = specks >= 2 * squareCm ? 2 : 1;
      cleared.clear();
      clear();
    } else {
      // (with under one other lone speck of any size for every three square
      // centimetres, the area is clean: two lone specks paired are a
      // colon, and the line's test takes a speck near a character for what
      // wear left of it)
      const auto dots = std::partition(cleared.begin(), cleared.end(), [&](const _OUTBOX* b) { return !colon(*b); });
      if (10 * (dots - cleared.begin()) < 3 * squareCm) {
        cleared.erase(dots, cleared.end());
        m_nAreaDust = -1;
      }
    }
  }
  // (on an area that is not dusty, once its verdict is made with the
  // reach of 1 mm)
  if (!dusty)
    cleared.erase(std::remove_if(cleared.begin(), cleared.end(), [&](const _OUTBOX* b) { return stopAfterLetter(*b); }),
                  cleared.end());
  // (cleared only now, so that every speck was judged on the page as given)
  for (const _OUTBOX* b : cleared) ClearDust(*b);
  std::sort(cleared.begin(), cleared.end());
  for (_OUTBOX** p = &chain; *p != nullptr;) {
    if (std::binary_search(cleared.begin(), cleared.end(), static_cast<const _OUTBOX*>(*p))) *p = (*p)->next;
    else p = &(*p)->next;
  }
  return chain;
}
