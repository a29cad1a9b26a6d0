// The rule dispatch of the Japanese classifier by the first candidate's code
// and the shape rules that act on the candidate record.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "jchar/char/JOcrJP.h"

namespace {
constexpr uint16_t kAmbiguous = 0x8000;
}  // namespace

void JOcrJP::ChooseRanked(char16_t code) { Rank(code); }

void JOcrJP::Bars(char16_t c0) {
  ITYRCandInfBase* c = m_pCand;
  c->OnCenterOfRect(kAmbiguous);
  const int a = m_nAspect;
  if (m_bHorizontal && a <= 100) {
    switch (FlatBarTest()) {
      case 0: Rank(0x4E00); break;
      case 2: case 3: case 4: Rank(u'-'); break;
      case 6: Rank(0x4E00); c->OffCenterOfRect(kAmbiguous); break;
      default: break;
    }
  } else if (m_bHorizontal) {
    switch (TallBarHorizontal(c0)) {
      case 2: Rank(u'|'); break;
      case 3: Rank(u'1'); break;
      case 6: Rank(u'i'); c->OffCenterOfRect(kAmbiguous); break;
      case 7: Rank(u'!'); c->OffCenterOfRect(kAmbiguous); break;
      case 15: Rank(0x25A0); break;
      case 30: Rank(u'1'); c->OffCenterOfRect(kAmbiguous); break;
      default: break;
    }
  } else if (a > 100) {
    switch (TallBarVertical(c0)) {
      case 3: Rank(u'1'); break;
      case 6: Rank(u'i'); break;
      case 7: Rank(u'!'); break;
      case 8: Rank(0x2010); break;
      case 11: Rank(0x2015); break;
      case 15: Rank(0x25A0); break;
      case 20: Rank(u'~'); c->OffCenterOfRect(kAmbiguous); break;
      default: break;
    }
  } else if (m_nHeightPct >= 50 || m_nWidthPct >= 50) {
    switch (StrokeShapeClass()) {
      case 0: Rank(0x3011); break;
      case 1: Rank(0x4E00); break;
      case 2: Rank(u']'); break;
      case 3: {
        const int d = ColumnDoubleStroke();
        if (d == 0) Rank(0x300D);
        else if (d == 1) Rank(0x300F);
        break;
      }
      default: break;
    }
  } else {
    Rank(0xB7);
  }
}

void JOcrJP::Dots(char16_t c0) {
  m_pCand->OnCenterOfRect(kAmbiguous);
  const int tl = MeshSum({0, 1, 2, 7, 8, 9, 14, 15, 16}), tr = MeshSum({4, 5, 6, 11, 12, 13, 18, 19, 20});
  const int bl = MeshSum({28, 29, 30, 35, 36, 37, 42, 43, 44}), br = MeshSum({32, 33, 34, 39, 40, 41, 46, 47, 48});
  const int top = tl + tr, bottom = bl + br, d1 = tl + br, d2 = tr + bl;
  if (bottom == 0 || d2 == 0) return;
  const int centre = m_pCand->GetCenter();
  const int a = m_nAspect;
  char16_t code = 0;
  auto twoRuns = [this] {
    for (int y = 1; y <= m_nHeight; ++y)
      if (RowRuns(y, 1, m_nWidth) > 1) return true;
    return false;
  };
  if (d1 * 100 / d2 > 160 && top * 100 / bottom < 150) {
    code = centre <= 33 ? 0x3001 : 0x30FD;
  } else if (a < 130) {
    if (m_bHorizontal && a < 33) code = u'-';
    else if (m_nPosition > 30) code = a >= 50 ? 0xB7 : u'-';
    else if (twoRuns()) code = 0x3002;
    else if (centre >= 41 && centre <= 59) code = 0xB7;
    else if (a < 115) code = u'.';
    else code = c0 == u',' ? u',' : u'.';
  } else {
    if (!m_bHorizontal && a > 300) code = u'-';
    else if (twoRuns()) code = u',';
    else if (centre > 50) code = 0x2019;
    else if (a < 140 && c0 == u'.') code = 0;
    else if (a < 140 && c0 == 0x3002) code = u'.';
    else if (a < 151 && d1 == 4590 && d2 == 4590) code = 0;
    else code = u',';
  }
  if (code != 0) Rank(code);
}

