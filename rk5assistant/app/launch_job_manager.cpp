// The job store.
#include "app/launch_job_manager.h"

#include <new>

#include "app/app_list.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"

namespace {
std::string DataSection(int slot) { return "ProgramData" + std::to_string(slot); }
std::string DefaultSection(int slot) { return "ProgramDefault" + std::to_string(slot); }
bool ValidSlot(int slot) { return slot >= 0 && slot < JOB_SLOT_COUNT; }

// Fills the slot's record from the section when it is present.
bool ReadPresentSection(CLaunchJobInfo* job, const std::string& file, const std::string& section, int slot) {
  if (!SectionExists(file, section)) return false;
  job->LoadPreset(slot);  // what a section cut short lacks
  job->ReadSection(file, section);
  job->JobNumber = slot + 1;
  return true;
}
}  // namespace

int SectionExists(const std::string& file, const std::string& section) {
  return platform::GetProfileString(file, section, "SetName", "").empty() ? 0 : 1;
}

CLaunchJobManager::CLaunchJobManager(const std::string& fileName) : FileName(fileName) { Load(); }

int CLaunchJobManager::Load() {
  for (auto& job : jobs_) job.reset();
  for (auto& job : jobs_) {
    job.reset(new (std::nothrow) CLaunchJobInfo);
    if (!job) return -1;
  }
  if (!platform::FileExists(FileName)) {
    platform::ProfileBatch firstRun(FileName);  // one write of the whole file
    WriteDefaultApps(FileName);
    for (int slot = 0; slot < JOB_SLOT_COUNT; ++slot) {
      jobs_[slot]->LoadPreset(slot);
      SaveJob(slot);
    }
    return 0;
  }
  // A file written before the first start (the scanner's transport, say)
  // holds no application list yet: the built-in one comes first, so that
  // the jobs find the applications they name.
  if (platform::GetProfileString(FileName, "ListCount", "Count", "").empty()) WriteDefaultApps(FileName);
  for (int slot = 0; slot < JOB_SLOT_COUNT; ++slot) ReadJob(slot);
  return 0;
}

void CLaunchJobManager::ReadJob(int slot) {
  CLaunchJobInfo* job = GetJob(slot);
  if (job && !ReadPresentSection(job, FileName, DataSection(slot), slot)) ResetJob(slot);
}

void CLaunchJobManager::ResetJob(int slot) {
  CLaunchJobInfo* job = GetJob(slot);
  if (job && !ReadPresentSection(job, FileName, DefaultSection(slot), slot)) job->LoadPreset(slot);
}

bool CLaunchJobManager::SaveJob(int slot) {
  CLaunchJobInfo* job = GetJob(slot);
  return job && job->WriteSection(FileName, DataSection(slot));
}

void CLaunchJobManager::SetJob(CLaunchJobInfo& source, int slot) {
  CLaunchJobInfo* job = GetJob(slot);
  if (!job || job == &source) {
    if (job) job->ClampForWrite();
    return;
  }
  source.ClampForWrite();
  std::string path = job->ApplicationPath;  // the caller that changes the application sets it
  *job = source;
  job->Compress = source.GetCompress();
  job->SetApplicationName(source.ApplicationName);
  job->ApplicationPath = path;
}

CLaunchJobInfo* CLaunchJobManager::GetJob(int slot) { return ValidSlot(slot) ? jobs_[slot].get() : nullptr; }

int SaveJobSlot(int slot, CLaunchJobManager* jobs, CProfileManager* profiles, CPaperSizeManager* papers) {
  if (!jobs) return 2;
  jobs->SaveJob(slot);
  if (!profiles) return 2;
  profiles->WriteCurrentInfo(slot);
  if (!papers) return 2;
  papers->Save(0);
  return 0;
}
