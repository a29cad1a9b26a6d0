// Turning a line test into segments: Test_and_AddHline/Vline for the tile
// sections of the candidate stage, ReTest_and_AddHline/Vline for the gaps
// that shaping and the dashed-line search re-test (with lone lines).
#include <algorithm>
#include <cstdlib>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableAxes.h"
#include "jchar/table/TableLineFeat.h"

using namespace tbl;

namespace {
// Turns the result of a line test on an image strip into segments of a line table. A strip that
// tests as solid is added at once; a doubtful one is narrowed to the bounds the test returned,
// classified column by column and judged by TestLineFeat, and one that fails is cut into pieces.
// The section path adds those pieces as broken segments, the re-test path stores them as lone
// lines in m_pTable. LineTest has to run first because it clips the strip that the later steps
// measure. The codes go to the shared work area if there is one, so a second classification
// overwrites the first.
int16_t* Codes(TableWork* w, int16_t* local) { return w != nullptr ? w->feat : local; }
// Keeps the rows (columns) of a strip between the line test's bounds.
void Narrow(bool v, Rect16& strip, int lo, int hi) {
  // lo and hi are inclusive and count from the strip's old edge: 4 and 11 leave eight columns.
  if (v) {
    strip.x = static_cast<int16_t>(strip.x + lo);
    strip.width = static_cast<int16_t>(hi - lo + 1);
  } else {
    strip.y = static_cast<int16_t>(strip.y + lo);
    strip.height = static_cast<int16_t>(hi - lo + 1);
  }
}
}  // namespace

// a1..a2: the section along the line (table coordinates); origin: the table
// x (vertical lines) or y (horizontal lines).
bool TYRTableEngine::TestAndAdd(bool v, Rect16 strip, int a1, int, int a2, _TYR_lineTable* start,
                                _TYR_lineTable* end, _TYR_lineTable* line, int origin) {
  int centre = 0, thick = 0, fill = 0, lo = 0, hi = 0;
  const int r = LineTest(v, strip, &centre, &thick, &fill, &lo, &hi);
  if (r == 0) return false;
  // LineTest has clipped strip by now, so centre counts from the new edge. Subtracting origin
  // turns the image position into a table position.
  const int across = (v ? strip.x : strip.y) + centre - origin;
  auto add = [&](int from, int to, _TYR_lineTable* s, _TYR_lineTable* e, int kind) {
    if (v)
      AddVline(line, across, from, across, to, s, e, thick, kind);
    else
      AddHline(line, from, across, to, across, s, e, thick, kind);
  };
  if (r == 2) {
    add(a1, a2, start, end, TYR_LINE_SOLID);
    return true;
  }
  Narrow(v, strip, lo, hi);
  static thread_local int16_t local[kFeatures];
  int16_t* codes = Codes(m_pWork, local);
  const int n = LineFeat(v, strip, codes);
  if (thick > 5) FixThickLine(codes, n, thick);
  int kind = 0;
  if (TestLineFeat(codes, n, &kind)) {
    int from = a1, to = a2;
    // Without a crossing line to start from, the segment begins at the first code 1 instead of at
    // the section's edge.
    if (start == nullptr) {
      int i = 0;
      while (i < n && codes[i] != 1) ++i;
      from += i;
    }
    if (end == nullptr) {
      int i = n - 1;
      while (i >= 0 && codes[i] != 1) --i;
      // With n = 200 and the last code 1 at 189, the end moves back by 10.
      to -= n - 1 - i;
    }
    add(from, to, start, end, kind);
    return true;
  }
  Piece pieces[10];
  const int np = FindPieces(codes, n, pieces);
  for (int k = 0; k < np; ++k) {
    const int from = a1 + pieces[k].start, to = a1 + pieces[k].end;
    // A crossing line is attached only to an outer piece that comes within 8 of the section's end.
    // In a section 100..400, pieces 5..120 and 180..296 become 105..220 with start and 280..396
    // with end.
    add(from, to, (k == 0 && pieces[k].start <= 8) ? start : nullptr,
        (k == np - 1 && to >= a2 - 8) ? end : nullptr, TYR_LINE_BROKEN);
  }
  // The result is false even if pieces were added; true means that the section passed as a whole.
  return false;
}

