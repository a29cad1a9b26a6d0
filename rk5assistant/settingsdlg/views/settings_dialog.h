// "スキャンの詳細設定": the settings dialog of one job slot as a thin Qt view
// over SettingsDlgModel. The left column holds the scan type, paper, mode
// and resolution and the summary; ">>" widens the window to the three
// pages. Enter or closing stores the working profile; Escape does nothing.
// A store the profile file does not take is said in a box (the file and
// why) and the dialog ends with kSettingsNotStored: its caller keeps the
// working profile (Model().Working()) as an edit still to be stored.
#pragma once
#include <QDialog>
#include <memory>

#include "settingsdlg/settings_dlg_model.h"

struct RK5_SCAN_CONTEXT;
class CBasicTabDlg;
class CCutoutTabDlg;
class CDrawButton;
class CQualityTabDlg;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLabel;
class QTabWidget;

// The dialog's result when its close was not stored.
inline constexpr int kSettingsNotStored = 2;

class CSettingsDlg : public QDialog {
 public:
  // `current`: the slot's current profile as the caller holds it (see
  // SettingsDlgModel); null reads it from the file.
  CSettingsDlg(RK5_SCAN_CONTEXT* context, int slot, const std::string& profileFile, PaperRenameList* renames,
               QWidget* owner, const ProfileInfo* current = nullptr);
  ~CSettingsDlg() override;
  // False when the stores could not be made (the dialog is not to be shown).
  bool Ready() const { return ready_; }

  SettingsDlgModel& Model() { return *model_; }
  QButtonGroup* ScanTypeRadios() const { return scanType_; }
  QComboBox* PaperList() const { return paper_; }
  QComboBox* ScanModeList() const { return scanMode_; }
  QComboBox* ResolutionList() const { return resolution_; }
  CDrawButton* EditButton() const { return edit_; }
  CDrawButton* ResetButton() const { return reset_; }
  CDrawButton* CloseButton() const { return close_; }
  CDrawButton* ExpandButton() const { return expand_; }
  QTabWidget* Tabs() const { return tabs_; }
  CBasicTabDlg* BasicPage() const { return basic_; }
  CQualityTabDlg* QualityPage() const { return quality_; }
  CCutoutTabDlg* CropPage() const { return crop_; }
  QString SummaryText(int id) const;
  bool Expanded() const { return expanded_; }

  // The handlers of the buttons.
  void OnClose();
  void OnExpand();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void SetControlsFromProfile();
  void FillPaperList();
  void UpdateSummary();
  void Reload(int pages);
  void PageChanged();
  void SetExpandFaces();

  std::unique_ptr<SettingsDlgModel> model_;
  RK5_SCAN_CONTEXT* context_;
  bool ready_ = false;
  bool loading_ = false;
  bool expanded_ = false;
  QButtonGroup* scanType_;
  QComboBox *paper_, *scanMode_, *resolution_;
  CDrawButton *edit_, *reset_, *close_, *expand_;
  QGridLayout* summary_;
  std::vector<std::pair<int, QLabel*>> summaryValues_;
  QTabWidget* tabs_;
  CBasicTabDlg* basic_ = nullptr;
  CQualityTabDlg* quality_ = nullptr;
  CCutoutTabDlg* crop_ = nullptr;
};
