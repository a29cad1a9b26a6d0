// The library's 40-byte process-mode record and the engine's 36-byte one.
#pragma once
#include "engine/TYREngineTypes.h"
#include "ocrgate/ocrgate.h"

namespace ocrgate {

// The engine record built from a caller's record: size 36, base flag and
// option 0, every byte the caller's record does not fill 0.
tagTYRProcMode ToEngineMode(const _TYR_PROCMODE& mode);
// The caller's record filled from an engine record (the caller's size is
// kept unless it is 0 or less, which becomes 40).
void FromEngineMode(const tagTYRProcMode& engine, _TYR_PROCMODE& mode);

}  // namespace ocrgate
