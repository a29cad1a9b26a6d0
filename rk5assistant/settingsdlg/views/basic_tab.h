// The basic settings page ("基本設定") over the working profile: rotation,
// transfer mode, the correction switches, blank-page removal with its
// sensitivity, double-feed detection, the duplex-merge direction and the
// scanning software's switches; and the duplex-merge explanation.
#pragma once
#include <QDialog>

#include "settingsdlg/views/settings_page.h"

class CNumEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;
class UpDown;

class CBasicTabDlg : public SettingsPage {
 public:
  CBasicTabDlg(ProfileInfo* working, const ProfileInfo* resetTemplate, QWidget* parent);
  void UpdateFromProfile() override;

  QComboBox* RotationList() const { return rotation_; }
  QComboBox* TransferList() const { return transfer_; }
  CNumEdit* SensitivityEdit() const { return sensitivity_; }
  QCheckBox* ContinueCheck() const { return continueLaunch_; }

 private:
  void OnCheck(QCheckBox* box, int* key);
  void SetSensitivity(int value);

  const ProfileInfo* reset_;
  bool initialised_ = false;
  bool loading_ = false;
  QComboBox *rotation_, *transfer_;
  QCheckBox *slant_, *colorShift_, *frameCut_, *blankSkip_, *slipCheck_, *resultDisp_, *continueLaunch_;
  QLabel *moireLabel_, *sensitivityLabel_, *joinLabel_;
  QButtonGroup *moire_, *join_;
  QScrollBar* sensitivityBar_;
  CNumEdit* sensitivity_;
  UpDown* sensitivityArrows_;
};

// "両面合成について": the explanation of the duplex merge.
class CUnionDlg : public QDialog {
 public:
  explicit CUnionDlg(QWidget* parent);
};
