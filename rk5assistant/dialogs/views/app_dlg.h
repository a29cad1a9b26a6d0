// The application list dialog "アプリケーションの編集": a thin Qt view over
// CAppDlgLogic. The job panel opens it with RunAppDialog.
#pragma once
#include <QDialog>
#include <string>

#include "dialogs/app_dlg_logic.h"

class CDrawButton;
class CDropEdit;
class CPathEdit;
class CTextEdit;
class QListWidget;
class QRadioButton;
class QToolButton;

class CAppDlg : public QDialog {
 public:
  // settingsFile: the application's Rk5Assistant.ini.
  CAppDlg(const std::string& settingsFile, const std::string& selectedName, AppRenames* renames,
          QWidget* parent = nullptr);
  ~CAppDlg() override;

  // False when the dialog ended while opening (it then answers IDOK).
  bool Opened() const { return opened_; }
  CAppDlgLogic& Logic() { return logic_; }

  QListWidget* List() const { return list_; }
  QToolButton* NewButton() const { return new_; }
  QToolButton* DeleteButton() const { return delete_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }
  CTextEdit* NameEdit() const { return name_; }
  CPathEdit* PathEdit() const { return path_; }
  CTextEdit* CommandEdit() const { return command_; }
  CDropEdit* DropZone() const { return drop_; }
  QRadioButton* EachRadio() const { return each_; }
  QRadioButton* AllRadio() const { return all_; }
  CDrawButton* OkButton() const { return ok_; }
  CDrawButton* CancelButton() const { return cancel_; }

  void accept() override;

 private:
  void Build();
  void Refresh();  // every control from the logic
  void RefreshButtons();
  void Focus(AppField field);
  void OnRowChanged(int row);
  void OnEdited(AppField field);
  void OnBrowse();
  // What leaving the three fields drops, dropped now (before a commit).
  void DropRefused();

  CAppDlgLogic logic_;
  bool opened_ = false;
  bool busy_ = false;
  bool editing_ = false;  // a refused text is being put back
  QListWidget* list_ = nullptr;
  QToolButton *new_ = nullptr, *delete_ = nullptr, *up_ = nullptr, *down_ = nullptr;
  CTextEdit* name_ = nullptr;
  CPathEdit* path_ = nullptr;
  CTextEdit* command_ = nullptr;
  CDrawButton* browse_ = nullptr;
  CDropEdit* drop_ = nullptr;
  QRadioButton *each_ = nullptr, *all_ = nullptr;
  CDrawButton *ok_ = nullptr, *cancel_ = nullptr;
};

// Opens the dialog modally on the application's settings file with the
// entry to select (code page 932); the renames made are added to
// *renames. IDOK when the list was saved (or the dialog could not open),
// IDCANCEL otherwise.
int RunAppDialog(QWidget* parent, const std::string& selectedName, AppRenames* renames);
