// Table structures made by hand, as the engine's table recognition hands
// them out: ruled lines at given positions relative to the table's origin,
// one segment per cell side, and a cell box hung from the top segment of
// each cell. A merge joins two neighbouring cells of a row into one.
#pragma once
#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "jchar/table/TYRTableRecords.h"

class TableBuilder {
 public:
  // xs: vertical line positions; ys: horizontal ones. mergeRow/mergeColumn
  // name the left cell of a merged pair (-1: none).
  TYR_TABLECTL* Make(int x, int y, const std::vector<int>& xs, const std::vector<int>& ys, uint8_t width = 2,
                     int mergeRow = -1, int mergeColumn = -1) {
    TYR_TABLECTL& t = Zeroed(tables_);
    t.x = int16_t(x);
    t.y = int16_t(y);
    t.width = int16_t(xs.back());
    t.height = int16_t(ys.back());
    t.vLines = &Zeroed(lists_);
    t.hLines = &Zeroed(lists_);
    std::vector<_TYR_lineTable*> v, h;
    for (int pos : xs) v.push_back(&Line(t.vLines, pos));
    for (int pos : ys) h.push_back(&Line(t.hLines, pos));
    for (size_t c = 0; c < v.size(); ++c) {
      for (size_t r = 0; r + 1 < h.size(); ++r) Segment(*v[c], h[r], h[r + 1], width + int(c));  // widths 2, 3, 4
    }
    for (size_t r = 0; r < h.size(); ++r) {
      for (size_t c = 0; c + 1 < v.size(); ++c) {
        const bool merged = int(r) == mergeRow && int(c) == mergeColumn;
        const size_t end = merged ? c + 2 : c + 1;
        TYR_line& seg = Segment(*h[r], v[c], v[end], width);
        seg.colour[0] = uint8_t(0x10 + r);  // 0x00RRGGBB (0x10 + r)2000
        seg.colour[1] = 0x20;
        if (r + 1 < h.size()) {
          TYR_Cell& cell = Zeroed(cells_);
          cell.x = int16_t(xs[c]);
          cell.y = int16_t(ys[r]);
          cell.width = int16_t(xs[end] - xs[c]);
          cell.height = int16_t(ys[r + 1] - ys[r]);
          seg.cell = &cell;
          cellsInOrder.push_back(&cell);
        }
        if (merged) ++c;
      }
    }
    return &t;
  }

  // Cell boxes in row order, as made.
  std::vector<TYR_Cell*> cellsInOrder;

  void AddAloneLine(TYR_TABLECTL* t, int x1, int y1, int x2, int y2, uint8_t kind, uint8_t width) {
    if (t->alone == nullptr) t->alone = Zeroed(alone_).data();
    TYR_AloneLine& a = t->alone[t->aloneCount++];
    a.x1 = int16_t(x1);
    a.y1 = int16_t(y1);
    a.x2 = int16_t(x2);
    a.y2 = int16_t(y2);
    a.kind = kind;
    a.thickness = width;
  }

 private:
  template <typename T>
  static T& Zeroed(std::deque<T>& pool) {
    T& item = pool.emplace_back();
    std::memset(static_cast<void*>(&item), 0, sizeof item);
    return item;
  }
  _TYR_lineTable& Line(_TYR_lineList* list, int pos) {
    _TYR_lineTable& line = Zeroed(lines_);
    line.position = int16_t(pos);
    list->line[list->count++] = &line;
    return line;
  }
  TYR_line& Segment(_TYR_lineTable& line, _TYR_lineTable* start, _TYR_lineTable* end, int width) {
    TYR_line& seg = Zeroed(segments_);
    seg.startLine = start;
    seg.endLine = end;
    seg.kind = 1;
    seg.thickness = uint8_t(width);
    line.seg[line.count++] = &seg;
    return seg;
  }

  std::deque<TYR_TABLECTL> tables_;
  std::deque<_TYR_lineList> lists_;
  std::deque<_TYR_lineTable> lines_;
  std::deque<TYR_line> segments_;
  std::deque<TYR_Cell> cells_;
  std::deque<std::array<TYR_AloneLine, kTYRMaxAloneLines>> alone_;
};
