// The table block of a table region: one _APL_CELL per grid position, row
// by row, read from the engine's table structure, and the alone lines.
// A merged cell fills the first grid position it covers; the positions it
// covers to its right keep a zero rectangle.
#include <algorithm>
#include <cstring>

#include "cnv_engine.h"
#include "jchar/table/TYRTableRecords.h"
#include "job_table.h"
#include "region_list.h"

namespace zqcnv {
namespace {

// A null list counts as no lines, and a negative or oversized count is clamped, so loops that take
// their bound from here read at most kTYRMaxLines entries of line[].
int LineCount(const _TYR_lineList* list) {
  return list != nullptr ? std::clamp<int>(list->count, 0, kTYRMaxLines) : 0;
}

int SegmentCount(const _TYR_lineTable* line) {
  return line != nullptr ? std::clamp<int>(line->count, 0, kTYRMaxSegments) : 0;
}

// The engine keeps colours with red, green and blue in reverse order.
uint32_t ReverseColour(const uint8_t* bytes) {
  // The first byte ends up highest: bytes 0x11, 0x22, 0x33 give 0x112233.
  return static_cast<uint32_t>(bytes[2]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[0]) << 16;
}

// Only the first segment is looked at, so each cell beside a vertical line gets the same width
// from it. A null line, an empty one or a null first segment gives 0.
uint8_t FirstSegmentWidth(const _TYR_lineTable* line) {
  return SegmentCount(line) > 0 && line->seg[0] != nullptr ? line->seg[0]->thickness : 0;
}

// Visits every slot, including those that got no chain, and needs the cell array still allocated.
// The pointers are cleared so that no slot refers to a freed chain.
void FreeCellChains(_APL_CELL* cells, int count) {
  ICnvEngine& engine = CnvEngine();
  TYR::TYREngine* handle = ThreadEngine();
  for (int i = 0; i < count; ++i) {
    engine.FreeCand(handle, cells[i].recogPr);
    cells[i].recogPr = nullptr;
  }
}

}  // namespace

// Returns 0 with a null *out when there is no table, and -1 when memory runs short. *out receives
// the block only as the last step, so a caller never sees a half-built one, neither after -1 nor
// after an exception.
int MakeTableBlock(_APL_REGN* region, const TYR_TABLECTL* table, _APL_TABLE** out, const CharSettings& settings) {
  *out = nullptr;
  if (table == nullptr) return 0;
  auto* block = static_cast<_APL_TABLE*>(AllocGlobal(sizeof(_APL_TABLE)));
  if (block == nullptr) return -1;
  // Lines bound the grid, so there is one row fewer than horizontal lines: lines at 0, 20 and 40
  // make two rows. The max keeps an empty list from giving -1.
  const int rows = std::max(LineCount(table->hLines) - 1, 0);
  const int columns = std::max(LineCount(table->vLines) - 1, 0);
  block->rows = static_cast<int16_t>(rows);
  block->columns = static_cast<int16_t>(columns);
  block->cellPr = static_cast<_APL_CELL*>(AllocGlobal(sizeof(_APL_CELL) * rows * columns));
  const int alone = table->alone != nullptr ? std::clamp<int>(table->aloneCount, 0, kTYRMaxAloneLines) : 0;
  if (alone > 0) block->lines = static_cast<_APL_ALONELINE*>(AllocGlobal(sizeof(_APL_ALONELINE) * alone));
  // The lines array may be null only when no alone lines were asked for. No chains exist yet, so
  // freeing the block is enough here.
  if (block->cellPr == nullptr || (alone > 0 && block->lines == nullptr)) {
    FreeTableBlock(block);
    return -1;
  }
  try {
    MakeCells(region, table, block->cellPr, settings);
  } catch (...) {
    // The chains go first, because they can be reached only through the cell array that belongs to
    // the block. The exception then travels on unchanged.
    FreeCellChains(block->cellPr, rows * columns);
    FreeTableBlock(block);
    throw;
  }
  if (alone > 0) MakeRuledLines(table, block->lines);
  block->rect = _APL_RECT16{table->x, table->y, table->width, table->height};
  *out = block;
  return 0;
}

// The array must have room for rows times columns, counted as in MakeTableBlock. The slot pointer,
// not r and c, decides where a cell is stored, so after a skipped row the next row takes the slots
// that row would have used.
int MakeCells(const _APL_REGN* region, const TYR_TABLECTL* table, _APL_CELL* cells, const CharSettings& settings) {
  const _TYR_lineList* h = table->hLines;
  const _TYR_lineList* v = table->vLines;
  const int rows = std::max(LineCount(h) - 1, 0);
  const int columns = std::max(LineCount(v) - 1, 0);
  ICnvEngine& engine = CnvEngine();
  TYR::TYREngine* handle = ThreadEngine();
  _APL_CELL* slot = cells;
  for (int r = 0; r < rows; ++r) {
    const _TYR_lineTable* top = h->line[r];
    if (top == nullptr || h->line[r + 1] == nullptr) continue;  // no slot used
    // k counts segments of the top line while c counts columns, and they drift apart at merged
    // cells. With columns at 0, 50 and 100 and segments starting at 0 and 100, column 0 takes
    // segment 0, column 1 finds segment 1 not yet due, and column 2 takes it.
    int k = 0;
    for (int c = 0; c < columns; ++c, ++slot) {
      _APL_CELL& cell = *slot;
      // Copied before any of the skips below, so covered and empty positions also carry the
      // region's attributes.
      cell.attr = region->attr;
      cell.dispAttr.direction = region->dispAttr.direction;
      std::memcpy(cell.dispAttr.faceName, region->dispAttr.faceName, sizeof cell.dispAttr.faceName);
      cell.dispAttr.fontSize = region->dispAttr.fontSize;
      cell.dispAttr.style = region->dispAttr.style;
      cell.dispAttr.color = region->dispAttr.color;

      const TYR_line* seg = k < SegmentCount(top) ? top->seg[k] : nullptr;
      if (seg == nullptr) {
        // A null entry uses up one column and one segment index. Past the last segment the step
        // has no effect, and the remaining columns stay without a box.
        ++k;
        continue;
      }
      const _TYR_lineTable* column = v->line[c];
      if (seg->startLine == nullptr || column == nullptr || seg->startLine->position != column->position)
        continue;  // covered by the cell to the left: the segment waits for the next column
      ++k;
      const TYR_Cell* box = seg->cell;
      if (box == nullptr) continue;
      cell.rect = _APL_RECT16{box->x, box->y, box->width, box->height};
      _APL_DISPATTR& d = cell.dispAttr;
      std::fill(std::begin(d.lineType), std::end(d.lineType), int16_t{1});
      // Widths use the same edge order as lineColor below: 0 and 1 for the horizontal edges, 2 for
      // the left and 3 for the right.
      d.lineWidth[0] = d.lineWidth[1] = seg->thickness;
      d.lineWidth[2] = FirstSegmentWidth(seg->startLine);
      d.lineWidth[3] = FirstSegmentWidth(seg->endLine);
      d.attrCode1 = d.attrCode2 = d.reserved22 = 0;

      // Stored in the cell at once, so that if a later engine call throws, the handler in
      // MakeTableBlock finds the chain and frees it.
      cell.recogPr = ConvertCandidates(box->candidates);
      // Box coordinates are relative to the table. With the table at y 200, a box at y 30 lies at
      // 230 on the page.
      _TYR_RECT onPage{static_cast<int16_t>(box->x + table->x), static_cast<int16_t>(box->y + table->y), box->width,
                       box->height};
      engine.CalcCellFontSizeA(handle, cell.recogPr, &onPage, cell.attr.direction != 2);
      // This call names no cell, so it has to follow CalcCellFontSizeA for the same cell directly.
      engine.GetFontSize(handle, &d.fontSize, &d.charSpacing, &d.lineSpacing);
      const bool horizontal = cell.attr.direction != 2;
      // A nonzero measured size replaces the engine's font size, while the engine's spacings stay.
      // Line height runs along y in horizontal text and along x in vertical text (direction 2),
      // hence the choice of resolution.
      if (const int measured = LineHeightFontSize(cell.recogPr, horizontal, horizontal ? region->yRes : region->xRes))
        d.fontSize = measured;
      // Must come after the choice above, so that the chain and the cell carry the same size.
      SetChainFontSize(cell.recogPr, d.fontSize);
      ConvertZenHan(cell.recogPr, cell.attr.charSettings, settings.data());

      const int x = cell.rect.x, y = cell.rect.y;
      // The lookups use the table-relative rectangle, not onPage, because line positions are
      // measured from the table's origin too.
      d.lineColor[0] = GetRuledLineColor(x, y, false, table);
      d.lineColor[1] = GetRuledLineColor(x, y + cell.rect.height, false, table);
      d.lineColor[2] = GetRuledLineColor(x, y, true, table);
      d.lineColor[3] = GetRuledLineColor(x + cell.rect.width, y, true, table);
      d.bgColor = ReverseColour(box->colour);
    }
  }
  return 0;
}

// The array must hold as many entries as the same clamp gives in MakeTableBlock. The next pointers
// link neighbours inside that one allocation, so the entries can't be freed one by one.
int MakeRuledLines(const TYR_TABLECTL* table, _APL_ALONELINE* lines) {
  const int count = table->alone != nullptr ? std::clamp<int>(table->aloneCount, 0, kTYRMaxAloneLines) : 0;
  for (int i = 0; i < count; ++i) {
    const TYR_AloneLine& a = table->alone[i];
    _APL_ALONELINE& l = lines[i];
    l.x1 = a.x1;
    l.y1 = a.y1;
    l.x2 = a.x2;
    l.y2 = a.y2;
    l.lineType = static_cast<int8_t>(a.kind);
    l.lineWidth = static_cast<int8_t>(a.thickness);
    l.next = i + 1 < count ? &lines[i + 1] : nullptr;
  }
  return 0;
}

// Both the line's position and the segment's start must match exactly; a segment that merely
// passes through the point doesn't count. So a lower edge at x 80 gets 0 when the line below has
// one segment running from 0 to 160. That 0 is also the value of black.
uint32_t GetRuledLineColor(int x, int y, bool vertical, const TYR_TABLECTL* table) {
  const _TYR_lineList* list = vertical ? table->vLines : table->hLines;
  const int position = vertical ? x : y;
  const int start = vertical ? y : x;
  for (int i = 0; i < LineCount(list); ++i) {
    const _TYR_lineTable* line = list->line[i];
    if (line == nullptr || line->position != position) continue;
    for (int s = 0; s < SegmentCount(line); ++s) {
      const TYR_line* seg = line->seg[s];
      if (seg != nullptr && seg->startLine != nullptr && seg->startLine->position == start)
        return ReverseColour(seg->colour);
    }
  }
  return 0;
}

}  // namespace zqcnv