// True when the glyph's box holds white that cannot reach the box's edge
// through white (4-connected): a closed ring. A worn comma whose stroke is
// broken shows two runs across it like a ring does, but no closed hole.
bool JOcrJP::EnclosesWhite() const {
  const int w = m_nWidth, h = m_nHeight;
  if (w < 3 || h < 3 || w > 256 || h > 256) return false;
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
  std::vector<int> stack;
  auto push = [&](int x, int y) {
    if (x < 1 || y < 1 || x > w || y > h) return;
    uint8_t& s = seen[static_cast<size_t>(y - 1) * w + (x - 1)];
    if (s != 0 || Black(x, y)) return;
    s = 1;
    stack.push_back((y - 1) * w + (x - 1));
  };
  for (int x = 1; x <= w; ++x) push(x, 1), push(x, h);
  for (int y = 1; y <= h; ++y) push(1, y), push(w, y);
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    const int x = i % w + 1, y = i / w + 1;
    push(x - 1, y), push(x + 1, y), push(x, y - 1), push(x, y + 1);
  }
  for (int y = 2; y < h; ++y)
    for (int x = 2; x < w; ++x)
      if (seen[static_cast<size_t>(y - 1) * w + (x - 1)] == 0 && !Black(x, y)) return true;
  return false;
}

// A small mark in a column. The comma and the full stop sit at the top
// right of their cell where a face has vertical forms and at the bottom
// left where horizontal forms are set upright, so their place in the column
// tells nothing; their shape does: a ring is the full stop, a slanting
// stroke the comma (a closed ring decides first, since a worn stroke
// may show breaks), a round dot in the middle of the column the middle dot
// (off the middle it is a full stop whose ring is filled). Marks whose
// first reading is a look-alike (ヽ ゜ ° o ○ ◯ ` ´ ‘ ’ ·) are taken too:
// none of them stands this small in a column of Japanese text.
// True when the mark was decided.
bool JOcrJP::VerticalMark(char16_t c0) {
  switch (c0) {
    case u',': case u'.': case u'`': case u'o': case 0xB0: case 0xB4: case 0xB7: case 0x2018: case 0x2019:
    case 0x25CB: case 0x25EF: case 0x3001: case 0x3002: case 0x309C: case 0x30FB: case 0x30FD:
      break;
    default:
      return false;
  }
  if (m_nHeightPct >= 40 || m_nWidthPct >= 40 || m_nWidth < 3 || m_nHeight < 3) return false;
  auto anyRow = [this] {
    for (int y = 1; y <= m_nHeight; ++y)
      if (RowRuns(y, 1, m_nWidth) > 1) return true;
    return false;
  };
  auto anyColumn = [this] {
    for (int x = 1; x <= m_nWidth; ++x)
      if (ColumnRuns(x, 1, m_nHeight) > 1) return true;
    return false;
  };
  const int tl = MeshSum({0, 1, 2, 7, 8, 9, 14, 15, 16}), tr = MeshSum({4, 5, 6, 11, 12, 13, 18, 19, 20});
  const int bl = MeshSum({28, 29, 30, 35, 36, 37, 42, 43, 44}), br = MeshSum({32, 33, 34, 39, 40, 41, 46, 47, 48});
  const int falling = tl + br, rising = tr + bl;
  char16_t code;
  if (EnclosesWhite()) {
    code = 0x3002;
  } else if (falling * 100 > 130 * int64_t{rising}) {
    code = 0x3001;
  } else if (anyRow() && anyColumn()) {
    code = 0x3002;
  } else if (m_nPosition != kNoPosition && m_nPosition >= 35 && m_nPosition <= 65) {
    code = c0 == 0x30FB || c0 == 0xB7 ? c0 : 0x30FB;
  } else {
    code = 0x3002;
  }
  if (m_pDic != nullptr && !m_pDic->IsTargetChar(code)) return false;
  m_pCand->SetCode(0, code, m_pCand->cand[0].value, m_pDic);
  Rank(code);
  return true;
}

