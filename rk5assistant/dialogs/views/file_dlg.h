// The file-naming dialog "ファイル保存の詳細設定": a thin Qt view over
// CFileDlgLogic. The job panel opens it with RunFileDialog.
#pragma once
#include <QDialog>

#include "dialogs/file_dlg_logic.h"

class CDrawButton;
class CNumEdit;
class CTextEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CFileDlg : public QDialog {
 public:
  explicit CFileDlg(CLaunchJobInfo* job, QWidget* parent = nullptr);

  bool Opened() const { return opened_; }
  CFileDlgLogic& Logic() { return logic_; }

  CTextEdit* BaseNameEdit() const { return base_; }
  QRadioButton* DateRadio() const { return date_; }
  QComboBox* PatternList() const { return pattern_; }
  QRadioButton* NumberRadio() const { return number_; }
  CNumEdit* DigitEdit() const { return digits_; }
  CNumEdit* StartEdit() const { return start_; }
  QRadioButton* NothingRadio() const { return nothing_; }
  QLineEdit* ExampleEdit() const { return example_; }
  QCheckBox* Option(int n) const { return options_[n]; }
  CDrawButton* OkButton() const { return ok_; }
  CDrawButton* CancelButton() const { return cancel_; }

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Build();
  void Refresh();
  // Up and down arrows beside a number field, within min..max.
  QWidget* Spin(CNumEdit* edit, long long min, long long max);

  CFileDlgLogic logic_;
  bool opened_ = false;
  bool busy_ = false;
  CTextEdit* base_ = nullptr;
  QRadioButton *date_ = nullptr, *number_ = nullptr, *nothing_ = nullptr;
  QComboBox* pattern_ = nullptr;
  CNumEdit *digits_ = nullptr, *start_ = nullptr;
  QWidget *digitSpin_ = nullptr, *startSpin_ = nullptr;
  QLineEdit* example_ = nullptr;
  QCheckBox* options_[4] = {};
  CDrawButton *ok_ = nullptr, *cancel_ = nullptr;
};

// Opens the dialog modally on the job record; IDOK when the record took
// the new settings, IDCANCEL otherwise. Without a job the dialog ends at
// once with IDOK and nothing changes.
int RunFileDialog(QWidget* parent, CLaunchJobInfo* job);
