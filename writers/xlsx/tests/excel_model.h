// Documents made by hand for the spreadsheet writer's tests: fonts, pages,
// text regions with boxed characters and tables with merged cells.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace xlsxtest {

inline std::unique_ptr<CZqDocDocument> NewDocument(float size = 10.5f) {
  auto doc = std::make_unique<CZqDocDocument>();
  doc->AddFont(new CZqDocFont("Arial", size, 0, 0, 0, 0, 0, 0, ZqDocFontAlign{}));
  return doc;
}

inline CZqDocPage* NewPage(CZqDocDocument* doc, int width = 2480, int height = 3508, int dpi = 300) {
  CZqDocPage* page = doc->GetPage(doc->AddPage());
  page->SetPageWidth(width);
  page->SetPageHeight(height);
  page->SetXResolution(dpi);
  page->SetYResolution(dpi);
  return page;
}

// A line of UTF-8 text whose characters are boxes of w × h from (x, y).
inline void AddBoxedLine(CZqDocRegionCharacter* region, const std::string& utf8, double x, double y, double w,
                         double h, int font = 0) {
  CZqDocLine* line = region->GetLine(region->AddLine());
  for (char16_t c : platform::Utf8ToUtf16(utf8)) {
    CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
    ch->SetCode(c);
    ch->SetFont(font);
    ch->SetRect(x, y, x + w, y + h);
    x += w;
  }
}

// A text region holding one boxed line.
inline CZqDocRegionCharacter* AddTextLine(CZqDocPage* page, const std::string& utf8, double x, double y,
                                          double w = 40, double h = 40) {
  const double n = static_cast<double>(platform::Utf8ToUtf16(utf8).size());
  auto* region = new CZqDocRegionCharacter(x, y, x + n * w, y + h);
  AddBoxedLine(region, utf8, x, y, w, h);
  page->AddRegion(region);
  return region;
}

// A table of the given column widths and row heights at (x, y); texts row
// by row ("" leaves a cell empty). Every cell side is ruled.
inline CZqDocRegionTable* AddTable(CZqDocPage* page, double x, double y, const std::vector<int>& widths,
                                   const std::vector<int>& heights, const std::vector<std::string>& texts) {
  int w = 0, h = 0;
  for (int v : widths) w += v;
  for (int v : heights) h += v;
  auto* table = new CZqDocRegionTable(x, y, x + w, y + h);
  table->SetColumns(static_cast<int>(widths.size()));
  table->SetRows(static_cast<int>(heights.size()));
  for (size_t c = 0; c < widths.size(); ++c) table->SetColumnWidth(static_cast<int>(c), widths[c]);
  for (size_t r = 0; r < heights.size(); ++r) table->SetRowHeight(static_cast<int>(r), heights[r]);
  double top = y;
  for (size_t r = 0; r < heights.size(); ++r) {
    double left = x;
    for (size_t c = 0; c < widths.size(); ++c) {
      CZqDocRegionTableCell* cell = table->GetCell(static_cast<int>(c), static_cast<int>(r));
      cell->SetRect(left, top, left + widths[c], top + heights[r]);
      const std::string& text = texts.at(r * widths.size() + c);
      if (!text.empty()) AddBoxedLine(cell, text, left + 10, top + 10, 30, 40);
      left += widths[c];
    }
    top += heights[r];
  }
  page->AddRegion(table);
  return table;
}

}  // namespace xlsxtest
