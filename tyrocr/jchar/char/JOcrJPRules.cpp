// The Japanese single-character rules: after a search that was not sure,
// characters the distances confuse are told apart by size measures, single
// mesh and peripheral cells and pixels of the image. Pixels are addressed
// relative to the character rectangle, 1-based (x = 0 and x = W + 1 are the
// columns just outside); pixels outside the image are white.
#include <algorithm>
#include <cmath>

#include "jchar/char/JOcrJP.h"
#include "jchar/char/RuleImage.h"

namespace {

int Sq(int v) { return v * v; }
}  // namespace

// Rows are packed eight pixels to a byte, leftmost pixel in the highest bit: px = 10 is bit 5 of
// byte 1. Without an image every pixel reads as white, so the run counters return 0.
bool JOcrJP::Black(int x, int y) const {
  const int px = m_pCand->Left() + x - 1, py = m_pCand->Top() + y - 1;
  const tagTYR_IMAGE* im = m_pImage;
  // The negative test has to precede the bit access, since px / 8 rounds towards zero and px % 8
  // would be negative.
  if (im == nullptr || px < 0 || py < 0 || px >= im->width || py >= im->height) return false;
  return (im->bits[static_cast<size_t>(py) * im->bytesPerRow + px / 8] >> (7 - px % 8)) & 1;
}

// Both ends are inclusive, and a run already under way at from is counted because prev starts as
// white.
int JOcrJP::RowRuns(int y, int from, int to) const {
  int runs = 0;
  bool prev = false;
  for (int x = from; x <= to; ++x) {
    const bool b = Black(x, y);
    if (b && !prev) ++runs;
    prev = b;
  }
  return runs;
}

int JOcrJP::ColumnRuns(int x, int from, int to) const {
  int runs = 0;
  bool prev = false;
  for (int y = from; y <= to; ++y) {
    const bool b = Black(x, y);
    if (b && !prev) ++runs;
    prev = b;
  }
  return runs;
}

// Width of the first black run met going right from x = 0 in row y; -1
// when there is none, -2 when it reaches x = W + 1.
int JOcrJP::FirstRunFromLeft(int y) const {
  // The scan includes the columns just outside the rectangle, so ink touching it there lengthens
  // the run. Callers must sort out the negative results before summing widths.
  const int w = m_nWidth;
  int x = 0;
  while (x <= w + 1 && !Black(x, y)) ++x;
  if (x > w + 1) return -1;
  int n = 0;
  while (x <= w + 1 && Black(x, y)) ++x, ++n;
  return x > w + 1 ? -2 : n;
}

// Mirror of FirstRunFromLeft: -1 for a white row, -2 when the run goes on through x = 0.
int JOcrJP::FirstRunFromRight(int y) const {
  int x = m_nWidth + 1;
  while (x >= 0 && !Black(x, y)) --x;
  if (x < 0) return -1;
  int n = 0;
  while (x >= 0 && Black(x, y)) --x, ++n;
  return x < 0 ? -2 : n;
}

int JOcrJP::FirstRunFromTop(int x) const {
  const int h = m_nHeight;
  int y = 0;
  while (y <= h + 1 && !Black(x, y)) ++y;
  if (y > h + 1) return -1;
  int n = 0;
  while (y <= h + 1 && Black(x, y)) ++y, ++n;
  return y > h + 1 ? -2 : n;
}

int JOcrJP::FirstRunFromBottom(int x) const {
  int y = m_nHeight + 1;
  while (y >= 0 && !Black(x, y)) --y;
  if (y < 0) return -1;
  int n = 0;
  while (y >= 0 && Black(x, y)) --y, ++n;
  return y < 0 ? -2 : n;
}

// Cells are numbered row by row, seven to a row, so 0, 7, 14 is the left column. Indexes are not
// checked and must stay within 0 to 48.
int JOcrJP::MeshSum(std::initializer_list<int> cells) const {
  int s = 0;
  for (int i : cells) s += m_mesh[i];
  return s;
}

int JOcrJP::MeshRange(int from, int to) const {
  int s = 0;
  for (int i = from; i <= to; ++i) s += m_mesh[i];
  return s;
}

