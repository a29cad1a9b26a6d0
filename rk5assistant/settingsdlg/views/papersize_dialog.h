// "用紙サイズの編集": the paper-size editor as a modal dialog over the
// settings dialog's paper-size store. OK saves the store, Cancel throws its
// changes away; a save the profile file does not take is said (the file
// and why) and the dialog stays open with the changes.
#pragma once
#include <QDialog>
#include <QToolButton>
#include <memory>

#include "settingsdlg/paper_size_editor.h"

class CDrawButton;
class CNumEdit;
class CTextEdit;
class QComboBox;
class QListWidget;
class QPushButton;
class UpDown;

class CPapersizeDlg : public QDialog {
 public:
  CPapersizeDlg(CPaperSizeManager* store, const std::string& selectText, bool forJob, PaperRenameList* renames,
                QWidget* parent);
  ~CPapersizeDlg() override;

  PaperSizeEditor& Editor() { return *editor_; }
  QListWidget* List() const { return list_; }
  CTextEdit* NameEdit() const { return name_; }
  QComboBox* UnitList() const { return unit_; }
  CNumEdit* HeightEdit() const { return height_; }
  CNumEdit* WidthEdit() const { return width_; }
  QToolButton* NewButton() const { return new_; }
  QToolButton* DeleteButton() const { return delete_; }
  CDrawButton* OkButton() const { return ok_; }
  CDrawButton* CancelButton() const { return cancel_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  // Asks before a deletion: true when the entry is kept.
  bool KeepOnDeleteQuestion(const std::string& displayText);
  std::string NameField() const;
  bool CommitFields();
  // Saves the store and closes as accepted; false after the box when the
  // file did not take it.
  bool SaveAndClose();
  void ShowEntry();
  void ShowSizes();
  void UpdateButtons();
  void RefreshItem();
  void SyncList();

  std::unique_ptr<PaperSizeEditor> editor_;
  bool loading_ = false;
  QListWidget* list_;
  QToolButton *new_, *delete_, *up_, *down_;
  CTextEdit* name_;
  QComboBox* unit_;
  CNumEdit *height_, *width_;
  UpDown *heightArrows_, *widthArrows_;
  QWidget* preview_;
  CDrawButton *ok_, *cancel_;
};
