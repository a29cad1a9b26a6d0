// The save entry, the page loop, table mode and the runs of a text region.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "excel_convert.h"
#include "zq/zqcnvmng.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"
#include "zqooxml/ooxml_entry.h"
#include "zqooxml/ooxml_model.h"
#include "zqooxml/ooxml_table_walk.h"
#include "zqooxml/ooxml_values.h"
#include "zqooxmlexcel/excel_package.h"

namespace {

// Converts the pages of a document model into sheets and saves them as a workbook.
// ZqCNVMNGSaveXLSXFromZqDoc sets up the document, and ConvertPages gives each page a sheet, filled
// in table or layout mode before its print size and images are added. Table mode settles sizes,
// fills the cells and merges last. Text reaches a cell through AddRegionRuns, which cuts it where
// the font changes, and AddRun, which drops text that converts to nothing and writes text without
// a font with an empty font name and colour 0.
void AddRun(CZqOOXMLExcelCell* cell, const std::u16string& text, CZqDocFont* font, double size) {
  const CString ansi = WideToAnsi(text.c_str());
  if (ansi.IsEmpty()) return;
  if (font == nullptr) {
    cell->AddString(ansi, "", 0, size, 0, 0, 0, 0);
    return;
  }
  const COLORREF c = font->GetFontColor();
  cell->AddString(ansi, font->GetFontName(), c, size, font->IsBold(), font->IsItalic(), font->IsUnderLine(),
                  font->IsStrikeOut());
}

// The borders of a merged range as spreadsheet programs draw them: from
// the cells along its edges. Each edge cell (made when missing) gets the
// side of the range's first cell that lies on that edge.
void SetMergedBorders(CZqOOXMLExcelWorkSheet* sheet, CZqDocRegionTableCell* first, int c0, int r0, int c1, int r1) {
  // Gives the first cell's line at a position, or null unless its type is 1, so that a null
  // pointer below means no border on that side.
  auto side = [&](int position) {
    CZqDocRuledLine* line = first->GetRuledLine(static_cast<CZqDocRegionTableCell::RuledLinePosition>(position));
    return line != nullptr && line->GetType() == 1 ? line : nullptr;
  };
  CZqDocRuledLine* const left = side(0);
  CZqDocRuledLine* const top = side(1);
  CZqDocRuledLine* const right = side(2);
  CZqDocRuledLine* const bottom = side(3);
  for (int y = r0; y <= r1; ++y) {
    for (int x = c0; x <= c1; ++x) {
      const bool onLeft = x == c0 && left, onTop = y == r0 && top, onRight = x == c1 && right,
                 onBottom = y == r1 && bottom;
      // In a range of three by three cells the middle one is skipped, and a corner can take two
      // sides.
      if (!(onLeft || onTop || onRight || onBottom)) continue;
      CZqOOXMLExcelCell* cell = sheet->GetCell(x, y);
      if (cell == nullptr) cell = sheet->AddNewCell(x, y);
      if (cell == nullptr) continue;
      CZqOOXMLExcelRuledLine* lines = cell->GetRuledLine();
      // Sides without a line are not touched here, so they keep what the cell loop of ConvertTable
      // gave them. That is why this has to run after that loop.
      if (onLeft) lines->SetLeftLine(0, left->GetColor());
      if (onTop) lines->SetTopLine(0, top->GetColor());
      if (onRight) lines->SetRightLine(0, right->GetColor());
      if (onBottom) lines->SetBottomLine(0, bottom->GetColor());
    }
  }
}

// How many pixels the table's last column lacks for the longest line of
// the cells whose areas reach it, written in their fonts: a column is only
// as wide as the ink it was measured from, and a merged area clips its
// text. Lines of cells that end before the last column are left as they
// are: widening their columns would move the cells beside them.
int LastColumnLack(CZqDocRegionTable* table, const CZqOOXMLTableWalk& walk, CZqDocDocument* doc, int xres) {
  const int columns = table->GetColumns(), rows = table->GetRows();
  double lack = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const ZqOOXMLTableArea* area = walk.AreaAt(c, r);
      CZqDocRegionTableCell* cell = table->GetCell(c, r);
      // Each area is measured once, at its start cell. In a table of three columns, an area at
      // column 1 that spans two counts, as 1 + 2 is 3. Stacked cells are left to RowLacks.
      if (area == nullptr || cell == nullptr || !walk.IsStart(c, r) || area->column + area->columns != columns ||
          cell->GetDirection() == 0)
        continue;
      // The room comes in points: 36 points at 300 pixels per inch are 150 pixels.
      const double need = LongestLineRoom(doc, cell) / 72 * xres;
      lack = std::max(lack, need - walk.Width(*area));
    }
  }
  // The cap comes before the cast, as a double beyond the range of int cannot be converted.
  // Rounding up keeps a part of a pixel from being lost.
  return static_cast<int>(std::ceil(std::min(lack, 1e6)));
}

