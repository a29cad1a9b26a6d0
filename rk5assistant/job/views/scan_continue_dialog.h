// The question after the last sheet whether to scan more sheets
// (CScanContinueDlg): a thin Qt view over CScanContinueLogic.
#pragma once
#include <QDialog>

#include "job/scan_continue.h"

class QPushButton;

class CScanContinueDlg : public QDialog {
 public:
  CScanContinueDlg(RK5_SCAN_CONTEXT* context, QWidget* parent = nullptr);

  // CONTINUE_YES or CONTINUE_NO once the dialog has ended.
  int Result() const { return logic_.Result(); }
  QPushButton* YesButton() const { return yes_; }
  QPushButton* NoButton() const { return no_; }
  void reject() override;

 private:
  CScanContinueLogic logic_;
  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
};

// Runs the question modally over the parent: CONTINUE_YES or CONTINUE_NO.
int RunScanContinueDialog(RK5_SCAN_CONTEXT* context, QWidget* parent);
