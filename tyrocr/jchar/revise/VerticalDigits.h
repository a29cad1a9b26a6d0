// Re-readings of vertical results: squarish doubtful boxes read again as a
// short horizontal line of digits (numbers set across a column), and the
// spreading of the Latin-run mark over the records next to a marked run.
#pragma once
#include "jchar/revise/ReReadServices.h"

// The record mark of a possible Latin run (the centre-of-rect word).
constexpr uint16_t kEngRunMark = 0x300;

// The horizontal reading of a box of a vertical result, with recognition
// narrowed to the digits.
class IDigitReader {
 public:
  virtual ~IDigitReader() = default;
  // The digits are the only targets until PopDigits; false: not narrowed.
  virtual bool PushDigits() = 0;
  virtual void PopDigits() = 0;
  // The box read as horizontal text on a copy of the page; null: nothing.
  virtual _TYRCandInf* RecogSubImage(const TYR::ITYRRect& rect) = 0;
};

// Returns the chain (a new head when its first record was replaced).
// Nothing in speed mode or when digits are not fully targeted. A failed
// allocation ends the step with the chain as it stands and sets
// *outOfMemory (when given): the caller fails the reading.
_TYRCandInf* RecogVerticalDigits(bool speedMode, uint32_t fullTargets, int minCharSize, IDigitReader& reader,
                                 _TYRCandInf* chain, bool* outOfMemory = nullptr);
void SpreadEngMark(_TYRCandInf* chain);
