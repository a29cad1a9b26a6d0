// Records of the text-line segmentation: run entries of the line cut-out,
// base boxes, line records and the line set of one area. All coordinates
// are inclusive int16 page pixels. Run entries and base boxes live in block
// arrays (MemBlk) that are emptied at once; line records come one by one
// from the controller's memory manager.
#pragma once
#include <cstdint>

#include "preproc/mono/MemBlk.h"
#include "preproc/mono/TYRLabel.h"

// One run of a projection profile across the writing direction: for a
// horizontal area rows near..far (top first), for a vertical area columns
// near..far (left first).
struct _LnCoord {
  int16_t far;
  int16_t nearb;
  _LnCoord* next;
};

// The block array of run entries; its entries come zeroed.
class LnCoodBlock : public MemBlk<_LnCoord> {};

// Base-box flags (set by the line box marking).
enum : uint16_t {
  BSBOX_COUNT = 0x000F,       // narrow characters in the box (3..16)
  BSBOX_TAKEN = 0x0001,       // while marking: taken into a small-mark group
  BSBOX_DOTCHAR = 0x0080,     // a dot-leader group the dictionary can read
  BSBOX_UPPERMARK = 0x0400,   // small box in the upper half of the line
  BSBOX_LOWERMARK = 0x0800,   // small box in the lower half of the line
  BSBOX_HEIGHTMATCH = 0x1000, // height 86..114 % of the line's
  BSBOX_WIDTHMATCH = 0x2000,  // width 86..114 % of the line's
  BSBOX_LAST = 0x4000,        // last box of a run or dot group
  BSBOX_FIRST = 0x8000,       // first box of a run or dot group
};

// One base box: the union of the out-boxes of a line that overlap along
// the writing direction; parts is the box's own piece of the line's
// out-box chain (the last part's next is null).
struct _BSBOX {
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
  uint16_t flags;
  _BSBOX* next;
  _OUTBOX* parts;
};

// Line flags.
enum : uint16_t {
  LINE_INDENT = 0x00FF,     // indent class
  LINE_TALL = 0x0100,       // extent across above 1.5 line pitches
  LINE_THIN = 0x0200,       // extent across 66 pixels or less
  LINE_SHORTRUN = 0x0400,   // a short run of other-sized boxes was cut out
  LINE_CLASSBITS = 0xE000,  // shape class: 0x2000 narrow, 0x4000 wide,
                            // 0x6000 double width, 0x8000 half width
};

// One text line (or one segment of a line). The bounds across the writing
// direction have the slope taken out at the area's origin: far/near are
// bottom/top of a horizontal line, right/left of a vertical one.
struct TYRSegLine {
  int16_t far0;  // first pair: a copy of the second, set together with it
  int16_t near0;
  int16_t far1;  // second pair: the current bounds
  int16_t near1;
  int16_t maxExtent;  // largest extent along the line of one character
  int16_t widthVal;   // character width (horizontal: expected; vertical: widest box)
  int16_t heightVal;  // character height (horizontal: tallest box; vertical: expected)
  int16_t pitch;      // character pitch along the line
  uint16_t flags;
  _OUTBOX* outBoxes;    // the line's out-boxes until its base boxes are built
  _BSBOX* baseBoxes;    // the line's base boxes
  TYRSegLine* nextSeg;  // next segment of the same line
  TYRSegLine* nextLine; // next line (top to bottom, or right to left)

  void SetBounds(int nearb, int farb) {
    near0 = near1 = static_cast<int16_t>(nearb);
    far0 = far1 = static_cast<int16_t>(farb);
  }
};

// The lines of one area with the cursor of the line recogniser.
struct TYRSegLineSet {
  int16_t count;
  bool horizontal;
  int16_t slope;  // tangent x 10000
  TYRSegLine* first;
  TYRSegLine* current;
  int16_t lastSize;
  int16_t nextGap;
  int16_t lastFlags;
  _BSBOX* anchor;
  _BSBOX* segFirstBox;
};

// The slope offset across the line of a point at distance d along it.
inline int SlopeShift(int d, int slope) { return (d * slope + 5000) / 10000; }
