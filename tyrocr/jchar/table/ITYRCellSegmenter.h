// ITYRCellSegmenter: what the cell recognition uses of the engine's
// text-line segmenter (TYRJCharSeg of the segmentation library): a partial
// recognition of one area, line by line, its result, the measured line
// slope, the minimum character size, and the stamping of line rectangles
// into the result. The segmenter belongs to the recognition engine; the cell
// recognition only borrows it.
#pragma once
#include "platform/export.h"
#include "preproc/mono/TYRLabel.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class DLL_EXPORT ITYRCellSegmenter {
 public:
  virtual ~ITYRCellSegmenter();
  // Cuts the area into text lines (boxes null: labels the area itself).
  // No line from the given boxes: TYRExceptionJump.
  virtual void InitPartCharRecog(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* area, bool horizontal,
                                 _OUTBOX* boxes) = 0;
  // Recognises the next line; *progress gets the positions filled so far,
  // -1 when none remains. Returns the characters read in the step.
  virtual int PartCharRecog(int* progress) = 0;
  // Ends the partial recognition; the characters read (null when build is
  // false or no line was read), owned by the caller.
  virtual TYR::tagITYRCandInf* TermPartCharRecog(bool build, int postMode) = 0;
  // Slope of the last segmentation's text lines x 10000 (0: none).
  virtual int GetLineSlope() = 0;
  // Resolution in dots per inch x 14 / 300.
  virtual int MinCharSize() = 0;
  // Writes each line's bounding rectangle into its character records.
  virtual void SetCandLineRect(TYR::tagITYRCandInf* chain, bool horizontal, const TYR::ITYRRect* area) = 0;
};
