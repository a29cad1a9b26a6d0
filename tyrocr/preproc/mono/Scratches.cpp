#include "preproc/mono/Scratches.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "preproc/mono/MonoBits.h"

namespace {

// The image seen along one axis: along u, across v. Scratches within 45
// degrees of the rows are followed along the rows (u = x), the others
// along the columns (u = y).
struct Axis {
  const tagTYR_IMAGE& im;
  bool rows;
  int U() const { return rows ? im.width : im.height; }
  int V() const { return rows ? im.height : im.width; }
  bool Black(int u, int v) const {
    if (u < 0 || v < 0 || u >= U() || v >= V()) return false;
    return rows ? mono::GetPixel(im, u, v) : mono::GetPixel(im, v, u);
  }
  uint32_t Index(int u, int v) const {
    return rows ? static_cast<uint32_t>(v) * im.width + u : static_cast<uint32_t>(u) * im.width + v;
  }
};

// A black run across the axis at one u: its first and last v.
struct Run {
  int v0, v1;
  double Centre() const { return (v0 + v1) / 2.0; }
};

// The first black pixel of the row in [x, end), end when none; white runs
// of eight bytes are passed at once.
int NextBlack(const uint8_t* row, int x, int end) {
  while (x < end) {
    for (uint64_t word; (x & 7) == 0 && x + 64 <= end; x += 64) {
      std::memcpy(&word, row + (x >> 3), 8);
      if (word != 0) break;
    }
    const int byteEnd = std::min(end, (x | 7) + 1);
    const int found = mono::NextChange(row, x, byteEnd, false);
    if (found < byteEnd) return found;
    x = byteEnd;
  }
  return end;
}

// The runs across the axis of at most `thin` pixels, for every u.
std::vector<std::vector<Run>> ThinRuns(const Axis& a, int thin) {
  const tagTYR_IMAGE& im = a.im;
  std::vector<std::vector<Run>> runs(a.U());
  if (a.rows) {
    // (down every column at once, row by row: a column's open run ends at
    // the first white pixel under it; only the bits that change are visited)
    std::vector<int> open(im.width, -1);
    const size_t bytes = (im.width + 7) / 8, words = (bytes + 7) / 8;
    std::vector<uint8_t> openBits(words * 8, 0), cur(words * 8, 0);
    for (int y = 0; y <= im.height; ++y) {
      if (y < im.height) std::memcpy(cur.data(), mono::Row(im, y), bytes);
      else std::fill(cur.begin(), cur.end(), 0);
      for (size_t w = 0; w < words; ++w) {
        // (eight bytes at a time: most of a page changes nowhere)
        uint64_t a, b;
        std::memcpy(&a, &cur[w * 8], 8);
        std::memcpy(&b, &openBits[w * 8], 8);
        if (a == b) continue;
        for (size_t i = w * 8; i < w * 8 + 8; ++i) {
          for (unsigned change = cur[i] ^ openBits[i]; change != 0;) {
            const int bit = __builtin_clz(change) - 24;
            change &= ~(0x80u >> bit);
            const int x = static_cast<int>(i) * 8 + bit;
            if (x >= im.width) break;
            if ((cur[i] & (0x80 >> bit)) != 0) {
              open[x] = y;
            } else {
              if (y - open[x] <= thin) runs[x].push_back({open[x], y - 1});
              open[x] = -1;
            }
          }
          openBits[i] = cur[i];
        }
      }
    }
    return runs;
  }
  for (int y = 0; y < im.height; ++y) {
    const uint8_t* row = mono::Row(im, y);
    for (int x = NextBlack(row, 0, im.width); x < im.width;) {
      const int end = mono::NextChange(row, x, im.width, true);
      if (end - x <= thin) runs[y].push_back({x, end - 1});
      x = NextBlack(row, end, im.width);
    }
  }
  return runs;
}

// Pixels at dpi of so many hundredths of a millimetre.
int Mm100(int dpi, int hundredths) { return static_cast<int>((static_cast<int64_t>(dpi) * hundredths + 1270) / 2540); }

// A break over white in a followed line: the first run after it, the u
// over white in it, and the ink the line ran through before and after it.
struct Gap {
  size_t run;
  int white, touchesBefore, touchesAfter;
};

// A thin line followed along the axis.
struct Track {
  int u0 = 0, uLast = 0;
  double cLast = 0, vMin = 0, vMax = 0;
  size_t from = 0;                            // the first run of the slope's stretch
  int cover = 0;                              // the u since the last thin run, inside ink
  int miss = 0;                               // the u since the last thin run, over white
  int breaks = 0;                             // the u over white without a thin run, in all
  int clean = 0, cleanest = 0;                // thin runs in a row (one u may lack)
  int crossings = 0;                          // strokes it ran through
  int touches = 0;                            // ink of any width it ran through
  std::vector<Gap> gaps;                      // its breaks over white, in order
  int width = 0;                              // its runs' widths across, summed
  std::vector<std::pair<int, Run>> runs;
  double su = 0, sv = 0, suu = 0, suv = 0;    // sums over the slope's stretch (u from u0)
  // Where the line is expected at u: on the least-squares course through
  // the slope's stretch, so that a run or two of a stroke it meets does
  // not turn it.
  double At(int u) const {
    const double n = static_cast<double>(runs.size() - from), den = n * suu - su * su;
    if (n < 2 || den <= 0) return cLast;
    const double b = (n * suv - su * sv) / den;
    return (sv - b * su) / n + b * (u - u0);
  }
  void Sum(const std::pair<int, Run>& run, double sign) {
    const double du = run.first - u0, v = run.second.Centre();
    su += sign * du, sv += sign * v, suu += sign * du * du, suv += sign * du * v;
  }
  // Keeps runs [lo, hi) alone, their breaks and the ink they ran through
  // (lo and hi: 0, the end, or the first run after a break).
  void Keep(size_t lo, size_t hi) {
    int before = 0;
    for (const Gap& g : gaps) {
      if (g.run == lo) before = g.touchesAfter;
      if (g.run == hi) touches = g.touchesBefore;
    }
    touches -= before;
    breaks = miss = 0;
    std::vector<Gap> inner;
    for (Gap g : gaps)
      if (g.run > lo && g.run < hi) g.run -= lo, breaks += g.white, inner.push_back(g);
    gaps = std::move(inner);
    runs = std::vector<std::pair<int, Run>>(runs.begin() + lo, runs.begin() + hi);
    u0 = runs.front().first, uLast = runs.back().first, cLast = runs.back().second.Centre();
    vMin = vMax = cLast, width = 0, from = 0, su = sv = suu = suv = 0;
    for (const auto& run : runs) {
      const Run& r = run.second;
      width += r.v1 - r.v0 + 1, vMin = std::min(vMin, r.Centre()), vMax = std::max(vMax, r.Centre());
      Sum(run, 1);
    }
  }
};

struct Limits {
  int one;         // a run this wide across, or less, is a pixel across
  int thin;        // a run this wide across, or less, is thin
  int shortest;    // a scratch's least extent along
  int length;      // the extent along from which its course is not asked
  int clean;       // its least stretch of thin runs without a break
  int miss;        // the longest break it may have over white
  int cover;       // the widest ink it may run through
  int window;      // the stretch its slope is measured over
  int strokeWidth; // ink this wide along, or more, is a stroke it crosses
  int hairline;    // ink this wide along, or more, is a stroke a short one runs through (0.13 mm)
  int tip;         // runs beyond a break at either end fewer than this are none of it
  int start;       // the thin runs it begins with, at the least
  int pair;        // the farthest apart the lines of a level double line lie
  int bridge;      // the least extent along of one that joins two lines across the paper between them
  int band;        // the paper either side of a point between two lines
  int through;     // ink a scratch runs on through past an end, along its course, that tells it
  int near;        // ink this near a point along a band of paper: it is among characters
  int across;      // the least breadth of paper between two lines
};

// A level thin line over paper for most of its length, judged beside
// the others.
struct Level {
  int u0, uLast, v;
};

// The strokes that run through both lines of a level pair (v0 above v1)
// and on beyond each, from u0 to uLast: a double line struck through
// characters crosses every stroke it meets, a double rule or underline
// meets strokes only from one side or none.
int StrokesThrough(const Axis& a, int u0, int uLast, int v0, int v1) {
  int strokes = 0;
  bool in = false;
  for (int u = u0; u <= uLast; ++u) {
    bool through = true;
    for (int v = v0 - 2; v <= v1 + 2 && through; ++v) through = a.Black(u, v);
    strokes += through && !in;
    in = through;
  }
  return strokes;
}

// A straight course through runs along the axis: v = c0 + b (u - u0).
struct Course {
  int u0 = 0;
  double b = 0, c0 = 0;
  double Off(const std::pair<int, Run>& run) const { return std::abs(run.second.Centre() - (c0 + b * (run.first - u0))); }
};

// The least-squares course through runs [first, end); false when they
// stand at one u.
bool Fit(const std::vector<std::pair<int, Run>>& runs, size_t first, size_t end, Course* c) {
  const double n = static_cast<double>(end - first);
  double su = 0, sv = 0, suu = 0, suv = 0;
  c->u0 = runs[first].first;
  for (size_t i = first; i < end; ++i) {
    const double du = runs[i].first - c->u0, v = runs[i].second.Centre();
    su += du, sv += v, suu += du * du, suv += du * v;
  }
  const double den = n * suu - su * su;
  if (den <= 0) return false;
  c->b = (n * suv - su * sv) / den, c->c0 = (sv - c->b * su) / n;
  return true;
}

// Whether the ink at (u, v) runs on along the axis both ways further than
// a line of the slope keeps one v (1 / slope): a stroke the line crosses,
// not the line where it runs into one (a level line keeps its v all
// along: nothing runs on past it).
bool RunsOn(const Axis& a, int u, int v, double slope) {
  if (std::abs(slope) * 32 < 1) return false;
  const int past = static_cast<int>(1 / std::abs(slope)) + 1;
  int back = 0, on = 0;
  while (back < past && a.Black(u - back - 1, v)) ++back;
  while (on < past && a.Black(u + on + 1, v)) ++on;
  return back >= past && on >= past;
}

// The pixels of a scratch's runs, but where it crosses a stroke that runs
// along the axis (a level stroke under a slanted scratch, two pixels
// across at 200 dpi and so thin too): the stroke's pixels stay, or the
// stroke would be cut through. The slope is taken over a millimetre or so
// of runs either side.
void Clear(const Axis& a, const std::vector<std::pair<int, Run>>& runs, std::vector<uint32_t>& out) {
  constexpr size_t kSide = 6;
  for (size_t i = 0; i < runs.size(); ++i) {
    const auto& [u, r] = runs[i];
    const size_t lo = i >= kSide ? i - kSide : 0, hi = std::min(runs.size() - 1, i + kSide);
    const double slope = runs[hi].first == runs[lo].first ? 0
                         : (runs[hi].second.Centre() - runs[lo].second.Centre()) / (runs[hi].first - runs[lo].first);
    for (int v = r.v0; v <= r.v1; ++v)
      if (!RunsOn(a, u, v, slope)) out.push_back(a.Index(u, v));
  }
}

// Level thin lines in pairs, a pixel to 1 mm apart along a common stretch,
// that strokes run through at least four times are a double line struck
// through a line of characters: both go where they are thin, from where
// either begins to where either ends, over the strokes between.
void ClearLevelPairs(const Axis& a, const Limits& k, const std::vector<std::vector<Run>>& runs,
                     const std::vector<Level>& level, std::vector<uint32_t>& out) {
  for (size_t i = 0; i < level.size(); ++i)
    for (size_t j = i + 1; j < level.size(); ++j) {
      const Level &p = level[i], &q = level[j];
      const int v0 = std::min(p.v, q.v), v1 = std::max(p.v, q.v);
      const int from = std::max(p.u0, q.u0), to = std::min(p.uLast, q.uLast);
      int first = std::min(p.u0, q.u0), last = std::max(p.uLast, q.uLast);
      if (v1 - v0 < 2 || v1 - v0 > k.pair || to - from < k.shortest || StrokesThrough(a, first, last, v0, v1) < 4)
        continue;
      // (out from where either was followed, while either line goes on
      // through ink or over paper)
      auto on = [&](int u) { return a.Black(u, v0) || a.Black(u, v1); };
      for (int gap = 0; first > 0 && gap <= k.miss; --first) gap = on(first - 1) ? 0 : gap + 1;
      for (int gap = 0; last + 1 < a.U() && gap <= k.miss; ++last) gap = on(last + 1) ? 0 : gap + 1;
      for (int u = first; u <= last; ++u)
        for (const Run& r : runs[u])
          if (r.v1 - r.v0 + 1 <= k.one && ((r.v0 <= v0 && v0 <= r.v1) || (r.v0 <= v1 && v1 <= r.v1)))
            for (int v = r.v0; v <= r.v1; ++v) out.push_back(a.Index(u, v));
    }
}

// Whether ink lies on the course of a followed line within its longest
// break before its first run (the course taken over its first runs).
bool InkBefore(const Axis& a, const Limits& k, const std::vector<std::pair<int, Run>>& runs) {
  const auto& [u0, r0] = runs.front();
  const auto& [u1, r1] = runs[std::min(runs.size() - 1, static_cast<size_t>(2 * k.start))];
  const double slope = u1 == u0 ? 0 : (r1.Centre() - r0.Centre()) / (u1 - u0);
  for (int d = 1; d <= k.miss; ++d) {
    const int v = static_cast<int>(std::lround(r0.Centre() - slope * d));
    if (a.Black(u0 - d, v) || a.Black(u0 - d, v - 1) || a.Black(u0 - d, v + 1)) return true;
  }
  return false;
}

// Whether the line runs on along its course past its first (dir -1) or
// last (dir 1) run through ink for `through` or more, a pixel or two
// across there for half of it: a scratch through a character whose
// strokes cut it into pieces too short to follow, not a line that stops
// at a stroke or runs into a broad one.
bool RunsOnThrough(const Axis& a, const Limits& k, const std::vector<std::pair<int, Run>>& runs, const Course& c,
                   int dir) {
  const int from = dir < 0 ? runs.front().first : runs.back().first;
  int thin = 0;
  for (int d = 1; d <= k.through; ++d) {
    const int u = from + dir * d, v = static_cast<int>(std::lround(c.c0 + c.b * (u - c.u0)));
    int hit = v - 2;
    for (int dv = -1; dv <= 1 && hit < v - 1; ++dv)
      if (a.Black(u, v + dv)) hit = v + dv;
    if (hit < v - 1) return false;
    int lo = hit, hi = hit;
    while (hi - lo <= k.thin && a.Black(u, lo - 1)) --lo;
    while (hi - lo <= k.thin && a.Black(u, hi + 1)) ++hi;
    thin += hi - lo + 1 <= k.thin;
  }
  return thin * 2 >= k.through;
}

// Whether the line meets ink other than its own thin runs on its course,
// from its run `i` on towards its first (dir -1) or last (dir 1) run and a
// break's length beyond: a stroke it crosses or the character it ends in.
bool MeetsInk(const Axis& a, const Limits& k, const std::vector<std::pair<int, Run>>& runs, const Course& c,
              size_t i, int dir) {
  const int last = dir < 0 ? 0 : static_cast<int>(runs.size()) - 1;
  const int end = runs[last].first + dir * k.miss;
  int j = static_cast<int>(i);  // (the next run on, while there is one)
  for (int u = runs[i].first + dir; dir * (end - u) >= 0; u += dir) {
    while (dir * (last - j) > 0 && dir * (runs[j].first - u) < 0) j += dir;
    if (runs[j].first == u) continue;
    const int v = static_cast<int>(std::lround(c.c0 + c.b * (u - c.u0)));
    if (a.Black(u, v) || a.Black(u, v - 1) || a.Black(u, v + 1)) return true;
  }
  return false;
}

// How far the paper reaches from a run of a line along (along 1) or across
// (0) the axis one way (dir), up to `reach` (reach + 1 when so far): the
// first ink but the line's own, on its course, or the edge of the image
// (past which nothing is known).
int PaperFrom(const Axis& a, const Course& c, const std::pair<int, Run>& run, int along, int dir, int reach) {
  const int u = run.first, v = static_cast<int>(std::lround(run.second.Centre()));
  int d = 1;
  for (; d <= reach; ++d) {
    const int pu = along ? u + dir * d : u, pv = along ? v : v + dir * d;
    if (pu < 0 || pv < 0 || pu >= a.U() || pv >= a.V()) break;
    if (a.Black(pu, pv) && std::abs(pv - (c.c0 + c.b * (pu - c.u0))) > 1.5) break;
  }
  return d;
}

// Whether at one of the line's runs the paper reaches `reach` both ways
// along the rows or along the columns.
bool OverPaper(const Axis& a, const std::vector<std::pair<int, Run>>& runs, const Course& c, int reach) {
  for (const auto& run : runs)
    for (int along = 0; along < 2; ++along)
      if (PaperFrom(a, c, run, along, -1, reach) > reach && PaperFrom(a, c, run, along, 1, reach) > reach) return true;
  return false;
}

// Whether the line joins two lines of characters across the paper
// between them: at its runs over a stretch of 1.5 mm or more across the
// band between the lines (no narrower than the paper between lines of
// body type), the paper reaches `band` both ways along the
// rows or along the columns (but for the line itself), and on either side
// of that stretch the line meets ink or runs in among the characters of a
// line (ink within `near` along the band at one of its runs).
bool JoinsAcrossPaper(const Axis& a, const Limits& k, const std::vector<std::pair<int, Run>>& runs, const Course& c) {
  for (int along = 0; along < 2; ++along) {
    // (the first and last run at which the paper reaches so far, and the
    // least and most of their places across the band)
    size_t first = runs.size(), last = 0;
    double lo = 1e9, hi = -1e9;
    for (size_t i = 0; i < runs.size(); ++i) {
      if (PaperFrom(a, c, runs[i], along, -1, k.band) <= k.band || PaperFrom(a, c, runs[i], along, 1, k.band) <= k.band)
        continue;
      first = std::min(first, i), last = i;
      const double across = along ? runs[i].second.Centre() : runs[i].first;
      lo = std::min(lo, across), hi = std::max(hi, across);
    }
    if (first >= runs.size() || hi - lo < k.across) continue;
    auto amid = [&](size_t i) {
      return PaperFrom(a, c, runs[i], along, -1, k.near) <= k.near || PaperFrom(a, c, runs[i], along, 1, k.near) <= k.near;
    };
    bool before = MeetsInk(a, k, runs, c, first, -1), after = MeetsInk(a, k, runs, c, last, 1);
    for (size_t i = 0; i < first && !before; ++i) before = amid(i);
    for (size_t i = last + 1; i < runs.size() && !after; ++i) after = amid(i);
    if (before && after) return true;
  }
  return false;
}

void FollowAxis(const Axis& a, const Limits& k, std::vector<uint32_t>& out) {
  const std::vector<std::vector<Run>> runs = ThinRuns(a, k.thin);
  std::vector<Track> open;
  std::vector<char> claimed;
  std::vector<Level> level;
  auto finish = [&](Track t) {
    // (a stroke met a few pixels before its start or past its end, over
    // paper, no longer than a character of body type, is none of it: the
    // line went on from its end, or began, in a character; where the rest
    // would be too short to tell, all is judged)
    // (one followed for 2 cm or more is judged as such however much goes)
    const bool longer = t.uLast - t.u0 >= k.length;
    size_t lo = 0, hi = t.runs.size();
    for (const Gap& g : t.gaps) {
      if (g.run < static_cast<size_t>(k.tip)) lo = g.run;
      if (t.runs.size() - g.run < static_cast<size_t>(k.tip)) hi = std::min(hi, g.run);
    }
    if (hi <= lo || t.runs[hi - 1].first - t.runs[lo].first < k.shortest) lo = 0, hi = t.runs.size();
    // (whether it meets ink where it begins and where it ends)
    bool began = lo > 0, ended = hi < t.runs.size() || t.cover > 0;
    if (lo > 0 || hi < t.runs.size()) t.Keep(lo, hi);
    const int length = t.uLast - t.u0;
    if (length < k.bridge) return;
    // (a scratch is a pixel across, its runs across the axis a pixel or two
    // as it slants, where the thin strokes of type are two pixels or more;
    // it shows between the strokes it crosses along most of its length, or
    // runs clean for 1 cm; one that keeps one level runs along the page, as
    // a rule or an underline does, and must cross ink)
    const int runs = static_cast<int>(t.runs.size());
    const double slope = (t.vMax - t.vMin) / length;
    const bool slanted = slope * 1000 >= 9.0;  // half a degree
    if (t.width > runs * k.one * 1.6 * std::sqrt(1 + slope * slope) ||
        (t.cleanest < k.clean && runs * 10 < length * 6))
      return;
    // (a level line over paper for most of its length may be one of a
    // double line struck through a line of characters: it is judged with
    // its pair too, which may cross too few strokes to be told alone)
    if (!slanted && runs * 10 >= length * 6) level.push_back({t.u0, t.uLast, static_cast<int>(std::lround(t.cLast))});
    if (!slanted && t.crossings < 4) return;
    // (a shorter one is told by its course: longer than a character of
    // body type, straight and unbroken, at a slant no stroke of type keeps
    // so far, over paper for most of its length, and through a stroke,
    // out of which it stretches the character's box; the worn strokes of
    // neighbouring characters that line up break between them)
    if (!longer && length < k.length) {
      if (runs * 10 < length * 6 || t.breaks - t.miss > k.one) return;
      // (where it ends in a character it may follow a stroke of it for a
      // few pixels off its course: those runs are peeled from its ends, a
      // quarter of its runs at the most, and the rest is judged alone where
      // it is long enough and over paper still; it runs through a stroke,
      // or from one character to another, as one that joins two lines does)
      Course c, whole;
      if (!Fit(t.runs, 0, t.runs.size(), &whole)) return;
      c = whole;
      size_t first = 0, end = t.runs.size();
      for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0 && !Fit(t.runs, first, end, &c)) return;
        while ((end - first) * 4 > t.runs.size() * 3 && c.Off(t.runs[end - 1]) > k.one) --end;
        while ((end - first) * 4 > t.runs.size() * 3 && c.Off(t.runs[first]) > k.one) ++first;
      }
      const int along = t.runs[end - 1].first - t.runs[first].first;
      if ((first > 0 || end < t.runs.size()) && along >= k.shortest && static_cast<int>(end - first) * 10 >= along * 6 &&
          Fit(t.runs, first, end, &c)) {
        began = began || first > 0, ended = ended || end < t.runs.size();
        t.runs = std::vector<std::pair<int, Run>>(t.runs.begin() + first, t.runs.begin() + end);
      } else {
        c = whole;
      }
      // (one that joins two lines across the paper between them goes
      // whatever its length; a shorter one than 5 mm only so, as nothing in
      // a character does; a longer one also where it runs on through the
      // character it comes out of, over paper, not in a picture's dots)
      const bool joins = t.runs.back().first - t.runs.front().first >= k.shortest &&
                         (t.touches >= 1 || (ended && (began || InkBefore(a, k, t.runs))) ||
                          ((RunsOnThrough(a, k, t.runs, c, -1) || RunsOnThrough(a, k, t.runs, c, 1)) &&
                           OverPaper(a, t.runs, c, k.near)));
      if (!joins && !JoinsAcrossPaper(a, k, t.runs, c)) return;
      if (std::abs(c.b) * 1000 < 50.0) return;  // 3 degrees
      int off = 0;  // (a run or two where it meets a stroke may stray)
      for (const auto& run : t.runs) off += c.Off(run) > k.one;
      if (off * 10 > static_cast<int>(t.runs.size())) return;
    }
    Clear(a, t.runs, out);
  };
  for (int u = 0; u < a.U(); ++u) {
    const std::vector<Run>& here = runs[u];
    claimed.assign(here.size(), 0);
    for (size_t i = 0; i < open.size();) {
      Track& t = open[i];
      const double p = t.At(u);
      // (the nearest thin run, by its centre)
      int best = -1;
      double bestGap = 1.5;
      const auto from = std::lower_bound(here.begin(), here.end(), p - k.thin - 2,
                                         [](const Run& r, double v) { return r.v1 < v; });
      for (auto it = from; it != here.end() && it->v0 <= p + k.thin + 2; ++it) {
        const double gap = std::abs(it->Centre() - p);
        if (!claimed[it - here.begin()] && gap <= bestGap) best = static_cast<int>(it - here.begin()), bestGap = gap;
      }
      if (best >= 0) {
        claimed[best] = 1;
        const Run& r = here[best];
        if (t.cover >= k.strokeWidth) ++t.crossings;
        const int touched = t.touches;
        if (t.cover >= k.hairline) ++t.touches;
        if (t.miss > 0) t.gaps.push_back({t.runs.size(), t.miss, touched, t.touches});
        t.clean = u - t.uLast <= 2 ? t.clean + (u - t.uLast) : 1;
        t.cleanest = std::max(t.cleanest, t.clean);
        t.cover = t.miss = 0;
        t.uLast = u;
        t.cLast = r.Centre();
        t.vMin = std::min(t.vMin, t.cLast), t.vMax = std::max(t.vMax, t.cLast);
        t.runs.emplace_back(u, r);
        t.width += r.v1 - r.v0 + 1;
        t.Sum(t.runs.back(), 1);
        while (t.runs[t.from].first < u - k.window) t.Sum(t.runs[t.from++], -1);
        // (a line of strokes two pixels across is none: it goes at once)
        if (t.runs.size() >= 20 && t.width >= static_cast<int>(t.runs.size()) * k.thin) {
          open[i] = std::move(open.back());
          open.pop_back();
          continue;
        }
        ++i;
        continue;
      }
      // (a scratch begins with 1 mm of thin runs: the tips of strokes go)
      if (static_cast<int>(t.runs.size()) < k.start) {
        open[i] = std::move(open.back());
        open.pop_back();
        continue;
      }
      const int v = static_cast<int>(std::lround(p));
      if (a.Black(u, v) || a.Black(u, v - 1) || a.Black(u, v + 1)) ++t.cover;
      else ++t.miss, ++t.breaks;
      if (t.cover > k.cover || t.miss > k.miss) {
        finish(t);
        open[i] = std::move(open.back());
        open.pop_back();
        continue;
      }
      ++i;
    }
    // (a scratch begins with a run a pixel across)
    for (size_t j = 0; j < here.size(); ++j) {
      if (claimed[j] || here[j].v1 - here[j].v0 + 1 > k.one) continue;
      Track t;
      t.u0 = t.uLast = u;
      t.cLast = t.vMin = t.vMax = here[j].Centre();
      t.runs.emplace_back(u, here[j]);
      t.Sum(t.runs.back(), 1);
      t.clean = t.cleanest = 1;
      t.width = here[j].v1 - here[j].v0 + 1;
      open.push_back(std::move(t));
    }
  }
  for (const Track& t : open) finish(t);
  ClearLevelPairs(a, k, runs, level, out);
}

}  // namespace

