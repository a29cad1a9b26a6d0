// The main window's logic.
#include "ui/main_dlg_logic.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "app/message_service.h"
#include "app/run_folder.h"
#include "app/settings_guard.h"
#include "device/error_log.h"
#include "device/qd_dv_interface.h"
#include "job/job_runner.h"
#include "job/scan_thread.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "scan/rk5_scan_context.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settings/settings_text.h"

CMainDlgLogic::CMainDlgLogic() = default;

CMainDlgLogic::~CMainDlgLogic() {
  if (JobThread) JobThread->Wait();
  JobThread.reset();
  if (ScanContext) Rk5_DestroyScanContext(ScanContext);
  ScanContext = nullptr;
}

int CMainDlgLogic::MessageBox(int type, const std::string& text) {
  return ShowMessageBox(type, Host.Window, &Host.ModalCount, &Host.ModalOpen, text, kAssistantCaption);
}

int CMainDlgLogic::InitStores() {
  const std::string folder = GetSettingsFolder();
  // A folder that cannot be read and written would leave every setting unsaved.
  if (!SettingsFolderUsable(folder)) {
    const unsigned error = static_cast<unsigned>(errno);
    MessageBox(MB_OK, "iniファイルが作成できませんでした。常駐監視アプリケーションを終了します。");
    WriteErrorLog(nullptr, "SHGetSpecialFolderPath() code:%08x", error);
    return -1;
  }
  ProfileFile = platform::JoinPath(folder, kAssistantProfileName);
  RemoveStaleSettingsWrites(folder);
  ReportDeadRuns(ClearWorkFolders(), Host);

  // The stores are loaded once each: a lock held elsewhere is waited for
  // once in the whole start.
  BeginSettingsStart();
  struct StartEnd {
    ~StartEnd() { EndSettingsStart(); }
  } startEnd;
  CLaunchAppApp* app = GetLaunchApp();
  const std::string settings = app ? app->ProfileName : platform::JoinPath(folder, kAssistantIniName);
  LoadProfileStores(ProfileFile, &paperStore_, &profileStore_);
  jobStore_ = std::make_unique<CLaunchJobManager>(settings);
  if (profileStore_->LoadResult != 0) {
    MessageBox(MB_OK, kGeneralError);
    WriteErrorLog(nullptr, "%s", SettingsText("newの失敗 m_pProfileMgr = 0x00000000").c_str());
    return -1;
  }
  if (jobStore_->LoadResult != 0) {
    MessageBox(MB_OK, kGeneralError);
    return -1;
  }
  ReportUnreadableSettings(settings, Host);
  ReportUnreadableSettings(ProfileFile, Host);
  CheckSettingsStores(*profileStore_, *paperStore_, Host);
  Host.Jobs = jobStore_.get();
  Host.Profiles = profileStore_.get();
  Papers = paperStore_.get();
  if (Rk5_CreateScanContext(&ScanContext, nullptr) != 1 || !ScanContext) return -1;

  SelectJob = ReadProfileInt(settings, "StandardCheck", "SetTabNumber", 0);
  if (SelectJob < 0 || SelectJob >= JOB_SLOT_COUNT) SelectJob = 0;
  return 0;
}

void CMainDlgLogic::ReadPlacement() {
  ReadWindowInfo(&WindowMode, &WindowRect);
  if (WindowMode != 1) WindowMode = 0;
}

void CMainDlgLogic::SaveSelectedJob() {
  if (CLaunchAppApp* app = GetLaunchApp()) app->WriteProfileInt("StandardCheck", "SetTabNumber", SelectJob);
}

void CMainDlgLogic::ApplyJudgement(const StatusJudgement& j) {
  if (j.iconChanged) SetTrayIcon(j.iconUsable, j.iconUsable ? kTipUsable : kTipUnusable);
  TrayState = j.trayState;
  EnableScanButton(j.scanEnabled);
}

void CMainDlgLogic::OnTimer() {
  // A job stopped the timer from its thread: a tick already queued does
  // nothing.
  if (TimerStopped()) return;
  // A job thread that has not stopped the timer yet (or has just started it
  // again) may use the device at any moment: the next tick looks again.
  if (JobThread && JobThread->Running()) {
    StartStatusTimer();
    return;
  }
  TimerBusy = 1;
  StopStatusTimer();
  CLaunchJobInfo* job = Host.Jobs ? Host.Jobs->GetJob(SelectJob) : nullptr;
  if (!job || !ScanContext) {
    ApplyJudgement(JudgeMissingStores(TrayState));
  } else {
    int32_t open = 0;
    Rk5_CheckScanner(ScanContext, &open);
    const StatusJudgement j = JudgeOpenStatus(open, job->GetStartUp(), TrayState);
    const bool becameUsable = j.trayState == TRAY_USABLE && TrayState != TRAY_USABLE;
    ApplyJudgement(j);
    if (j.readSwitch) {
      // A press that waited while the scanner was unusable does not count.
      if (becameUsable) Rk5_GetScanSwitchStatus(ScanContext);
      if (Rk5_GetScanSwitchStatus(ScanContext) == 1 && Host.ModalCount.load() == 0) {
        if (!Shown) {
          OnOpen();
          BringToForeground();
          Shown = true;
        } else {
          BringToForeground();
          // A scanning job starts on its thread and waits for this tick's end.
          RunCurrentJob();
        }
        Rk5_GetScanSwitchStatus(ScanContext);
      }
    }
    Rk5_CloseScanner(ScanContext);
  }
  StartStatusTimer();
  TimerBusy = 0;
}

void CMainDlgLogic::CheckScannerOnce() { ::CheckScannerOnce(ScanContext); }

void CMainDlgLogic::OnAbout(const std::function<void(const AboutInfo&)>& show) {
  ++Host.ModalCount;
  Host.ModalOpen = 1;
  int32_t open = 0;
  if (ScanContext && TimerBusy.load() == 0) Rk5_CheckScanner(ScanContext, &open);
  const AboutInfo info = ReadAboutInfo(ScanContext ? ScanContext->device : nullptr);
  if (show) show(info);
  if (ScanContext && ScanContext->device) Rk5_CloseScanner(ScanContext);
  --Host.ModalCount;
  Host.ModalOpen = 0;
}
