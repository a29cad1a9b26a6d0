// Ruled-line tables: creating a line table, adding evidence of a segment,
// removing a segment and finding the nearest line table.
#include <algorithm>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableAxes.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

using namespace tbl;

namespace tbl {
// Keeps the ruled lines of a table in lists sorted by position, with the segments of a line in
// order along it. NearestLine finds a line and NewLineTable creates one; AddHline and AddVline
// hand a found segment to AddLine, which either strengthens existing segments or inserts a new
// one. A segment found twice becomes confirmed, and further evidence leaves it unchanged. AddHline
// may first take its measurements from a lone line in m_pTable. CosineOf stands apart: it turns a
// sine scaled by 10000 into the cosine on the same scale.
int CosineOf(int s) {
  // For s = 6000 this leaves 64000000, whose root is 8000. The 64-bit product keeps a large s from
  // overflowing.
  const int64_t n = 100000000LL - static_cast<int64_t>(s) * s;
  if (n <= 0) return 0;
  // The start lies above the largest possible root, 10000, and the Newton steps come down from
  // there.
  int64_t x = 65535;
  for (int i = 0; i < 100; ++i) {
    const int64_t q = n / x;
    const int64_t nx = (x + q) / 2;
    if (nx == x || nx == q) {
      x = nx;
      break;
    }
    x = nx;
  }
  return static_cast<int>(x);
}
}  // namespace tbl

_TYR_lineTable* TYRTableEngine::NewLineTable(_TYR_lineList* list, int position) {
  if (list->count >= kTYRMaxLines) TYRTBF_TableError(768);
  auto* line = static_cast<_TYR_lineTable*>(Alloc(sizeof(_TYR_lineTable)));
  line->position = Clamp16(position);
  int at = list->count;
  // A line at an equal position goes behind the existing one. ReTestAndAdd relies on this order
  // when it takes adjacent indices as neighbours.
  while (at > 0 && list->line[at - 1]->position > line->position) {
    list->line[at] = list->line[at - 1];
    --at;
  }
  list->line[at] = line;
  ++list->count;
  return line;
}

void TYRTableEngine::RemoveSegment(int index, _TYR_lineTable* line) {
  if (index < 0 || index >= line->count) return;
  // The segment is freed before the shift overwrites the pointer to it.
  TYR2MemFree(line->seg[index]);
  for (int i = index; i + 1 < line->count; ++i) line->seg[i] = line->seg[i + 1];
  line->seg[line->count - 1] = nullptr;
  --line->count;
}

_TYR_lineTable* TYRTableEngine::NearestLine(int position, const _TYR_lineList* list) {
  if (list == nullptr || list->count == 0) return nullptr;
  _TYR_lineTable* best = nullptr;
  int bestD = 0;
  for (int i = 0; i < list->count; ++i) {
    const int d = std::abs(list->line[i]->position - position);
    if (best == nullptr || d < bestD) {
      best = list->line[i];
      bestD = d;
    }
  }
  return bestD < 9 ? best : nullptr;
}

namespace {

// The merge rule: the segment has been found twice.
void Merge(TYR_line* s, bool v, int c1, int c2, int thickness) {
  // Taken before C1 is averaged, since the distance between the two finds widens the line: across
  // 100 and 103 with thickness 4 and 6 give 5 + 3 = 8 at position 101.
  const int d = std::abs(static_cast<int>(static_cast<uint8_t>(C1(s, v))) - static_cast<int>(static_cast<uint8_t>(c1)));
  s->thickness = static_cast<uint8_t>((s->thickness + thickness) / 2 + d);
  C1(s, v) = static_cast<int16_t>((C1(s, v) + c1) / 2);
  C2(s, v) = static_cast<int16_t>((C2(s, v) + c2) / 2);
  s->kind = TYR_LINE_CONFIRMED;
}

// Ends are compared through their crossing lines if both are known; otherwise AddLine falls back
// on coordinates with a tolerance of 9.
bool Both(const _TYR_lineTable* a, const _TYR_lineTable* b) { return a != nullptr && b != nullptr; }

}  // namespace

