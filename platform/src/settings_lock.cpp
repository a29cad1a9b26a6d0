// The settings lock: a turn among the threads of the process, then flock
// on the lock file among processes. The turn is a plain mutex tried in a
// timed loop (a timed mutex's wait is not seen by ThreadSanitizer here).
#include "platform/settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// One lock file's state in the process. The fields are guarded by `mutex`;
// the thread in `owner` holds the lock `depth` times, through `fd`.
struct LockState {
  std::mutex mutex;
  std::thread::id owner;
  int depth = 0;
  int fd = -1;
};

LockState& StateOf(const std::string& lockFile) {
  static std::mutex mutex;
  // Never destroyed: a thread may still take a lock while the process ends.
  static auto* states = new std::map<std::string, std::unique_ptr<LockState>>;
  std::lock_guard<std::mutex> guard(mutex);
  std::unique_ptr<LockState>& state = (*states)[lockFile];
  if (!state) state = std::make_unique<LockState>();
  return *state;
}

// The lock file, made when missing; one the user may not write (a
// read-only share, another owner's) is locked through a read-only open.
int OpenLockFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    const int error = errno;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) errno = error;
  }
  return fd;
}

// flock until the deadline: 0, or the error.
int LockAcrossProcesses(int fd, Clock::time_point deadline) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (Clock::now() >= deadline) return ETIMEDOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

SettingsLock::SettingsLock(const std::string& lockFile, int waitMs) : lockFile_(lockFile) {
  LockState& state = StateOf(lockFile);
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
  const std::thread::id me = std::this_thread::get_id();
  // This thread's turn in the process (again, when it holds the lock).
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(state.mutex);
      if (state.depth > 0 && state.owner == me) {
        ++state.depth;
        return;
      }
      if (state.depth == 0) {
        state.owner = me;
        state.depth = 1;
        break;
      }
    }
    if (Clock::now() >= deadline) {
      error_ = ETIMEDOUT;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The turn is this thread's: the other threads wait in the loop above
  // while it waits for the other processes.
  const int fd = OpenLockFile(lockFile);
  error_ = fd < 0 ? errno : LockAcrossProcesses(fd, deadline);
  std::lock_guard<std::mutex> guard(state.mutex);
  if (error_ == 0) {
    state.fd = fd;
    return;
  }
  if (fd >= 0) ::close(fd);
  state.depth = 0;
  state.owner = std::thread::id();
}

SettingsLock::~SettingsLock() {
  if (error_ != 0) return;
  LockState& state = StateOf(lockFile_);
  std::lock_guard<std::mutex> guard(state.mutex);
  if (--state.depth > 0) return;
  // Closing the descriptor ends the flock; the lock file stays.
  ::close(state.fd);
  state.fd = -1;
  state.owner = std::thread::id();
}

}  // namespace platform