bool TYRTableEngine::Test_and_AddHline(Rect16 strip, int x1, int y, int x2, int, _TYR_lineTable* start,
                                       _TYR_lineTable* end, _TYR_lineTable* line, int tableY) {
  return TestAndAdd(false, strip, x1, y, x2, start, end, line, tableY);
}

bool TYRTableEngine::Test_and_AddVline(Rect16 strip, int x, int y1, int, int y2, _TYR_lineTable* start,
                                       _TYR_lineTable* end, _TYR_lineTable* line, int tableX) {
  return TestAndAdd(true, strip, y1, x, y2, start, end, line, tableX);
}

// Removes the lone lines of one direction covered by a new segment from
// axis a to b at line position pos (measured across ends n1, n2).
void TYRTableEngine::RemoveCoveredAlone(bool v, int a, int b, int pos, int n1, int n2) {
  TYR_TABLECTL* t = m_pTable;
  // There is no increment after a removal, as the next entry has moved into slot i.
  for (int i = 0; i < t->aloneCount;) {
    const TYR_AloneLine& l = t->alone[i];
    const bool dirOk = v ? l.x1 == l.x2 : l.y1 == l.y2;
    const int axisPos = v ? l.x1 : l.y1;
    const int m1 = v ? l.mx1 : l.my1, m2 = v ? l.mx2 : l.my2;
    const int s1 = v ? l.y1 : l.x1, s2 = v ? l.y2 : l.x2;
    // A lone line matches by its table position or by both measured ends lying within 9. Along the
    // line it may stick out of the new segment by up to 9.
    if (dirOk && (axisPos == pos || (std::abs(m1 - n1) <= 9 && std::abs(m2 - n2) <= 9)) && s1 >= a - 9 &&
        s2 <= b + 9) {
      for (int k = i; k + 1 < t->aloneCount; ++k) t->alone[k] = t->alone[k + 1];
      --t->aloneCount;
      t->alone[t->aloneCount] = TYR_AloneLine{};
    } else {
      ++i;
    }
  }
}

