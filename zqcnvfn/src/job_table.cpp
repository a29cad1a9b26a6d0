// The job table and the per-thread page values.
#include "job_table.h"

#include <array>

#include "conv_ctrl.h"

namespace zqcnv {
namespace {

// Made on first use, so a caller's static constructors may start jobs;
// jobs still open when the library unloads are not freed.
struct Table {
  platform::CriticalSection tableLock;
  platform::CriticalSection engineCallLock;
  platform::CriticalSection folderLock;
  // An entry is null when free, the reserved marker once taken, or a job that the table owns and
  // FreeSlot deletes.
  std::array<CConvCtrl*, kJobSlots> jobs{};
  // A taken slot holds this until its job is put in.
  CConvCtrl* reserved = reinterpret_cast<CConvCtrl*>(&jobs);
};

Table& TheTable() {
  static Table table;
  return table;
}

// Each thread has its own copy, null and 0 until SetThreadPage runs on that same thread.
thread_local TYR::TYREngine* t_engine = nullptr;
thread_local int t_interfaceKind = 0;

}  // namespace

platform::CriticalSection& TableLock() { return TheTable().tableLock; }
platform::CriticalSection& EngineCallLock() { return TheTable().engineCallLock; }
platform::CriticalSection& FolderLock() { return TheTable().folderLock; }

int TakeSlot() {
  Table& t = TheTable();
  std::lock_guard<platform::CriticalSection> lock(t.tableLock);
  for (int i = 0; i < kJobSlots; ++i) {
    if (t.jobs[i] == nullptr) {
      // Marked under the same lock as the search, so two threads cannot be given one slot before
      // PutJob fills it.
      t.jobs[i] = t.reserved;
      return i;
    }
  }
  return -1;
}

void PutJob(int handle, CConvCtrl* job) {
  Table& t = TheTable();
  std::lock_guard<platform::CriticalSection> lock(t.tableLock);
  // As unsigned, a handle of -1 from a full table becomes 4294967295 and fails the test, so the
  // job is not stored and stays with the caller.
  if (static_cast<unsigned>(handle) < kJobSlots) t.jobs[handle] = job;
}

CConvCtrl* FindJob(int handle) {
  Table& t = TheTable();
  std::lock_guard<platform::CriticalSection> lock(t.tableLock);
  if (static_cast<unsigned>(handle) >= kJobSlots) return nullptr;
  CConvCtrl* job = t.jobs[handle];
  // A slot still waiting for its job reads as empty, so the marker is never handed out as a job.
  return job == t.reserved ? nullptr : job;
}

void FreeSlot(int handle) {
  Table& t = TheTable();
  CConvCtrl* job = nullptr;
  {
    // Reading and clearing in one locked step lets only one of two concurrent calls get the job;
    // the delete then runs after this lock is released.
    std::lock_guard<platform::CriticalSection> lock(t.tableLock);
    if (static_cast<unsigned>(handle) >= kJobSlots) return;
    job = t.jobs[handle];
    t.jobs[handle] = nullptr;
  }
  // The marker points at the array, not at a job, and must not be deleted; deleting null does
  // nothing.
  if (job != t.reserved) delete job;
}

void SetThreadPage(TYR::TYREngine* engine, int interfaceKind) {
  std::lock_guard<platform::CriticalSection> lock(TableLock());
  t_engine = engine;
  t_interfaceKind = interfaceKind;
}

void ClearThreadPage() { SetThreadPage(nullptr, 0); }

TYR::TYREngine* ThreadEngine() {
  std::lock_guard<platform::CriticalSection> lock(TableLock());
  return t_engine;
}

int ThreadInterfaceKind() {
  std::lock_guard<platform::CriticalSection> lock(TableLock());
  return t_interfaceKind;
}

}  // namespace zqcnv
