// The library's process-wide state: the two engines and the flags that
// tie its functions together. No locks: callers use one thread.
#pragma once
#include <cstdint>

namespace ocrgate {

struct State {
  double lastAngle = 0.0;            // radians, the last automatic skew detection
  unsigned releasedMemSize = 0;      // what the last terminate reported
  bool modeSetByCaller = false;      // TYRSetProcMode until the next terminate
  bool iterationWithDate = false;    // which dictionary iteration runs
  bool keepUserChars = false;        // printed recognition, class bit 0x4000
  bool keepHandUserChars = false;    // hand-written recognition
  int pendingPostMode = -1;          // applied to each new engine; -1 none
};

State& Globals();

}  // namespace ocrgate
