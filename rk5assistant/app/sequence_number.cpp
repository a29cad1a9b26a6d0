// Sequence numbers taken from, and given back to, the settings file under
// the user's lock.
#include "app/sequence_number.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/launch_job_info.h"
#include "app/launch_job_manager.h"
#include "device/error_log.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sync.h"

namespace {

constexpr char kLockName[] = "Rk5SequenceNumber";
// A holder keeps the lock while it reads and writes one value of the
// settings file; far longer means that it hangs.
constexpr int kLockWaitMs = 10000;

// The threads of the process take turns through the mutex; processes
// through flock on the lock file, whose descriptor stays open (for the
// runtime folder it was opened in).
std::timed_mutex g_turn;
int g_lockFile = -1;       // under g_turn
std::string g_lockPath;    // under g_turn

// The lock file's descriptor, opened when needed; -1 when there is none.
int LockFile() {
  const std::string folder = platform::GetRuntimeFolder();
  const std::string path = folder.empty() ? std::string() : platform::JoinPath(folder, kLockName);
  if (path != g_lockPath && g_lockFile >= 0) {
    close(g_lockFile);
    g_lockFile = -1;
  }
  g_lockPath = path;
  if (g_lockFile < 0 && !path.empty())
    g_lockFile = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  return g_lockFile;
}

// The store's record of the slot, `job` copied into it first when the
// caller holds a record of its own.
CLaunchJobInfo* StoreRecord(CLaunchJobManager* jobs, int slot, CLaunchJobInfo* job) {
  if (jobs->GetJob(slot) != job) jobs->SetJob(*job, slot);
  return jobs->GetJob(slot);
}

}  // namespace

SequenceNumber NextSequenceNumber(int start, int digits) {
  if (digits < 1) digits = 3;
  SequenceNumber n;
  n.number = start == 0 ? 1 : start;
  const long long next = static_cast<long long>(n.number) + 1;
  n.next = std::to_string(next).size() > static_cast<size_t>(digits) || next > INT32_MAX ? 0 : static_cast<int>(next);
  return n;
}

SequenceNumberLock::SequenceNumberLock() {
  if (!g_turn.try_lock_for(std::chrono::milliseconds(kLockWaitMs))) {
    WriteErrorLog(nullptr, "SequenceNumberLock - held in this program for %d ms", kLockWaitMs);
    return;
  }
  turn_ = true;
  const int fd = LockFile();
  if (fd < 0) {
    // No lock file can be had (no private folder to lock in, say): other
    // programs cannot be kept out, and the numbers work as they did.
    WriteErrorLog(nullptr, "SequenceNumberLock - open:errno=%d", errno);
    held_ = true;
    return;
  }
  for (int waited = 0;; waited += 5) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      locked_ = held_ = true;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      WriteErrorLog(nullptr, "SequenceNumberLock - flock:errno=%d", errno);
      held_ = true;
      return;
    }
    if (waited >= kLockWaitMs) break;
    platform::Sleep(5);
  }
  WriteErrorLog(nullptr, "SequenceNumberLock - flock:held elsewhere for %d ms", kLockWaitMs);
}

SequenceNumberLock::~SequenceNumberLock() {
  if (locked_) flock(g_lockFile, LOCK_UN);
  if (turn_) g_turn.unlock();
}

bool TakeSequenceNumber(CLaunchJobManager* jobs, int slot, CLaunchJobInfo* job, SequenceNumber* taken) {
  if (!jobs) {
    *taken = NextSequenceNumber(job->PrefixNumberStart, job->PrefixNumberDigit);
    job->PrefixNumberStart = taken->next;
    return true;
  }
  SequenceNumberLock lock;
  if (!lock.Held()) return false;
  CLaunchJobInfo* record = StoreRecord(jobs, slot, job);
  if (!record) return false;
  const SequenceNumber n = NextSequenceNumber(jobs->RefreshSequenceStart(slot), job->PrefixNumberDigit);
  const bool stored = jobs->StoreSequenceStart(slot, n.next);
  job->PrefixNumberStart = record->PrefixNumberStart;
  if (!stored) return false;
  *taken = n;
  return true;
}

void GiveSequenceNumberBack(CLaunchJobManager* jobs, int slot, CLaunchJobInfo* job, const SequenceNumber& taken) {
  if (!jobs) {
    job->PrefixNumberStart = taken.number;
    return;
  }
  SequenceNumberLock lock;
  if (!lock.Held()) return;  // the number stays unused: a gap, never a number used twice
  CLaunchJobInfo* record = StoreRecord(jobs, slot, job);
  if (!record) return;
  if (jobs->RefreshSequenceStart(slot) == taken.next) jobs->StoreSequenceStart(slot, taken.number);
  job->PrefixNumberStart = record->PrefixNumberStart;
}
