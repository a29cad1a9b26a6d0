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

// Runs the question modally, owned by the parent and opened centred over
// the progress window when there is one; a progress window hidden
// meanwhile comes back centred where the question was. CONTINUE_YES or
// CONTINUE_NO.
int RunScanContinueDialog(RK5_SCAN_CONTEXT* context, QWidget* parent, QWidget* progress = nullptr);
