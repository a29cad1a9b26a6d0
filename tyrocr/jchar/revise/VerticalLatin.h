// Latin runs of vertical results: the marked runs of a column are cut out,
// turned a quarter turn and read as horizontal text, by the Latin engine
// when the controller has one, else by the controller itself.
#pragma once
#include "jchar/revise/ReReadServices.h"

// The segmenter's side of the re-reading: recognition narrowed to the
// alphabet, and the cut and turn of the page.
class ITurnedRunReader {
 public:
  virtual ~ITurnedRunReader() = default;
  virtual bool PushAlphabet() = 0;
  virtual void PopAlphabet() = 0;
  virtual int PageWidth() = 0;
  virtual int PageHeight() = 0;
  // Cuts rect out of the page and turns it a quarter turn counter-clockwise
  // (its right edge becomes the top), then reads the whole turned image as
  // one horizontal line: through latin when given, else by the controller.
  // The reading is in the turned image's coordinates (null: nothing read).
  // False when the part could not be cut out.
  virtual bool ReadTurned(const TYR::ITYRRect& rect, ILatinReader* latin, _TYRCandInf*& reading) = 0;
};

// A record of the turned part (cut at left L, top T, width W before the
// turn) back in page coordinates.
void MapTurnedBack(TYR::ITYRRect& r, int left, int top, int width);

// Returns the chain (a new head when its first record was replaced).
// latin may be null or not enabled: the controller then reads. A failed
// allocation ends the step with the chain as it stands and sets
// *outOfMemory (when given): the caller fails the reading.
_TYRCandInf* RecogVerticalLatinRuns(bool speedMode, uint32_t fullTargets, ILatinReader* latin, ITurnedRunReader& reader,
                                    _TYRCandInf* chain, bool* outOfMemory = nullptr);
