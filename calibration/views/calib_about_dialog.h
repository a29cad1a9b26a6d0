// The calibration program's about box: its icon, name and version and an
// OK button.
#pragma once
#include <QDialog>

class QPushButton;

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  QPushButton* okButton() const { return ok_; }

 private:
  QPushButton* ok_;
};
