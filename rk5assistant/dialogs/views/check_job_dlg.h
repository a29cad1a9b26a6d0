// The application check dialog: what the job's application accepts and
// the values the job will take. A thin Qt view over CCheckJobLogic.
#pragma once
#include <QDialog>
#include <array>

#include "dialogs/check_job_logic.h"

class CDrawButton;
class QLabel;

class CCheckJobDlg : public QDialog {
 public:
  explicit CCheckJobDlg(const CCheckJobLogic& logic, QWidget* parent = nullptr);

  QLabel* MessageLabel() const { return message_; }
  QLabel* NewValue(int n) const { return values_[n]; }
  QLabel* Accepted(int n) const { return accepted_[n]; }
  CDrawButton* OkButton() const { return ok_; }
  CDrawButton* CancelButton() const { return cancel_; }

 private:
  QLabel* message_ = nullptr;
  std::array<QLabel*, 7> values_{};
  std::array<QLabel*, 7> accepted_{};
  CDrawButton *ok_ = nullptr, *cancel_ = nullptr;
};

// The check of the job against its application with the dialog over the
// parent: 0 nothing to change, 1 changed, 2 cancelled.
int CheckJobForApp(CLaunchJobInfo* job, ProfileInfo* profile, QWidget* parent);