int TYRTableEngine::ReTestAndAdd(bool v, Rect16 strip, int x1, int y1, int x2, int y2, _TYR_lineTable* start,
                                 _TYR_lineTable* end, _TYR_lineTable* line, int offset) {
  if ((v ? strip.height : strip.width) <= 0) return 0;
  int centre = 0, thick = 0, fill = 0, lo = 0, hi = 0;
  const int r = LineTest(v, strip, &centre, &thick, &fill, &lo, &hi);
  if (r == 0) return 0;
  const int L = std::max(1, m_nStripLen);
  const int len = v ? strip.height : strip.width;
  // LineTest shifts its sub-strips step by step around the middle one, so the line's ends lie g
  // away from the measured centre. A length of 300 with L = 64 gives (4 + 1) / 2 = 2 steps. The
  // signs below follow the opposite shifts of the two directions.
  const int g = ((len / L + 1) / 2) * m_nStripStep;
  const int origin = v ? m_pTable->x : m_pTable->y;
  const int base = (v ? strip.x : strip.y) + centre - origin;
  const int n1 = v ? base - g : base + g;  // new across value at the start
  const int n2 = v ? base + g : base - g;
  const int a1 = v ? y1 : x1, a2 = v ? y2 : x2;  // along

  // A neighbouring line with a segment ending at the same place.
  _TYR_lineList* list = v ? m_pTable->vLines : m_pTable->hLines;
  const int idx = IndexOf(list, line);
  // If a direct neighbour within 45 already has a segment that starts or ends at this place, the
  // find is taken as belonging to that line and nothing is added.
  for (int d : {-1, 1}) {
    const int j = idx + d;
    if (idx < 0 || j < 0 || j >= list->count) continue;
    _TYR_lineTable* nb = list->line[j];
    if (std::abs(nb->position - line->position) >= 45) continue;
    for (int k = 0; k < nb->count; ++k) {
      TYR_line* s = nb->seg[k];
      const int tol = s->thickness / 2 + 2;
      if ((std::abs(A1(s, v) - a1) <= 9 && std::abs(C1(s, v) - n1) <= tol) ||
          (std::abs(A2(s, v) - a2) <= 9 && std::abs(C2(s, v) - n2) <= tol))
        return 0;
    }
  }
  // The range for removing lone lines is in table positions: that of the crossing line if there is
  // one, else the measured end plus offset.
  const int ca = start != nullptr ? start->position : a1 + offset;
  const int cb = end != nullptr ? end->position : a2 + offset;
  auto add = [&](int kind) {
    RemoveCoveredAlone(v, ca, cb, line->position, n1, n2);
    if (v)
      AddVline(line, n1, y1, n2, y2, start, end, thick, kind);
    else
      AddHline(line, x1, n1, x2, n2, start, end, thick, kind);
  };
  if (r == 2) {
    add(TYR_LINE_SOLID);
    return 1;
  }
  Narrow(v, strip, lo, hi);
  static thread_local int16_t local[kFeatures];
  int16_t* codes = Codes(m_pWork, local);
  const int n = LineFeat(v, strip, codes);
  int kind = 0;
  if (TestLineFeat(codes, n, &kind)) {
    add(kind);
    return 1;
  }
  Piece pieces[10];
  const int np = FindPieces(codes, n, pieces);
  // Without a piece the existing lone lines stay as they are.
  if (np == 0) return 0;
  // This must come before the loop: the new pieces get the same line position and lie in the same
  // range, so they would be removed as well.
  RemoveCoveredAlone(v, ca, cb, line->position, n1, n2);
  TYR_TABLECTL* t = m_pTable;
  const int span = std::max(1, a2 - a1);
  for (int k = 0; k < np && t->aloneCount < kTYRMaxAloneLines; ++k) {
    TYR_AloneLine& l = t->alone[t->aloneCount++];
    l = TYR_AloneLine{};
    const int p1 = pieces[k].start, p2 = pieces[k].end;
    // The across position is interpolated along the slant: n1 = 50, n2 = 46 and span = 200 put
    // index 100 at 48.
    const int m1 = n1 + (n2 - n1) * p1 / span, m2 = n1 + (n2 - n1) * p2 / span;
    if (v) {
      // The plain fields hold table positions and the m fields measured ones; RemoveCoveredAlone
      // compares both kinds.
      l.x1 = l.x2 = line->position;
      l.y1 = Clamp16(a1 + offset + p1);
      l.y2 = Clamp16(a1 + offset + p2);
      l.my1 = Clamp16(std::max(0, a1 + p1));
      l.my2 = Clamp16(std::max(0, a1 + p2));
      l.mx1 = Clamp16(std::max(0, m1));
      l.mx2 = Clamp16(std::max(0, m2));
    } else {
      l.y1 = l.y2 = line->position;
      l.x1 = Clamp16(a1 + offset + p1);
      l.x2 = Clamp16(a1 + offset + p2);
      l.mx1 = Clamp16(std::max(0, a1 + p1));
      l.mx2 = Clamp16(std::max(0, a1 + p2));
      l.my1 = Clamp16(std::max(0, m1));
      l.my2 = Clamp16(std::max(0, m2));
    }
    l.kind = pieces[k].zeroRuns > 3 ? TYR_LINE_DASHED : TYR_LINE_SOLID;
    l.thickness = static_cast<uint8_t>(thick);
  }
  // The result is 0 although lone lines may have been stored; 1 stands for a line that passed over
  // the whole gap.
  return 0;
}

int TYRTableEngine::ReTest_and_AddHline(Rect16 strip, int x1, int y1, int x2, int y2, _TYR_lineTable* start,
                                        _TYR_lineTable* end, _TYR_lineTable* line, int offset) {
  return ReTestAndAdd(false, strip, x1, y1, x2, y2, start, end, line, offset);
}

int TYRTableEngine::ReTest_and_AddVline(Rect16 strip, int x1, int y1, int x2, int y2, _TYR_lineTable* start,
                                        _TYR_lineTable* end, _TYR_lineTable* line, int offset) {
  return ReTestAndAdd(true, strip, x1, y1, x2, y2, start, end, line, offset);
}
