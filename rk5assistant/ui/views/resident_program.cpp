// The resident program.
#include "ui/views/resident_program.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <new>

#include "app/launch_app.h"
#include "app/run_folder.h"
#include "app/save_files.h"
#include "app/settings_guard.h"
#include "controls/qt_japanese.h"
#include "controls/wait_cursor.h"
#include "device/error_log.h"
#include "device/qd_io_settings.h"
#include "job/scan_thread.h"
#include "platform/sync.h"
#include "platform/termination.h"
#include "scan/rk5_scan_context.h"
#include "settings/settings_text.h"
#include "ui/views/main_dlg.h"
#include "ui/views/qt_messages.h"

namespace {

UnattendedMessages g_unattended;

// The resident program's application object: a handler that runs out of
// memory ends its event, logged, never the program.
class ResidentApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
      WriteErrorLog(nullptr, "RunResidentProgram - event %d: std::bad_alloc", static_cast<int>(event->type()));
      return false;
    }
  }
};

void PrintScanMessage(Rk5MessageTarget*, const std::string& text, const char*, ScanMessageIcon) {
  g_unattended.ShowMessage(MB_OK, nullptr, text, {});
}

// Ends the program after a termination request (a logout sends SIGTERM):
// from then on nobody answers a box (texts go to standard error and the
// error log), a running job's run ends as after a failed step (no further
// sheet is fed, every sheet fed is saved or kept), and the program ends
// with status 1 once the job has.
class ResidentEnding {
 public:
  explicit ResidentEnding(CMainDlg& window) : window_(window) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
    current_ = this;
    platform::WatchTermination([](int, int count) {
      if (count > 1) EndNow();
      // Runs on the user-interface thread, where current_ changes.
      QMetaObject::invokeMethod(qApp, [] { if (current_) current_->Begin(); }, Qt::QueuedConnection);
    });
    if (platform::TerminationSignal() != 0) QMetaObject::invokeMethod(qApp, [this] { Begin(); }, Qt::QueuedConnection);
  }
  ~ResidentEnding() { current_ = nullptr; }

 private:
  void Begin() {
    if (timer_.isActive()) return;
    SetMessageService(&g_unattended);
    Rk5_SetMessageBoxHandler(PrintScanMessage);
    if (window_.ScanContext) Rk5_StopScan(window_.ScanContext);
    timer_.start(50);
    Step();
  }
  // Closes what waits for the user; once no job runs, ends the program's
  // loop (on every tick: the request may come before the loop runs).
  void Step() {
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
      if (QApplication::activeModalWidget() == modal) break;  // it refuses: next round
    }
    if (window_.JobThread && window_.JobThread->Running()) return;
    QCoreApplication::exit(1);
  }
  // Asked again while a job still runs: the program ends now; the run's
  // pages stay, and the next start keeps them in the folder named here.
  static void EndNow() {
    RemoveCopyInProgress();
    const std::string kept = CurrentRunKeptFolder();
    const std::string where = kept.empty() ? "" : "スキャンした画像は次のフォルダに残ります: " + kept + KeptFolderWarning(kept);
    std::fprintf(stderr, "rk5assistant: 終了の指示を再び受けたため、直ちに終了します。%s\n", where.c_str());
    std::_Exit(1);
  }

  static ResidentEnding* current_;
  CMainDlg& window_;
  QTimer timer_;
};

ResidentEnding* ResidentEnding::current_ = nullptr;

}  // namespace

int RunResidentProgram(int argc, char** argv) {
  // Installed before any thread starts, so that no thread ends the program
  // on a termination request; until the window exists a request only counts.
  platform::WatchTermination(nullptr);
  ResidentApplication qapp(argc, argv);
  LoadQtJapanese(&qapp);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName("rk5assistant");
  QtMessages messages;
  SetMessageService(&messages);
  QtMessages::InstallScanMessages();
  // A busy cursor while a take of the settings lock waits for another
  // holder (a commit of the job panel, the application list, a scan
  // warning's switch).
  SetSettingsWaitIndicator(ShowWaitCursor);
  int status = 0;
  {
    CLaunchAppApp app;
    app.InitInstance([&](CLaunchAppApp& started) {
      QdCommIo_LoadSettings(started.ProfileName);
      CMainDlg window;
      messages.SetMainWindow(&window);
      ResidentEnding ending(window);
      status = window.Create() ? QApplication::exec() : 1;
      messages.SetMainWindow(nullptr);
    });
    // The settings folder could not be made: start-up ended with its message.
    if (app.StartFailed || (app.m_hMutex && app.ProfileName.empty())) status = 1;
  }
  SetMessageService(nullptr);
  SetSettingsWaitIndicator(nullptr);
  platform::WatchTermination(nullptr);
  if (const int signal = platform::TerminationSignal()) {
    const std::string text = "終了の指示（" + platform::TerminationSignalName(signal) + "）を受けたため、終了しました。";
    WriteErrorLog(nullptr, "RunResidentProgram - %s", SettingsText(text).c_str());
    std::fprintf(stderr, "rk5assistant: %s\n", text.c_str());
    status = 1;
  }
  return status;
}