// How many pixels each table row must grow by for the stacked cells whose
// areas end in it: a row is only as high as the ink it was measured from,
// and a stacked cell spends a line's height on each character.
std::vector<int> RowLacks(CZqDocRegionTable* table, const CZqOOXMLTableWalk& walk, CZqDocDocument* doc, int yres) {
  const int columns = table->GetColumns(), rows = table->GetRows();
  // The vector starts at 0, so a row whose cells have room enough never shrinks. A negative row
  // count gives an empty vector instead of a huge size.
  std::vector<double> lack(static_cast<size_t>(std::max(rows, 0)), 0);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const ZqOOXMLTableArea* area = walk.AreaAt(c, r);
      CZqDocRegionTableCell* cell = table->GetCell(c, r);
      if (area == nullptr || cell == nullptr || !walk.IsStart(c, r) || cell->GetDirection() != 0) continue;
      // The growth of a merged area goes to its last row: an area at row 2 that spans three rows
      // charges row 4. Areas that end in the same row share the largest lack, not the sum.
      double& last = lack[static_cast<size_t>(area->row + area->rows - 1)];
      last = std::max(last, StackedLength(doc, cell, yres) - walk.Height(*area));
    }
  }
  std::vector<int> out;
  for (double l : lack) out.push_back(static_cast<int>(std::ceil(std::min(l, 1e6))));
  return out;
}

