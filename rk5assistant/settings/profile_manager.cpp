// The profile store: load, save, cancel and the current profiles.
#include "settings/profile_manager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include "device/error_log.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "settings/section_names.h"
#include "settings/settings_text.h"

namespace {

const char kListInfo[] = "ProfileListInfo";
const char kList[] = "ProfileList";
const char kCurrentPrefix[] = "ProfileCurrent";

bool Contains(const std::vector<ProfileInfo*>& list, const ProfileInfo* info) {
  return std::find(list.begin(), list.end(), info) != list.end();
}

// The slots n that have a [ProfileCurrent<n>] section, in ascending order.
std::vector<int> CurrentSectionSlots(const std::string& file) {
  std::vector<int> slots;
  const size_t prefix = sizeof(kCurrentPrefix) - 1;
  for (const std::string& name : platform::GetProfileSectionNames(file)) {
    if (name.size() <= prefix || name.size() > prefix + 9) continue;
    bool sameName = true;
    for (size_t i = 0; i < prefix && sameName; ++i) {
      char a = name[i], b = kCurrentPrefix[i];
      if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
      if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
      sameName = a == b;
    }
    if (!sameName || (name.size() > prefix + 1 && name[prefix] == '0')) continue;
    int n = 0;
    bool digits = true;
    for (size_t i = prefix; i < name.size() && digits; ++i) {
      digits = name[i] >= '0' && name[i] <= '9';
      n = n * 10 + (name[i] - '0');
    }
    if (digits) slots.push_back(n);
  }
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  return slots;
}

}  // namespace

CProfileManager::CProfileManager(const std::string& fileName) : FileName(fileName) { LoadResult = Load(); }

CProfileManager::~CProfileManager() {
  Clear();
  delete DefaultProfile;
}

void CProfileManager::Clear() {
  for (ProfileInfo* p : ProfileList) delete p;
  for (ProfileInfo* p : RemovedList) delete p;
  for (ProfileInfo* p : CurrentArray) delete p;
  ProfileList.clear();
  RemovedList.clear();
  CurrentArray.clear();
  SavedList.clear();
}

std::string CProfileManager::GetProfileSectionName(const std::string& name) const {
  return "PROFILE_" + EncodeSectionName(name);
}

std::string CProfileManager::GetCurrentSectionName(int slot) const {
  return kCurrentPrefix + std::to_string(slot);
}

int CProfileManager::Load() {
  Clear();
  int currentNum = ReadProfileInt(FileName, kListInfo, "CurrentNum", -1);
  const int listedNum = ReadProfileInt(FileName, kListInfo, "ProfileNum", -1);
  const std::vector<int> present = CurrentSectionSlots(FileName);
  // A file cut short (a full disk, a copy that stopped) lacks its counts or
  // part of its list: what it still holds is kept, the rest gets defaults.
  if (currentNum <= 0 || static_cast<int>(ListPositions(FileName, kList, INT_MAX).size()) < listedNum ||
      static_cast<int>(present.size()) < currentNum) {
    const std::vector<std::string> stored =
        platform::FileExists(FileName) ? StoredSectionNames(FileName, "PROFILE_", 4095) : std::vector<std::string>();
    if (!stored.empty()) return Recover(stored);
  }
  if (!platform::FileExists(FileName) || currentNum <= 0) return CreateDefaults();

  // Every slot the file has a section for is read, also one past the count
  // (a slot written on its own into a file that counted fewer): counting
  // it out would bring the job defaults back over the user's edit. A slot
  // without a section gets its job defaults; past the job slots the slots
  // read stop at the first gap.
  for (int n = 0; !present.empty() && n <= present.back(); ++n) {
    const bool has = std::binary_search(present.begin(), present.end(), n);
    if (!has && n >= PROFILE_JOB_DEFAULT_COUNT) break;
    ProfileInfo* info = nullptr;
    if (has) {
      std::string section = GetCurrentSectionName(n);
      int type = ReadProfileInt(FileName, section, "Type", -1);
      std::string name = ReadProfileText(FileName, section, "Name", "", 4095);
      info = ReadProfile(type == PROFILE_TYPE_NOT_STORED ? section : GetProfileSectionName(name));
    } else {
      info = new (std::nothrow) ProfileInfo;
      if (info) SetDefaultProfile(n, info);
      else WriteErrorLog(nullptr, "CProfileManager::Load() new error. code:%08x", PROFILE_STS_ALLOC);
    }
    if (!info) return -1;
    CurrentArray.push_back(info);
  }

  const int profileNum = std::max(listedNum, 1);
  for (int p : ListPositions(FileName, kList, profileNum)) {
    std::string name = ReadProfileText(FileName, kList, std::to_string(p), "", 4095);
    if (name.empty()) continue;
    ProfileInfo* info = ReadProfile(GetProfileSectionName(name));
    if (!info) continue;  // logged; the list goes on without it
    info->Added = 0;
    ProfileList.push_back(info);
    SavedList.push_back(info);
  }

  std::string defaultName = ReadProfileText(FileName, kListInfo, "DefaultName", "", 4095);
  if (!defaultName.empty()) {
    ProfileInfo* info = ReadProfile(GetProfileSectionName(defaultName));
    if (!info) return -1;
    delete DefaultProfile;
    DefaultProfile = info;
  }

  int save = ReadProfileInt(FileName, kListInfo, "Save", 0);
  SaveFlag = save == 0 || save == 1 ? save : 0;
  FillMissingSlots();
  return 0;
}

