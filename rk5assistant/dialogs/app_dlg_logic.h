// The application list dialog without its window: the rows of the list
// (one record each, owned here for the dialog's life), the fields of the
// current row, the buttons' states, the checks of a row's fields before it
// is left, the renames of user entries, and the write of the whole list on
// OK. Field texts are UTF-8 as the window shows them; the records keep code
// page 932 as the settings file does. Messages go through the message
// service with the utility's caption.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/app_info.h"

inline constexpr int kMaxAppRows = 20;
inline constexpr int kAppNameBytes = 32;
inline constexpr int kAppPathBytes = 260;
inline constexpr int kAppCommandBytes = 260;
inline constexpr int kMaxAppRenames = 100;
// The path a built-in application shows when its installation is not found.
inline constexpr const char* kNotInstalledText = "インストールされていません。";

// The renames made in the dialog: names before and after, at most 100
// pairs. The caller owns it and applies it after OK.
struct AppRenames {
  std::vector<std::string> before, after;  // code page 932
  int Count() const { return static_cast<int>(before.size()); }
};

// The edit fields, to say which one gets the focus after a refusal.
enum AppField { APP_FIELD_NONE = 0, APP_FIELD_NAME, APP_FIELD_PATH, APP_FIELD_COMMAND };

// CheckAppPath: 0 not found, 1 a program, 2 a link that cannot be used.
// A program is an executable regular file; a symbolic link (the shortcut
// here) counts by its target.
int CheckAppPath(const std::string& path);

class CAppDlgLogic {
 public:
  explicit CAppDlgLogic(std::string settingsFile);

  void SetSelectedName(const std::string& name) { selectedName_ = name; }  // code page 932
  void SetRenames(AppRenames* renames) { renames_ = renames; }
  void SetOwner(void* owner) { owner_ = owner; }

  // Reads the list and shows the selected entry. False when the dialog
  // ends at once (an unreadable list, a selected name not in it).
  bool Init();

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const AppInfo& Row(int row) const { return *rows_[row]; }
  // The text a row shows (UTF-8).
  std::string RowText(int row) const;
  int Current() const { return current_; }

  // The fields of the current row.
  std::string Name, Path, Command;
  int StartingType = -1;  // the checked radio: 0, 1, or -1 for neither
  // States of the controls.
  bool CanNew = true, CanDelete = false, CanUp = false, CanDown = false;
  bool Editable = false;  // fields, drop zone, Browse and radios

  // Checks and stores the current row's fields; false after a message,
  // with *focus naming the field to focus.
  bool CommitEntry(AppField* focus = nullptr);
  // The list's selection moves to a row: the current row is committed
  // first; false (the selection goes back) when that fails.
  bool SelectRow(int row, AppField* focus = nullptr);
  // New: false when the list is full (after the message).
  bool New();
  // Delete asks before it removes a named row; false when nothing happened.
  bool Delete();
  void Up();
  void Down();
  // A field was edited: a text beginning with a blank is refused and the
  // last accepted text comes back (*caret moves one back). True when the
  // text was kept.
  bool EditField(AppField field, std::string* text, int* caret);
  // The name field lost the focus: the row shows the name.
  void NameFocusLost();
  // One dropped file: its path becomes the path field.
  void DropPath(const std::string& path);
  // OK: commits and writes the list; true when the dialog ends.
  bool Ok(AppField* focus = nullptr);

 private:
  bool LoadAppList(int count);
  bool ShowEntry(int row);
  bool UpdateButtons(int row);
  void EnableByFields();
  bool AddRename(const std::string& previous, const std::string& next);
  void Message(const char* text) const;

  std::string file_;
  std::string selectedName_;
  AppRenames* renames_ = nullptr;
  void* owner_ = nullptr;
  std::vector<std::unique_ptr<AppInfo>> rows_;
  std::vector<std::string> rowTexts_;  // what each row shows (UTF-8)
  int current_ = -1;
  std::string lastName_, lastPath_, lastCommand_;  // last accepted texts
  std::string previousName_;                       // code page 932
};

// The folder the program browser opens in, and the file it proposes, from
// the path field's text (UTF-8). A missing or unusable text gives the
// programs' folder.
std::string BrowseStartFolder(const std::string& pathText, std::string* proposedFile);
// Writes the rows in order (position keys and sections) and the count into
// a copy of the settings file beside it, then puts the copy in its place,
// under the settings lock: a failure leaves the file as it was. 0, or 2
// (also when the lock cannot be had).
int SaveAppList(const std::string& file, const std::vector<const AppInfo*>& rows);