// Bars turns the result into a code: 0 and 6 give 0x4E00, 2 to 4 give a hyphen, 1 leaves the
// reading alone. Beyond the early exits, graded scores from 0 to 100 are combined by minimum and
// the highest combination wins.
int JOcrJP::FlatBarTest() const {
  const int a = m_nAspect;
  const int ratio = a <= 53 ? 2 : a <= 199 ? 1 : 0;
  if (ratio == 1) return a <= 56 ? 2 : 1;
  const int o = Sq(m_peri[0]) + Sq(m_peri[1]) + Sq(m_peri[2]) + Sq(m_peri[3]);
  const int h = Sq(m_peri[8]) + Sq(m_peri[9]) + Sq(m_peri[10]) + Sq(m_peri[11]);
  // Four equal entries have to be at least 196 to pass: 4 * 196 * 196 is 153664.
  if (o > 153000 && o > 2 * h) return 6;
  const int l = MeshSum({0, 7, 14, 21, 28, 35, 42}), rc = MeshSum({6, 13, 20, 27, 34, 41, 48});
  int x, y;
  if (rc == 0 || l * 100 / rc <= 70) {
    x = 100;
    y = 0;
  } else {
    // u is the left column's ink as a percentage of the right column's. For u = 88, x is 55 and y
    // is 60; above 110 both turn negative, which makes the three scores equal and the result 3.
    const int u = l * 100 / rc;
    const int t = (5 * (110 - u)) / 2;
    x = t;
    y = u <= 85 ? 0 : u <= 90 ? 20 * u - 1700 : u <= 105 ? 100 : t;
  }
  const int b = (h == 0 || o * 100 / h < 1000) ? 100 : 0;
  const int wp = m_nWidthPct;
  // The width grades overlap so that neighbouring classes compete: a width of 87 scores 60 in m1,
  // 70 in m2 and 0 in m3.
  const int m1 = wp <= 70 ? 0 : wp <= 75 ? 20 * wp - 1400 : wp <= 85 ? 100 : wp <= 90 ? 1800 - 20 * wp : 0;
  const int m2 = wp <= 80 ? 0 : wp <= 90 ? 10 * wp - 800 : wp <= 95 ? 100 : wp <= 100 ? 2000 - 20 * wp : 0;
  const int m3 = wp <= 90 ? 0 : wp <= 100 ? 10 * wp - 900 : 100;
  const int X = std::min({x, 100, m2}), Y = std::min({y, b, m1}), Z = std::min({y, b, m3});
  if (X == 0 && Y == 0 && Z == 0) return wp < 30 && a > 70 ? 1 : wp < 50 ? 2 : wp < 90 ? 4 : 3;
  if (X == 0 && Y == 0) return 3;
  if (X > Y) return X > Z ? 0 : 3;
  return Y > Z ? 4 : 3;
}

// Gives 6 for a short part above a long one (an i) and 7 for the reverse (an exclamation mark).
// The first box must be the upper one; in the other order the result is 0. Heights of 4 and 20
// give 6, since 8 < 20.
int JOcrJP::TwoPartTest() const {
  const rules::Components c = rules::Label(m_pImage, *m_pCand);
  if (!c.ok || c.boxes.size() != 2) return 0;
  const _OUTBOX& a = c.boxes[0];
  const _OUTBOX& b = c.boxes[1];
  if (b.y0 < a.y1) return 0;
  const int h1 = a.y1 - a.y0 + 1, h2 = b.y1 - b.y0 + 1;
  if (2 * h1 < h2) return 6;
  if (2 * h2 < h1) return 7;
  return 0;
}

int JOcrJP::TallBarHorizontal(char16_t c0) const {
  const int two = TwoPartTest();
  if (two != 0) return two;
  const int hp = m_nHeightPct, a = m_nAspect;
  const int ratio = a <= 53 ? 2 : a <= 199 ? 1 : 0;
  if ((hp > 29 && hp < 45 && c0 == 0xB7) || (hp <= 29 && ratio == 1)) return 12;
  if (hp > 85 && a > 95 && a < 105) return 15;
  const int top = MeshRange(0, 13), middle = MeshRange(21, 34), bottom = MeshRange(35, 48);
  const int smallest = std::min({top, middle, bottom}), largest = std::max({top, middle, bottom});
  // Also keeps the division by smallest below from failing.
  if (smallest == 0) return 0;
  const int h = m_nHeight, t = h / 10;
  if (t > 0) {
    const int r = largest * 100 / smallest;
    int sum = 0, rows = 0;
    auto take = [&](int y) {
      const int run = FirstRunFromLeft(y);
      if (run > 0) sum += run, ++rows;
    };
    for (int y = 1; y <= 2 * t - 1; ++y) take(y);
    for (int y = h - 2 * t + 1; y <= h; ++y) take(y);
    if (rows == 0 || sum / rows == 0) return 0;
    // Evenly inked and more than twelve times as tall as its stroke is wide: height 40 with a mean
    // stroke of 3 gives 1333 and passes, a stroke of 4 gives 1000 and does not.
    if (r < 135 && h * 100 / (sum / rows) > 1200) return 2;
  }
  if (MeshSum({5, 6, 12, 13}) == 0) return 30;
  if ((m_peri[16] >= m_peri[17] && m_peri[17] > m_peri[18] && m_peri[18] > m_peri[19]) || c0 == u'!') return 3;
  return 0;
}

