// The profile store over the profile file: the user-ordered list of stored
// profiles, one current profile per job slot and the default profile. It
// reads the whole file when constructed, keeps everything in memory, writes
// back on request and can throw away the list's uncommitted changes. The
// owner (the main window, the settings dialog for the time it is open)
// keeps it as long as it needs it; it owns every record it lists.
#pragma once
#include <string>
#include <vector>

#include "settings/profile_info.h"

// Rows of the job defaults, one per job slot.
inline constexpr int PROFILE_JOB_DEFAULT_COUNT = 10;

// Codes of the error log.
inline constexpr unsigned PROFILE_STS_ALLOC = 0x20410002;      // a record could not be made
inline constexpr unsigned PROFILE_STS_NULL_ENTRY = 0x20410003;  // a null entry in a list

// Copies onto `onto` every persisted key in which `edited` differs from
// `before` (the record an edit started from); the other keys stay.
void TakeProfileChanges(const ProfileInfo& before, const ProfileInfo& edited, ProfileInfo* onto);

class CProfileManager {
 public:
  explicit CProfileManager(const std::string& fileName);
  virtual ~CProfileManager();
  CProfileManager(const CProfileManager&) = delete;
  CProfileManager& operator=(const CProfileManager&) = delete;

  // (Re)reads the file; creates and writes the defaults when it has no
  // profiles at all, and recovers a file that was cut short (Damaged). Every slot with a section is read, even past the
  // file's count; job slots without one are filled from the job defaults
  // (in memory). 0, or -1 when a record cannot be made.
  int Load();
  // Writes the stored-profile list; all = 1 rewrites every section, 0 only
  // the modified ones. The file is written once; false when that failed.
  bool Save(int all);
  // Throws away every change to the stored-profile list since the last
  // load or save (only names are restored in records that stay).
  void Cancel();

  // Copies info into a slot: overwrites a slot below the array's size,
  // appends one record for any slot beyond; nothing for a negative slot.
  void SetCurrentInfo(const ProfileInfo& info, int slot);
  ProfileInfo* GetCurrentInfo(int slot);
  // Writes every slot's section and the count, in one write of the file;
  // false when it was not made.
  bool SaveCurrentInfo();
  // Writes one slot's section; into a file whose count does not reach the
  // slot, every slot with the count (SaveCurrentInfo). False when the file
  // was not written (errno why).
  bool WriteCurrentInfo(int slot);
  // Nonzero on success.
  int WriteSaveFlag();
  // Resets a slot to the stored profile at the same list position, or else
  // to its row of the job defaults.
  void ReloadCurrentInfo(int slot);
  std::string GetFileName() const { return FileName; }

  std::string GetProfileSectionName(const std::string& name) const;
  std::string GetCurrentSectionName(int slot) const;
  int WriteProfileListEntry(const ProfileInfo& info, int position);
  int WriteProfile(const ProfileInfo& info);
  // Writes every persisted key in order; on the first failure deletes the
  // whole section and returns 0; 1 when all were written.
  int WriteProfileKeys(const ProfileInfo& info, const std::string& section);
  // A new record read from a section; null (logged) when it cannot be made.
  ProfileInfo* ReadProfile(const std::string& section);
  void ReadProfileKeys(ProfileInfo* info, const std::string& section);
  // Fills a record from a row of the job defaults; 0 (record untouched)
  // for a row outside the table, else 1.
  int SetDefaultProfile(int row, ProfileInfo* info);

  // Read and changed directly by the settings dialog.
  std::string FileName;
  // What the constructor's load answered (Load).
  int LoadResult = 0;
  // A load of this store found the file damaged (cut short): it kept what it could
  // read, gave the rest its defaults and wrote the file whole again.
  bool Damaged = false;
  int SaveFlag = 0;
  std::vector<ProfileInfo*> ProfileList;   // owned, display order
  std::vector<ProfileInfo*> SavedList;     // ProfileList after the last load or save
  std::vector<ProfileInfo*> RemovedList;   // owned, taken out since the last save
  std::vector<ProfileInfo*> CurrentArray;  // owned, index = job slot
  ProfileInfo* DefaultProfile = nullptr;   // owned, may be null

 private:
  void Clear();
  int CreateDefaults();
  int Recover(const std::vector<std::string>& stored);
  void FillMissingSlots();
};