// A round or corner bracket in a column: a thin glyph nearly as long as
// the column is wide, along the column where horizontal forms are set
// upright, across it where the face's vertical forms are turned. Along its
// long side (u) the glyph is traced as the first and last ink across it
// (v): an arc bulges to one side in its middle, a corner bracket is a long
// arm on one side with a short arm at one end. The class records of the
// vertical forms stand in for the horizontal ones in a column, so neither
// form is found by the distances alone. True when it was decided.
bool JOcrJP::VerticalBracket() {
  const bool along = m_nWidthPct <= 35 && m_nHeightPct >= 55;
  const bool across = m_nHeightPct <= 35 && m_nWidthPct >= 55;
  if (!along && !across) return false;
  const int length = along ? m_nHeight : m_nWidth, thickness = along ? m_nWidth : m_nHeight;
  if (length < 12 || thickness < 3) return false;
  auto ink = [&](int u, int v) { return along ? Black(v, u) : Black(u, v); };
  // First and last ink across the glyph at u (0 when none).
  auto first = [&](int u) {
    for (int v = 1; v <= thickness; ++v)
      if (ink(u, v)) return v;
    return 0;
  };
  auto last = [&](int u) {
    for (int v = thickness; v >= 1; --v)
      if (ink(u, v)) return v;
    return 0;
  };
  // Mean of first (or last) ink over u in [from, to], traced rows only.
  auto mean = [&](int from, int to, bool lastInk) {
    int sum = 0, n = 0;
    for (int u = from; u <= to; ++u)
      if (const int v = lastInk ? last(u) : first(u); v != 0) sum += v, ++n;
    return n == 0 ? -1000 : sum * 100 / n;
  };
  const int third = length / 3, end = std::max(2, length / 6);
  const int midFirst = mean(third + 1, length - third, false), midLast = mean(third + 1, length - third, true);
  if (midFirst < 0) return false;
  const int midSpan = midLast - midFirst + 100;  // the stroke's thickness in the middle, x100
  if (midSpan * 10 > 6 * 100 * thickness) return false;
  // Corner: a short arm spanning the glyph at one end.
  auto arm = [&](int from, int to) {
    for (int u = from; u <= to; ++u)
      if (const int f = first(u); f != 0 && (last(u) - f + 1) * 4 >= 3 * thickness) return true;
    return false;
  };
  const bool armStart = arm(1, end), armEnd = arm(length - end + 1, length);
  const bool sideLow = midLast * 2 <= 100 * thickness, sideHigh = midFirst * 2 >= 100 * thickness + 100;
  char16_t code = 0;
  // A corner bracket's arms are thin strokes and its short arm is at least
  // a quarter of its long one; a bar with a heavier end is neither.
  const bool cornerLike = midSpan * 10 <= 4 * 100 * thickness && thickness * 4 >= length;
  if (armStart != armEnd && cornerLike && (sideLow || sideHigh)) {
    if (along) code = sideLow && armStart ? 0x300C : sideHigh && armEnd ? 0x300D : 0;
    else code = sideLow && armEnd ? 0x300C : sideHigh && armStart ? 0x300D : 0;
  } else if (!armStart && !armEnd) {
    const int endFirst = (mean(1, end, false) + mean(length - end + 1, length, false)) / 2;
    const int endLast = (mean(1, end, true) + mean(length - end + 1, length, true)) / 2;
    if (endFirst - midFirst >= 30 * thickness && midLast - endLast < 15 * thickness) code = u'(';
    else if (midLast - endLast >= 30 * thickness && endFirst - midFirst < 15 * thickness) code = u')';
  }
  if (code == 0 || (m_pDic != nullptr && !m_pDic->IsTargetChar(code))) return false;
  m_pCand->SetCode(0, code, m_pCand->cand[0].value, m_pDic);
  Rank(code);
  return true;
}

