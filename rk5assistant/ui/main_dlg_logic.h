// The main window without its widgets (CMainDlg's logic): the stores, the
// scan context and the selected job it lends to jobs (JobWindow), the
// notification icon's tray state, the status tick with the scanner's button,
// the shown flag, the window mode and rectangle, and the about box's device
// reading. The view derives from it and implements the hooks; tests derive
// a recorder. It lives from start-up to the end of the program; its
// destructor waits for a running job, then frees the scan context.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "job/job_window.h"
#include "platform/wintypes.h"
#include "ui/about_info.h"
#include "ui/status_rule.h"

class CLaunchAppApp;
class CLaunchJobManager;
class CProfileManager;

inline constexpr const char* kGeneralError = "異常が発生しました。常駐監視アプリケーションを終了します。";
inline constexpr int kStatusTimerMs = 500;

class CMainDlgLogic : public JobWindow {
 public:
  CMainDlgLogic();
  ~CMainDlgLogic() override;

  // The start-up steps that need no widgets: the profile file's path, the
  // default profiles and paper sizes on the first run, what earlier runs
  // left in the work folders (pages of cut-off runs kept and named), the
  // three stores, the scan context and the selected slot. 0, or -1 after
  // its message (the program then ends).
  int InitStores();
  // Reads [WindowInfo] into WindowMode and WindowRect.
  void ReadPlacement();

  // One status tick (the timer is stopped during it and started again).
  void OnTimer();
  // Lets the scan engine check the scanner once and closes the device.
  void CheckScannerOnce();
  // Reads the scanner's information for the about box: the device is
  // opened, `show` runs with what it gave, the device is closed again; the
  // modal counter and flag are raised meanwhile.
  void OnAbout(const std::function<void(const AboutInfo&)>& show);
  // Writes [StandardCheck] SetTabNumber.
  void SaveSelectedJob();
  // The message box of the main window (its counter and flag, its caption).
  int MessageBox(int type, const std::string& text);

  // Hooks of the view.
  virtual void SetTrayIcon(bool usable, const std::string& tip) { (void)usable, (void)tip; }
  virtual void EnableScanButton(bool enable) { (void)enable; }
  virtual void OnOpen() {}
  virtual void BringToForeground() {}
  // Runs the current job as the Scan button does.
  virtual void RunCurrentJob() {}
  // True while a job holds the status timer stopped.
  virtual bool TimerStopped() const { return false; }

  int TrayState = TRAY_UNUSABLE;
  bool Shown = false;
  int WindowMode = 0;
  RECT WindowRect{};
  std::string ProfileFile;

 protected:
  std::unique_ptr<CLaunchJobManager> jobStore_;
  std::unique_ptr<CProfileManager> profileStore_;
  std::unique_ptr<CPaperSizeManager> paperStore_;

 private:
  void ApplyJudgement(const StatusJudgement& j);
};
