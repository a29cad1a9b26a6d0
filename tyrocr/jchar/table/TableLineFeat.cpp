// Line features: every column along a strip classified by its black runs
// across the strip, the feature test that tells solid, dashed and broken
// lines apart, and the pieces of a broken line.
#include "jchar/table/TableLineFeat.h"

#include <algorithm>

#include "jchar/table/TYRTableEngine.h"

using namespace tbl;

// Classifies a strip column by column and decides from the codes whether it holds a line. LineFeat
// follows the skew of the strip, counts the colour changes across a column and writes one code for
// it: 1 for a black run inside the strip, 0 for a white column, 6 for a black one, others for
// mixed cases. TestLineFeat weighs the codes as a whole and picks a kind, and FindPieces cuts out
// usable stretches. FixThickLine rewrites codes in place, so it has to run before those two. One
// routine serves both directions by swapping the axes.
int TYRTableEngine::LineFeat(bool v, Rect16& strip, int16_t* codes) {
  int x = v ? strip.y : strip.x;
  int y = v ? strip.x : strip.y;
  int w = v ? strip.height : strip.width;
  int h = v ? strip.width : strip.height;
  const int L = std::max(1, m_nStripLen);
  if (x < 0) {
    w += x;
    x = 0;
  }
  const int half0 = (w / L + 1) / 2;
  if (y < half0) {
    h -= half0 - y;
    y = half0;
  }
  const int imW = v ? m_pImage->height : m_pImage->width;
  const int imH = v ? m_pImage->width : m_pImage->height;
  // LineTest rejects a strip that sticks out here; this method cuts off the overhang and hands the
  // shorter size back through strip.
  if (x + w > imW) w = imW - x;
  if (y + h > imH) h = imH - y;
  if (w <= 0 || h <= 0) return 0;
  // The callers' local buffers have kFeatures entries, so a longer strip is classified only up to
  // there.
  w = std::min(w, kFeatures);
  if (v)
    strip = {static_cast<int16_t>(y), static_cast<int16_t>(x), static_cast<int16_t>(h), static_cast<int16_t>(w)};
  else
    strip = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w), static_cast<int16_t>(h)};
  // Without a work area the run middles are not kept, and the correction at the end is skipped.
  int16_t* mids = m_pWork != nullptr ? m_pWork->featMid : nullptr;
  const int n = w / L, half = (n + 1) / 2;
  auto pixel = [&](int a, int c) {  // along a, across c
    const int px = v ? c : a, py = v ? a : c;
    if (px < 0 || py < 0 || px >= m_pImage->width || py >= m_pImage->height) return false;
    return Black(*m_pImage, px, py);
  };
  long long midSum = 0;
  int midCount = 0;
  for (int i = 0; i < w; ++i) {
    const int k = std::min(i / L, n);
    const int c0 = v ? y + (k - half) * m_nStripStep : y - (k - half) * m_nStripStep;
    const bool first = pixel(x + i, c0);
    bool prev = first;
    int transitions = 0, runStart = first ? 0 : -1, mid = -1;
    for (int j = 1; j < h; ++j) {
      const bool b = pixel(x + i, c0 + j);
      if (b != prev) {
        ++transitions;
        if (b) {
          runStart = j;
        } else if (runStart >= 0) {  // a run ends inside the strip
          const int m = (runStart + j - 1) / 2;
          // Keeps the run whose middle is nearest the strip's centre: with h = 20, middles 4 and
          // 12 add up to 16, less than h, so 12 replaces 4.
          if (mid < 0 || m + mid < h) mid = m;
        }
      }
      prev = b;
    }
    // One change means black at the near edge (3) or the far edge (2); two mean a run inside (1)
    // or black at both edges (4). With more changes the code is 5, unless a run's middle lies
    // within 1 of the strip's centre, which still counts as 1.
    int16_t code;
    if (transitions == 0)
      code = first ? 6 : 0;
    else if (transitions == 1)
      code = first ? 3 : 2;
    else if (transitions == 2)
      code = first ? 4 : 1;
    else
      code = (mid >= 0 && h - 2 <= 2 * mid && 2 * mid <= h + 2) ? 1 : 5;
    codes[i] = code;
    if (mids != nullptr) mids[i] = static_cast<int16_t>(mid);
    if (code == 1 && mid >= 0) {
      midSum += mid;
      ++midCount;
    }
  }
  // In strips under 300 columns a run whose middle is more than 2 off the mean no longer counts as
  // the line. With a mean of 10, middles 8..12 keep code 1, 7 becomes 2 and 13 becomes 3.
  if (w < 300 && midCount > 0 && mids != nullptr) {
    const long long mean = (midSum + midCount / 2) / midCount;
    for (int i = 0; i < w; ++i) {
      if (codes[i] != 1 || mids[i] < 0) continue;
      if (mids[i] < mean - 2) codes[i] = 2;
      else if (mids[i] > mean + 2) codes[i] = 3;
    }
  }
  return w;
}

int TYRTableEngine::GetHorLineFeat(Rect16& strip, int16_t* codes) { return LineFeat(false, strip, codes); }
int TYRTableEngine::GetVerLineFeat(Rect16& strip, int16_t* codes) { return LineFeat(true, strip, codes); }

