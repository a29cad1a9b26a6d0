// The scan context that a termination request stops. The request arrives
// on the watcher thread of termination requests while the job's own thread
// makes and destroys the context: the two meet only under this object's
// lock, so that a request never reaches a context being destroyed.
#pragma once
#include <mutex>

struct RK5_SCAN_CONTEXT;

class RunStopper {
 public:
  void Attach(RK5_SCAN_CONTEXT* context);
  // Forgets the context; once it returns no Stop uses it any more, and the
  // context may be destroyed.
  void Detach();
  // Ends the attached context's run as a failed step ends it, keeping every
  // sheet fed (Rk5_StopScan); false when no context is attached.
  bool Stop();

 private:
  std::mutex mutex_;
  RK5_SCAN_CONTEXT* context_ = nullptr;
};
