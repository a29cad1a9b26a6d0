// Counts the calls of umask() made in the test program (see umask_calls.h).
#include "umask_calls.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {
std::atomic<int> g_calls{0};
}  // namespace

// Takes the place of the C library's umask() for the program's own code.
extern "C" mode_t umask(mode_t mask) noexcept {
  g_calls.fetch_add(1);
  return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace umasktest {

int UmaskCalls() { return g_calls.load(); }

}  // namespace umasktest
