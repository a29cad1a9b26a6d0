// A model table to records: the table block with one cell record per grid
// position, and a table structure with vertical and horizontal ruled
// lines, their segments and, on the horizontal ones, the cell boxes that
// carry each cell's text. Everything is allocated through the converter
// and hangs from the region record as soon as it is made, so FreeTable
// frees a half-built table as well as a whole one.
#include <algorithm>
#include <cstring>
#include <vector>

#include "aplrgn_internal.h"
#include "jchar/table/TYRTableRecords.h"
#include "table_line.h"
#include "zqdocument/document.h"
#include "zqdocument/table.h"

namespace zqaplrgn {
namespace {

// A rule holds at most kTYRMaxSegments segments: one per row on a vertical
// rule, one per column on a horizontal rule.
constexpr int kMaxGrid = kTYRMaxSegments;

struct Box {
  int x, y, w, h;
};

class TableReader {
 public:
  TableReader(CZqDocRegionTable* table, int columns, int rows) : table_(table), columns_(columns), rows_(rows) {}

  CZqDocRegionTableCell* Cell(int c, int r) { return table_->GetCell(c, r); }
  bool UnionRight(int c, int r) { return Cell(c, r)->IsUnionRight() != 0; }
  bool UnionBottom(int c, int r) { return Cell(c, r)->IsUnionBottom() != 0; }
  Box BoxOf(int c, int r) {
    double l, t, rt, b;
    Cell(c, r)->GetRect(l, t, rt, b);
    return Box{ToInt(l), ToInt(t), ToInt(rt - l), ToInt(b - t)};
  }
  // The first cell at or after `from` along the row (column) that does not
  // join onward; the last one when all do.
  int EndColumn(int c, int r) {
    int k = c + 1;
    while (k < columns_ - 1 && UnionRight(k, r)) ++k;
    return std::min(k, columns_ - 1);
  }
  int EndRow(int c, int r) {
    int k = r + 1;
    while (k < rows_ - 1 && UnionBottom(c, k)) ++k;
    return std::min(k, rows_ - 1);
  }
  // The extent of the merged cell that starts at (c, r) in the rules.
  int JoinedWidth(int c, int r, const Box& box) {
    if (!UnionRight(c, r)) return box.w;
    Box end = BoxOf(EndColumn(c, r), r);
    return end.x + end.w - box.x;
  }
  int JoinedHeight(int c, int r, const Box& box) {
    if (!UnionBottom(c, r)) return box.h;
    Box end = BoxOf(c, EndRow(c, r));
    return end.y + end.h - box.y;
  }

