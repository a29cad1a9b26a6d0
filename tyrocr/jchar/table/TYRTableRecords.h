// The table engine's result records. A TYR_TABLECTL and everything hanging
// from it (line lists, line tables, segments, cells, their candidate chains
// and the lone-line array) is one tree of zero-filled blocks from the memory
// manager of the engine that made it; the tree lives until
// ITYRTableEngine::DestroyTbl (or FreeTblInf / ClearTblInf) frees it with
// TYR2MemFree. Other libraries read these records directly: field order and
// widths are fixed; pointers are native.
//
// Coordinates are 16-bit pixels relative to the table origin (x, y of the
// TYR_TABLECTL), except the rotation centre, which is in page coordinates.
//
// Colour bytes: the recognition engine's colour pass may store the colour of
// a segment in TYR_line::colour, of a cell in TYR_Cell::colour and of a lone
// line in TYR_AloneLine::colour. The table engine leaves them zero.
#pragma once
#include <cstdint>

#include "velko/cand/TYRFreeCandInf.h"

struct _TYR_lineTable;
struct TYR_Cell;

// A cell's box field: 0 as made, 1 still to be labelled, else the chain.
constexpr intptr_t kTYRCellToLabel = 1;

// Segment kinds.
enum : uint8_t {
  TYR_LINE_FRAME = 0,      // frame segment added by the cell building (no ink)
  TYR_LINE_SOLID = 1,
  TYR_LINE_DASHED = 2,
  TYR_LINE_CONFIRMED = 4,  // merged from a second finding; takes no more
  TYR_LINE_BROKEN = 5,     // accepted from few breaks, or a piece
  TYR_LINE_SEPARATOR = 100,
};

// One segment of a ruled line, from one crossing to the next.
struct TYR_line {
  _TYR_lineTable* startLine;  // crossing line at the start, or null
  _TYR_lineTable* endLine;    // crossing line at the end, or null
  int16_t x1, y1, x2, y2;     // measured end points (never negative)
  uint8_t kind;
  uint8_t thickness;
  uint8_t reserved[2];
  TYR_Cell* cell;     // horizontal lines: cell whose upper edge starts here
  uint8_t colour[8];  // for the recognition engine's colour pass
};

// One ruled line: its segments along the line and its de-skewed position.
struct _TYR_lineTable {
  TYR_line* seg[128];
  int16_t count;
  int16_t position;  // y of a horizontal line, x of a vertical one
};

// A list of ruled lines of one direction, sorted by position.
struct _TYR_lineList {
  _TYR_lineTable* line[256];
  int16_t count;
  int16_t reserved;
};

// One cell, hung from the segment where its upper edge begins.
struct TYR_Cell {
  intptr_t boxes;                 // 0 made, 1 to be labelled, else _OUTBOX*
  _TYR_CandInfW* candidates;      // recognition result, owned by the table
  int16_t x, y, width, height;    // positions of the enclosing lines
  int16_t ulx, uly, urx, ury;     // inner corners
  int16_t llx, lly, lrx, lry;
  int16_t direction;              // 0 horizontal, 1 vertical, 2 to decide
  uint8_t engine[2];              // the recognition engine's two bytes
  uint8_t colour[4];              // for the recognition engine's colour pass
};

// A straight line inside the table that is not part of the grid.
struct TYR_AloneLine {
  int16_t x1, y1, x2, y2;       // on the table's axes
  int16_t mx1, my1, mx2, my2;   // measured, never negative
  uint8_t kind;                 // 1 solid, 2 dashed
  uint8_t thickness;
  uint8_t colour[6];            // for the recognition engine's colour pass
};

constexpr int kTYRMaxLines = 256;
constexpr int kTYRMaxSegments = 128;
constexpr int kTYRMaxAloneLines = 100;

// The table result.
struct TYR_TABLECTL {
  _TYR_lineList* vLines;  // vertical lines, by x
  _TYR_lineList* hLines;  // horizontal lines, by y
  int16_t x, y, width, height;
  int32_t cosine;  // x 10000
  int32_t sine;    // x 10000, 0 without skew
  int16_t centreX, centreY;  // page coordinates
  int16_t charSize;
  int16_t aloneCount;
  TYR_AloneLine* alone;  // 100 entries
  uint8_t reserved[16];
};

static_assert(sizeof(TYR_AloneLine) == 24, "TYR_AloneLine holds no pointer");
