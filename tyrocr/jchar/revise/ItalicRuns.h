// Italic re-reading: runs of badly read characters of a horizontal result
// are read again upright (sheared by the italic slant) and replace the run
// when the upright reading is clearly better.
#pragma once
#include "jchar/revise/ReReadServices.h"

// Record status bit of the records that came from this step.
constexpr uint16_t kItalicReadBit = 0x0002;

// Whether a record is read well enough to be left alone.
bool IsSureChar(const _TYRCandInf* r);
// Mode 0: the mean distance of a new chain from first to its end; mode 1:
// of an old run from first up to (not including) end; any other mode: the
// plain mean of every record. 32767 when no record counts.
int MeanDistance(const _TYRCandInf* first, const _TYRCandInf* end, int mode);
// The upright reading of the run first..end (end excluded) whose union is
// runRect, in the run rectangle's coordinates; null when it is not good
// enough.
_TYRCandInf* RecogItalicRun(IItalicReader& reader, const TYR::ITYRRect& runRect, const _TYRCandInf* first,
                            const _TYRCandInf* end);
// Runs only while `italic` is set and clears it (the caller's RestoreModes
// sets it back). An engine fault outside the reading of a run ends the walk
// and returns the chain as it stands; so does a failed allocation, which
// also sets *outOfMemory (when given): the caller fails the reading.
_TYRCandInf* ReadItalicRuns(bool& italic, int minCharSize, IItalicReader& reader, _TYRCandInf* chain,
                            bool* outOfMemory = nullptr);
