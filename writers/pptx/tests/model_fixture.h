// Small document models made in the tests: pages, fonts, text regions and
// tables whose characters sit where a case puts them.
#pragma once
#include <string>
#include <vector>

#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace pptxtest {

inline CZqDocPage* AddPage(CZqDocDocument& doc, long width, long height, int dpi) {
  CZqDocPage* page = doc.GetPage(doc.AddPage());
  page->SetPageWidth(width);
  page->SetPageHeight(height);
  page->SetXResolution(dpi);
  page->SetYResolution(dpi);
  return page;
}

inline int AddFont(CZqDocDocument& doc, float size, COLORREF color = 0) {
  return doc.AddFont(new CZqDocFont("", size, 0, color, 0, 0, 0, 0, ZqDocFontAlign{}));
}

// Lines of UTF-16 text; character c of line l gets the box
// (left + 10c, top + 20l) to (+10, +20) and the font.
inline void Fill(CZqDocRegionCharacter* region, const std::vector<std::u16string>& lines, int font, double left = 0,
                 double top = 0) {
  for (size_t l = 0; l < lines.size(); ++l) {
    CZqDocLine* line = region->GetLine(region->AddLine());
    for (size_t c = 0; c < lines[l].size(); ++c) {
      CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
      ch->SetCode(lines[l][c]);
      ch->SetFont(font);
      ch->SetRect(left + 10.0 * c, top + 20.0 * l, left + 10.0 * c + 10, top + 20.0 * l + 20);
    }
  }
}

inline CZqDocRegionCharacter* AddText(CZqDocPage* page, double l, double t, double r, double b,
                                      const std::vector<std::u16string>& lines, int font) {
  auto* region = new CZqDocRegionCharacter(l, t, r, b);
  Fill(region, lines, font, l, t);
  page->AddRegion(region);
  return region;
}

// A table of equal columns and rows at (left, top), every ruled line off.
inline CZqDocRegionTable* AddTable(CZqDocPage* page, double left, double top, int columns, int rows, int colW,
                                   int rowH) {
  auto* table = new CZqDocRegionTable(left, top, left + columns * colW, top + rows * rowH);
  table->SetColumns(columns);
  table->SetRows(rows);
  for (int c = 0; c < columns; ++c) table->SetColumnWidth(c, colW);
  for (int r = 0; r < rows; ++r) {
    table->SetRowHeight(r, rowH);
    for (int c = 0; c < columns; ++c)
      for (int side = 0; side < CZqDocRegionTableCell::kRuledLines; ++side)
        table->GetCell(c, r)->GetRuledLine(static_cast<CZqDocRegionTableCell::RuledLinePosition>(side))
            ->SetType(CZqDocRuledLine::None);
  }
  page->AddRegion(table);
  return table;
}

}  // namespace pptxtest
