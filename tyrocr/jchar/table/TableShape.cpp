// Table shaping: weak lines out, segments joined, free ends snapped to the
// crossing lines, open segments closed by re-tests until the crossing
// matrix is stable, dashed lines searched, positions kept inside the table,
// then the cells.
#include <algorithm>
#include <cstdlib>

#include "jchar/table/TYRTableEngine.h"
#include "jchar/table/TableAxes.h"
#include "velko/core/IMem.h"

using namespace tbl;

// Turns the raw line lists of m_pTable into a grid in which segment ends point at the lines they
// meet; a null startLine or endLine marks an open end. SeikeiTable runs the steps in order, and
// each of them edits the same lists in place, so indexes and counts change under the loops. Lines
// refer to each other by pointer, which is why RemoveLine clears the references held by the
// crossing lines before it frees a line and closes the gap in the list.
void TYRTableEngine::RemoveLine(bool v, int index) {
  _TYR_lineList* list = Lines(m_pTable, v);
  _TYR_lineTable* line = list->line[index];
  _TYR_lineList* cross = Crossing(m_pTable, v);
  for (int i = 0; i < cross->count; ++i)
    for (int k = 0; k < cross->line[i]->count; ++k) {
      TYR_line* s = cross->line[i]->seg[k];
      if (s->startLine == line) s->startLine = nullptr;
      if (s->endLine == line) s->endLine = nullptr;
    }
  if (v) {
    for (int k = 0; k < line->count; ++k) TYR2MemFree(line->seg[k]);
    TYR2MemFree(line);
  } else {
    ClearlTable(line);
  }
  for (int i = index; i + 1 < list->count; ++i) list->line[i] = list->line[i + 1];
  --list->count;
  list->line[list->count] = nullptr;
}

bool TYRTableEngine::RemoveWeakLines() {
  bool removed = false;
  for (bool v : {false, true}) {
    _TYR_lineList* list = Lines(m_pTable, v);
    const int size = std::max<int>(1, v ? m_pTable->height : m_pTable->width);
    // The first and last line are never tested, so the outer lines of the table survive even when
    // short or empty.
    for (int i = 1; i + 1 < list->count;) {
      _TYR_lineTable* l = list->line[i];
      bool weak = l->count == 0;
      if (l->count == 1 && l->seg[0]->kind == TYR_LINE_BROKEN) {
        const int len = A2(l->seg[0], v) - A1(l->seg[0], v);
        // Both limits must hold. With size 600 and charSize 24, a lone broken segment of length 40
        // goes (4000 / 600 = 6, and 40 < 48), while one of length 50 stays.
        weak = len * 100 / size <= 9 && len < 2 * m_pTable->charSize;
      }
      if (weak) {
        // The next line slides into slot i, so the index must not advance here.
        RemoveLine(v, i);
        removed = true;
      } else {
        ++i;
      }
    }
  }
  return removed;
}

namespace {
// Merges segment k + 1 into segment k.
void MergeNext(_TYR_lineTable* l, int k, bool v) {
  TYR_line* a = l->seg[k];
  TYR_line* b = l->seg[k + 1];
  // The far end moves together with the line it meets; otherwise the merged segment would point at
  // a crossing it no longer reaches.
  A2(a, v) = A2(b, v);
  C2(a, v) = C2(b, v);
  a->endLine = b->endLine;
  if (b->kind == TYR_LINE_SOLID && a->kind != TYR_LINE_SOLID) a->kind = TYR_LINE_SOLID;
  // Mean thickness, rounded up: 2 and 3 give 3.
  a->thickness = static_cast<uint8_t>((a->thickness + b->thickness + 1) / 2);
  TYRTableEngine::RemoveSegment(k + 1, l);
}
}  // namespace

void TYRTableEngine::JoinSegments() {
  for (bool v : {false, true}) {
    _TYR_lineList* list = Lines(m_pTable, v);
    for (int i = 0; i < list->count; ++i) {
      _TYR_lineTable* l = list->line[i];
      for (int k = 0; k < l->count; ++k) {
        TYR_line* s = l->seg[k];
        // Gaps up to 8 are bridged: an end at 100 and a start at 108 belong together, a start at
        // 109 does not.
        if (s->startLine == nullptr && k > 0 && A1(s, v) - A2(l->seg[k - 1], v) < 9) {
          TYR_line* p = l->seg[k - 1];
          // The neighbour's crossing is taken over only if it differs from this segment's other
          // end, since a segment must not start and end on the same line. Otherwise the two pieces
          // become one.
          if (p->endLine != nullptr && p->endLine != s->endLine) {
            s->startLine = p->endLine;
          } else {
            MergeNext(l, k - 1, v);
            --k;
            continue;
          }
        }
        if (s->endLine == nullptr && k + 1 < l->count && A1(l->seg[k + 1], v) - A2(s, v) < 9) {
          TYR_line* n = l->seg[k + 1];
          if (n->startLine != nullptr && n->startLine != s->startLine) {
            s->endLine = n->startLine;
          } else {
            MergeNext(l, k, v);
            // Steps back so that the merged segment is looked at again with its new end, which may
            // be open too.
            --k;
          }
        }
      }
    }
  }
}

