// Sequence numbers taken from, and given back to, the settings file under
// the user's lock.
#include "app/sequence_number.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "app/launch_job_info.h"
#include "app/launch_job_manager.h"
#include "device/error_log.h"
#include "device/qd_io_lock.h"
#include "platform/sync.h"

namespace {

constexpr char kLockName[] = "Rk5SequenceNumber";
// A holder keeps the lock while it reads and writes one value of the
// settings file; far longer means that it hangs.
constexpr int kLockWaitMs = 10000;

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
  for (int waited = 0;; waited += 5) {
    errno = 0;
    // The device locks' lock files serve as well: one per name, in the
    // private runtime folder.
    if (QdIoLock* lock = QdIoLock::AcquireFile(kLockName)) {
      lock_ = lock;
      held_ = true;
      return;
    }
    if (errno == EACCES) {
      held_ = true;  // no private folder to lock in: nothing else can be kept out
      return;
    }
    if (errno != EWOULDBLOCK || waited >= kLockWaitMs) break;
    platform::Sleep(5);
  }
  WriteErrorLog(nullptr, "SequenceNumberLock - flock:errno=%d", errno);
}

SequenceNumberLock::~SequenceNumberLock() { delete lock_; }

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