void TYRTableEngine::AddLine(bool v, _TYR_lineTable* line, int x1, int y1, int x2, int y2, _TYR_lineTable* start,
                             _TYR_lineTable* end, int thickness, int kind) {
  const int a1 = v ? y1 : x1, a2 = v ? y2 : x2;  // along
  const int c1 = v ? x1 : y1, c2 = v ? x2 : y2;  // across
  if (a2 <= a1) return;
  // Last segment that starts before the new one.
  int si = line->count - 1;
  for (; si >= 0; --si) {
    TYR_line* s = line->seg[si];
    const bool before = Both(s->startLine, start) ? Pos(s->startLine) < Pos(start) : A1(s, v) <= a1 - 9;
    if (before) break;
  }
  if (si >= 0) {
    TYR_line* s = line->seg[si];
    const bool overlaps = Both(s->endLine, start) ? Pos(s->endLine) > Pos(start) : A2(s, v) >= a1 + 9;
    if (overlaps) {
      // Returning here also keeps a second segment from being inserted over a confirmed one.
      if (s->kind == TYR_LINE_CONFIRMED) return;
      if (a1 < A1(s, v)) {
        A1(s, v) = static_cast<int16_t>(a1);
        s->startLine = start;
      }
      if (a2 > A2(s, v)) {
        A2(s, v) = static_cast<int16_t>(a2);
        s->endLine = end;
      }
      Merge(s, v, c1, c2, thickness);
      return;
    }
  }
  const int ti = si + 1;
  if (ti < line->count) {
    TYR_line* t = line->seg[ti];
    const bool sameEnd = (Both(end, t->endLine) && end == t->endLine) || std::abs(a2 - A2(t, v)) < 9;
    if (sameEnd) {
      // Ending where t ends makes the find further evidence for t; t's start is not moved, even if
      // the find begins earlier.
      if (t->kind != TYR_LINE_CONFIRMED) Merge(t, v, c1, c2, thickness);
      return;
    }
    const bool past = Both(end, t->endLine) ? Pos(end) > Pos(t->endLine) : a2 >= A2(t, v) + 9;
    if (past) {
      // The find runs past t, so it strengthens the unconfirmed segments from t on, up to the
      // first that reaches its end. No segment is inserted, and gaps between them stay open.
      for (int k = ti; k < line->count; ++k) {
        TYR_line* u = line->seg[k];
        const bool reaches = (Both(end, u->endLine) && (end == u->endLine || Pos(u->endLine) > Pos(end))) ||
                             std::abs(a2 - A2(u, v)) < 9 || A2(u, v) >= a2 + 9;
        if (u->kind != TYR_LINE_CONFIRMED) Merge(u, v, c1, c2, thickness);
        if (reaches) break;
      }
      return;
    }
    // The new segment ends before t's end.
    const bool overlapStart = Both(end, t->startLine) ? Pos(t->startLine) < Pos(end) : a2 >= A1(t, v) + 9;
    if (overlapStart) {
      if (t->kind == TYR_LINE_CONFIRMED) return;
      Merge(t, v, c1, c2, thickness);
      // The start moves back only if a crossing line is known there.
      if (a1 < A1(t, v) && start != nullptr) {
        A1(t, v) = static_cast<int16_t>(a1);
        t->startLine = start;
      }
      return;
    }
  }
  if (line->count >= kTYRMaxSegments) {
    if (v) throw TYRExceptionJump(768, u"TYRTBF_AddVline", "jchar\\table\\Hd_table", 748);
    TYRTBF_TableError(768);
  }
  auto* seg = static_cast<TYR_line*>(Alloc(sizeof(TYR_line)));
  seg->x1 = Clamp16(std::max(0, x1));
  seg->y1 = Clamp16(std::max(0, y1));
  seg->x2 = Clamp16(std::max(0, x2));
  seg->y2 = Clamp16(std::max(0, y2));
  seg->startLine = start;
  seg->endLine = end;
  seg->thickness = static_cast<uint8_t>(thickness);
  seg->kind = static_cast<uint8_t>(kind);
  // Shifting from the back moves a pointer before its slot is overwritten.
  for (int k = line->count; k > ti; --k) line->seg[k] = line->seg[k - 1];
  line->seg[ti] = seg;
  ++line->count;
}

void TYRTableEngine::AddVline(_TYR_lineTable* line, int x1, int y1, int x2, int y2, _TYR_lineTable* start,
                              _TYR_lineTable* end, int thickness, int kind) {
  AddLine(true, line, x1, y1, x2, y2, start, end, thickness, kind);
}

void TYRTableEngine::AddHline(_TYR_lineTable* line, int x1, int y1, int x2, int y2, _TYR_lineTable* start,
                              _TYR_lineTable* end, int thickness, int kind) {
  TYR_TABLECTL* t = m_pTable;
  if (kind == TYR_LINE_FRAME && t != nullptr && t->alone != nullptr) {
    // A lone line fits if it begins from 9 before the frame's start to a tenth of the length after
    // it, and likewise at the end: for 100..500, starts 91..140 and ends 460..509.
    const int r = (x2 - x1) / 10;
    for (int i = 0; i < t->aloneCount; ++i) {
      const TYR_AloneLine& a = t->alone[i];
      if (a.y1 != a.y2) continue;
      const bool atLine = a.y1 == line->position || (std::abs(a.my1 - y1) <= 9 && std::abs(a.my2 - y2) <= 9);
      if (!atLine || a.x1 < x1 - 9 || a.x1 > x1 + r || a.x2 < x2 - r || a.x2 > x2 + 9) continue;
      // These values must be read before the shift below, because a refers to slot i, which then
      // holds the next entry.
      x1 = a.x1;
      x2 = a.x2;
      y1 = a.my1;
      y2 = a.my2;
      kind = a.kind;
      thickness = a.thickness;
      for (int k = i; k + 1 < t->aloneCount; ++k) t->alone[k] = t->alone[k + 1];
      --t->aloneCount;
      t->alone[t->aloneCount] = TYR_AloneLine{};
      break;
    }
  }
  AddLine(false, line, x1, y1, x2, y2, start, end, thickness, kind);
}
