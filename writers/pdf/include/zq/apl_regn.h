// Region records: one recognised page as it travels from the conversion
// driver to the writers. A page is a list of _APL_REGN records linked by
// `next`; a table region carries a table block with rows x columns _APL_CELL
// records; text regions and cells carry _TYR_CandInf chains. The producer
// (the conversion driver) owns every record and frees the list after the
// page; readers must not keep pointers into it.
// Field order and widths follow the 32-bit layout (region 244 bytes, cell
// 228 bytes, table block 44 bytes); pointers are native and the records
// grow around them. The pointer-free parts keep their exact sizes.
#pragma once
#include <cstddef>
#include <cstdint>
#include "zq/tyr_candinf.h"

// Display attributes of a region or a cell (124 bytes).
struct _APL_DISPATTR {
  int16_t direction;      // 2 vertical; valid 0..3
  int16_t lineType[4];    // top, bottom, left, right (0 or 100: no line)
  int16_t lineWidth[4];   // top, bottom, left, right, pixels
  int16_t attrCode1;      // valid 0..4
  int16_t attrCode2;      // valid 0..4
  int16_t reserved22;
  char faceName[32];      // NUL-terminated Shift-JIS
  int32_t fontSize;       // tenths of a point
  int32_t style;          // 0x1 bold, 0x2 italic, 0x4 underline, 0x8 strike-out
  int16_t reserved64[2];
  int32_t reserved68;
  int32_t charSpacing;    // pixels, 0 or more
  int32_t lineSpacing;    // pixels, 0 or more
  uint32_t color;         // 0x00RRGGBB
  uint32_t lineColor[4];  // top, bottom, left, right, 0x00RRGGBB
  uint32_t bgColor;       // 0x00RRGGBB
  uint8_t reserved104[20];
};
static_assert(sizeof(_APL_DISPATTR) == 124);

// The attribute block that a region holds at 20 and a cell repeats at 8
// (76 bytes).
struct _APL_ATTRBLOCK {
  int16_t kind;           // 1 text, 2 table, 3 picture, 4 figure (0 and 5 read as text)
  int16_t attrCode;
  int16_t direction;      // 1 horizontal, 2 vertical, 0 none
  int16_t reserved6;
  int32_t attrWord;
  int16_t charSettings[7];
  uint8_t reserved26[22];
  int32_t runFlag;        // 0 from every producer; tested by the PDF text layer
  uint8_t reserved52[24];
};
static_assert(sizeof(_APL_ATTRBLOCK) == 76);

struct _APL_RECT16 {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
};
static_assert(sizeof(_APL_RECT16) == 8);

// A ruled line outside a table's grid; a list in one allocation.
struct _APL_ALONELINE {
  int16_t x1, y1, x2, y2;
  int16_t lineType;
  int16_t lineWidth;
  _APL_ALONELINE* next;
  uint8_t reserved[20];
};

struct _APL_CELL {
  _APL_RECT16 rect;       // relative to the table's origin; zero when merged away
  _APL_ATTRBLOCK attr;
  _APL_DISPATTR dispAttr;
  _TYR_CandInf* recogPr;  // the cell's candidate chain, or null
  void* reserved212;
};

// Table block of a table region.
struct _APL_TABLE {
  _APL_RECT16 rect;       // the table's rectangle in page pixels
  int16_t rows;
  int16_t columns;
  _APL_ALONELINE* lines;  // first alone line, or null
  _APL_CELL* cellPr;      // rows x columns cells, row by row
  uint8_t reserved20[24];
};

struct _APL_REGN {
  _APL_RECT16 rect;
  int32_t reserved8;
  int32_t reserved12;
  int32_t reserved16;     // 1 from the driver
  _APL_ATTRBLOCK attr;    // kind, direction, run flag, ...
  int16_t xRes;           // dpi; 0 reads as 400
  int16_t yRes;
  union {
    _APL_TABLE* tablePr;        // table region
    const uint8_t* figurePr;    // figure region: the drawing operators
    void* ptr;
  } extInf;
  void* recogPr;          // text: _TYR_CandInf chain; table: the engine's table structure
  _APL_REGN* next;        // null ends the list
  uint32_t reserved112;
  _APL_DISPATTR dispAttr;
  uint32_t reserved240;
};

// The fields before the first pointer keep their 32-bit offsets.
static_assert(offsetof(_APL_REGN, attr) == 20 && offsetof(_APL_REGN, xRes) == 96 && offsetof(_APL_REGN, yRes) == 98);
static_assert(offsetof(_APL_CELL, attr) == 8 && offsetof(_APL_CELL, dispAttr) == 84);
static_assert(offsetof(_APL_TABLE, rows) == 8 && offsetof(_APL_TABLE, columns) == 10);
static_assert(offsetof(_APL_ATTRBLOCK, direction) == 4 && offsetof(_APL_ATTRBLOCK, charSettings) == 12 &&
              offsetof(_APL_ATTRBLOCK, runFlag) == 48);
static_assert(offsetof(_APL_DISPATTR, faceName) == 24 && offsetof(_APL_DISPATTR, charSpacing) == 72 &&
              offsetof(_APL_DISPATTR, color) == 80 && offsetof(_APL_DISPATTR, bgColor) == 100);

// Region kinds as records carry them.
inline constexpr int16_t APL_KIND_TEXT = 1;
inline constexpr int16_t APL_KIND_TABLE = 2;
inline constexpr int16_t APL_KIND_PICTURE = 3;
inline constexpr int16_t APL_KIND_FIGURE = 4;