std::vector<uint32_t> FindScratches(const tagTYR_IMAGE& image, int dpi) {
  std::vector<uint32_t> out;
  if (image.bits == nullptr || image.width <= 0 || image.height <= 0 || dpi <= 0) return out;
  const int one = std::max(1, (dpi + 150) / 300);
  const Limits k{one, 2 * one, Mm100(dpi, 500), Mm100(dpi, 2000), Mm100(dpi, 1000), std::max(2, Mm100(dpi, 50)),
                 Mm100(dpi, 500), Mm100(dpi, 1000), 3, std::max(1, Mm100(dpi, 13)), Mm100(dpi, 300), Mm100(dpi, 100),
                 Mm100(dpi, 100), Mm100(dpi, 200), Mm100(dpi, 800), Mm100(dpi, 150), Mm100(dpi, 200),
                 Mm100(dpi, 150)};
  FollowAxis(Axis{image, true}, k, out);
  FollowAxis(Axis{image, false}, k, out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void ClearPixels(tagTYR_IMAGE& image, const std::vector<uint32_t>& pixels) {
  const uint64_t size = static_cast<uint64_t>(image.width) * image.height;
  for (uint32_t p : pixels)
    if (p < size) mono::ClearPixel(image, static_cast<int>(p % image.width), static_cast<int>(p / image.width));
}