void tbl::FixThickLine(int16_t* codes, int n, int thickness) {
  for (int i = 0; i < n;) {
    if (codes[i] != 1) {
      ++i;
      continue;
    }
    int j = i;
    while (j < n && codes[j] == 1) ++j;
    // A run that reaches the end of the strip stays, since codes[j] would lie past the array. With
    // thickness 12, runs of up to 5 change.
    if (j - i < thickness / 2 && j < n) {
      for (int k = i; k <= j; ++k) codes[k] = 6;
      i = j + 1;
    } else {
      i = j;
    }
  }
}

bool TYRTableEngine::TestLineFeat(const int16_t* c, int n, int* kind) const {
  if (n <= 0) return false;
  // S1 counts the codes 1, M1 is their longest run, G the longest stretch without them, B the
  // changes between 0 and 1, and E the gap columns that may be forgiven.
  int S1 = 0, M1 = 0, G = 0, B = 0, E = 0;
  int firstOne = -1, lastOne = -1;
  for (int i = 0; i < n;) {
    int j = i;
    while (j < n && (c[j] == 1) == (c[i] == 1)) ++j;
    if (c[i] == 1) {
      S1 += j - i;
      M1 = std::max(M1, j - i);
      if (firstOne < 0) firstOne = i;
      lastOne = j - 1;
    } else {
      G = std::max(G, j - i);
    }
    i = j;
  }
  // The first change after the start, or after a code other than 0 and 1, is free: 1 1 0 0 1 1 0
  // has three changes and gives B = 2.
  bool fresh = true;
  for (int i = 1; i < n; ++i) {
    if (c[i - 1] != 0 && c[i - 1] != 1) fresh = true;
    const bool change = (c[i - 1] == 1 && c[i] == 0) || (c[i - 1] == 0 && c[i] == 1);
    if (!change) continue;
    if (fresh)
      fresh = false;
    else
      ++B;
  }
  if (firstOne >= 0) {
    // Inner gaps made only of code 0.
    for (int i = firstOne; i <= lastOne;) {
      if (c[i] == 1) {
        ++i;
        continue;
      }
      int j = i;
      bool zeros = true;
      for (; j <= lastOne && c[j] != 1; ++j)
        if (c[j] != 0) zeros = false;
      if (zeros && j - i < 16) E += j - i;
      i = j;
    }
    // The start: codes 6, then at least one 0.
    if (firstOne > 0 && firstOne < 16) {
      int i = 0;
      while (i < firstOne && c[i] == 6) ++i;
      const int zeroStart = i;
      while (i < firstOne && c[i] == 0) ++i;
      if (i == firstOne && i > zeroStart) E += firstOne;
    }
    // The end: at least one 0, then codes 6.
    const int tail = n - 1 - lastOne;
    if (tail > 0 && tail < 16) {
      int i = lastOne + 1;
      while (i < n && c[i] == 0) ++i;
      const bool someZero = i > lastOne + 1;
      while (i < n && c[i] == 6) ++i;
      if (i == n && someZero) E += tail;
    }
  }
  if (B < 4) {
    *kind = TYR_LINE_BROKEN;
    // A run above 90 lets forgiven gaps count as line and waives the gap limit: n = 200, S1 = 120
    // and E = 30 give 75 percent.
    if (M1 > 90) {
      S1 += E;
      G = 0;
    }
    return S1 * 100 / n >= m_nLineDensity && G < 16;
  }
  if (G <= 100 && G <= n * 25 / 100) {
    *kind = (M1 > 90 && E < S1) ? TYR_LINE_SOLID : TYR_LINE_DASHED;
    // Four or five changes around one dominant run are refused if that run covers less than 60
    // percent of the strip: S1 = 200, M1 = 130 and n = 300 fail, as 130 > 120 and 130 < 180.
    if ((B == 4 || B == 5) && M1 > 1.2 * (S1 / 2) && M1 < 0.6 * n) return false;
    // B is at least 4 here, so the division is defined.
    if (S1 * 3 / B < M1 && E < S1) *kind = TYR_LINE_SOLID;
    return (E + S1) * 100 / n > 69;
  }
  return false;
}

int tbl::FindPieces(const int16_t* c, int n, Piece* out) {
  int count = 0;
  int i = 0;
  while (i < n && count < 10) {
    if (c[i] != 1 && c[i] != 5) {
      ++i;
      continue;
    }
    const int start = i;
    // A piece may open on code 5 but has no end, and is not stored, until a code 1 follows.
    int last = c[i] == 1 ? i : -1;
    int zeroRuns = 0;
    int j = i + 1;
    while (j < n) {
      if (c[j] == 1) {
        last = j++;
        continue;
      }
      if (c[j] != 0) break;
      int k = j;
      while (k < n && c[k] == 0) ++k;
      // Only a stretch of 0 that leads to another code 1 lies inside the
      // piece; the stretch after its last code 1 ends it.
      if (k - j > 15 || k >= n || c[k] != 1) break;
      ++zeroRuns;
      j = k;
    }
    // Start 10 and last 61 differ by 51 and pass; last 60 does not.
    if (last >= 0 && last - start > 50) out[count++] = {start, last, zeroRuns};
    i = std::max(j, start + 1);
  }
  return count;
}
