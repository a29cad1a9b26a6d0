// Table output of the grid rebuild: the grid's rows, cells, merges, ruled
// lines, colours, fonts and characters as one table of the document's
// last page.
#include <memory>

#include "grid/grid_convert.h"
#include "grid/grid_table.h"
#include "platform/codepage.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace zqcnv {
namespace {

using grid::TYRETd;
using Cell = CZqDocRegionTableCell;

// Any null from the model ends the table.
struct WriteFailed {};

// The exception ends in the catch of WriteGridTable, which returns 1, so the writers between need
// no error results.
template <typename T>
T* Need(T* p) {
  if (p == nullptr) throw WriteFailed{};
  return p;
}

int NeedIndex(int index) {
  if (index == -1) throw WriteFailed{};
  return index;
}

// Three colour bytes b0, b1, b2 as b0 * 65536 + b1 * 256 + b2.
COLORREF Pack(const uint8_t* b) { return COLORREF{b[0]} << 16 | COLORREF{b[1]} << 8 | b[2]; }

// Takes the low byte first and so swaps the outer two bytes: 0x112233 becomes 0x332211. kNoColour
// (-1) comes out as 0xFFFFFF.
COLORREF PackCellColour(int32_t colour) {
  const auto u = static_cast<uint32_t>(colour);
  const uint8_t b[3] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16)};
  return Pack(b);
}

// The UTF-16 code or codes of a Shift-JIS code: a lead and trail pair is
// one character, two bytes that are not are two.
void ToUnicode(uint16_t code, char16_t out[2]) {
  // A zero second code means one character; WriteText stops at it.
  out[1] = 0;
  if (code <= 0xFF) {
    out[0] = platform::Cp932CodeToUnicode(code);
  } else if (platform::IsCp932LeadByte(static_cast<unsigned char>(code >> 8))) {
    out[0] = platform::Cp932CodeToUnicode(code);
  } else {
    // 0x4142 takes this path: 0x41 is no lead byte, so the code stands for the two characters A
    // and B.
    out[0] = platform::Cp932CodeToUnicode(code >> 8);
    out[1] = platform::Cp932CodeToUnicode(code & 0xFF);
  }
}

// Builds a font from the cell's face name and the character's size, colour and italic bit, then
// looks for it in the document. A match is reused and the new object deleted; otherwise the object
// is handed to the document. Sizes are in tenths: 105 becomes 10.5.
int FontIndex(CZqDocDocument* document, const TYRETd& cell, const grid::TYREChar2& ch) {
  auto* font = new CZqDocFont(cell.faceName, static_cast<float>(ch.fontSize) / 10.0f, 0.0f, Pack(ch.color), 0, 0, 0, 0,
                              ZqDocFontAlign{0});
  font->SetItalic(ch.attributes & 0x2);
  const int found = document->FindFont(font);
  if (found >= 0) {
    delete font;
    return found;
  }
  return document->AddFont(font);
}

// The caller must have checked that the cell has content. Only the first text line of the cell's
// chain is written; JoinAndTrim is the step that gathers a whole chain into that line.
void WriteText(CZqDocDocument* document, const TYRETd& cell, Cell* out) {
  const grid::TYREStrLine& text = *cell.content;
  const int align = text.GetAlign();
  // Alignments 1 and 2 pass through as they are, and every other value becomes 0.
  out->SetHAlign(static_cast<Cell::HAlign>(align == 1 || align == 2 ? align : 0));
  CZqDocLine* line = nullptr;
  for (const grid::TYREChar2* ch = text.GetFirstChar(); ch != nullptr; ch = ch->GetNextChar()) {
    const uint16_t code = ch->GetCode(0);
    if (code == 13 || code == 10) {
      // The next line is opened only when a character needs it, so consecutive or trailing
      // newlines leave no empty lines in the cell.
      line = nullptr;
      continue;
    }
    char16_t codes[2];
    ToUnicode(code, codes);
    if (line == nullptr) line = Need(out->GetLine(NeedIndex(out->AddLine())));
    const int font = FontIndex(document, cell, *ch);
    for (int i = 0; i < 2; ++i) {
      if (i == 1 && codes[1] == 0) break;
      CZqDocCharacter* c = Need(line->GetCharacter(NeedIndex(line->AddCharacter())));
      // When one code yields two characters, both get the same rectangle and font.
      c->SetRect(ch->GetLeft(), ch->GetTop(), ch->GetRight(), ch->GetBottom());
      c->SetCode(codes[i]);
      c->SetFont(font);
    }
  }
}

