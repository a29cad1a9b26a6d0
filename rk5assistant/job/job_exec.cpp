// Running a job as the main window does: the busy counter and the status
// timer around the scan and the application, and the start of a scanning
// job on its own thread.
#include "job/job_window.h"

#include <new>
#include <string>

#include "app/launch_job_info.h"
#include "app/launch_job_manager.h"
#include "app/message_service.h"
#include "app/run_folder.h"
#include "device/error_log.h"
#include "job/app_launch.h"
#include "job/job_progress.h"
#include "job/job_runner.h"
#include "job/scan_thread.h"
#include "job/scan_warnings.h"
#include "platform/sync.h"
#include "scan/rk5_scan_context.h"
#include "settings/profile_info.h"
#include "settings/profile_manager.h"
#include "settings/settings_text.h"

namespace {

constexpr const char* kFatal = "異常が発生しました。常駐監視アプリケーションを終了します。";

void Log(RK5_SCAN_CONTEXT* context, const char* text) {
  WriteErrorLog(context ? context->logModule : nullptr, "%s", text);
}

// Logs a step's failure; a missing record also gets the fatal message.
void ReportStep(JobWindow& w, int result, const char* step) {
  if (result == LAUNCH_RETURN_NG) {
    Log(w.ScanContext, (std::string("ExecJob - ") + step + "(nBtnNo) return == LAUNCH_RETURN_NG").c_str());
  } else if (result == LAUNCH_RETURN_NULL_PTR) {
    Log(w.ScanContext, (std::string("ExecJob - ") + step + "(nBtnNo) return == LAUNCH_RETURN_NULL_PTR").c_str());
    w.Host.ShowMessage(MB_OK | MB_ICONERROR, kFatal);
  }
}

// A step of the job that a failed allocation cut off where it could not be
// taken ends as failed, logged and said; the program goes on. Pages of the
// run left in its folder are kept and named.
template <typename Step>
int Guarded(JobWindow& w, const char* step, Step&& run) noexcept {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    WriteErrorLog(w.ScanContext ? w.ScanContext->logModule : nullptr, "ExecJob - %s: std::bad_alloc", step);
  }
  try {
    const std::string kept = EndRunFolder();
    std::string text = "パソコンのメモリが不足したため、スキャンを中止しました。";
    if (!kept.empty()) text += "\r\n保存されなかった画像は次のフォルダに残してあります。\r\n" + kept + KeptFolderWarning(kept);
    w.Host.ShowMessage(MB_OK | MB_ICONERROR, text);
  } catch (const std::bad_alloc&) {
  }
  return LAUNCH_RETURN_NG;
}

// The job's busy counter and flag, raised for the whole job.
class BusyScope {
 public:
  explicit BusyScope(PageOutputHost& host) : host_(host) {
    ++host_.ModalCount;
    host_.ModalOpen = 1;
  }
  ~BusyScope() {
    --host_.ModalCount;
    host_.ModalOpen = 0;
  }

 private:
  PageOutputHost& host_;
};

}  // namespace

JobWindow::JobWindow() = default;

JobWindow::~JobWindow() {
  if (JobThread) JobThread->Wait();
}

void JobWindow::OpenFolder(const std::string& folder) { OpenFolderInDesktop(folder); }

void CheckScannerOnce(RK5_SCAN_CONTEXT* context) {
  if (!context) return;
  int32_t open = 0;
  Rk5_CheckScanner(context, &open);
  if (open == 0) Rk5_GetScanSwitchStatus(context);
  if (context->device) Rk5_CloseScanner(context);
}

int ExecJob(JobWindow& w) {
  BusyScope busy(w.Host);
  const int slot = w.SelectJob;
  CLaunchJobInfo* job = w.Host.Jobs ? w.Host.Jobs->GetJob(slot) : nullptr;
  ProfileInfo* profile = w.Host.Profiles ? w.Host.Profiles->GetCurrentInfo(slot) : nullptr;
  if (!job || !profile) {
    w.Host.ShowMessage(MB_OK | MB_ICONERROR, "異常が発生しました。スキャンを中止します。");
    return LAUNCH_RETURN_NG;
  }
  const int startUp = job->GetStartUp();
  // A running status tick has the device open: the job waits for its end.
  if (startUp != 2)
    while (w.TimerBusy.load() != 0) platform::Sleep(10);
  w.StopStatusTimer();

  CJobRunner runner(w.ScanContext, w.Host, w.Papers, w.Questions());
  runner.SetFolderOpener([&w](const std::string& folder) { w.OpenFolder(folder); });
  int result = LAUNCH_RETURN_OK;
  if (startUp != 2) {
    result = Guarded(w, "ExecJob_Scan", [&] { return runner.ExecJob_Scan(profile, slot, job); });
    ReportStep(w, result, "ExecJob_Scan");
  }
  if (startUp == 2 || (startUp == 1 && !w.Host.SavedFiles.empty())) {
    const int started = Guarded(w, "ExecJob_AppStarting", [&] { return runner.ExecJob_AppStarting(job, profile); });
    ReportStep(w, started, "ExecJob_AppStarting");
    // A failed start is the job's result unless the scan already failed.
    if (result == LAUNCH_RETURN_OK || started == LAUNCH_RETURN_NULL_PTR) result = started;
  }
  // After the job: its result stands whatever the scanner's check meets.
  try {
    CheckScannerOnce(w.ScanContext);
  } catch (const std::bad_alloc&) {
    WriteErrorLog(w.ScanContext ? w.ScanContext->logModule : nullptr, "ExecJob - CheckScannerOnce: std::bad_alloc");
  }
  w.StartStatusTimer();
  if (result == LAUNCH_RETURN_NULL_PTR) w.EndApplication();
  return result;
}

int StartCurrentJob(JobWindow& w, WarningBoxes* warnings) {
  if (w.JobThread && w.JobThread->Running()) return LAUNCH_RETURN_NG;
  CLaunchJobInfo* job = w.Host.Jobs ? w.Host.Jobs->GetJob(w.SelectJob) : nullptr;
  ProfileInfo* profile = w.Host.Profiles ? w.Host.Profiles->GetCurrentInfo(w.SelectJob) : nullptr;
  // An application-only job (or a missing record, which ExecJob reports)
  // runs at once on this thread.
  if (!job || !profile || job->GetStartUp() == 2) return ExecJob(w);
  w.DestroyProgressWindow();
  const std::string settings = w.Host.Jobs->FileName;
  if (CheckScanWarnings(settings, warnings, profile) != 1) return LAUNCH_RETURN_CANCEL;
  w.CreateProgressWindow(profile->ResultDisp);
  Rk5_WaitProgressWindow(w.ScanContext);
  w.JobThread.reset();  // the last job has ended
  w.JobThread = std::make_unique<CLnScanThread>();
  w.JobThread->SetMainWindow(&w);
  w.JobThread->ResumeThread();
  return LAUNCH_RETURN_OK;
}