// Gives each open end the crossing line that NearestLine finds for it; an end with no such line
// stays open for ProcRestNull.
void TYRTableEngine::SnapEnds(bool v, const Skew& sk) {
  _TYR_lineList* list = Lines(m_pTable, v);
  _TYR_lineList* cross = Crossing(m_pTable, v);
  for (int i = 0; i < list->count; ++i) {
    _TYR_lineTable* l = list->line[i];
    for (int k = 0; k < l->count; ++k) {
      TYR_line* s = l->seg[k];
      if (s->startLine == nullptr) {
        _TYR_lineTable* c = NearestLine(sk.DAlong(v, s->x1, s->y1), cross);
        if (c != nullptr) {
          // The open start would land on the line where the segment already ends, so nothing of it
          // spans two crossings and it is dropped. The k-- makes the loop visit the segment that
          // moves into its slot.
          if (c == s->endLine) {
            RemoveSegment(k--, l);
            continue;
          }
          CutLine(!v, l, s->x1, s->y1, c);
          s->startLine = c;
        }
      }
      if (s->endLine == nullptr) {
        _TYR_lineTable* c = NearestLine(sk.DAlong(v, s->x2, s->y2), cross);
        if (c != nullptr) {
          // startLine may have been set just above, so this also drops a stub whose two open ends
          // snap to the same line.
          if (c == s->startLine) {
            RemoveSegment(k--, l);
            continue;
          }
          CutLine(!v, l, s->x2, s->y2, c);
          s->endLine = c;
        }
      }
    }
  }
}

// Repeats until TestCross accepts the crossings. Passes 0 to 9 re-test open segments; from pass 10
// on they are simply removed, which forces the table to settle.
void TYRTableEngine::ProcRestNull(Rect16, const Skew& sk) {
  for (int pass = 0;; ++pass) {
    RemoveWeakLines();
    JoinSegments();
    for (bool v : {true, false}) {
      _TYR_lineList* list = Lines(m_pTable, v);
      for (int i = 0; i < list->count; ++i) {
        _TYR_lineTable* l = list->line[i];
        // A re-test may merge into a segment that stays open: bounded.
        for (int guard = 0; guard < 4 * kTYRMaxSegments; ++guard) {
          // The search restarts at the first segment each time, because a re-test or removal can
          // change the segment list.
          int open = -1;
          for (int k = 0; k < l->count && open < 0; ++k)
            if (l->seg[k]->startLine == nullptr || l->seg[k]->endLine == nullptr) open = k;
          if (open < 0) break;
          if (pass > 9)
            RemoveSegment(open, l);
          else
            ReTestLine(v, open, sk, l);
        }
      }
    }
    if (pass == 20) TYRTBF_TableError(768);
    // Re-tests and removals can leave lines empty or pieces side by side, so both clean-ups run
    // again before the crossings are judged.
    RemoveWeakLines();
    JoinSegments();
    if (TestCross(sk)) break;
  }
}

// Shifts the whole list where possible, to keep the distances between lines. With size 600 and
// lines from 2 to 603, the shift by -4 gives -2 to 599, the shift back by 2 gives 0 to 601, and
// the last line alone is then set to 599.
void TYRTableEngine::KeepInside() {
  for (bool v : {false, true}) {
    _TYR_lineList* list = Lines(m_pTable, v);
    const int size = v ? m_pTable->width : m_pTable->height;
    if (list->count >= 2) {
      auto shift = [&](int d) {
        for (int i = 0; i < list->count; ++i) list->line[i]->position = static_cast<int16_t>(list->line[i]->position + d);
      };
      const int last = list->line[list->count - 1]->position;
      if (last >= size) shift(size - last - 1);
      if (list->line[0]->position < 0) shift(-list->line[0]->position);
      if (list->line[list->count - 1]->position > size - 1)
        list->line[list->count - 1]->position = static_cast<int16_t>(size - 1);
    } else if (list->count == 1 && list->line[0]->position < 0) {
      list->line[0]->position = 0;
    }
  }
}

void TYRTableEngine::SeikeiTable(Rect16 rect, double* skew) {
  Skew sk;
  // Fixed point with four decimals: a skew of 0.02 becomes 200.
  sk.s = static_cast<int>(*skew * 10000);
  sk.c = CosineOf(sk.s);
  sk.e = rect.width / 2;
  sk.f = rect.height / 2;
  m_skew = sk;
  m_pTable->cosine = sk.c;
  m_pTable->sine = sk.s;
  m_pTable->centreX = static_cast<int16_t>(sk.e);
  m_pTable->centreY = static_cast<int16_t>(sk.f);
  RemoveWeakLines();
  JoinSegments();
  SnapEnds(true, sk);
  SnapEnds(false, sk);
  ProcRestNull(rect, sk);
  // The dashed-line search runs with its own fill and density limits. The old values are put back
  // on both the normal and the exception path, since later work on this engine reads the same
  // members.
  const int fill = m_nLineFill, density = m_nLineDensity;
  m_nLineFill = fill / 3;
  m_nLineDensity = 70;
  try {
    SearchAndReTestDashLine(sk.c, sk.s);
  } catch (...) {
    m_nLineFill = fill;
    m_nLineDensity = density;
    throw;
  }
  m_nLineFill = fill;
  m_nLineDensity = density;
  // Closes whatever the dashed-line search left open before cells are built from the segments.
  ProcRestNull(rect, sk);
  KeepInside();
  MakeCell(sk.e, sk.f, sk.c, sk.s);
  // The steps above work relative to the area; from here the centre is in page coordinates. An
  // area at x = 40 of width 400 changes centreX from 200 to 240.
  m_pTable->centreX = static_cast<int16_t>(rect.x + rect.width / 2);
  m_pTable->centreY = static_cast<int16_t>(rect.y + rect.height / 2);
  m_pTable->cosine = sk.c;
  m_pTable->sine = sk.s;
  for (int i = 0; i < m_pTable->hLines->count; ++i)
    for (int k = 0; k < m_pTable->hLines->line[i]->count; ++k)
      if (TYR_Cell* cell = m_pTable->hLines->line[i]->seg[k]->cell) cell->boxes = kTYRCellToLabel;
}