  CZqDocRegionTable* table_;
  int columns_, rows_;
};

CZqTblLine Collect(CZqDocRegionTableCell* cell, CZqDocRegionTableCell::RuledLinePosition pos, const Box& box) {
  CZqDocRuledLine* line = cell->GetRuledLine(pos);
  CZqTblLine t{};
  t.x = box.x;
  t.y = box.y;
  t.width = box.w;
  t.height = box.h;
  t.present = line->GetType() != CZqDocRuledLine::None;
  t.lineWidth = line->GetWidth();
  t.lineColor = static_cast<int32_t>(line->GetColor());
  t.joinedWidth = box.w;
  t.joinedHeight = box.h;
  return t;
}

void SetColour(uint8_t* bytes, uint32_t color) { std::memcpy(bytes, &color, sizeof color); }

template <typename T>
T* Alloc(CZqAplrgn& conv, size_t count = 1) {
  auto* p = static_cast<T*>(conv.AllocMemory(static_cast<long>(sizeof(T) * count)));
  if (p) std::memset(static_cast<void*>(p), 0, sizeof(T) * count);
  return p;
}

// A rule with its segments from the collected lines; `skip` tells which
// records add no segment. False when memory runs out.
template <typename Skip, typename End>
bool AddRule(CZqAplrgn& conv, _TYR_lineList* list, int16_t position, const CZqTblLine* lines, int n, Skip skip,
             End end, std::vector<TYR_line*>* segments) {
  auto* rule = Alloc<_TYR_lineTable>(conv);
  if (!rule) return false;
  rule->position = position;
  list->line[list->count++] = rule;
  for (int i = 0; i < n; ++i) {
    if (skip(i)) continue;
    auto* seg = Alloc<TYR_line>(conv);
    if (!seg) return false;
    rule->seg[rule->count++] = seg;
    const CZqTblLine& t = lines[i];
    seg->x1 = static_cast<int16_t>(t.x);
    seg->y1 = static_cast<int16_t>(t.y);
    end(t, seg);
    seg->kind = static_cast<uint8_t>(t.present);
    seg->thickness = static_cast<uint8_t>(t.lineWidth & 0xFF);
    SetColour(seg->colour, static_cast<uint32_t>(t.lineColor));
    segments->push_back(seg);
  }
  return true;
}

_TYR_lineTable* RuleAt(const _TYR_lineList* list, int position) {
  for (int i = 0; i < list->count; ++i) {
    if (list->line[i]->position == position) return list->line[i];
  }
  return nullptr;
}

}  // namespace

int TableToRgn(CZqAplrgn& conv, CZqDocDocument* doc, CZqDocRegionTable* table, _APL_REGN* record) {
  const int rows = table->GetRows(), columns = table->GetColumns();
  // A grid the rules cannot hold is refused.
  if (rows < 0 || columns < 0 || rows > kMaxGrid || columns > kMaxGrid) return 1;

  auto* block = Alloc<_APL_TABLE>(conv);
  if (!block) return 1;
  record->extInf.tablePr = block;
  block->rect = record->rect;
  block->rows = static_cast<int16_t>(rows);
  block->columns = static_cast<int16_t>(columns);
  auto* ctl = Alloc<TYR_TABLECTL>(conv);
  if (!ctl) return 1;
  record->recogPr = ctl;
  ctl->x = record->rect.x;
  ctl->y = record->rect.y;
  ctl->width = record->rect.width;
  ctl->height = record->rect.height;
  ctl->vLines = Alloc<_TYR_lineList>(conv);
  if (!ctl->vLines) return 1;
  ctl->hLines = Alloc<_TYR_lineList>(conv);
  if (!ctl->hLines) return 1;
  if (rows == 0 || columns == 0) return 0;

  block->cellPr = Alloc<_APL_CELL>(conv, static_cast<size_t>(rows) * columns);
  if (!block->cellPr) return 1;
  block->cellPr[0].attr.kind = APL_KIND_TABLE;
  auto cellRec = [&](int c, int r) -> _APL_CELL& { return block->cellPr[r * columns + c]; };

  TableReader t(table, columns, rows);
  // Cell records: each merged cell once, at its first position.
  Box origin = t.BoxOf(0, 0);
  int x = origin.x;
  static constexpr CZqDocRegionTableCell::RuledLinePosition kSides[4] = {
      CZqDocRegionTableCell::Top, CZqDocRegionTableCell::Bottom, CZqDocRegionTableCell::Left,
      CZqDocRegionTableCell::Right};  // in the record's order
  for (int c = 0; c < columns; ++c) {
    const int width = table->GetColumnWidth(c);
    int y = origin.y;
    for (int r = 0; r < rows; ++r) {
      const int height = table->GetRowHeight(r);
      const bool coveredLeft = c > 0 && t.UnionRight(c - 1, r);
      const bool coveredTop = r > 0 && t.UnionBottom(c, r - 1);
      if (!coveredLeft && !coveredTop) {
        int joinedW = width, joinedH = height;
        if (t.UnionRight(c, r)) {
          for (int k = c + 1; k < columns; ++k) {
            joinedW += t.BoxOf(k, r).w;
            if (!t.UnionRight(k, r)) break;
          }
        }
        if (t.UnionBottom(c, r)) {
          for (int k = r + 1; k < rows; ++k) {
            joinedH += t.BoxOf(c, k).h;
            if (!t.UnionBottom(c, k)) break;
          }
        }
        CZqDocRegionTableCell* cell = t.Cell(c, r);
        _APL_CELL& rec = cellRec(c, r);
        rec.rect = _APL_RECT16{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(joinedW),
                               static_cast<int16_t>(joinedH)};
        for (int s = 0; s < 4; ++s) {
          CZqDocRuledLine* line = cell->GetRuledLine(kSides[s]);
          rec.dispAttr.lineWidth[s] = static_cast<int16_t>(line->GetWidth());
          rec.dispAttr.lineColor[s] = SwapRedBlue(line->GetColor());
          rec.dispAttr.lineType[s] = line->GetType() != CZqDocRuledLine::None ? 1 : 0;
        }
        rec.attr.kind = APL_KIND_TABLE;
        rec.attr.direction = cell->GetDirection() != 0 ? 1 : 2;
      }
      y += height;
    }
    x += width;
  }

  // Vertical sides column by column, the right sides of the last column
  // closing; horizontal sides row by row, the bottoms of the last row
  // closing.
  std::vector<CZqTblLine> vert, horz;
  for (int c = 0; c <= columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      if (c == columns) {
        Box b = t.BoxOf(c - 1, r);
        CZqTblLine line = Collect(t.Cell(c - 1, r), CZqDocRegionTableCell::Right, b);
        line.x = b.x + b.w;
        vert.push_back(line);
        continue;
      }
      Box b = t.BoxOf(c, r);
      CZqTblLine line = Collect(t.Cell(c, r), CZqDocRegionTableCell::Left, b);
      line.join1 = t.UnionBottom(c, r);
      line.join2 = c > 0 && t.UnionRight(c - 1, r);
      line.joinedWidth = t.JoinedWidth(c, r, b);
      line.joinedHeight = t.JoinedHeight(c, r, b);
      vert.push_back(line);
    }
  }
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (r == rows) {
        Box b = t.BoxOf(c, r - 1);
        CZqTblLine line = Collect(t.Cell(c, r - 1), CZqDocRegionTableCell::Bottom, b);
        line.y = b.y + b.h;
        horz.push_back(line);
        continue;
      }
      Box b = t.BoxOf(c, r);
      CZqTblLine line = Collect(t.Cell(c, r), CZqDocRegionTableCell::Top, b);
      line.join1 = r > 0 && t.UnionBottom(c, r - 1);
      line.join2 = t.UnionRight(c, r);
      line.joinedWidth = t.JoinedWidth(c, r, b);
      line.joinedHeight = t.JoinedHeight(c, r, b);
      horz.push_back(line);
    }
  }

  std::vector<TYR_line*> vSegs, hSegs;
  for (int i = 0; i <= columns; ++i) {
    const CZqTblLine* lines = &vert[static_cast<size_t>(i) * rows];
    auto skip = [&](int r) { return lines[r].join2 || (r > 0 && lines[r - 1].join1); };
    auto end = [](const CZqTblLine& l, TYR_line* s) {
      s->x2 = static_cast<int16_t>(l.x);
      s->y2 = static_cast<int16_t>(l.y + l.joinedHeight);
    };
    if (!AddRule(conv, ctl->vLines, static_cast<int16_t>(lines[0].x), lines, rows, skip, end, &vSegs)) return 1;
  }
  for (int j = 0; j <= rows; ++j) {
    const CZqTblLine* lines = &horz[static_cast<size_t>(j) * columns];
    auto skip = [&](int c) { return lines[c].join1 || (c > 0 && lines[c - 1].join2); };
    auto end = [](const CZqTblLine& l, TYR_line* s) {
      s->x2 = static_cast<int16_t>(l.x + l.joinedWidth);
      s->y2 = static_cast<int16_t>(l.y);
    };
    if (!AddRule(conv, ctl->hLines, static_cast<int16_t>(lines[0].y), lines, columns, skip, end, &hSegs)) return 1;
    if (j == rows) continue;
    // The cells whose upper edge starts on this rule hang from its segments.
    _TYR_lineTable* rule = ctl->hLines->line[j];
    for (int k = 0, c = 0; k < rule->count; ++k, ++c) {
      while (c < columns && skip(c)) ++c;
      if (c >= columns) break;
      const CZqTblLine& l = lines[c];
      auto* box = Alloc<TYR_Cell>(conv);
      if (!box) return 1;
      rule->seg[k]->cell = box;
      CZqDocRegionTableCell* cell = t.Cell(c, j);
      const int u = (l.lineWidth + 1) / 2;
      box->x = static_cast<int16_t>(l.x);
      box->y = static_cast<int16_t>(l.y);
      box->width = static_cast<int16_t>(l.joinedWidth);
      box->height = static_cast<int16_t>(l.joinedHeight);
      box->ulx = box->llx = static_cast<int16_t>(l.x + u);
      box->urx = box->lrx = static_cast<int16_t>(l.x + l.joinedWidth - u);
      box->uly = box->ury = static_cast<int16_t>(l.y + u);
      box->lly = box->lry = static_cast<int16_t>(l.y + l.joinedHeight - u);
      SetColour(box->colour, cell->GetColor());
      _APL_CELL& rec = cellRec(c, j);
      rec.dispAttr.bgColor = SwapRedBlue(cell->GetColor());
      rec.dispAttr.fontSize = 100;
      _TYR_CandInf* tail = nullptr;
      int result = TextToCandidates(conv, doc, cell, &rec.dispAttr, &box->candidates, &tail);
      rec.recogPr = box->candidates;
      if (result != 0) return result;
    }
  }

  // Each segment points at the crossing rules at its ends.
  for (TYR_line* s : vSegs) {
    s->startLine = RuleAt(ctl->hLines, s->y1);
    s->endLine = RuleAt(ctl->hLines, s->y2);
  }
  for (TYR_line* s : hSegs) {
    s->startLine = RuleAt(ctl->vLines, s->x1);
    s->endLine = RuleAt(ctl->vLines, s->x2);
  }
  return 0;
}