void JOcrJP::Circles() {
  static constexpr char16_t kCodes[6] = {0x25CB, u'0', u'O', 0x3002, 0x309C, u'o'};
  const int centre = m_pCand->GetCenter(), a = m_nAspect, hp = m_nHeightPct;
  int k;
  if (centre > 50 && a > 80 && a < 110 && hp < 40) k = 4;
  else if (a > 110) k = hp < 70 ? 5 : 1;
  else if (m_nHeight * 100 / m_nRefSize < 62 - (4 * centre / 5)) k = 3;
  else if (hp < 70) k = 5;
  else if (StrokeWidthClass() == 2) k = 2;
  else k = 0;
  Rank(kCodes[k]);
}

void JOcrJP::Squares() {
  bool empty = true;
  for (int i : {14, 15, 16, 17, 21, 22, 23, 24, 28, 29, 30, 31})
    if (m_mesh[i] != 0) empty = false;
  if (empty) {
    m_pCand->ChangeCode(0x30B3, m_pDic);
    return;
  }
  static constexpr char16_t kCodes[4] = {0, 0x25A1, 0x53E3, 0x30ED};
  const int k = SquareClass();
  if (k >= 1 && k <= 3) {
    Rank(kCodes[k]);
    m_pCand->OnCenterOfRect(kAmbiguous);
  }
}

void JOcrJP::Slash() {
  const int w = m_nWidth, h = m_nHeight;
  int xs[3];
  const int ys[3] = {1, (h - 1) / 2, h};
  int py[3];
  for (int i = 0; i < 3; ++i) {
    int x = 0;
    while (x <= w + 1 && !Black(x, ys[i])) ++x;
    if (x > w + 1) xs[i] = 0, py[i] = 0;
    else xs[i] = x, py[i] = ys[i];
    if (xs[i] == w + 1) return;
  }
  auto dist = [&](int i, int j) { return std::hypot(double(xs[i] - xs[j]), double(py[i] - py[j])); };
  const double tb = dist(0, 2);
  if (tb == 0) return;
  const double d = (dist(0, 1) + dist(1, 2) - tb) / tb;
  if (d < 0.005) Rank(u'/');
  else if (m_wBestPeri == 0x30CE || m_wBestPeri == u'/') Rank(0x30CE);
}

void JOcrJP::LessThan(char16_t c0) {
  const int a = m_nAspect;
  const char16_t best = m_nResults > 0 ? static_cast<char16_t>(m_pResultCodes[0]) : 0;
  if (m_bHorizontal) {
    if (RowDoubleStroke() != 0) {
      Rank(a <= 130 ? 0x226A : 0x300A);
    } else if (best == 0x300A) {
      Rank(u'(');
    } else {
      const int top = MeshRange(0, 13), middle = MeshRange(21, 34);
      if (middle == 0) return;
      if (top * 100 / middle > 100) Rank(0x304F);
      else if (a < 110) Rank(u'<');
    }
    return;
  }
  if (c0 == 0x304F) return;
  if (ColumnDoubleStroke() != 0) Rank(0x300A);
  else Rank(a <= 90 ? 0x3008 : u'<');
}

void JOcrJP::GreaterThan() {
  const int a = m_nAspect;
  const char16_t best = m_nResults > 0 ? static_cast<char16_t>(m_pResultCodes[0]) : 0;
  if (!m_bHorizontal) {
    if (ColumnDoubleStroke() != 0) Rank(0x300B);
    else Rank(a <= 90 ? 0x3009 : u'>');
    return;
  }
  if (RowDoubleStroke() != 0) Rank(a > 130 ? 0x300B : 0x226B);
  else if (best == 0x300B) Rank(u')');
  else Rank(a <= 120 ? u'>' : 0x3009);
}

