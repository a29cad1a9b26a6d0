// The job store: the ten job records of the job buttons, read from and
// written to the application's settings file (sections "ProgramData0..9";
// "ProgramDefault0..9" are read, never written; the preset rows fill a slot
// that has neither). The store owns its records for its whole life; the main
// window makes it with the settings file's path, which it guards with the
// settings lock (settings_guard.h).
#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>

#include "app/launch_job_info.h"
#include "settings/profile_info.h"

class CProfileManager;
class CPaperSizeManager;

inline constexpr int JOB_SLOT_COUNT = 10;

class CLaunchJobManager {
 public:
  explicit CLaunchJobManager(const std::string& fileName);
  virtual ~CLaunchJobManager() = default;
  CLaunchJobManager(const CLaunchJobManager&) = delete;
  CLaunchJobManager& operator=(const CLaunchJobManager&) = delete;

  // Makes the ten records: from the presets (written out at once, with the
  // default application list) when the settings file does not exist, else
  // read. 0, or -1 when a record cannot be made.
  int Load();
  void ReadJob(int slot);
  // The slot's default job: its "ProgramDefault" section, else its preset.
  void ResetJob(int slot);
  // Writes the slot's record whole, under the settings lock; false when the
  // lock could not be had or the file could not be written (or there is no
  // record). A sequence start that another program or run stored since
  // this store last read or wrote it is kept, unless the record's start
  // was changed here (sequence_number.h).
  bool SaveJob(int slot);
  // With the settings lock held (settings_guard.h): reads the
  // slot's stored sequence start into its record and returns it (the
  // record's own while the file holds no record of the slot, or when it was
  // changed here since this store last read or wrote it), and stores a
  // new one (the whole record while the file holds none; false when it
  // could not be written, the record keeping its start).
  int RefreshSequenceStart(int slot);
  bool StoreSequenceStart(int slot, int start);
  // Copies a record into the slot, clamped as a write clamps it.
  void SetJob(CLaunchJobInfo& source, int slot);
  // The slot's record; null for a slot outside 0..9 or an empty slot.
  CLaunchJobInfo* GetJob(int slot);

  std::string FileName;
  // What the constructor's load answered (Load).
  int LoadResult = 0;

 private:
  bool WriteRecord(int slot);

  std::array<std::unique_ptr<CLaunchJobInfo>, JOB_SLOT_COUNT> jobs_;
  // Each slot's sequence start as this store last read or wrote it.
  std::array<int, JOB_SLOT_COUNT> knownStart_{};
};

// The settings file that a write did not reach and why (an errno).
struct SettingsWriteFailure {
  std::string file;
  int error = 0;
};
// Writes one slot: its job, its current profile, then the paper-size list,
// each only once the one before was written, so that no profile is stored
// for a job record the file did not take. 0; 2 at the first missing store
// (the earlier writes stay done); -1 when a write was not made (the
// earlier ones stay done, the later ones are not made), with the file and
// the reason in *failure.
int SaveJobSlot(int slot, CLaunchJobManager* jobs, CProfileManager* profiles, CPaperSizeManager* papers,
                SettingsWriteFailure* failure = nullptr);
// A slot's edit that the settings files have not taken yet: the slot's job
// and current profile as the stores held them before the edit, and after.
struct PendingSlotEdit {
  CLaunchJobInfo job, editedJob;
  ProfileInfo profile, editedProfile;
  // False when what the edit started from is not known: the edited records
  // are then kept whole.
  bool started = true;
};
// Where a read of a settings file failed since its stores were read and the
// file can be read now (tried at each call): reads the stores of that file
// again, in one read under the settings lock, and applies onto each pending
// slot what its edit changed, so that every key the user did not change
// keeps the file's value; the file then counts as taken up again. True when
// there was nothing to rebuild or it was rebuilt; false (the file and the
// reason in *failure) while a file whose read failed cannot be read.
bool RebuildAfterReadFailure(CLaunchJobManager* jobs, CProfileManager* profiles, CPaperSizeManager* papers,
                             const std::map<int, PendingSlotEdit>& pending, SettingsWriteFailure* failure);
// The line of a message that says that a read of the settings file failed:
// "設定ファイル … を読み取れません（reason）。"
std::string SettingsReadFailureText(const std::string& file, int error);
// 1 when the section's "SetName" holds a non-empty text, else 0.
int SectionExists(const std::string& file, const std::string& section);
