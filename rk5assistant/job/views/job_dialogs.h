// The windows' answers to a running job: the continue question, the
// warnings before a scan and the consumables reminder as Qt dialogs over
// the main window. The job thread calls in; the dialogs run on the
// user-interface thread while the caller waits (a blocking queued call).
#pragma once
#include <functional>
#include <string>

#include "job/job_runner.h"
#include "job/scan_warnings.h"

class QWidget;

class QtJobDialogs : public JobQuestions, public WarningBoxes {
 public:
  QtJobDialogs(QWidget* mainWindow, RK5_SCAN_CONTEXT* context);

  int AskContinue(RK5_SCAN_CONTEXT* context) override;
  void ShowProgress(bool show) override;
  bool ShowReminder(const std::string& caption, const std::string& text) override;
  int ShowConsumptionBox(const std::string& caption, const std::string& text, int style, bool* checked) override;
  int ShowEdgeWarning(bool* checked) override;

  // The progress window's view shows or hides itself through this.
  std::function<void(bool)> SetProgressVisible;
  // The progress window of the running job (null when there is none): the
  // continue question opens over it.
  std::function<QWidget*()> ProgressWindow;

 private:
  // Runs the call on the user-interface thread and waits for its answer.
  int OnUiThread(const std::function<int()>& call);

  QWidget* mainWindow_;
  RK5_SCAN_CONTEXT* context_;
};
