// The application object and the settings files.
#include "app/launch_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "app/launch_job_manager.h"
#include "app/message_service.h"
#include "app/page_output.h"
#include "app/settings_guard.h"
#include "device/error_log.h"
#include "device/folder_helpers.h"
#include "device/qd_io_lock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settings/section_names.h"
#include "settings/settings_text.h"

namespace {
// Brings the program to the point where its main window can run, and gives other code a way to its
// settings. InitInstance takes the lock, settles the settings folder, sets ProfileName, brings the
// two settings files up to date and then calls the main window; a failure on the way returns early
// with StartFailed set, unless another instance holds the lock. ReadWindowInfo and WriteWindowInfo
// reach the settings through the object registered in g_app. The profile file has its own path:
// LoadProfileStores makes and loads it, and CheckSettingsStores works on the loaded stores and
// replaces unknown paper sizes in the job slots.
std::atomic<CLaunchAppApp*> g_app{nullptr};

constexpr const char* kSettingsSubfolder = "Tavrel/Lumidesk W RD-K47";

// Installs the shipped file when the user has none, or replaces the user's
// file when the shipped one carries a higher version. The user's file is
// replaced in one step, so a failed copy leaves it as it was; a shared
// settings file is looked at and replaced under its lock (nothing is
// installed without it).
void InstallSettingsFile(const std::string& shipped, const std::string& user) {
  // Held until the function returns, so the version that is compared belongs to the same file that
  // is then replaced.
  const platform::ProfileLock lock(user);
  if (lock.Error() != 0) return;
  // A file that cannot be read has a version nobody knows: it stays.
  if (platform::ProfileReadError(user) != 0) return;
  // Equal versions keep the user's file. A shipped version 3 replaces a file without a version (3
  // against -32767), while a shipped file without one never replaces an existing file, since
  // -32767 is not above any version it could meet there.
  if (platform::FileExists(user) && GetSettingsFileVersion(shipped) <= GetSettingsFileVersion(user)) return;
  std::string data;
  // The size limit passed here is 64 MiB (64 shifted left by 20 bits).
  if (!platform::ReadWholeFile(shipped, &data, size_t(64) << 20)) return;  // nothing shipped: ignored
  platform::WriteFileAtomic(user, data);
}
}  // namespace

CLaunchAppApp::CLaunchAppApp() {
  CLaunchAppApp* none = nullptr;
  // Registers this object only when none is registered yet; a second object leaves the first in
  // place.
  g_app.compare_exchange_strong(none, this);
}

CLaunchAppApp::~CLaunchAppApp() {
  ExitInstance();
  CLaunchAppApp* self = this;
  // Clears the registration only if it is this object's own, so destroying an unregistered object
  // does not take the application away from GetLaunchApp.
  g_app.compare_exchange_strong(self, nullptr);
}

CLaunchAppApp* GetLaunchApp() { return g_app; }

BOOL CLaunchAppApp::InitInstance(const std::function<void(CLaunchAppApp&)>& runMainWindow) {
  // Taken before any settings work, so a second instance leaves without having touched the folder
  // or the files.
  m_hMutex = QdIoLock::AcquireFile(kSingleInstanceName);
  if (!m_hMutex) {
    // Another instance runs: this one ends silently. A lock that cannot
    // be made is no other instance: the start fails and says why.
    const int error = errno;
    if (error == EWOULDBLOCK) return FALSE;
    StartFailed = true;
    const std::string text = "起動できませんでした。" + QdIoLock::FailureText(kSingleInstanceName, error);
    WriteErrorLog(nullptr, "CLaunchAppApp::InitInstance() %s", SettingsText(text).c_str());
    ShowMessageBox(MB_OK | MB_ICONERROR, nullptr, nullptr, nullptr, text, kAssistantCaption);
    return FALSE;
  }
  // A folder the caller has set beforehand is kept; the platform's answer only fills an empty one.
  if (ProgramFolder.empty()) ProgramFolder = platform::GetProgramFolder();
  std::string folder = GetSettingsFolder();
  if (folder.empty()) {
    StartFailed = true;
    WriteErrorLog(nullptr, "CLaunchAppApp::InitInstance() %s", SettingsText("設定フォルダがありません").c_str());
    ShowMessageBox(MB_OK | MB_ICONERROR, nullptr, nullptr, nullptr, "iniファイル用のフォルダがありません。",
                   kAssistantCaption);
    return FALSE;
  }
  if (CreateFolderPath(folder) != 0) {
    StartFailed = true;
    WriteErrorLog(nullptr, "CLaunchAppApp::InitInstance() CreateFolderPath() fail. %s", folder.c_str());
    ShowMessageBox(MB_OK, nullptr, nullptr, nullptr, "iniファイル用のフォルダの作成に失敗しました。",
                   kAssistantCaption);
    return FALSE;
  }
  // Set only after the folder exists. Until then WriteProfileString refuses to write, because it
  // tests for an empty ProfileName.
  ProfileName = platform::JoinPath(folder, kAssistantIniName);
  BeginSettingsStart();  // ended once the main window has its stores
  UpdateSettingsFiles(ProgramFolder);
  // Runs after the files are installed, so the window reads the upgraded settings. The call lasts
  // as long as the window's loop, and FALSE follows even after a normal run.
  if (runMainWindow) runMainWindow(*this);
  return FALSE;
}

