/*
 * Holds the jobs in a fixed table of slots and, per thread, a pointer to the job that thread has
 * bound. BindJob sets the pointer, CurrentJob reads it without the lock, and EndJob empties the
 * slot and deletes the temporary files.
 */
#include "pdf_job.h"

#include <unistd.h>

#include <array>

#include "pdf_term.h"

namespace zqpdf {

namespace {

std::array<std::unique_ptr<CPdfJob>, ZQPDF_MAX_JOBS>& Slots() {
  static std::array<std::unique_ptr<CPdfJob>, ZQPDF_MAX_JOBS> slots;
  return slots;
}

thread_local CPdfJob* tCurrent = nullptr;

}  // namespace

std::recursive_mutex& JobLock() {
  static std::recursive_mutex lock;
  return lock;
}

CPdfJob* BindJob(int index, bool create) {
  std::lock_guard<std::recursive_mutex> lock(JobLock());
  // Cleared first, so a bad index does not leave the previous job bound.
  tCurrent = nullptr;
  if (index < 0 || index >= ZQPDF_MAX_JOBS) return nullptr;
  auto& slot = Slots()[index];
  if (!slot && create) slot = std::make_unique<CPdfJob>();
  tCurrent = slot.get();
  return tCurrent;
}

CPdfJob* CurrentJob() { return tCurrent; }

void UnbindJob() { tCurrent = nullptr; }

int EndJob(int index, int code) {
  // Moving the job out under the lock lets the file deletion and the destructor run after this
  // scope has released it. Ending an empty slot just returns the code.
  std::unique_ptr<CPdfJob> job;
  {
    std::lock_guard<std::recursive_mutex> lock(JobLock());
    if (index >= 0 && index < ZQPDF_MAX_JOBS) job = std::move(Slots()[index]);
    tCurrent = nullptr;
  }
  if (!job) return code;
  if (job->doc) DiscardDocument(*job->doc, job->highestPage);
  if (!job->tempPath.empty()) ::unlink(job->tempPath.c_str());
  job->opened = false;
  return code;
}

}  // namespace zqpdf