// Table mode: the number of default rows above the table and the table's
// cells; merged areas as the shared walk finds them.
void ConvertTable(CZqOOXMLExcelWorkSheet* sheet, CZqDocRegionTable* table, CZqDocDocument* doc, int xres, int yres,
                  uint32_t flags, float value) {
  double left, top, right, bottom;
  table->GetRect(left, top, right, bottom);
  const double topPt = top / yres * 72;
  // Default rows are 13.5 points high. A table top at pixel 300 with 300 pixels per inch is 72
  // points down: five whole rows make 67.5, and the remaining 4.5 are added to row 5, which
  // becomes 18 points or 75 pixels high.
  const int n = static_cast<int>(topPt / 13.5);
  const int columns = table->GetColumns(), rows = table->GetRows();
  const CZqOOXMLTableWalk walk(table);
  sheet->SetSpans(columns + 1, rows + n);
  if (topPt / 13.5 > 0) sheet->SetRowHeight(n, static_cast<int>((13.5 + topPt - n * 13.5) / 72 * yres), yres);
  // Sheet column 1 stands for the margin left of the table, so table column c lands in sheet
  // column c + 2, and the spans count one column more than the table has.
  sheet->SetColWidth(1, 1, static_cast<int>(left), xres);
  const int lack = columns > 0 ? LastColumnLack(table, walk, doc, xres) : 0;
  const std::vector<int> rowLacks = RowLacks(table, walk, doc, yres);
  // The area pointers come from walk, which stays in scope until the last loop has read them.
  std::vector<std::pair<const ZqOOXMLTableArea*, CZqDocRegionTableCell*>> merged;
  bool whole = true;  // a missing model cell ends the table
  for (int r = 0; r < rows && whole; ++r) {
    // Sheet rows count from 1: with five rows above the table, its row 0 becomes row 6.
    const int R = n + r + 1;
    sheet->SetRowHeight(R, table->GetRowHeight(r) + rowLacks[static_cast<size_t>(r)], yres);
    for (int c = 0; c < columns; ++c) {
      const int C = c + 2;
      // One pass over the first row sets all the widths; the last column also gets the lack
      // measured before.
      if (r == 0) sheet->SetColWidth(C, C, table->GetColumnWidth(c) + (c == columns - 1 ? lack : 0), xres);
      CZqDocRegionTableCell* mc = table->GetCell(c, r);
      if (mc == nullptr) {
        whole = false;
        break;
      }
      CZqOOXMLExcelCell* cell = sheet->AddNewCell(C, R);
      // A cell the sheet cannot add is passed over alone, while a missing model cell ends the
      // whole table.
      if (cell == nullptr) continue;
      CZqOOXMLExcelRuledLine* lines = cell->GetRuledLine();
      // The setters stand in the order of the line positions 0 to 3: left, top, right, bottom.
      // Changing one order without the other would swap sides.
      int (CZqOOXMLExcelRuledLine::*const setters[4])(int, COLORREF) = {
          &CZqOOXMLExcelRuledLine::SetLeftLine, &CZqOOXMLExcelRuledLine::SetTopLine,
          &CZqOOXMLExcelRuledLine::SetRightLine, &CZqOOXMLExcelRuledLine::SetBottomLine};
      for (int p = 0; p < 4; ++p) {
        CZqDocRuledLine* line = mc->GetRuledLine(static_cast<CZqDocRegionTableCell::RuledLinePosition>(p));
        // Sides without a line of type 1 are set too, with 3 and colour 0, so that all four are
        // settled here.
        if (line != nullptr && line->GetType() == 1) (lines->*setters[p])(0, line->GetColor());
        else (lines->*setters[p])(3, 0);
      }
      CZqOOXMLExcelCellStyle* style = cell->GetCellStyle();
      // Direction 0 is the same test by which RowLacks grows the rows, so the two must change
      // together.
      if (mc->GetDirection() == 0) style->SetTextRotation();
      AddRegionRuns(cell, mc, doc, yres, flags, value);
      const int align = mc->GetHAlign();
      style->SetHorizontal(align == 1 ? 0 : align == 2 ? 1 : 2);
      // Has to follow the runs: each AddString sets or removes the number format of the same
      // style.
      if ((flags & kExcelNumberCells) && mc->GetLineCount() > 0) style->SetCellNumFmt();
      const ZqOOXMLTableArea* area = walk.AreaAt(c, r);
      // From here on the work is for a whole area, so it is done once, at the area's start cell.
      if (area == nullptr || !walk.IsStart(c, r)) continue;
      const int h = area->columns, v = area->rows;
      // White, 0xFFFFFF, is left as no fill. Any other colour goes to all cells of the area; the
      // loop has not reached most of them yet, so missing ones are made here.
      if ((flags & kExcelCellColours) && mc->GetColor() != 0xFFFFFF) {
        for (int y = R; y < R + v; ++y)
          for (int x = C; x < C + h; ++x) {
            CZqOOXMLExcelCell* at = sheet->GetCell(x, y);
            if (at == nullptr) at = sheet->AddNewCell(x, y);
            if (at != nullptr) at->GetCellStyle()->SetCellColor(mc->GetColor());
          }
      }
      if (h > 1 || v > 1) merged.emplace_back(area, mc);
    }
  }
  // Once every cell has its own borders, the merged ranges and the borders
  // along their edges.
  for (const auto& [area, first] : merged) {
    // With five rows above the table, an area at column 1, row 0 of two by two cells becomes
    // columns 3 to 4 and rows 6 to 7. The borders follow only when the sheet accepts the merge.
    const int C = area->column + 2, R = n + area->row + 1;
    if (sheet->SetMergeCell(C, R, C + area->columns - 1, R + area->rows - 1))
      SetMergedBorders(sheet, first, C, R, C + area->columns - 1, R + area->rows - 1);
  }
}

