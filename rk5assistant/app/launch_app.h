// The scanner utility's application object: one instance per user (a lock
// file in the private runtime folder stands for the single-instance mutex),
// the settings files in the per-user settings folder, their installation
// and upgrade from the program folder, and the window position keys. The
// object lives for the whole run of the program; while it lives it is the
// application object that the settings readers reach through GetLaunchApp.
#pragma once
#include <functional>
#include <memory>
#include <string>

class CPaperSizeManager;
class CProfileManager;
struct PageOutputHost;

#include "platform/wintypes.h"

class QdIoLock;

// The names of the settings files and of the single-instance lock.
inline constexpr const char* kAssistantIniName = "Rk5Assistant.ini";
inline constexpr const char* kAssistantProfileName = "Rk5AssistantProfile.ini";
inline constexpr const char* kSingleInstanceName = "LumideskRD-K47 Assistant";
// The version a file without [Infomation] Version reads as.
inline constexpr int kNoSettingsVersion = -32767;

class CLaunchAppApp {
 public:
  CLaunchAppApp();
  virtual ~CLaunchAppApp();
  CLaunchAppApp(const CLaunchAppApp&) = delete;
  CLaunchAppApp& operator=(const CLaunchAppApp&) = delete;

  // Start-up: takes the single-instance lock (a second instance returns at
  // once, silently; a lock that cannot be made is a failed start, said
  // and logged), makes the per-user settings folder (message on failure),
  // installs or upgrades the settings files and runs the main window,
  // which returns when its loop ends. Always FALSE; StartFailed tells a
  // start that failed from a second instance.
  BOOL InitInstance(const std::function<void(CLaunchAppApp&)>& runMainWindow);
  // Releases the lock and forgets the settings file.
  int ExitInstance();

  // The application's profile functions on its settings file.
  int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const;
  std::string GetProfileString(const std::string& section, const std::string& key,
                               const std::string& defaultValue = {}) const;
  bool WriteProfileInt(const std::string& section, const std::string& key, int value) const;
  bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) const;

  // Full path of Rk5Assistant.ini; empty until start-up has found it.
  std::string ProfileName;
  // The folder of the program and of the shipped settings files.
  std::string ProgramFolder;
  // The single-instance lock, held from start-up to ExitInstance.
  QdIoLock* m_hMutex = nullptr;
  // The start could not run the main window for a fault (not for another
  // instance): the program ends with status 1.
  bool StartFailed = false;
};

// The application object of the process; null when there is none.
CLaunchAppApp* GetLaunchApp();

// The per-user settings folder "<application data>/Tavrel/Lumidesk W RD-K47";
// empty when there is no application data folder.
std::string GetSettingsFolder();
// Makes the per-user settings folder and installs or upgrades the two
// settings files from the program folder. Returns 0.
int UpdateSettingsFiles(const std::string& programFolder);
// [Infomation] Version of a settings file (kNoSettingsVersion when missing).
int GetSettingsFileVersion(const std::string& path);
// [WindowInfo] of the application's settings file: the panel mode and the
// window's top-left corner. ReadWindowInfo: 0, -1 without an argument.
// WriteWindowInfo: 0, or -1 when a write fails (errno why) or there is no
// application.
int ReadWindowInfo(int* mode, RECT* rect);
int WriteWindowInfo(const RECT& rect, int mode);
// True when the settings folder is a folder this user may read and write
// (errno tells why not).
bool SettingsFolderUsable(const std::string& folder);
// The settings part of every start: work files of settings rewrites that
// were cut off are removed, and on the first run the paper sizes and the
// default profiles are made (PrepareProfileFile writes the file once).
void RemoveStaleSettingsWrites(const std::string& folder);
void PrepareProfileFile(const std::string& profileFile);
// The stores' start-up checks (the resident program and headless runs
// alike): a profile file that was found damaged is named, and a job slot
// whose profile names no known paper size gets the first size of the list
// (as the job panel shows it), naming the slot and the setting. Each is
// told through the host's message box and the error log.
void CheckSettingsStores(CProfileManager& profiles, CPaperSizeManager& papers, PageOutputHost& host);
// Says at a start that a settings file is there but cannot be read (the
// file and the reason, in the error log and a message): the program works
// on the built-in defaults and never writes it.
void ReportUnreadableSettings(const std::string& settingsFile, PageOutputHost& host);
// Makes the profile file when missing and loads the paper-size and
// profile stores from it, in one batch of the file under the settings lock.
void LoadProfileStores(const std::string& profileFile, std::unique_ptr<CPaperSizeManager>* papers,
                       std::unique_ptr<CProfileManager>* profiles);
// First run: the standard paper sizes, then the default profiles made the
// current profiles of the job slots, written to the profile file. 0.
int CreateDefaultPaperSizes(const std::string& profileFile);
int CreateDefaultProfiles(const std::string& profileFile);
