// The scanner utility's job without windows: one job of the ten job buttons
// against the configured scanner (the simulated scanner when the settings
// name its socket), with the run's progress printed. The settings are those
// of the utility (Rk5Assistant.ini and Rk5AssistantProfile.ini in the
// per-user settings folder, installed from the program folder or made from
// the presets on the first run). Questions get the answers of a run nobody
// watches: no more sheets, boxes closed with OK or Cancel. SIGTERM, SIGINT
// and SIGHUP end the run as a failed step does: no further sheet is fed,
// every sheet already fed is saved (or kept, and named), and the program
// ends with status 1.
#include "ui/headless_job.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "app/launch_app.h"
#include "app/run_folder.h"
#include "app/save_files.h"
#include "app/settings_guard.h"
#include "app/launch_job_manager.h"
#include "app/message_service.h"
#include "device/qd_io_settings.h"
#include "job/console_progress.h"
#include "job/job_progress.h"
#include "job/job_runner.h"
#include "job/job_window.h"
#include "job/run_stopper.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/sync.h"
#include "platform/termination.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"

namespace {

std::mutex g_print;

void Print(const char* prefix, const std::string& text) {
  std::lock_guard<std::mutex> lock(g_print);
  std::printf("%s%s\n", prefix, text.c_str());
  std::fflush(stdout);
}

void ShowScanMessage(Rk5MessageTarget*, const std::string& text, const char*, ScanMessageIcon) {
  Print("rk5assistant: ", text);
}

// Boxes are printed and answered as nobody answers them.
class ConsoleMessages : public MessageService {
 public:
  int ShowMessage(int type, void*, const std::string& text, const std::string&) override {
    Print("rk5assistant: ", text);
    return (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
  }
  bool AskSavePath(void*, const std::string&, std::string*) override { return false; }
};

// The main window of the console: a save folder to open is printed, not
// opened; the questions get the answers of a run nobody watches.
class ConsoleWindow : public JobWindow {
 public:
  void OpenFolder(const std::string& folder) override { Print("folder: ", folder); }
};


// The scan context of the running job, for the termination watcher.
RunStopper g_stopper;

// A termination request ends the run, keeping every sheet fed; a second
// one ends the program at once, naming the folder where the next start
// keeps the run's pages.
void OnTermination(int signal, int count) {
  if (count == 1) {
    g_stopper.Stop();
    return;
  }
  RemoveCopyInProgress();
  std::string text = "rk5assistant: 終了の指示（" + platform::TerminationSignalName(signal) + "）を再び受けたため、直ちに終了します。";
  const std::string kept = CurrentRunKeptFolder();
  if (!kept.empty()) text += "スキャンした画像は次のフォルダに残ります: " + kept + KeptFolderWarning(kept);
  Print("", text);
  _exit(1);
}

}  // namespace

int RunHeadlessJob(int slot) {
  platform::WatchTermination(OnTermination);
  CLaunchAppApp app;
  app.ProgramFolder = platform::GetProgramFolder();
  // A lock held elsewhere is waited for once in the whole start.
  BeginSettingsStart();
  struct StartEnd {
    ~StartEnd() { EndSettingsStart(); }
  } startEnd;
  UpdateSettingsFiles(app.ProgramFolder);
  const std::string folder = GetSettingsFolder();
  ConsoleMessages messages;
  SetMessageService(&messages);
  PageOutputHost startUp;
  // The same checks as the resident program's start: settings that cannot
  // be written would lose the sequence number (and every other change).
  if (!SettingsFolderUsable(folder)) {
    startUp.ShowMessage(MB_OK, "iniファイルが作成できませんでした。" + (folder.empty() ? std::string() : "\r\n" + folder));
    SetMessageService(nullptr);
    return 1;
  }
  app.ProfileName = platform::JoinPath(folder, kAssistantIniName);
  const std::string profileFile = platform::JoinPath(folder, kAssistantProfileName);
  RemoveStaleSettingsWrites(folder);
  ReportDeadRuns(RescueDeadRuns(), startUp);

  Rk5_SetMessageBoxHandler(ShowScanMessage);
  // The run's settings come from one whole read of each settings file,
  // under the settings lock: never a mix of two versions of a file, nor of
  // the user's values and the defaults that a failed read would leave.
  std::unique_ptr<CPaperSizeManager> paperStore;
  std::unique_ptr<CProfileManager> profileStore;
  LoadProfileStores(profileFile, &paperStore, &profileStore);
  std::unique_ptr<CLaunchJobManager> jobStore;
  GuardSettingsFile(app.ProfileName);
  {
    platform::ProfileBatch whole(app.ProfileName);
    QdCommIo_LoadSettings(app.ProfileName);
    jobStore = std::make_unique<CLaunchJobManager>(app.ProfileName);
  }
  CPaperSizeManager& papers = *paperStore;
  CProfileManager& profiles = *profileStore;
  CLaunchJobManager& jobs = *jobStore;
  if (jobs.LoadResult != 0 || profiles.LoadResult != 0) {
    std::fprintf(stderr, "rk5assistant: the settings cannot be read\n");
    SetMessageService(nullptr);
    return 1;
  }
  // A settings file whose read failed at any point of the start: the run
  // works on none of it, scans nothing and writes neither file.
  for (const std::string& file : {app.ProfileName, profileFile}) {
    if (const int error = platform::ProfileReadFailure(file)) {
      startUp.ShowMessage(MB_OK | MB_ICONERROR, SettingsReadFailureText(file, error) + "ジョブ " +
                                                    std::to_string(slot) + " を実行せずに終了します。");
      SetMessageService(nullptr);
      return 1;
    }
  }
  CheckSettingsStores(profiles, papers, startUp);
  EndSettingsStart();
  CLaunchJobInfo* job = jobs.GetJob(static_cast<int>(slot));
  ProfileInfo* profile = profiles.GetCurrentInfo(static_cast<int>(slot));
  if (!job || !profile) {
    std::fprintf(stderr, "rk5assistant: job %d has no record\n", slot);
    SetMessageService(nullptr);
    return 1;
  }

  RK5_SCAN_CONTEXT* context = nullptr;
  if (Rk5_CreateScanContext(&context, nullptr) != 1) {
    std::fprintf(stderr, "rk5assistant: the scan engine cannot start\n");
    SetMessageService(nullptr);
    return 1;
  }
  g_stopper.Attach(context);
  ConsoleProgress progress([](const std::string& line) { Print("", line); }, ShowScanErrorMessage);
  context->progressWindow = &progress;
  context->errorWindow = &progress;
  ConsoleWindow window;
  window.Host.Jobs = &jobs;
  window.Host.Profiles = &profiles;
  window.Papers = &papers;
  window.ScanContext = context;
  window.SelectJob = static_cast<int>(slot);
  // Where the job panel would refresh its example, the run's saved files
  // are printed (before an application takes them).
  window.Host.RefreshFileNameExample = [&window] {
    for (const std::string& file : window.Host.SavedFiles) Print("saved: ", file);
  };
  Print("", "ジョブ " + std::to_string(slot) + ": " + platform::Cp932ToUtf8(job->SetName));
  const int result = ExecJob(window);
  g_stopper.Detach();
  Rk5_DestroyScanContext(context);
  // A read of the settings that failed during the run: what the run saved
  // was named from the settings read whole at its start, but the run's
  // numbers and records may not have been stored.
  bool readFailed = false;
  for (const std::string& file : {app.ProfileName, profileFile})
    if (const int error = platform::ProfileReadFailure(file)) {
      if (!readFailed) Print("rk5assistant: ", SettingsReadFailureText(file, error));
      readFailed = true;
    }
  SetMessageService(nullptr);
  return result == LAUNCH_RETURN_OK && !readFailed && platform::TerminationSignal() == 0 ? 0 : 1;
}
