// The main window (CMainDlg): a thin Qt view over CMainDlgLogic. It shows
// the ten job buttons, the Scan button and the expand button; expanded, it
// also shows the job panel's place (JobPanelSlot), where the job panel is
// embedded. It owns the notification icon with its menu, the status timer,
// the progress window of the running job and the job-time dialogs. It is
// created once at start-up, hidden, and lives until the program ends.
#pragma once
#include <QMargins>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "scan/rk5_progress.h"
#include "ui/main_dlg_logic.h"

class CJobPanelView;
class CProgressDlg;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class TrayMenuFilter;
class QTimer;
class QtJobDialogs;

inline constexpr int kTrayRetryMs = 100;
inline constexpr int kTrayRounds = 300;

class CMainDlg : public CMainDlgLogic, public QWidget {
 public:
  CMainDlg();
  ~CMainDlg() override;

  // Initialisation: the stores, the window, its placement, the icon and
  // the status timer. False after its message: the program ends.
  bool Create();

  // Where the job panel goes (shown while the window is expanded).
  QWidget* JobPanelSlot() const { return panelSlot_; }
  CJobPanelView* JobPanel() const { return panel_; }
  QPushButton* ScanButton() const { return scan_; }
  QPushButton* JobButton(int slot) const { return jobButtons_[slot]; }
  QPushButton* ExpandButton() const { return expand_; }
  QSystemTrayIcon* TrayIcon() const { return tray_; }
  QMenu* TrayMenu() const { return menu_; }
  CProgressDlg* ProgressWindow() const { return progress_; }
  bool TrayShown() const { return trayShown_; }

  // The menu's commands and the window's close. OnCancel hides the window
  // after committing the panel (false: refused, the window stays). OnExit
  // commits first, then asks; false when the program goes on.
  void OnOpen() override;
  bool OnCancel();
  bool OnExit();
  void OnAboutBox();
  void OnShowWarningAgain();
  // Sizes the window for its mode, keeps it (with its frame) whole on the
  // screen its saved corner lies on and shows it (or only places it).
  // WindowRect is the frame's rectangle, as saved in [WindowInfo].
  void PlaceMainWindow(bool show);
  // The frame's rectangle now (the client's while no frame is known).
  RECT CurrentWindowRect() const;
  void SelectJobButton(int slot);
  void SetWindowMode(int mode);

  // CMainDlgLogic and JobWindow hooks.
  void SetTrayIcon(bool usable, const std::string& tip) override;
  void EnableScanButton(bool enable) override;
  void BringToForeground() override;
  void RunCurrentJob() override;
  bool TimerStopped() const override { return timerStopped_.load(); }
  void StopStatusTimer() override;
  void StartStatusTimer() override;
  void EnableWindow(bool enable) override;
  void EndApplication() override;
  void CreateProgressWindow(int showLog) override;
  void DestroyProgressWindow() override;
  JobQuestions* Questions() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Enter anywhere in the window runs the current job (as the Scan button).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The owner window as the scan context sees it: it does not act on any
  // message (scan errors after a progress window was destroyed go nowhere).
  class OwnerTarget : public Rk5MessageTarget {
   public:
    void Post(uint32_t, intptr_t, intptr_t) override {}
    intptr_t Send(uint32_t, intptr_t, intptr_t) override { return 0; }
  };

  // Hides the window once the panel's edits were committed.
  void HideCommitted();
  void BuildWidgets();
  void RefreshJobButtons();
  void AddTrayIcon();
  void FatalEnd();
  // Takes the widgets down while the logic and the stores are alive.
  void TearDown();
  // Once the window manager has framed the window (with other margins
  // than known): the window is placed again when it no longer fits.
  void CheckFrame(const QMargins& seen);
  // Centres a window on this one's frame, kept whole on the screen.
  void PlaceOver(QWidget* window);
  // Runs the call on the user-interface thread (at once when already there).
  void OnUiThread(std::function<void()> call);

  QWidget* leftColumn_ = nullptr;
  QWidget* panelSlot_ = nullptr;
  CJobPanelView* panel_ = nullptr;
  QPushButton* jobButtons_[10] = {};
  QPushButton* scan_ = nullptr;
  QPushButton* expand_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* menu_ = nullptr;
  std::unique_ptr<TrayMenuFilter> trayMenuFilter_;
  QTimer* timer_ = nullptr;
  QTimer* trayRetry_ = nullptr;
  int trayRounds_ = 0;
  bool trayShown_ = false;
  CProgressDlg* progress_ = nullptr;
  std::unique_ptr<QtJobDialogs> dialogs_;
  OwnerTarget owner_;
  std::atomic<bool> timerStopped_{false};
  int windowHeight_ = 0, collapsedWidth_ = 0, expandedWidth_ = 0;
  // The window manager's frame around the client, as last seen.
  QMargins frameMargins_;
  bool tornDown_ = false;
};