// May run more than once, as the destructor calls it too: deleting a null lock does nothing. Once
// ProfileName is empty, later writes through this object return false, so settings must be saved
// before this call.
int CLaunchAppApp::ExitInstance() {
  ProfileName.clear();
  delete m_hMutex;
  m_hMutex = nullptr;
  return 0;
}

int CLaunchAppApp::GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const {
  return ReadProfileInt(ProfileName, section, key, defaultValue);
}

std::string CLaunchAppApp::GetProfileString(const std::string& section, const std::string& key,
                                            const std::string& defaultValue) const {
  return platform::GetProfileString(ProfileName, section, key, defaultValue);
}

bool CLaunchAppApp::WriteProfileInt(const std::string& section, const std::string& key, int value) const {
  return WriteProfileString(section, key, std::to_string(value));
}

bool CLaunchAppApp::WriteProfileString(const std::string& section, const std::string& key,
                                       const std::string& value) const {
  return !ProfileName.empty() && platform::WriteProfileString(ProfileName, section, key, value);
}

std::string GetSettingsFolder() {
  std::string appData = platform::GetAppDataFolder();
  return appData.empty() ? appData : platform::JoinPath(appData, kSettingsSubfolder);
}

// Returns 0 even when there is no folder and nothing was installed, so the result cannot be used
// as a success test. InitInstance checks the folder itself beforehand and reports the failure
// there.
int UpdateSettingsFiles(const std::string& programFolder) {
  std::string program = programFolder;
  while (program.size() > 1 && program.back() == '/') program.pop_back();
  std::string folder = GetSettingsFolder();
  if (folder.empty() || CreateFolderPath(folder) != 0) return 0;
  // Both files are guarded before either of them is installed or upgraded.
  GuardSettingsFile(platform::JoinPath(folder, kAssistantIniName));
  GuardSettingsFile(platform::JoinPath(folder, kAssistantProfileName));
  for (const char* name : {kAssistantIniName, kAssistantProfileName})
    InstallSettingsFile(platform::JoinPath(program, name), platform::JoinPath(folder, name));
  return 0;
}

int GetSettingsFileVersion(const std::string& path) {
  // The section name is part of the file format as spelled here. Another spelling would make
  // existing files read as kNoSettingsVersion, and any shipped file with a higher version would
  // then replace them.
  return ReadProfileInt(path, "Infomation", "Version", kNoSettingsVersion);
}

int ReadWindowInfo(int* mode, RECT* rect) {
  if (!mode || !rect) return -1;
  CLaunchAppApp* app = GetLaunchApp();
  // Without an application object every key reads as 0, the same as a missing key.
  auto read = [app](const char* key) { return app ? app->GetProfileInt("WindowInfo", key, 0) : 0; };
  *mode = read("WindowMode");
  // Only the corner is filled in; right and bottom keep what the caller had in them.
  rect->top = read("WindowRectTop");
  rect->left = read("WindowRectLeft");
  return 0;
}

int WriteWindowInfo(const RECT& rect, int mode) {
  CLaunchAppApp* app = GetLaunchApp();
  if (!app) return -1;
  // The chain stops at the first write that fails, so the keys after it are not attempted and an
  // earlier one may already be stored.
  bool ok = app->WriteProfileInt("WindowInfo", "WindowMode", mode) &&
            app->WriteProfileInt("WindowInfo", "WindowRectTop", rect.top) &&
            app->WriteProfileInt("WindowInfo", "WindowRectLeft", rect.left);
  return ok ? 0 : -1;
}

