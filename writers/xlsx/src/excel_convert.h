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

// The region's lines as runs of the cell, line breaks between them. A
// scale below 1 makes every size that much smaller, cut down to half
// points.
void AddRegionRuns(CZqOOXMLExcelCell* cell, CZqDocRegionCharacter* region, CZqDocDocument* doc, int yres,
                   uint32_t flags, float value, double scale = 1);
// The height a stacked cell (text rotation 255) spends on each character,
// in ems: a line's height, which in the faces that stand in for the
// Japanese ones reaches a good 1.4 em.
inline constexpr double kStackedLineEm = 1.5;
// How far down a stacked cell draws the region's longest line, in pixels
// at the resolution; a fixed size above 0 stands for every font's.
double StackedLength(CZqDocDocument* doc, CZqDocRegionCharacter* region, int yres, double fixedSize = 0);
// Table mode: the page's first region, a table, cell for cell. 0.
int ConvertTablePage(CZqOOXMLExcelWorkSheet* sheet, CZqDocPage* page, CZqDocDocument* doc, uint32_t flags,
                     float value);
// Layout mode: every text line and table cell on one grid. 0, or 1 when
// the working page cannot be made.
int ConvertLayoutPage(CZqOOXMLExcelWorkSheet* sheet, CZqDocPage* page, CZqDocDocument* doc, uint32_t flags,
                      float value);
