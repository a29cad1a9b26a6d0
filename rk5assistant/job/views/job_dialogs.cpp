// The job's dialogs on the user-interface thread.
#include "job/views/job_dialogs.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include "app/message_service.h"
#include "job/views/scan_continue_dialog.h"
#include "job/views/warning_dialogs.h"

// Runs the job's dialogs on the application object's thread, whichever thread asks for them. The
// methods that show something wrap their work in a lambda and pass it to OnUiThread, which returns
// only once the lambda has run, so a worker thread waits there for the user's answer.
QtJobDialogs::QtJobDialogs(QWidget* mainWindow, RK5_SCAN_CONTEXT* context)
    : mainWindow_(mainWindow), context_(context) {}

int QtJobDialogs::OnUiThread(const std::function<int()>& call) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the caller's own thread would deadlock, so there, or with no
  // application object, the call runs directly.
  if (!app || QThread::currentThread() == app->thread()) return call();
  int result = 0;
  // Blocking also keeps the locals captured by reference alive until the call has finished.
  QMetaObject::invokeMethod(app, [&] { result = call(); }, Qt::BlockingQueuedConnection);
  return result;
}

int QtJobDialogs::AskContinue(RK5_SCAN_CONTEXT* context) {
  return OnUiThread([&] {
    QWidget* progress = ProgressWindow ? ProgressWindow() : nullptr;
    const int answer = RunScanContinueDialog(context ? context : context_, mainWindow_, progress);
    // The dialog's modal loop enabled the main window: the job keeps it disabled.
    if (mainWindow_) mainWindow_->setEnabled(false);
    return answer;
  });
}

void QtJobDialogs::ShowProgress(bool show) {
  if (!SetProgressVisible) return;
  OnUiThread([&] {
    SetProgressVisible(show);
    return 0;
  });
}

bool QtJobDialogs::ShowReminder(const std::string& caption, const std::string& text) {
  bool checked = false;
  // A ticked box counts only with IDOK; another answer gives false.
  return ShowConsumptionBox(caption, text, MB_ICONINFORMATION, &checked) == IDOK && checked;
}

int QtJobDialogs::ShowConsumptionBox(const std::string& caption, const std::string& text, int style, bool* checked) {
  return OnUiThread([&] {
    CConsumptionDlg box(caption, text, style, mainWindow_);
    const int answer = box.Run();
    if (answer == IDOK && checked) *checked = box.Checked();
    return answer;
  });
}

int QtJobDialogs::ShowEdgeWarning(bool* checked) {
  return OnUiThread([&] {
    CWarningPaintDlg box(mainWindow_);
    const int answer = box.Run();
    // Other answers leave *checked untouched, so the caller must initialise it; null is accepted.
    if (answer == IDOK && checked) *checked = box.Checked();
    return answer;
  });
}
