#include "jchar/charseg/LineDust.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct Axes {
  bool hor;
  int Lo(const _OUTBOX* b) const { return hor ? b->x0 : b->y0; }  // along the line
  int Hi(const _OUTBOX* b) const { return hor ? b->x1 : b->y1; }
  int AcrossLo(const _OUTBOX* b) const { return hor ? b->y0 : b->x0; }
  int AcrossHi(const _OUTBOX* b) const { return hor ? b->y1 : b->x1; }
};

// The white between two boxes, the larger of the two directions' (0 when
// they touch or overlap).
int Apart(const _OUTBOX* a, const _OUTBOX* b) {
  const int dx = std::max({0, b->x0 - a->x1 - 1, a->x0 - b->x1 - 1});
  const int dy = std::max({0, b->y0 - a->y1 - 1, a->y0 - b->y1 - 1});
  return std::max(dx, dy);
}

// Whether the speck s stands over the narrow stem b of a horizontal line
// (under 1.5 mm wide) as the dot of an i or a j does: right over it,
// within a sixth of the line's band.
bool DotOverStem(const _OUTBOX* s, const _OUTBOX* b, int band, int limit) {
  return b->x0 <= s->x1 && s->x0 <= b->x1 && b->y0 > s->y1 && b->x1 - b->x0 < 3 * limit && Apart(s, b) * 6 <= band;
}

// Four or more specks at one level (their middles across within a speck's
// size), spaced evenly along the line (no gap more than half again the
// mean): a dotted leader.
bool LinedUp(const std::vector<const _OUTBOX*>& dust, const Axes& a, int limit) {
  if (dust.size() < 4) return false;
  int lo = 1 << 20, hi = -(1 << 20);
  for (const _OUTBOX* b : dust) {
    const int mid2 = a.AcrossLo(b) + a.AcrossHi(b);
    lo = std::min(lo, mid2), hi = std::max(hi, mid2);
  }
  if (hi - lo > 2 * limit) return false;
  std::vector<int> at;
  for (const _OUTBOX* b : dust) at.push_back(a.Lo(b));
  std::sort(at.begin(), at.end());
  const int mean = (at.back() - at.front()) / static_cast<int>(at.size() - 1);
  for (size_t i = 1; i < at.size(); ++i)
    if (2 * (at[i] - at[i - 1]) > 3 * mean || 2 * (at[i] - at[i - 1]) * 3 < mean * 2) return false;
  return true;
}

}  // namespace