int ConvertPages(CZqOOXMLExcelDocument* document, CZqDocDocument* doc, ZqCNVMNGProgress progress, long user) {
  if (doc == nullptr) return ZQCNVMNG_NULL_DOCUMENT;
  const uint32_t flags = document->GetInfo().flags;
  const float value = document->GetInfo().optionValue;
  const int pages = doc->GetPageCount();
  for (int p = 0; p < pages; ++p) {
    const std::string name = "Page" + std::to_string(p + 1);
    CZqOOXMLExcelWorkSheet* sheet = document->GetWorkBook()->AddSheet(name.c_str());
    CZqDocPage* page = doc->GetPage(p);
    // Ends the conversion but not the save: the caller looks for the null document result alone
    // and goes on to write the sheets made so far.
    if (sheet == nullptr || page == nullptr) return 0;
    // A resolution of 0 or less would spoil the divisions by it later on, so 300 takes its place.
    const int xres = page->GetXResolution() > 0 ? page->GetXResolution() : 300;
    const int yres = page->GetYResolution() > 0 ? page->GetYResolution() : 300;
    const int width = page->GetPageWidth(), height = page->GetPageHeight();
    const int regions = page->GetRegionCount();
    const int failed = (flags & kExcelLayoutMode) ? ConvertLayoutPage(sheet, page, doc, flags, value)
                                                  : ConvertTablePage(sheet, page, doc, flags, value);
    if (failed != 0) return 0;
    sheet->SetPrintSize(width, height, xres, yres);
    for (int r = 0; r < regions; ++r) {
      CZqDocRegion* region = page->GetRegion(r);
      if (region == nullptr) continue;
      double l, t, rr, b;
      region->GetRect(l, t, rr, b);
      const int left = static_cast<int>(l), top = static_cast<int>(t);
      const int right = static_cast<int>(rr), bottom = static_cast<int>(b);
      // Images are placed in both modes, from the region's corners in page pixels. A region
      // without a file path adds nothing.
      if (region->IsImage()) {
        const CString path = static_cast<CZqDocRegionImage*>(region)->GetFilePath();
        if (!path.IsEmpty()) sheet->AddImage(path, left, top, right - left, bottom - top, xres, yres);
      }
      // Pages share the 100 percent equally, and so do the regions within a page. With two pages
      // of four regions, the second region of the first page reports 25 and the last of the second
      // page 100. A page without regions reports nothing.
      if (progress != nullptr)
        progress(static_cast<int>((r + 1) * (100.0 / pages / regions) + p * (100.0 / pages)), user);
    }
  }
  return 0;
}

}  // namespace

// Adds up the heights of each line's characters and keeps the longest line. A null region gives 0;
// doc must not be null once there is a character to measure.
double StackedLength(CZqDocDocument* doc, CZqDocRegionCharacter* region, int yres, double fixedSize) {
  double longest = 0;
  for (int l = 0; region != nullptr && l < region->GetLineCount(); ++l) {
    CZqDocLine* line = region->GetLine(l);
    double length = 0;
    for (int i = 0; line != nullptr && i < line->GetCharacterCount(); ++i) {
      CZqDocCharacter* ch = line->GetCharacter(i);
      if (ch == nullptr) break;
      if (ch->GetCode() == 10 || ch->GetCode() == 13) continue;  // never written
      const int index = ch->GetFont() < 0 ? 0 : ch->GetFont();
      CZqDocFont* font = index < doc->GetFontCount() ? doc->GetFont(index) : nullptr;
      // A font index past the font table, or a null font, counts as 10.5 points.
      const double size = fixedSize > 0 ? fixedSize : font != nullptr ? font->GetFontSize() : 10.5;
      // A character of 10 points at 300 pixels per inch takes 1.5 * 10 / 72 * 300 = 62.5 pixels.
      length += kStackedLineEm * size / 72 * yres;
    }
    longest = std::max(longest, length);
  }
  return longest;
}