bool SettingsFolderUsable(const std::string& folder) {
  struct stat st {};
  if (folder.empty()) {
    // No system call has run for an empty name, so errno is set by hand; the same goes for a path
    // that exists but is no folder.
    errno = ENOENT;
    return false;
  }
  if (stat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  // Search permission (X_OK) is needed besides read and write, because without it the files inside
  // the folder cannot be opened.
  return access(folder.c_str(), R_OK | W_OK | X_OK) == 0;
}

void RemoveStaleSettingsWrites(const std::string& folder) {
  for (const char* name : {kAssistantIniName, kAssistantProfileName})
    platform::RemoveStaleAtomicWrites(platform::JoinPath(folder, name));
}

void PrepareProfileFile(const std::string& profileFile) {
  if (platform::FileExists(profileFile)) return;
  // Joins the writes of both default makers into one, so a start that is cut off does not leave a
  // file with paper sizes but no profiles, which the existence test above would then accept as
  // complete.
  platform::ProfileBatch batch(profileFile);
  CreateDefaultPaperSizes(profileFile);
  CreateDefaultProfiles(profileFile);
}

void CheckSettingsStores(CProfileManager& profiles, CPaperSizeManager& papers, PageOutputHost& host) {
  if (profiles.Damaged || papers.Damaged) {
    WriteErrorLog(nullptr, "%s %s", SettingsText("壊れていた設定ファイル:").c_str(), profiles.FileName.c_str());
    host.ShowMessage(MB_OK | MB_ICONWARNING,
                     "設定ファイルの一部が壊れていたため、読み取れた設定を残し、読み取れなかった設定は初期値に戻しました。"
                     "\r\n" + profiles.FileName);
  }
  // Without a first size there is nothing to fall back on, so the slots stay as they are.
  if (papers.PaperList.empty() || !papers.PaperList.front()) return;
  const std::string first = papers.PaperList.front()->Name;
  for (int slot = 0; slot < JOB_SLOT_COUNT; ++slot) {
    ProfileInfo* profile = profiles.GetCurrentInfo(slot);
    if (!profile || papers.FindPaperSize(profile->PaperName)) continue;
    // Slots count from 0 but users see them from 1: slot 0 is named as job 1. The names are held
    // in code page 932 and are converted for the message, while the profile gets the unconverted
    // name.
    const std::string text = "ジョブ" + std::to_string(slot + 1) + "の用紙サイズ（PaperName）「" +
                             platform::Cp932ToUtf8(profile->PaperName) + "」が見つからないため、「" +
                             platform::Cp932ToUtf8(first) + "」に変更しました。";
    WriteErrorLog(nullptr, "CheckSettingsStores - %s", SettingsText(text).c_str());
    profile->PaperName = first;
    profile->Type = PROFILE_TYPE_NOT_STORED;  // the slot's own settings now, as the job panel stores them
    profiles.WriteCurrentInfo(slot);
    host.ShowMessage(MB_OK | MB_ICONWARNING, text);
  }
}

void ReportUnreadableSettings(const std::string& settingsFile, PageOutputHost& host) {
  const std::string problem = SettingsReadProblem(settingsFile);
  // An empty text means there is nothing to report.
  if (problem.empty()) return;
  WriteErrorLog(nullptr, "%s", SettingsText(problem).c_str());
  host.ShowMessage(MB_OK | MB_ICONWARNING, problem);
}

void LoadProfileStores(const std::string& profileFile, std::unique_ptr<CPaperSizeManager>* papers,
                       std::unique_ptr<CProfileManager>* profiles) {
  GuardSettingsFile(profileFile);
  // Read once and written at most once, under the settings lock, and only
  // where the loads changed what it holds.
  platform::ProfileBatch batch(profileFile);
  // Runs inside the batch opened above, so the defaults of a first run and the two loads below
  // share it.
  PrepareProfileFile(profileFile);
  *papers = std::make_unique<CPaperSizeManager>(profileFile);
  *profiles = std::make_unique<CProfileManager>(profileFile);
}

int CreateDefaultPaperSizes(const std::string& profileFile) {
  CPaperSizeManager papers(profileFile);
  papers.Save(1);
  return 0;
}

int CreateDefaultProfiles(const std::string& profileFile) {
  CProfileManager profiles(profileFile);
  profiles.Save(1);
  profiles.WriteSaveFlag();
  // List position and job slot match: the first default profile becomes the current one of slot 0,
  // the second that of slot 1. Empty entries are skipped.
  for (size_t n = 0; n < profiles.ProfileList.size(); ++n) {
    if (profiles.ProfileList[n]) profiles.SetCurrentInfo(*profiles.ProfileList[n], static_cast<int>(n));
  }
  profiles.SaveCurrentInfo();
  return 0;
}
