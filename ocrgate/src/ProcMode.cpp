/*
 * Translates process-mode settings field by field between the caller's record and the engine's,
 * with the caller's size deciding whether the last fields take part.
 */
#include "ProcMode.h"

namespace ocrgate {

tagTYRProcMode ToEngineMode(const _TYR_PROCMODE& mode) {
  tagTYRProcMode e{};
  e.size = 36;
  const int32_t c = mode.sizeClass;
  // A size class other than 1, 3 or 5 becomes 3.
  e.sizeClass = (c == 1 || c == 3 || c == 5) ? c : 3;
  // Only exactly 1 switches a flag on; 2 or -1 counts as off.
  e.speedMode = mode.speedMode == 1;
  e.secondDic = mode.secondDic == 1;
  e.italic = mode.italic == 1;
  e.ruby = mode.ruby == 1;
  e.lowResolution = mode.lowResolution == 1;
  e.postMode = mode.postMode;
  e.cancelLine = mode.cancelLine == 1;
  e.reserved[0] = mode.size >= 40 ? mode.reserved0 : 0;  // sign-extended
  return e;
}

void FromEngineMode(const tagTYRProcMode& e, _TYR_PROCMODE& mode) {
  if (mode.size <= 0) mode.size = 40;
  mode.sizeClass = e.sizeClass;
  mode.speedMode = e.speedMode ? 1 : 0;
  mode.secondDic = e.secondDic ? 1 : 0;
  mode.italic = e.italic ? 1 : 0;
  mode.ruby = e.ruby ? 1 : 0;
  mode.lowResolution = e.lowResolution ? 1 : 0;
  mode.postMode = e.postMode;
  mode.cancelLine = e.cancelLine ? 1 : 0;
  mode.option = e.option > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(e.option);
  // A caller's record that declares fewer than 40 bytes must not be written past its end.
  if (mode.size >= 40) {
    mode.baseFlag = e.baseFlag ? 1 : 0;
    mode.reserved0 = static_cast<int8_t>(e.reserved[0]);
  }
}

}  // namespace ocrgate
