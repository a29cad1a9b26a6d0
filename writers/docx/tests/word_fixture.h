// Models for the writer's tests, made in memory, and the entry's package
// read back: a page of a given size and resolution with text regions
// whose characters sit side by side, tables and pictures.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "package_checks.h"
#include "platform/codepage.h"
#include "test_support.h"
#include "zq/zqcnvmng.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace zqtest {

// A model font of the given size, colour (0x00BBGGRR) and flags.
inline int AddFont(CZqDocDocument* doc, float size, COLORREF color = 0, int bold = 0, int italic = 0,
                   int underline = 0, int strikeOut = 0) {
  return doc->AddFont(new CZqDocFont("", size, 0, color, italic, bold, underline, strikeOut, ZqDocFontAlign{}));
}

inline CZqDocPage* AddPage(CZqDocDocument* doc, long width, long height, int dpi) {
  CZqDocPage* page = doc->GetPage(doc->AddPage());
  page->SetPageWidth(width);
  page->SetPageHeight(height);
  page->SetXResolution(dpi);
  page->SetYResolution(dpi);
  return page;
}

// One line of UTF-8 text from (x, y), each character w x h pixels and
// `step` apart (vertical regions run downwards).
inline void AddLine(CZqDocRegionCharacter* region, const std::string& utf8, double x, double y, double w, double h,
                    int font = 0, double step = 0) {
  const std::u16string text = platform::Utf8ToUtf16(utf8);
  CZqDocLine* line = region->GetLine(region->AddLine());
  const bool vertical = region->GetDirection() == 0;
  if (step == 0) step = vertical ? h : w;
  for (size_t i = 0; i < text.size(); ++i) {
    CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
    ch->SetCode(text[i]);
    ch->SetFont(font);
    const double at = step * static_cast<double>(i);
    if (vertical)
      ch->SetRect(x, y + at, x + w, y + at + h);
    else
      ch->SetRect(x + at, y, x + at + w, y + h);
  }
}

// A text region holding the lines, one below the other (or right to left
// when vertical).
inline CZqDocRegionCharacter* AddText(CZqDocPage* page, const std::vector<std::string>& lines, double x, double y,
                                      double size = 40, int font = 0, bool vertical = false) {
  auto* region = new CZqDocRegionCharacter;
  if (vertical) region->SetDirection(0);
  double longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, double(platform::Utf8ToUtf16(l).size()));
  const double across = size * 1.5 * static_cast<double>(lines.size());
  if (vertical)
    region->SetRect(x - across, y, x, y + longest * size);
  else
    region->SetRect(x, y, x + longest * size, y + across);
  for (size_t i = 0; i < lines.size(); ++i) {
    const double shift = size * 1.5 * static_cast<double>(i);
    if (vertical)
      AddLine(region, lines[i], x - size - shift, y, size, size, font);
    else
      AddLine(region, lines[i], x, y + shift, size, size, font);
  }
  page->AddRegion(region);
  return region;
}

// A table of the given column widths and row heights (pixels) at (x, y);
// every cell has solid ruled lines.
inline CZqDocRegionTable* AddTable(CZqDocPage* page, double x, double y, const std::vector<int>& widths,
                                   const std::vector<int>& heights) {
  double w = 0, h = 0;
  for (int v : widths) w += v;
  for (int v : heights) h += v;
  auto* table = new CZqDocRegionTable(x, y, x + w, y + h);
  table->SetColumns(static_cast<int>(widths.size()));
  table->SetRows(static_cast<int>(heights.size()));
  for (size_t c = 0; c < widths.size(); ++c) table->SetColumnWidth(static_cast<int>(c), widths[c]);
  for (size_t r = 0; r < heights.size(); ++r) table->SetRowHeight(static_cast<int>(r), heights[r]);
  page->AddRegion(table);
  return table;
}

// Cell text as one line placed at (x, y) in page pixels.
inline void SetCellText(CZqDocRegionTable* table, int column, int row, const std::string& utf8, double x, double y,
                        double size = 30) {
  CZqDocRegionTableCell* cell = table->GetCell(column, row);
  AddLine(cell, utf8, x, y, size, size);
}

inline void AddPicture(CZqDocPage* page, const std::string& path, double l, double t, double r, double b) {
  auto* image = new CZqDocRegionImage(l, t, r, b);
  image->SetFilePath(path.c_str());
  page->AddRegion(image);
}

// Saves through the entry; the result code.
inline int SaveDocx(const std::string& path, CZqDocDocument* doc, uint32_t flags = 0,
                    ZqCNVMNGProgress progress = nullptr, long user = 0) {
  _ZqCNVMNGINFO info{};
  info.flags = flags;
  info.title = "title";
  return ZqCNVMNGSaveDOCXFromZqDoc(path.c_str(), doc, &info, progress, user);
}

// word/document.xml of a package.
inline std::string DocumentXml(const std::string& docx) { return PackageEntry(docx, "word/document.xml"); }

// How often a piece of text occurs.
inline int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

}  // namespace zqtest
