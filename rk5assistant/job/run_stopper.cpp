// The scan context that a termination request stops.
#include "job/run_stopper.h"

#include "scan/rk5_scan_context.h"

// Holds one mutex through the whole stop call, so Detach waits for a running Rk5_StopScan before
// the context can be destroyed.
void RunStopper::Attach(RK5_SCAN_CONTEXT* context) {
  std::lock_guard<std::mutex> lock(mutex_);
  context_ = context;
}

void RunStopper::Detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  context_ = nullptr;
}

bool RunStopper::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  return context_ && Rk5_StopScan(context_) == 1;
}