void AddRegionRuns(CZqOOXMLExcelCell* cell, CZqDocRegionCharacter* region, CZqDocDocument* doc, int yres,
                   uint32_t flags, float value, double scale) {
  if (cell == nullptr || region == nullptr || doc == nullptr) return;
  const bool fixed = (flags & kExcelFixedFontSize) != 0;
  // The cell rounds sizes to half points (and takes 0 as 11): a smaller
  // size is cut down to one, so that it stays within what the scale allows.
  auto sized = [scale](double size) {
    // Rounding down, size 10.5 at scale 0.7 is 7.35 and becomes 7, and nothing falls below 0.5. At
    // scale 1 or more the size passes unchanged, so a 0 still reaches AddString and becomes 11
    // there.
    return scale < 1 ? std::max(std::floor((size > 0 ? size : 11) * scale * 2) / 2, 0.5) : size;
  };
  const int lines = region->GetLineCount();
  if (lines > 1) cell->GetCellStyle()->SetChangeLine();
  for (int l = 0; l < lines; ++l) {
    CZqDocLine* line = region->GetLine(l);
    // A null line ends the region, whereas a null character ends just its own line.
    if (line == nullptr) return;
    if (l > 0) {
      // The break takes its size from the spacing of the line it opens, turned from pixels into
      // points, so yres must not be 0. A fixed size overrides it.
      double size = line->GetLineSpace() > 0 ? line->GetLineSpace() / yres * 72 : 10.5;
      if (fixed) size = value;
      CZqDocFont* font0 = doc->GetFontCount() > 0 ? doc->GetFont(0) : nullptr;
      AddRun(cell, u"\n", font0, sized(size));
    }
    std::u16string run;
    int runFont = -1;
    for (int i = 0; i < line->GetCharacterCount(); ++i) {
      CZqDocCharacter* ch = line->GetCharacter(i);
      if (ch == nullptr) break;
      const char16_t code = ch->GetCode();
      // Breaks inside the characters are dropped, as the loop over the lines writes its own
      // between them.
      if (code == 10 || code == 13) continue;
      const int font = ch->GetFont() < 0 ? 0 : ch->GetFont();
      // A change of font writes what has gathered so far: characters with fonts 1, 1, 2 give a run
      // of two, and the last one is written after the loop. The start value -1 differs from every
      // index, but the empty run keeps it from being looked up.
      if (font != runFont && !run.empty()) {
        CZqDocFont* f = runFont < doc->GetFontCount() ? doc->GetFont(runFont) : nullptr;
        AddRun(cell, run, f, sized(fixed ? value : f != nullptr ? f->GetFontSize() : 0));
        run.clear();
      }
      runFont = font;
      run += code;
    }
    if (!run.empty()) {
      CZqDocFont* f = runFont < doc->GetFontCount() ? doc->GetFont(runFont) : nullptr;
      AddRun(cell, run, f, sized(fixed ? value : f != nullptr ? f->GetFontSize() : 0));
    }
  }
}

int ConvertTablePage(CZqOOXMLExcelWorkSheet* sheet, CZqDocPage* page, CZqDocDocument* doc, uint32_t flags,
                     float value) {
  if (page->GetRegionCount() == 0) return 0;
  CZqDocRegion* first = page->GetRegion(0);
  // Without a table as first region the sheet gets no cells, yet the page counts as converted and
  // its images are still placed.
  if (first == nullptr || !first->IsTable()) return 0;
  const int xres = page->GetXResolution() > 0 ? page->GetXResolution() : 300;
  const int yres = page->GetYResolution() > 0 ? page->GetYResolution() : 300;
  ConvertTable(sheet, static_cast<CZqDocRegionTable*>(first), doc, xres, yres, flags, value);
  return 0;
}

__attribute__((visibility("default"))) int ZqCNVMNGSaveXLSXFromZqDoc(const char* path, CZqDocDocument* doc,
                                                                      _ZqCNVMNGINFO* info, ZqCNVMNGProgress progress,
                                                                      long user) {
  return OOXMLGuardedEntry(ZQCNVMNG_SAVE_FAILED_OTHER, [&] {
    std::unique_ptr<CZqOOXMLExcelDocument> document(new (std::nothrow) CZqOOXMLExcelDocument);
    if (document == nullptr) return ZQCNVMNG_SAVE_FAILED;
    // Must come before ConvertPages, which reads the option flags and the fixed font size from the
    // document's copy of the record.
    document->SetProperty(info);
    if (info != nullptr && info->tempFolder[0] != 0) {
      const std::string folder = MakeEntryWorkFolder(info, "XLSX");
      // A refused folder is recorded as an error but does not stop the save; GetTempFolder then
      // falls back to the default one.
      if (!document->SetTempFolder(folder.c_str())) ZQOOXML_ERROR(document.get(), 2, "");
    }
    if (ConvertPages(document.get(), doc, progress, user) == ZQCNVMNG_NULL_DOCUMENT) return ZQCNVMNG_NULL_DOCUMENT;
    if (document->Save(path)) return ZQCNVMNG_OK;
    // Error 1, which this writer sets when an object or XML part cannot be made, has its own
    // result; all other errors share one.
    return document->GetLastError() == 1 ? ZQCNVMNG_SAVE_FAILED : ZQCNVMNG_SAVE_FAILED_OTHER;
  });
}
