// The job store.
#include "app/launch_job_manager.h"

#include <cerrno>
#include <new>

#include "app/app_list.h"
#include "app/settings_guard.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settings/settings_text.h"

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

std::string SettingsReadFailureText(const std::string& file, int error) {
  return "設定ファイル " + file + " を読み取れません（" + FileReadReason(error) + "）。";
}

int SectionExists(const std::string& file, const std::string& section) {
  return platform::GetProfileString(file, section, "SetName", "").empty() ? 0 : 1;
}

CLaunchJobManager::CLaunchJobManager(const std::string& fileName) : FileName(fileName) {
  GuardSettingsFile(FileName);
  LoadResult = Load();
}

int CLaunchJobManager::Load() {
  for (auto& job : jobs_) job.reset();
  for (auto& job : jobs_) {
    job.reset(new (std::nothrow) CLaunchJobInfo);
    if (!job) return -1;
  }
  {
    // Looked at and written under the settings lock, in one write: another
    // program that starts at the same moment writes nothing over it.
    platform::ProfileBatch firstRun(FileName);
    if (!platform::FileExists(FileName)) {
      WriteDefaultApps(FileName);
      for (int slot = 0; slot < JOB_SLOT_COUNT; ++slot) {
        jobs_[slot]->LoadPreset(slot);
        knownStart_[slot] = jobs_[slot]->PrefixNumberStart;
        SaveJob(slot);
      }
      return 0;
    }
    // A file written before the first start (the scanner's transport, say)
    // holds no application list yet: the built-in one comes first, so that
    // the jobs find the applications they name.
    if (platform::GetProfileString(FileName, "ListCount", "Count", "").empty()) WriteDefaultApps(FileName);
  }
  for (int slot = 0; slot < JOB_SLOT_COUNT; ++slot) ReadJob(slot);
  return 0;
}

void CLaunchJobManager::ReadJob(int slot) {
  CLaunchJobInfo* job = GetJob(slot);
  if (job && !ReadPresentSection(job, FileName, DataSection(slot), slot)) ResetJob(slot);
  if (job) knownStart_[slot] = job->PrefixNumberStart;
}

void CLaunchJobManager::ResetJob(int slot) {
  CLaunchJobInfo* job = GetJob(slot);
  if (job && !ReadPresentSection(job, FileName, DefaultSection(slot), slot)) job->LoadPreset(slot);
}

bool CLaunchJobManager::SaveJob(int slot) {
  CLaunchJobInfo* job = GetJob(slot);
  if (!job) return false;
  // A start that another program took numbers from meanwhile stays; one
  // the user set here is written. Read and written under the settings lock,
  // which the write takes again; without it nothing is written.
  const platform::ProfileLock lock(FileName);
  if (lock.Error() != 0) {
    errno = lock.Error();
    return false;
  }
  RefreshSequenceStart(slot);
  return WriteRecord(slot);
}

bool CLaunchJobManager::WriteRecord(int slot) {
  CLaunchJobInfo* job = GetJob(slot);
  if (!job || !job->WriteSection(FileName, DataSection(slot))) return false;
  knownStart_[slot] = job->PrefixNumberStart;
  return true;
}

int CLaunchJobManager::RefreshSequenceStart(int slot) {
  CLaunchJobInfo* job = GetJob(slot);
  if (!job) return 0;
  // A start changed here since it was read or written is the user's.
  const std::string section = DataSection(slot);
  if (job->PrefixNumberStart == knownStart_[slot] && SectionExists(FileName, section)) {
    job->PrefixNumberStart = ReadProfileInt(FileName, section, "PrefixNumberStart", job->PrefixNumberStart);
    knownStart_[slot] = job->PrefixNumberStart;
  }
  return job->PrefixNumberStart;
}

bool CLaunchJobManager::StoreSequenceStart(int slot, int start) {
  CLaunchJobInfo* job = GetJob(slot);
  if (!job) return false;
  const std::string section = DataSection(slot);
  if (!SectionExists(FileName, section)) {
    const int before = job->PrefixNumberStart;
    job->PrefixNumberStart = start;
    if (WriteRecord(slot)) return true;
    job->PrefixNumberStart = before;
    return false;
  }
  if (!platform::WriteProfileString(FileName, section, "PrefixNumberStart", std::to_string(start))) return false;
  job->PrefixNumberStart = start;
  knownStart_[slot] = start;
  return true;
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

int SaveJobSlot(int slot, CLaunchJobManager* jobs, CProfileManager* profiles, CPaperSizeManager* papers,
                SettingsWriteFailure* failure) {
  auto notWritten = [failure](const std::string& file) {
    if (failure) *failure = SettingsWriteFailure{file, errno};
    return -1;
  };
  if (!jobs) return 2;
  if (!jobs->SaveJob(slot)) return notWritten(jobs->FileName);
  if (!profiles) return 2;
  if (!profiles->WriteCurrentInfo(slot)) return notWritten(profiles->FileName);
  if (!papers) return 2;
  if (!papers->Save(0)) return notWritten(papers->FileName);
  return 0;
}

namespace {
// Takes the file up again once it can be read: under its lock, it reads
// the file in one batch while `reload` fills the stores from it. False,
// with the file and the reason, while it cannot be read.
template <class Reload>
bool TakeUpFile(const std::string& file, SettingsWriteFailure* failure, Reload reload) {
  if (platform::ProfileReadFailure(file) == 0) return true;
  auto failed = [&](int error) {
    if (failure) *failure = SettingsWriteFailure{file, error};
    errno = error;
    return false;
  };
  const platform::ProfileLock lock(file);
  if (lock.Error() != 0) return failed(lock.Error());
  if (const int error = platform::ProfileReadError(file)) return failed(error);
  platform::ProfileTakenUp(file);
  {
    platform::ProfileBatch whole(file);
    reload();
  }
  // A read that failed again meanwhile leaves the file as it was: not taken up.
  if (const int error = platform::ProfileReadFailure(file)) return failed(error);
  return true;
}
}  // namespace

bool RebuildAfterReadFailure(CLaunchJobManager* jobs, CProfileManager* profiles, CPaperSizeManager* papers,
                             const std::map<int, PendingSlotEdit>& pending, SettingsWriteFailure* failure) {
  if (jobs && !TakeUpFile(jobs->FileName, failure, [&] {
        for (int slot = 0; slot < JOB_SLOT_COUNT; ++slot) jobs->ReadJob(slot);
        for (const auto& [slot, edit] : pending) {
          CLaunchJobInfo* job = jobs->GetJob(slot);
          if (job && edit.started) job->TakeChanges(edit.job, edit.editedJob);
          else if (job) *job = edit.editedJob;
        }
      }))
    return false;
  if (profiles && !TakeUpFile(profiles->FileName, failure, [&] {
        if (papers && papers->FileName == profiles->FileName) papers->Load();
        profiles->Load();
        for (const auto& [slot, edit] : pending) {
          ProfileInfo* current = profiles->GetCurrentInfo(slot);
          if (!current) continue;
          ProfileInfo merged = edit.started ? *current : edit.editedProfile;
          if (edit.started) TakeProfileChanges(edit.profile, edit.editedProfile, &merged);
          profiles->SetCurrentInfo(merged, slot);
        }
      }))
    return false;
  return true;
}
