// The modeless progress window of a scan job (CProgressDlg): a thin Qt view
// over CProgressModel. It is a message target of the scan context: posts
// are queued to the user-interface thread, sends from another thread wait
// until the window has handled them. WM_CLOSE only hides it; the main
// window deletes it before the next job (when nothing posts to it any more).
#pragma once
#include <QDialog>
#include <atomic>

#include "scan/rk5_progress.h"
#include "ui/progress_model.h"

class CDrawButton;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
struct RK5_SCAN_CONTEXT;

class CProgressDlg : public QDialog, public Rk5MessageTarget {
 public:
  CProgressDlg(RK5_SCAN_CONTEXT* context, int showLog, QWidget* owner);

  void Post(uint32_t message, intptr_t wParam, intptr_t lParam) override;
  intptr_t Send(uint32_t message, intptr_t wParam, intptr_t lParam) override;

  const CProgressModel& Model() const { return model_; }
  CDrawButton* Button() const { return button_; }
  // True once WM_CLOSE has hidden the window.
  bool Closed() const { return closed_; }
  // Shows the model (the reference renderings of the tests use it too).
  void Refresh();
  CProgressModel& MutableModel() { return model_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override {}

 private:
  intptr_t Handle(uint32_t message, intptr_t wParam, intptr_t lParam, const std::string& text);
  void OnButton();

  RK5_SCAN_CONTEXT* context_;
  CProgressModel model_;
  QLabel* items_[4] = {};
  QProgressBar* readBar_ = nullptr;
  QProgressBar* processBar_ = nullptr;
  QLabel* readText_ = nullptr;
  QLabel* processText_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QLabel* status_ = nullptr;
  CDrawButton* button_ = nullptr;
  std::atomic<bool> closed_{false};
};
