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
// Table mode: the page's first region, a table, cell for cell. 0.
int ConvertTablePage(CZqOOXMLExcelWorkSheet* sheet, CZqDocPage* page, CZqDocDocument* doc, uint32_t flags,
                     float value);
// Layout mode: every text line and table cell on one grid. 0, or 1 when
// the working page cannot be made.
int ConvertLayoutPage(CZqOOXMLExcelWorkSheet* sheet, CZqDocPage* page, CZqDocDocument* doc, uint32_t flags,
                      float value);