int JOcrJP::TallBarVertical(char16_t c0) const {
  const int hp = m_nHeightPct, a = m_nAspect;
  // Ink along the rising diagonal with the upper left and lower right nearly empty. This comes
  // first because the code and height tests below would return before it.
  if (MeshSum({12, 18, 24, 30, 36}) > 1150 && MeshSum({7, 8, 14, 15, 33, 34, 40, 41}) < 80) return 20;
  if (c0 == u'|' || c0 == u'l') return 11;
  if (hp <= 49 || c0 == 0xB7) return a >= 201 ? 8 : hp > 49 ? 0 : 12;
  if (hp > 85 && a > 95 && a < 105) return 15;
  const int two = TwoPartTest();
  if (two != 0) return two;
  if (MeshSum({5, 6, 12, 13}) == 0) return 30;
  if (m_peri[16] >= m_peri[17] && m_peri[17] > m_peri[18] && m_peri[18] > m_peri[19]) return 3;
  return 0;
}

// Bars and ClosingSquare both map 0, 1 and 2 to codes and settle 3 by ColumnDoubleStroke. On -1
// Bars changes nothing, while ClosingSquare treats it like 3.
int JOcrJP::StrokeShapeClass() const {
  if (15 * (Sq(m_peri[0]) + Sq(m_peri[1]) + Sq(m_peri[2]) + Sq(m_peri[3])) <
      Sq(m_peri[7]) + Sq(m_peri[8]) + Sq(m_peri[9]) + Sq(m_peri[10]))
    return 3;
  if (m_peri[0] >= 197) return 1;
  const int l = MeshSum({3, 4, 10, 11, 17, 18, 24, 25, 31, 32, 38, 39, 45, 46});
  if (l == 0) return -1;
  if (MeshSum({0, 1, 7, 8, 14, 15, 21, 22, 28, 29, 35, 36, 42, 43}) * 100 / l > 210) return 2;
  const int m = MeshSum({9, 10, 11}), o = MeshSum({2, 3, 4});
  if (m + m_mesh[17] + o == 0) return 0;
  if (o > 32 || m < 34 || MeshSum({44, 45, 46}) > 32) return m > 32 ? 1 : 0;
  return 1;
}

// Samples columns a tenth of the width apart, leaving out the right end, and averages their runs.
// A width of 40 gives 8 columns: 10 runs in all yield 12, a single stroke, and 11 yield 13, a
// double one. The result 2 means too small to tell; LessThan and GreaterThan take it as double,
// the corner rules do not.
int JOcrJP::ColumnDoubleStroke() const {
  const int w = m_nWidth, h = m_nHeight, s = w / 10;
  if (s == 0 || h / 10 == 0) return 2;
  int sum = 0, columns = 0;
  for (int x = 1; x < w - 2 * s + 1; x += s) {
    // The cap stops a few ragged columns from outweighing the others.
    sum += std::min(ColumnRuns(x, 0, h + 1), 2);
    ++columns;
  }
  if (columns == 0) return 2;
  return sum * 10 / columns > 12 ? 1 : 0;
}

int JOcrJP::RowDoubleStroke() const {
  const int w = m_nWidth, h = m_nHeight, s = h / 10;
  if (s == 0) return 2;
  int sum = 0, rows = 0;
  for (int y = 2 * s + 1; y < h - 2 * s + 1; y += s) {
    sum += std::min(RowRuns(y, 0, w + 1), 2);
    ++rows;
  }
  if (rows == 0) return 2;
  return sum * 10 / rows > 12 ? 1 : 0;
}

