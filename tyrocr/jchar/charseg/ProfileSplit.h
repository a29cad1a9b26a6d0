// The line cut-out's work on profiles: the cut of a projection profile into
// runs, the grouping of runs into lines that fit the line pitch, the shift
// of each band into the slope-corrected profile and the slope tolerance.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "jchar/charseg/CharSegTypes.h"
#include "platform/export.h"
#include "preproc/mono/TYRLabel.h"
#include "velko/image/TYRImageDesc.h"

// Shift (cells) of band i of N bands of width w into the combined profile
// for the slope s (tangent x 10000); never negative.
DLL_EXPORT int BandShift(int i, int N, int w, int s);
// The tangent x 10000 below which a slope reads as level, from
// "LineCutoutDontcareSlopeAngle" (hundredths of a degree).
DLL_EXPORT int SlopeTolerance(int hundredthsOfDegree);
// Whether a box's ink is that of a glyph's strokes rather than a blot or
// a thin line; hor: the line runs along x.
DLL_EXPORT bool InkIsStrokes(const TYR::tagTYR_IMAGE& im, const _OUTBOX& b, bool hor);

// Splits a profile of n cells into runs at empty cells and at valleys that
// fall to 40 % of the level before and rise again to 2.5 times their
// lowest value; the cut cell begins the next run. Cells are visited top
// down (reverse: from the last cell back). Each run is handed over as its
// lowest and highest cell index.
template <class F>
inline void SplitProfile(const int* cells, int n, bool reverse, F&& emit) {
  int level = 0, v = 0, m = 0, start = -1;
  bool valley = false;
  auto close = [&](int from, int to) {  // scan positions
    if (reverse)
      emit(n - 1 - to, n - 1 - from);
    else
      emit(from, to);
  };
  for (int pos = 0; pos < n; ++pos) {
    const int g = cells[reverse ? n - 1 - pos : pos];
    if (g == 0) {
      if (start >= 0) close(start, pos - 1);
      start = -1;
      valley = false;
      level = 0;
      continue;
    }
    if (start < 0) start = pos;
    if (valley) {
      if (g < m) {
        v = pos;
        m = g;
      } else if (g >= m * 25 / 10) {
        close(start, v - 1);
        start = v;
        level = 0;
        valley = false;
        continue;
      }
    } else if (level >= g) {
      if (level * 10 / 25 >= g) {
        valley = true;
        v = pos;
        m = g;
      }
    } else {
      level = g;
    }
  }
  if (start >= 0) close(start, n - 1);
}

// One glyph's box in the terms of the runs: its lowest and highest cell
// across the lines (reference coordinates), its first and last pixel along
// them, and whether its ink is that of strokes (no line a pixel or two
// across, such as a scratch through the characters it crosses, and no blot
// of a photograph).
struct GlyphSpan {
  int lo, hi, a0, a1;
  bool inked;
};

// Joins neighbouring runs that large glyphs span. A large kanji whose parts
// stand above one another (the roof of 会 over its foot, the stacked
// strokes of 言) leaves a valley in the profile, and the pitch, measured on
// the parts, cuts its line in two; glyphs whole from top to bottom (録, the
// right half of 議) show they are one line. Such a glyph is larger across
// than half again the pitch, at least half as long along the line as it is
// across (no bracket, no rule), covers three quarters of the two runs
// together without reaching past them by more than an eighth, is inked
// (a scratch spans lines too), and the glyphs that do so take a sixth of
// the length of the ink of the two runs (two characters of neighbouring
// lines run together are one glyph of a whole line). Runs are in scan
// order; the joined run takes the place of the two.
inline void JoinRunsSpannedByGlyphs(std::vector<_LnCoord>& runs, const std::vector<GlyphSpan>& glyphs, int pitch) {
  auto spanned = [&](const _LnCoord& a, const _LnCoord& b) {
    const int lo = std::min(a.nearb, b.nearb), hi = std::max(a.far, b.far), ext = hi - lo + 1;
    int first = 0x7FFFFFFF, last = -1, spanning = 0;
    for (const GlyphSpan& g : glyphs) {
      if (g.hi < lo || g.lo > hi) continue;
      first = std::min(first, g.a0);
      last = std::max(last, g.a1);
      const int across = g.hi - g.lo + 1, along = g.a1 - g.a0 + 1;
      if (!g.inked || 2 * across <= 3 * pitch || 2 * along < across) continue;
      if (g.lo < lo - ext / 8 || g.hi > hi + ext / 8) continue;
      const int covered = std::min(g.hi, hi) - std::max(g.lo, lo) + 1;
      if (4 * covered >= 3 * ext) spanning += along;
    }
    return spanning > 0 && 6 * spanning >= last - first + 1;
  };
  for (size_t i = 0; i + 1 < runs.size();) {
    if (!spanned(runs[i], runs[i + 1])) {
      ++i;
      continue;
    }
    runs[i].nearb = std::min(runs[i].nearb, runs[i + 1].nearb);
    runs[i].far = std::max(runs[i].far, runs[i + 1].far);
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
}

// Groups the runs (reference coordinates; horizontal runs top down,
// vertical ones right to left) into lines that fit the pitch; emit(near,
// far) for each line in order. overlap: "LineCutoutOverlapDot" (0: none).
template <class F>
inline void GroupRunsIntoLines(const _LnCoord* runs, int n, int pitch, bool hor, int overlap, F&& emit) {
  // ext(a, b): extent of the runs a..b together; gap(a, b): the blank
  // between run a and the later run b.
  auto ext = [&](int a, int b) { return hor ? runs[b].far - runs[a].nearb + 1 : runs[a].far - runs[b].nearb + 1; };
  auto gap = [&](int a, int b) { return hor ? runs[b].nearb - runs[a].far : runs[a].nearb - runs[b].far; };
  for (int c = 0; c < n;) {
    int last = c, e = ext(c, c), d = std::abs(pitch - e);
    for (int q = c + 1; q < n; ++q) {
      const int e2 = ext(c, q), d2 = std::abs(pitch - e2), g = gap(last, q);
      if (d < d2 || e < g || (overlap > 0 && overlap + e2 > pitch && g + overlap > 1)) break;
      last = q, e = e2, d = d2;
    }
    if (last > c) {
      // The runs after c may fit the pitch better on their own.
      const int s1 = c + 1;
      bool better = std::abs(pitch - ext(s1, s1)) < d;
      for (int r = s1 + 1; r < n && !better; ++r) better = std::abs(pitch - ext(s1, r)) < d;
      if (better) last = c;
    }
    if (hor)
      emit(runs[c].nearb, runs[last].far);
    else
      emit(runs[last].nearb, runs[c].far);
    c = last + 1;
  }
}
