// The reaper of started programs.
#include "job/child_reaper.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Kept for the whole life of the process: the reaper thread may still run
// while static objects are destroyed at exit.
struct Reaper {
  std::mutex lock;
  std::vector<int> pids;
  bool running = false;
};

Reaper& State() {
  static Reaper* reaper = new Reaper;
  return *reaper;
}

// True once the child has ended and was reaped, or is no child of ours.
bool Ended(int pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) != 0;
}

void Poll() {
  Reaper& r = State();
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(r.lock);
      r.pids.erase(std::remove_if(r.pids.begin(), r.pids.end(), Ended), r.pids.end());
      if (r.pids.empty()) {
        r.running = false;
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

void ReapWhenEnded(int pid) {
  if (pid <= 0) return;
  Reaper& r = State();
  std::lock_guard<std::mutex> guard(r.lock);
  r.pids.push_back(pid);
  if (!r.running) {
    r.running = true;
    std::thread(Poll).detach();
  }
}

int UnreapedChildren() {
  Reaper& r = State();
  std::lock_guard<std::mutex> guard(r.lock);
  return static_cast<int>(r.pids.size());
}
