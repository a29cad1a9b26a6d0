// Helpers of the engine operations: how a processor fault met during an
// operation is handled (reported to the event log, then passed on or
// dropped, as each operation's rule says), and the logger that takes the
// debug images of the engine (level 2 and above with bit 0x20 set).
#pragma once
#include "engine/TYREngine.h"
#include "velko/crash/CSEHException.h"
#include "velko/debug/ITYRDebug.h"

namespace engine {

// Runs f; a fault is reported and passed on.
template <class F>
auto ReportingFaults(F f) -> decltype(f()) {
  try {
    return f();
  } catch (CSEHException& e) {
    e.EventLog(false, __FILE__, __LINE__);
    throw;
  }
}

// Runs f; a fault is reported and dropped.
template <class F>
void SwallowingFaults(F f) {
  try {
    f();
  } catch (CSEHException& e) {
    e.EventLog(false, __FILE__, __LINE__);
  }
}

inline ITYRDebugEx* ImageLogger() {
  ITYRDebug* log = IEngineBase::GetDebug();
  if (log == nullptr || (log->GetLevel() & 0x20) == 0 || log->Level() < 2) return nullptr;
  return dynamic_cast<ITYRDebugEx*>(log);
}

}  // namespace engine