void JOcrJP::OpeningCorner(char16_t c0) {
  if (m_bHorizontal) {
    if (RowDoubleStroke() == 1) Rank(0x300E);
    else Rank(HighPosition() ? 0x300C : u'r');
    return;
  }
  if (c0 == u'r') return;
  const int d = ColumnDoubleStroke();
  if (d == 0) Rank(0x300C);
  else if (d == 1) Rank(0x300E);
}

void JOcrJP::ClosingCorner() {
  if (m_bHorizontal) {
    if (RowDoubleStroke() == 1) Rank(0x300F);
    return;
  }
  const int d = ColumnDoubleStroke();
  if (d == 0) Rank(m_nAspect >= 80 ? u'L' : 0x300D);
  else if (d == 1) Rank(0x300F);
}

void JOcrJP::ClosingSquare(char16_t c0) {
  if (m_bHorizontal) {
    if (c0 == 0x3011) return;
    if (m_nAspect <= 150) Rank(0x30B3);
    else if (MeshRange(14, 34) == 0) m_pCand->ChangeCode(u':', m_pDic);
    else Rank(u']');
    return;
  }
  if (c0 == 0x30B3) return;
  switch (StrokeShapeClass()) {
    case 0: Rank(0x3011); m_pCand->OnCenterOfRect(kAmbiguous); break;
    case 1: Rank(0x4E00); break;
    case 2: Rank(u']'); break;
    default: {
      const int d = ColumnDoubleStroke();
      if (d == 0) Rank(0x300D);
      else if (d == 1) Rank(0x300F);
    }
  }
}

void JOcrJP::VShape(char16_t mark, char16_t letter, char16_t vertical) {
  if (!m_bHorizontal) {
    Rank(m_nAspect < 50 ? vertical : letter);
    return;
  }
  const int v = VTest();
  if (v == 1) {
    Rank(letter);
  } else if (v == 2) {
    Rank(mark);
    Rank(letter);
  }
}

