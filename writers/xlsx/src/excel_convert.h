// The conversion of the model's pages into sheets: the character runs of a
// text region into a cell, table mode, and layout mode.
#pragma once
#include <cstdint>

class CZqDocDocument;
class CZqDocPage;
class CZqDocRegionCharacter;
class CZqOOXMLExcelCell;
class CZqOOXMLExcelWorkSheet;

// Option bits of the information record as the spreadsheet writer reads them.
inline constexpr uint32_t kExcelNumberCells = 0x1;
inline constexpr uint32_t kExcelCellColours = 0x2;
inline constexpr uint32_t kExcelFixedFontSize = 0x4;
inline constexpr uint32_t kExcelLayoutMode = 0x8;

// The region's lines as runs of the cell, line breaks between them.
void AddRegionRuns(CZqOOXMLExcelCell* cell, CZqDocRegionCharacter* region, CZqDocDocument* doc, int yres,
                   uint32_t flags, float value);
// How far down a stacked cell (text rotation 255) draws the region's
// longest line, in pixels at the resolution: a line's height for each
// character, which in the faces that stand in for the Japanese ones
// reaches a good 1.4 em.
double StackedLength(CZqDocDocument* doc, CZqDocRegionCharacter* region, int yres);
// Table mode: the page's first region, a table, cell for cell. 0.
int ConvertTablePage(CZqOOXMLExcelWorkSheet* sheet, CZqDocPage* page, CZqDocDocument* doc, uint32_t flags,
                     float value);
// Layout mode: every text line and table cell on one grid. 0, or 1 when
// the working page cannot be made.
int ConvertLayoutPage(CZqOOXMLExcelWorkSheet* sheet, CZqDocPage* page, CZqDocDocument* doc, uint32_t flags,
                      float value);