// Follows the row and cell chains in step with r and c; a chain shorter than the table's counts
// ends in WriteFailed. Going top to bottom and left to right matters, because the test for covered
// cells reads the union flags that earlier cells have set.
void WriteCells(CZqDocDocument* document, grid::TYRETable& table, CZqDocRegionTable& out, bool colours) {
  const int rows = table.GetRowCount();
  const int columns = table.GetColCount();
  // Ruled-line positions of the borders top, right, bottom, left.
  constexpr Cell::RuledLinePosition kPositions[4] = {Cell::Top, Cell::Right, Cell::Bottom, Cell::Left};
  int r = 0;
  for (grid::TYRETr* row = Need(table.GetRow(0)); r < rows; row = row->NextRow(), ++r) {
    Need(row);
    out.SetRowHeight(r, row->GetHeight());
    int c = 0;
    for (TYRETd* cell = row->firstCell; c < columns; cell = cell->NextCell(), ++c) {
      Need(cell);
      // Set again in every row, so the width from the last row is the one set last.
      out.SetColumnWidth(c, cell->GetWidth());
      Cell* dc = Need(out.GetCell(c, r));
      dc->SetRect(cell->GetLeft(), cell->GetTop(), cell->GetRight(), cell->GetBottom());
      for (Cell::RuledLinePosition p : {Cell::Top, Cell::Right, Cell::Bottom, Cell::Left})
        Need(dc->GetRuledLine(p))->SetType(CZqDocRuledLine::None);
      if (colours) dc->SetColor(PackCellColour(cell->bgColor));
      if (!cell->IsHorizontal()) dc->SetDirection(0);
      // Marks column c only, and does so even for a cell that is itself covered. A row span of 3
      // marks rows r and r + 1; a span of 1 marks none.
      for (int rr = r; rr <= r + cell->rowSpan - 2; ++rr) Need(out.GetCell(c, rr))->SetUnionBottom(1);
      for (int side = 0; side < 4; ++side) {
        // All four border pointers must be set before the table is written: they start as null in
        // TYRETd and are dereferenced here. A border of kind 0 keeps the None type set above.
        const grid::TmpEBorder& border = *cell->borders[side];
        if (border.GetKind() == 0) continue;
        CZqDocRuledLine* ruled = Need(dc->GetRuledLine(kPositions[side]));
        ruled->SetType(CZqDocRuledLine::Solid);
        ruled->SetWidth(border.GetWidth());
        ruled->SetColor(Pack(border.GetColor()));
      }
      // A covered cell has its rectangle, colour and borders by now, but its own spans and text
      // are left out.
      if ((r > 0 && Need(out.GetCell(c, r - 1))->IsUnionBottom()) ||
          (c > 0 && Need(out.GetCell(c - 1, r))->IsUnionRight()))
        continue;  // covered by a merged cell
      const int lastRow = r + cell->rowSpan - 1, lastColumn = c + cell->colSpan - 1;
      for (int rr = r; rr <= lastRow; ++rr) {
        for (int cc = c; cc <= lastColumn; ++cc) {
          // The last column gets no right flag and the last row no bottom flag, so the union ends
          // at the span's edge. In a 2 by 2 span the lower right cell has no flag of its own and
          // is recognised by its left neighbour's.
          Cell* spanned = Need(out.GetCell(cc, rr));
          if (cc != lastColumn) spanned->SetUnionRight(1);
          if (rr != lastRow) spanned->SetUnionBottom(1);
        }
      }
      if (cell->content != nullptr) WriteText(document, *cell, dc);
    }
  }
}

}  // namespace

// Returns 0 when the table is in the page and 1 on failure. The two int parameters are not used.
int WriteGridTable(CZqDocDocument* document, grid::TYRETable* table, int, int, const _TYR_ConvInf* settings) {
  if (document == nullptr || table == nullptr || settings == nullptr) return 1;
  const int pages = document->GetPageCount();
  if (pages <= 0) return 1;
  CZqDocPage* page = document->GetPage(pages - 1);
  if (page == nullptr) return 1;
  // Runs backwards so that removing a region does not shift the indices still to be visited.
  for (int i = page->GetRegionCount() - 1; i >= 0; --i) {
    CZqDocRegion* region = page->GetRegion(i);
    if (region == nullptr) return 1;
    if (region->IsCharacter() || region->IsTable()) page->RemoveAtRegion(i);
  }
  // Until release below, the smart pointer frees the table on every early return and exception.
  auto out = std::make_unique<CZqDocRegionTable>();
  try {
    out->SetRect(table->GetLeft(), table->GetTop(), table->GetRight(), table->GetBottom());
    out->SetRows(table->GetRowCount());
    out->SetColumns(table->GetColCount());
    // WriteCells needs a first row, so an empty grid is written with its rectangle and counts
    // alone.
    if (table->GetRowCount() > 0 && table->GetColCount() > 0)
      WriteCells(document, *table, *out, (settings->option2 & ZQAPLRGN_OPTION2_CELL_COLOR) != 0);
    if (page->InsertRegion(0, out.get()) < 0) return 1;
  } catch (...) {  // a null from the model, or a model exception
    return 1;
  }
  out.release();  // the page owns it now
  return 0;
}

int ConvertPageToGridTable(CZqDocDocument* document, _APL_REGN* regions, int pageWidth, int pageHeight,
                           _TYR_ConvInf* settings) {
  grid::TYRETable* table = nullptr;
  try {
    // The constructor does the whole rebuild and reports failure by throwing; the table then never
    // existed and there is nothing to delete.
    table = new grid::TYRETable(regions);
  } catch (...) {  // out of memory, or a page beyond the grid's bounds
    return 1;
  }
  if (table == nullptr) return 1;
  const int result = WriteGridTable(document, table, pageWidth, pageHeight, settings);
  delete table;
  return result;
}

}  // namespace zqcnv
