// Sequence numbers taken from, and given back to, the settings file under
// the user's lock.
#include "app/sequence_number.h"

#include <cstdint>
#include <string>

#include "app/launch_job_info.h"
#include "app/launch_job_manager.h"
#include "platform/profile.h"

namespace {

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

bool TakeSequenceNumber(CLaunchJobManager* jobs, int slot, CLaunchJobInfo* job, SequenceNumber* taken,
                        int* lockError) {
  if (lockError) *lockError = 0;
  if (!jobs) {
    *taken = NextSequenceNumber(job->PrefixNumberStart, job->PrefixNumberDigit);
    job->PrefixNumberStart = taken->next;
    return true;
  }
  // The number is read and the next one stored under the lock, which the
  // writes below take again.
  const platform::ProfileLock lock(jobs->FileName);
  if (lock.Error() != 0) {
    if (lockError) *lockError = lock.Error();
    return false;
  }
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
  const platform::ProfileLock lock(jobs->FileName);
  if (lock.Error() != 0) return;  // the number stays unused: a gap, never a number used twice
  CLaunchJobInfo* record = StoreRecord(jobs, slot, job);
  if (!record) return;
  if (jobs->RefreshSequenceStart(slot) == taken.next) jobs->StoreSequenceStart(slot, taken.number);
  job->PrefixNumberStart = record->PrefixNumberStart;
}