void JOcrJP::ApplyRules(int refSize) {
  (void)refSize;  // the size measures hold it
  ITYRCandInfBase* c = m_pCand;
  const char16_t c0 = c->cand[0].code;
  const int a = m_nAspect, hp = m_nHeightPct, wp = m_nWidthPct;
  if (m_nListNo == 27) {
    bool diagonal = true;
    for (int i : {0, 1, 2, 3, 4, 7, 8, 9, 10, 14, 15, 16, 21, 22, 27, 28, 33, 34, 39, 40, 41, 45, 46, 47, 48})
      if (m_mesh[i] != 0) diagonal = false;
    if (diagonal) {
      c->ChangeCode(u'/', m_pDic);
      return;
    }
  }
  if (!m_bHorizontal && (VerticalMark(c0) || VerticalBracket())) return;
  switch (c0) {
    case u'!': case u'-': case u'1': case u'I': case u'i': case u'l': case u'|': case 0xB7: case 0x2010:
    case 0x2015: case 0x22A5: case 0x30FC: case 0x4E00:
      Bars(c0);
      break;
    case u'#': case 0x4E95:
      if (wp * hp > 6889) Rank(0x4E95);
      break;
    case u',': case u'.': case 0x3001: case 0x3002: case 0x30FD:
      Dots(c0);
      break;
    case u'/': case 0x3006: case 0x30CE:
      Slash();
      break;
    case u'0': case u'O': case u'o': case 0x25CB: case 0x3007:
      Circles();
      break;
    case u'<': case 0x226A: case 0x3008: case 0x300A: case 0x304F:
      LessThan(c0);
      break;
    case u'>': case 0x226B: case 0x3009: case 0x300B:
      GreaterThan();
      break;
    case u'U': case 0x222A:
      VShape(0x222A, u'U', u')');
      break;
    case u'V': case 0x2228:
      VShape(0x2228, u'V', 0x3009);
      break;
    case u']': case 0x3011: case 0x30B3:
      ClosingSquare(c0);
      break;
    case u'b': {
      bool rising = true;
      for (int i = 25; i < 31; ++i) {
        if (m_peri[i + 1] < m_peri[i]) rising = false;
        if (i < 30 && m_peri[i + 1] == m_peri[i] && m_peri[i + 2] == m_peri[i + 1]) rising = false;
      }
      if (!rising) ChooseRanked(u'b');
      break;
    }
    case u'c':
      if (c->cand[1].code == u'e' && c->cand[1].value - c->cand[0].value <= 100) {
        const int s = (m_nWidth + 5) / 10, y0 = m_nHeight - (3 * m_nHeight + 5) / 10;
        if (s == 0 || y0 < 0) break;
        int total = 0;
        for (int x : {4 * s, 5 * s, 6 * s}) total += ColumnRuns(x, 1, y0);
        Rank(total >= 5 ? u'e' : u'c');
      }
      break;
    case u'r': case 0x300C: case 0x300E:
      OpeningCorner(c0);
      break;
    case 0xAC:
      if (!m_bHorizontal) Rank(ColumnDoubleStroke() == 1 ? 0x300E : 0x300C);
      break;
    case 0x39B: {
      const int x = (m_nWidth - 2) / 2;
      for (int y = m_nHeight; y >= m_nHeight - (7 * m_nHeight + 5) / 10 + 1; --y)
        if (Black(x, y)) {
          c->ChangeCode(u'A', m_pDic);
          break;
        }
      break;
    }
    case 0x2207: case 0x25BD:
      Rank(a > 100 ? 0x2207 : 0x25BD);
      break;
    case 0x2220:
      Rank(MeshRange(45, 48) != 0 ? 0x2220 : u'/');
      break;
    case 0x2282:
      if (a > 100) c->ChangeCode(u'C', m_pDic);
      break;
    case 0x25A1: case 0x30ED: case 0x53E3:
      Squares();
      break;
    case 0x25CE:
      if (!DoubleRing()) Circles();
      break;
    case 0x25CF:
      Rank(m_nHeight * 100 < 60 * int64_t{m_nRefSize} && m_nWidth * 100 < 60 * int64_t{m_nRefSize} ? 0xB7 : 0x25CF);
      break;
    case 0x300D: case 0x300F:
      ClosingCorner();
      break;
    case 0x309E: case 0x30FE:
      if (!(m_peri[4] <= m_peri[5] && m_peri[5] <= m_peri[6] && m_peri[6] <= m_peri[7])) Rank(0x309E);
      else ChooseRanked(0x30FE);
      break;
    case 0x30A8: case 0x5DE5:
      Rank((hp * wp < 7501 || a <= 80) && hp <= 70 ? 0x30A8 : 0x5DE5);
      break;
    case 0x535C:
      Rank(wp * hp < 8331 ? 0x30C8 : 0x535C);
      break;
    case 0x59F6:
      Rank(0x59CB);
      break;
    case 0x76EE: {
      const int w1 = m_nWidth - 1;
      const int n1 = ColumnRuns(w1 / 4, 0, m_nHeight + 1), n2 = ColumnRuns(2 * w1 / 4, 0, m_nHeight + 1),
                n3 = ColumnRuns(3 * w1 / 4, 0, m_nHeight + 1);
      if (n1 == n2 && n2 == n3) {
        if (n1 == 2) Rank(0x53E3);
        else if (n1 == 3) Rank(0x65E5);
        else if (n1 == 4) Rank(0x76EE);
      }
      break;
    }
    default:
      VoicedTable(c0);
      break;
  }
  VoicedPairs(c->cand[0].code);
}