void FreeTable(CZqAplrgn& conv, _APL_REGN* record) {
  if (_APL_TABLE* block = record->extInf.tablePr) {
    // The cells' chains are their boxes' chains, freed with the boxes.
    conv.FreeMemory(block->cellPr);
    conv.FreeMemory(block);
    record->extInf.tablePr = nullptr;
  }
  auto* ctl = static_cast<TYR_TABLECTL*>(record->recogPr);
  if (!ctl) return;
  auto count = [](int n, int max) { return std::clamp(n, 0, max); };
  if (_TYR_lineList* list = ctl->vLines) {
    for (int i = 0; i < count(list->count, kTYRMaxLines); ++i) {
      _TYR_lineTable* rule = list->line[i];
      if (!rule) continue;
      for (int k = 0; k < count(rule->count, kTYRMaxSegments); ++k) conv.FreeMemory(rule->seg[k]);
      conv.FreeMemory(rule);
    }
    conv.FreeMemory(list);
  }
  if (_TYR_lineList* list = ctl->hLines) {
    for (int i = 0; i < count(list->count, kTYRMaxLines); ++i) {
      _TYR_lineTable* rule = list->line[i];
      if (!rule) continue;
      for (int k = 0; k < count(rule->count, kTYRMaxSegments); ++k) {
        TYR_line* seg = rule->seg[k];
        if (!seg) continue;
        TYR_Cell* box = seg->cell;
        conv.FreeMemory(seg);
        if (box) {
          conv.FreeCandInf(&box->candidates);
          conv.FreeMemory(box);
        }
      }
      conv.FreeMemory(rule);
    }
    conv.FreeMemory(list);
  }
  conv.FreeMemory(ctl);
  record->recogPr = nullptr;
}

}  // namespace zqaplrgn