bool DropLineDust(TYRSegLine* line, bool horizontal, int dpi, std::vector<const _OUTBOX*>& boxes,
                  std::vector<const _OUTBOX*>& dropped, int dusty) {
  const Axes a{horizontal};
  const int limit = (dpi * 50 + 1270) / 2540;  // half a millimetre
  if (limit < 2) return true;
  auto dust = [&](const _OUTBOX* b) { return b->x1 - b->x0 + 1 <= limit && b->y1 - b->y0 + 1 <= limit; };
  boxes.clear();
  int upper = 1 << 20, lower = -(1 << 20);
  std::vector<const _OUTBOX*> specks;
  for (const _OUTBOX* b = line->outBoxes; b != nullptr; b = b->next) {
    if (dust(b)) {
      specks.push_back(b);
      continue;
    }
    boxes.push_back(b);
    upper = std::min(upper, a.AcrossLo(b)), lower = std::max(lower, a.AcrossHi(b));
  }
  if (specks.empty()) return true;
  // A line whose largest box is under a millimetre both ways holds no
  // character (6-point type stands 1.5 mm high): specks run together.
  const int mm = (dpi * 10 + 127) / 254;
  bool tiny = true;
  for (const _OUTBOX* b : boxes) tiny = tiny && b->x1 - b->x0 < mm && b->y1 - b->y0 < mm;
  if (tiny) {
    boxes.insert(boxes.end(), specks.begin(), specks.end());
    specks.swap(boxes);
    boxes.clear();
  }
  if (boxes.empty()) {
    if (LinedUp(specks, a, limit)) return true;
    dropped.insert(dropped.end(), specks.begin(), specks.end());
    line->outBoxes = nullptr;
    return false;
  }
  // Below 250 dpi a speck of dust is a pixel or two, as small as the pieces
  // a thin stroke breaks into and as far from the rest of it: only lines of
  // specks alone go there
  if (dpi < 250) return true;
  const int band = lower - upper + 1;
  // (so does a band under 2.8 mm, type of 8 points or less, whose thin
  // strokes break into pieces as small)
  if (band * 254 < dpi * 28) return true;
  // 0.25 mm: a piece of a stroke; on a clean area 0.6 mm, as far as wear
  // breaks the end of a thin stroke off (a dusty one keeps nearer dust)
  const int near = (dpi * (dusty < 0 ? 60 : 25) + 1270) / 2540;
  // Three specks or more at one level evenly spaced: a leader or an ellipsis.
  auto leader = [&](const _OUTBOX* s) {
    std::vector<int> at;
    for (const _OUTBOX* o : specks)
      if (std::abs(a.AcrossLo(o) + a.AcrossHi(o) - a.AcrossLo(s) - a.AcrossHi(s)) <= limit &&
          std::abs(a.Lo(o) - a.Lo(s)) <= 2 * band)
        at.push_back(a.Lo(o));
    std::sort(at.begin(), at.end());
    for (size_t i = 0; i + 2 < at.size(); ++i) {
      const int g1 = at[i + 1] - at[i], g2 = at[i + 2] - at[i + 1];
      if (at[i] <= a.Lo(s) && a.Lo(s) <= at[i + 2] && g1 > limit && g1 <= band && std::abs(g1 - g2) <= 2)
        return true;
    }
    return false;
  };
  // the dot of an i or a j over its stem, above the band too in a line
  // whose letters rise no higher than their stems (not on a dusty area)
  auto overNarrowStem = [&](const _OUTBOX* s) {
    if (!horizontal || dusty > 0) return false;
    for (const _OUTBOX* b : boxes)
      if (DotOverStem(s, b, band, limit)) return true;
    return false;
  };
  auto keep = [&](const _OUTBOX* s) {
    if (a.AcrossHi(s) < upper || a.AcrossLo(s) > lower) return overNarrowStem(s);  // off the band
    if (leader(s)) return true;
    // (on a very dusty area specks lie beside characters and each other
    // everywhere: nearness makes no mark there)
    const bool nearMarks = dusty < 2;
    if (nearMarks)
      for (const _OUTBOX* o : specks)  // two specks together: a voiced mark, a colon
        if (o != s && Apart(s, o) <= 2 * near) return true;
    // the two dots of a colon, one over the other across the line within
    // half its band, of a size (within half again); not on a dusty area,
    // where dust lies so as often
    if (dusty <= 0)
      for (const _OUTBOX* o : specks) {
        if (o == s || a.Lo(o) > a.Hi(s) || a.Lo(s) > a.Hi(o) || 2 * Apart(s, o) > band) continue;
        const int ss = a.AcrossHi(s) - a.AcrossLo(s) + 1, os = a.AcrossHi(o) - a.AcrossLo(o) + 1;
        if (2 * std::max(ss, os) <= 3 * std::min(ss, os)) return true;
      }
    const _OUTBOX* before = nullptr;
    const _OUTBOX* after = nullptr;
    for (const _OUTBOX* b : boxes) {
      if (nearMarks && Apart(s, b) <= near) return true;  // a piece of a character
      // (on a clean area, across the line from a character, over or under
      // it: what wear left of a stroke that joined it, the end of 元's top)
      if (dusty < 0 && a.Lo(b) <= a.Hi(s) && a.Lo(s) <= a.Hi(b)) return true;
      // over a stroke (the dot of an i or a j, of 宀, an accent): above it
      // in a horizontal line, above a narrow stem along a column of upright letters
      const bool stem = horizontal ? a.Lo(b) <= a.Hi(s) && a.Lo(s) <= a.Hi(b) && a.AcrossLo(b) > a.AcrossHi(s)
                                   : a.AcrossLo(b) <= a.AcrossHi(s) && a.AcrossLo(s) <= a.AcrossHi(b) &&
                                         a.AcrossHi(b) - a.AcrossLo(b) < 3 * limit && a.Lo(b) > a.Hi(s);
      // (on a dusty area only over a narrow stem: the dot of an i or a j)
      if (stem && Apart(s, b) * 6 <= band && (dusty <= 0 || !horizontal || a.Hi(b) - a.Lo(b) < 3 * limit))
        return true;
      if (a.Hi(b) < a.Lo(s) && (before == nullptr || a.Hi(b) > a.Hi(before))) before = b;
      if (a.Lo(b) > a.Hi(s) && (after == nullptr || a.Lo(b) < a.Lo(after))) after = b;
    }
    const int mid2 = a.AcrossLo(s) + a.AcrossHi(s);
    // a short thin dash (a hyphen, the kanji one of a face that sets it
    // short): dust is round and thicker
    const int along = a.Hi(s) - a.Lo(s) + 1, across = a.AcrossHi(s) - a.AcrossLo(s) + 1;
    if ((along >= 2 * across || across >= 2 * along) && std::min(along, across) <= near) return true;
    if (before != nullptr && after != nullptr && std::abs(mid2 - upper - lower) * 8 <= band * 2) {
      // (the white on either side, or the distances to their middles: the
      // characters' boxes differ in size, a flat one stands in the middle of its cell)
      const int whiteBefore = a.Lo(s) - a.Hi(before), whiteAfter = a.Lo(after) - a.Hi(s);
      const int toBefore = a.Lo(s) + a.Hi(s) - a.Lo(before) - a.Hi(before);
      const int toAfter = a.Lo(after) + a.Hi(after) - a.Lo(s) - a.Hi(s);
      if (std::abs(whiteBefore - whiteAfter) * 5 <= whiteBefore + whiteAfter ||
          std::abs(toBefore - toAfter) * 10 <= toBefore + toAfter)
        return true;  // a middle dot
    }
    if (before == nullptr) return false;
    // a full stop or comma: close after a character, low in a horizontal band
    // (not on a dusty area: dust stands there as often, and the full stop
    // and comma of Japanese text are larger than dust)
    if (dusty > 0) return false;
    if (!horizontal) return (a.Lo(s) - a.Hi(before)) * 3 <= band;
    if (3 * a.AcrossHi(s) < upper + 2 * lower) return false;
    // (on a clean area within half the band after it: what wear left of a
    // 、 or 。 low in its cell; or in a cell of its own between two
    // characters, as fixed-pitch Latin sets it: 12.5)
    const int whiteBefore = a.Lo(s) - a.Hi(before);
    return whiteBefore * (dusty < 0 ? 2 : 4) <= band ||
           (after != nullptr && whiteBefore * 2 <= band && (a.Lo(after) - a.Hi(s)) * 2 <= band);
  };
  for (_OUTBOX** p = &line->outBoxes; *p != nullptr;) {
    if (dust(*p) && !keep(*p)) {
      dropped.push_back(*p);
      *p = (*p)->next;
      continue;
    }
    p = &(*p)->next;
  }
  return true;
}