int JOcrJP::SquareClass() const {
  const int w = m_nWidth, h = m_nHeight;
  const int s = std::max(1, h / 10), t = std::max(1, w / 10);
  int sl = 0, sr = 0, rows = 0;
  for (int y = 2 * s + 1; y < h - 2 * s + 1; y += s) {
    const int l = FirstRunFromLeft(y), r = FirstRunFromRight(y);
    // A row counts only if both sides gave a real width, so the two sums share one divisor.
    if (l <= 0 || r <= 0) continue;
    sl += l, sr += r, ++rows;
  }
  if (rows == 0) return 4;
  const int e = std::max(sl / rows, sr / rows);
  if (e == 0) return 4;
  int st = 0, sb = 0, columns = 0;
  for (int x = 2 * t + 1; x < w - 2 * t + 1; x += t) {
    const int a = FirstRunFromTop(x), b = FirstRunFromBottom(x);
    if (a <= 0 || b <= 0) continue;
    st += a, sb += b, ++columns;
  }
  if (columns == 0) return 4;
  const int m = std::max(st / columns, sb / columns);
  // Horizontal stroke thickness as a percentage of the vertical one. Strokes of 3 and 5 give 60,
  // which leaves only class 2 possible; above 85 class 2 is ruled out.
  const int g = m * 100 / e;
  int p, q, r;
  if (g <= 60) p = q = 0, r = 100;
  else if (g <= 70) p = q = 4 * (85 - g), r = 10 * g - 600;
  else if (g <= 85) p = q = 100, r = 10 * g - 600;
  else p = q = 100, r = 0;
  // 10000 is a character filling the reference square. With equal strokes, 70 by 70 percent (4900)
  // gives class 3 and 90 by 90 (8100) class 1.
  const int area = m_nWidthPct * m_nHeightPct;
  const int k1 = area >= 3501 && area <= 4500   ? (area - 3500) / 10
                 : area >= 4501 && area <= 5000 ? 100
                 : area >= 5001 && area <= 6000 ? (6000 - area) / 10
                                                : 0;
  const int k2 = area >= 3501 && area <= 5000   ? (area - 3500) / 15
                 : area >= 5001 && area <= 6000 ? 100
                 : area >= 6001 && area <= 7000 ? (7000 - area) / 10
                                                : 0;
  const int k3 = area >= 6501 && area <= 7500 ? (area - 6500) / 10 : area > 7500 ? 100 : 0;
  const int e1 = std::min(p, k3), e2 = std::min(q, k1), e3 = std::min(r, k2);
  if (e1 == 0 && e2 == 0 && e3 == 0) return 4;
  if (e1 > e2) return e1 > e3 ? 1 : 2;
  return e2 > e3 ? 3 : 2;
}

int JOcrJP::StrokeWidthClass() const {
  const int a = m_nWidth / 5, c = m_nHeight / 5;
  if (a == 0 || c == 0) return 3;
  int sumT = 0, sumS = 0;
  for (int x = 2 * a; x <= 3 * a - 1; ++x) sumT += std::max(0, FirstRunFromTop(x));
  for (int y = 2 * c; y <= 3 * c - 1; ++y) sumS += std::max(0, FirstRunFromLeft(y));
  // Doubling before the division keeps half pixels: 20 over 8 columns gives 5, that is 2.5 pixels.
  const int t = 2 * sumT / a, sd = 2 * sumS / c;
  if (sd * 1.5 <= t) return 1;
  if (sd >= t * 1.5) return 2;
  return 0;
}

bool JOcrJP::DoubleRing() const {
  const int h = m_nHeight, f = h / 5;
  if (f == 0) return false;
  int sum = 0, rows = 0;
  for (int y = f; y <= h - f; ++y) sum += RowRuns(y, 0, m_nWidth + 1), ++rows;
  // Integer division makes this an average of at least four runs, as when a row cuts both rings on
  // both sides.
  return rows > 0 && sum / rows > 3;
}

int JOcrJP::VTest() const {
  const int s = m_nHeight / 10;
  if (s == 0) return 0;
  int tl = 0, tr = 0, ml = 0, mr = 0;
  for (int y = 1; y <= s; ++y) {
    const int a = FirstRunFromLeft(y), b = FirstRunFromRight(y);
    if (a > 0 && b > 0) tl += a, tr += b;
  }
  for (int y = 5 * s; y <= 6 * s - 1; ++y) {
    const int a = FirstRunFromLeft(y), b = FirstRunFromRight(y);
    if (a > 0 && b > 0) ml += a, mr += b;
  }
  tl /= s, tr /= s, ml /= s, mr /= s;
  // 1 means a stroke that thins by more than half from top to middle, or a right stroke under half
  // the left one at the middle; VShape then ranks the letter alone. Top 8 and middle 3 on the left
  // give 1, since 6 < 8.
  return ml * 2 < tl || mr * 2 < tr || mr * 2 < ml ? 1 : 2;
}

bool JOcrJP::HighPosition() const {
  const int raw = m_nRawPosition;
  // Same form as above < below in ChoosePunctuation: reference size 40, raw 38 and extent 20
  // compare 2 with 18. When it fails, the shape and height tests below can still give true.
  if (raw != kNoPosition && m_nRefSize - raw < raw - (m_bHorizontal ? m_nHeight : m_nWidth)) return true;
  int q = 0;
  for (int i = 1; i <= 6; ++i) q += Sq(m_peri[i]);
  return q < 38251 || m_nHeightPct > 84;
}