int CProfileManager::Recover(const std::vector<std::string>& stored) {
  Damaged = true;
  WriteErrorLog(nullptr, "CProfileManager::Load() damaged file, kept what could be read: %s", FileName.c_str());
  // The current profiles that have their sections; the list as far as it
  // goes, then the stored profiles it no longer names.
  for (int n : CurrentSectionSlots(FileName)) {
    if (n >= PROFILE_JOB_DEFAULT_COUNT) break;
    while (static_cast<int>(CurrentArray.size()) < n) {
      ProfileInfo info;
      SetDefaultProfile(static_cast<int>(CurrentArray.size()), &info);
      SetCurrentInfo(info, static_cast<int>(CurrentArray.size()));
    }
    const std::string section = GetCurrentSectionName(n);
    const int type = ReadProfileInt(FileName, section, "Type", -1);
    const std::string name = ReadProfileText(FileName, section, "Name", "", 4095);
    ProfileInfo* info = ReadProfile(type == PROFILE_TYPE_NOT_STORED ? section : GetProfileSectionName(name));
    if (!info) return -1;
    CurrentArray.push_back(info);
  }
  std::vector<std::string> names;
  for (int p : ListPositions(FileName, kList, INT_MAX)) {
    const std::string name = ReadProfileText(FileName, kList, std::to_string(p), "", 4095);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  MendListedNames(&names, stored);
  for (const std::string& name : names) {
    ProfileInfo* info = ReadProfile(GetProfileSectionName(name));
    if (!info) continue;
    info->Added = 0;
    ProfileList.push_back(info);
  }
  SavedList = ProfileList;
  const std::string defaultName = ReadProfileText(FileName, kListInfo, "DefaultName", "", 4095);
  if (!defaultName.empty()) DefaultProfile = ReadProfile(GetProfileSectionName(defaultName));
  FillMissingSlots();
  // The file is made whole again in one write.
  platform::ProfileBatch batch(FileName);
  Save(1);
  SaveCurrentInfo();
  WriteSaveFlag();
  return 0;
}

int CProfileManager::CreateDefaults() {
  for (int row = 0; row < PROFILE_JOB_DEFAULT_COUNT; ++row) {
    ProfileInfo* info = new (std::nothrow) ProfileInfo;
    if (!info) {
      WriteErrorLog(nullptr, "CProfileManager::Load() new error. code:%08x", PROFILE_STS_ALLOC);
      return -1;
    }
    SetDefaultProfile(row, info);
    ProfileList.push_back(info);
    SavedList.push_back(info);
  }
  SetCurrentInfo(*ProfileList[0], 0);
  if (!DefaultProfile) DefaultProfile = new (std::nothrow) ProfileInfo;
  if (!DefaultProfile) {
    WriteErrorLog(nullptr, "CProfileManager::Load() new error. code:%08x", PROFILE_STS_ALLOC);
    return -1;
  }
  *DefaultProfile = *ProfileList[0];
  Save(1);
  SaveCurrentInfo();
  WriteSaveFlag();
  FillMissingSlots();
  return 0;
}

// Every job slot needs a current profile; a file that names fewer (the
// defaults write only slot 0) gets the rest from the job defaults.
void CProfileManager::FillMissingSlots() {
  for (int slot = static_cast<int>(CurrentArray.size()); slot < PROFILE_JOB_DEFAULT_COUNT; ++slot) {
    ProfileInfo info;
    SetDefaultProfile(slot, &info);
    SetCurrentInfo(info, slot);
  }
}

bool CProfileManager::Save(int all) {
  platform::ProfileBatch batch(FileName);
  for (ProfileInfo* info : RemovedList) {
    if (!info) continue;
    WritePrivateProfileStringA(GetProfileSectionName(info->Name).c_str(), nullptr, nullptr, FileName.c_str());
    delete info;
  }
  RemovedList.clear();
  WritePrivateProfileStringA(kList, nullptr, nullptr, FileName.c_str());
  int position = 0;
  for (ProfileInfo* info : ProfileList) {
    if (!info) {
      WriteErrorLog(nullptr, "CProfileManager::Save() null entry. code:%08x", PROFILE_STS_NULL_ENTRY);
      continue;
    }
    if (info->Type == PROFILE_TYPE_NOT_STORED) continue;
    WriteProfileListEntry(*info, position);
    if (info->Modified || all == 1) {
      WriteProfile(*info);
      info->Modified = 0;
      info->Added = 0;
      info->SavedName = info->Name;
    }
    ++position;
  }
  WritePrivateProfileInt(FileName, kListInfo, "ProfileNum", position);
  SavedList = ProfileList;
  return batch.Commit();
}

void CProfileManager::Cancel() {
  // A record added since the last save is deleted, unless the last save
  // already listed it (an unnamed entry stays in the list through a save):
  // the list is refilled from the saved one, which must not point at
  // deleted records.
  for (ProfileInfo* info : ProfileList) {
    if (!info) {
      WriteErrorLog(nullptr, "CProfileManager::Cancel() null entry. code:%08x", PROFILE_STS_NULL_ENTRY);
      return;
    }
  }
  for (ProfileInfo* info : ProfileList)
    if (info->Added == 1 && !Contains(SavedList, info)) delete info;
  ProfileList.clear();
  for (ProfileInfo* info : RemovedList)
    if (info && info->Added == 1 && !Contains(SavedList, info)) delete info;
  RemovedList.clear();
  ProfileList = SavedList;
  for (ProfileInfo* info : ProfileList) {
    if (!info) {
      WriteErrorLog(nullptr, "CProfileManager::Cancel() null entry. code:%08x", PROFILE_STS_NULL_ENTRY);
      continue;
    }
    if (info->Modified == 1) {
      info->Name = info->SavedName;
      info->Modified = 0;
    }
  }
}

void CProfileManager::SetCurrentInfo(const ProfileInfo& info, int slot) {
  if (slot < 0) return;
  if (slot < static_cast<int>(CurrentArray.size())) {
    if (CurrentArray[slot]) {
      *CurrentArray[slot] = info;
      return;
    }
    CurrentArray[slot] = new (std::nothrow) ProfileInfo(info);
    return;
  }
  ProfileInfo* copy = new (std::nothrow) ProfileInfo(info);
  if (!copy) {
    WriteErrorLog(nullptr, "CProfileManager::SetCurrentInfo() new error. code:%08x", PROFILE_STS_ALLOC);
    return;
  }
  CurrentArray.push_back(copy);
}

ProfileInfo* CProfileManager::GetCurrentInfo(int slot) {
  if (slot < 0 || slot >= static_cast<int>(CurrentArray.size())) return nullptr;
  return CurrentArray[slot];
}

bool CProfileManager::SaveCurrentInfo() {
  platform::ProfileBatch batch(FileName);
  for (size_t n = 0; n < CurrentArray.size(); ++n)
    if (CurrentArray[n]) WriteProfileKeys(*CurrentArray[n], GetCurrentSectionName(static_cast<int>(n)));
  WritePrivateProfileInt(FileName, kListInfo, "CurrentNum", static_cast<int>(CurrentArray.size()));
  return batch.Commit();
}

// A file whose count does not reach the slot gets every slot and the count,
// so that no reader counts the written slot out.
bool CProfileManager::WriteCurrentInfo(int slot) {
  ProfileInfo* info = GetCurrentInfo(slot);
  if (!info) return false;
  platform::ProfileBatch batch(FileName);  // the slot's section reaches the file whole
  if (ReadProfileInt(FileName, kListInfo, "CurrentNum", 0) <= slot) SaveCurrentInfo();
  else WriteProfileKeys(*info, GetCurrentSectionName(slot));
  return batch.Commit();
}

int CProfileManager::WriteSaveFlag() {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", SaveFlag);
  return WritePrivateProfileStringA(kListInfo, "Save", text, FileName.c_str()) ? 1 : 0;
}

void CProfileManager::ReloadCurrentInfo(int slot) {
  std::string name = ReadProfileText(FileName, kList, std::to_string(slot), "", 4095);
  if (!name.empty()) {
    ProfileInfo* info = ReadProfile(GetProfileSectionName(name));
    if (!info) return;
    SetCurrentInfo(*info, slot);
    delete info;
    return;
  }
  if (slot < 0 || slot >= PROFILE_JOB_DEFAULT_COUNT) return;
  ProfileInfo info;
  if (ProfileInfo* current = GetCurrentInfo(slot)) info = *current;
  SetDefaultProfile(slot, &info);
  SetCurrentInfo(info, slot);
}

int CProfileManager::WriteProfileListEntry(const ProfileInfo& info, int position) {
  char key[64];
  std::snprintf(key, sizeof(key), "%d", position);
  return WritePrivateProfileStringA(kList, key, info.Name.c_str(), FileName.c_str()) ? 1 : 0;
}

int CProfileManager::WriteProfile(const ProfileInfo& info) {
  return WriteProfileKeys(info, GetProfileSectionName(info.Name));
}

ProfileInfo* CProfileManager::ReadProfile(const std::string& section) {
  ProfileInfo* info = new (std::nothrow) ProfileInfo;
  if (!info) {
    WriteErrorLog(nullptr, "CProfileManager::ReadProfile() new error. code:%08x", PROFILE_STS_ALLOC);
    return nullptr;
  }
  ReadProfileKeys(info, section);
  return info;
}