int JoinDotsToNextLine(TYRSegLine* line, TYRSegLine* next, int dpi) {
  const int limit = (dpi * 50 + 1270) / 2540;  // half a millimetre: DropLineDust's dust
  auto dust = [&](const _OUTBOX* b) { return b->x1 - b->x0 + 1 <= limit && b->y1 - b->y0 + 1 <= limit; };
  if (line->outBoxes == nullptr) return 0;
  for (const _OUTBOX* b = line->outBoxes; b != nullptr; b = b->next)
    if (!dust(b)) return 0;
  int upper = 1 << 20, lower = -(1 << 20);
  for (const _OUTBOX* b = next->outBoxes; b != nullptr; b = b->next)
    if (!dust(b)) upper = std::min<int>(upper, b->y0), lower = std::max<int>(lower, b->y1);
  if (upper > lower) return 0;
  const int band = lower - upper + 1;
  // (a narrow stem: the emphasis dots over a line of kanji stay a line of
  // their own)
  auto overStem = [&](const _OUTBOX* s) {
    for (const _OUTBOX* b = next->outBoxes; b != nullptr; b = b->next)
      if (!dust(b) && DotOverStem(s, b, band, limit)) return true;
    return false;
  };
  int joined = 0;
  for (_OUTBOX** p = &line->outBoxes; *p != nullptr;) {
    _OUTBOX* s = *p;
    if (!overStem(s)) {
      p = &s->next;
      continue;
    }
    *p = s->next;
    s->next = next->outBoxes;
    next->outBoxes = s;
    ++joined;
  }
  return joined;
}
