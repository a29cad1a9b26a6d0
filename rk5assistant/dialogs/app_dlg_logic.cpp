// The application list dialog's rules.
#include "dialogs/app_dlg_logic.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/app_utils.h"
#include "app/message_service.h"
#include "app/settings_guard.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "settings/settings_text.h"

namespace {
// The programs' folder, where browsing starts without a usable path.
constexpr const char* kProgramsFolder = "/usr/bin";
// The largest settings file the list write copies.
constexpr size_t kMaxSettingsBytes = size_t(16) << 20;

std::string Utf8(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }
std::string Cp932(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

// Cuts at the last slash: "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an
// empty text, which BrowseStartFolder tests for.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Loops because write may take less than it was given. A return of 0 counts as a failure too, so
// the loop cannot spin without progress.
bool WriteAll(int fd, const std::string& data) {
  for (size_t done = 0; done < data.size();) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

int CheckAppPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return 0;  // a relative path names no fixed program
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and hide it from the test below.
  if (lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISLNK(st.st_mode)) {
    std::string target;
    if (!ResolveShortcut(path, &target)) return 0;
    // A brace in the target gives 2 before the target is looked up, so CommitEntry reports an
    // unusable link and not a missing program.
    if (target.find('{') != std::string::npos) return 2;
    return CheckAppPath(target);  // fully resolved: no link is met again
  }
  return S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0 ? 1 : 0;
}

CAppDlgLogic::CAppDlgLogic(std::string settingsFile) : file_(std::move(settingsFile)) {}

void CAppDlgLogic::Message(const char* text) const {
  ShowMessageBox(MB_OK, owner_, nullptr, nullptr, text, kAssistantCaption);
}

std::string CAppDlgLogic::RowText(int row) const { return rowTexts_[row]; }

// A stored count of zero or less is a valid empty list. Otherwise the selected name must match a
// row exactly in code page 932; the first match is shown, and no match gives false without a
// message.
bool CAppDlgLogic::Init() {
  if (file_.empty()) {
    Message("設定情報の読み込みに失敗しました。");
    return false;
  }
  const int count = ReadProfileInt(file_, "ListCount", "Count", 0);
  if (count > 0 && !LoadAppList(count)) return false;
  if (rows_.empty()) {
    CanNew = true;
    CanDelete = CanUp = CanDown = false;
    return true;
  }
  for (int row = 0; row < RowCount(); ++row) {
    if (rows_[row]->Name != selectedName_) continue;
    current_ = row;
    return ShowEntry(row) && UpdateButtons(row);
  }
  return false;
}

// Fills rows_ and rowTexts_ in step, since one row number indexes both. An empty name fails the
// whole load: with a count of 5 and three names, position 3 brings the message and Init returns
// false.
bool CAppDlgLogic::LoadAppList(int count) {
  // A count larger than the list ends at the first missing position.
  for (int position = 0; position < count; ++position) {
    const std::string name = ReadAppListEntry(file_, position);
    if (name.empty()) {
      Message("設定情報の読み込みに失敗しました。");
      return false;
    }
    auto info = std::make_unique<AppInfo>();
    LoadAppInfo(file_, name, info.get());
    rowTexts_.push_back(Utf8(info->Name));
    rows_.push_back(std::move(info));
  }
  return true;
}

// Loads a record into the fields and resets what later edits are measured against: the last
// accepted texts for EditField and the stored name for CommitEntry. current_ must already be the
// row, because EnableByFields reads it.
bool CAppDlgLogic::ShowEntry(int row) {
  if (row < 0 || row >= RowCount()) {
    Message("設定情報の読み込みに失敗しました。");
    return false;
  }
  const AppInfo& info = *rows_[row];
  Name = lastName_ = Utf8(info.Name);
  previousName_ = info.Name;
  // A path marked with "<>" shows a lone tab, which looks blank but is not empty, so
  // EnableByFields counts the field as filled.
  if (info.AppPath.rfind("<>", 0) == 0) {
    Path = "\t";
  } else if (info.AppPath.empty()) {
    Path.clear();
  } else {
    const std::string resolved = info.ResolvePath();
    Path = resolved.empty() ? std::string(kNotInstalledText) : Utf8(resolved);
  }
  lastPath_ = Path;
  Command = lastCommand_ = Utf8(info.CommandLine);
  // Another stored value checks neither radio, and CommitEntry then leaves that value in the
  // record.
  StartingType = info.AppStartingType == 0 || info.AppStartingType == 1 ? info.AppStartingType : -1;
  EnableByFields();
  return true;
}

// Runs after ShowEntry and replaces the up and down states that EnableByFields derived from the
// fields. Of three rows, row 0 can only go down and row 2 can only go up.
bool CAppDlgLogic::UpdateButtons(int row) {
  if (row < 0 || row >= RowCount()) {
    Message("設定情報の読み込みに失敗しました。");
    return false;
  }
  Editable = rows_[row]->Type != 0;
  CanDelete = Editable;
  CanUp = row > 0;
  CanDown = row < RowCount() - 1;
  return true;
}

void CAppDlgLogic::EnableByFields() {
  const bool filled = !Name.empty() && !Path.empty();
  CanNew = filled;
  CanUp = filled && current_ > 0;
  CanDown = filled && current_ >= 0 && current_ < RowCount() - 1;
}

// Keeps one pair per chain of renames: after A to B, a rename of B to C turns the pair into A to
// C. An empty new name, or no list from SetRenames, gives false, and CommitEntry then refuses the
// row.
bool CAppDlgLogic::AddRename(const std::string& previous, const std::string& next) {
  if (next.empty() || !renames_) return false;
  for (std::string& after : renames_->after) {
    if (after != previous) continue;
    after = next;
    return true;
  }
  // Beyond the caller's room the rename is not recorded: jobs that used the
  // old name then take the list's first application.
  if (renames_->Count() >= kMaxAppRenames) return true;
  renames_->before.push_back(previous);
  renames_->after.push_back(next);
  return true;
}

// The checks come before the first store, and recording the rename is the last step that can fail,
// so a refused row keeps its record as it was.
bool CAppDlgLogic::CommitEntry(AppField* focus) {
  AppField unused;
  if (!focus) focus = &unused;
  *focus = APP_FIELD_NONE;
  if (rows_.empty() && current_ < 0) return true;  // nothing to commit
  if (current_ < 0 || current_ >= RowCount()) {
    Message("設定情報の読み込みに失敗しました。");
    return false;
  }
  AppInfo& info = *rows_[current_];
  // Type 0 rows are not editable, so their displayed path, which may be the not-installed text, is
  // never stored back.
  if (info.Type == 0) return true;
  if (Name.empty()) {
    *focus = APP_FIELD_NAME;
    Message("登録名を入力してください。");
    return false;
  }
  if (Path.empty()) {
    *focus = APP_FIELD_PATH;
    Message("アプリケーションのパスを入力してください。");
    return false;
  }
  // The path is checked as it will be stored.
  const std::string path = Cp932(Path);
  switch (CheckAppPath(Utf8(path))) {
    case 0:
      *focus = APP_FIELD_PATH;
      Message("アプリケーションが存在しません。");
      return false;
    case 2:
      *focus = APP_FIELD_PATH;
      Message("無効なショートカットです。");
      return false;
    default:
      break;
  }
  const std::string name = Cp932(Name);
  if (name != previousName_) {
    for (int row = 0; row < RowCount(); ++row) {
      if (row == current_ || rows_[row]->Name != name) continue;
      *focus = APP_FIELD_NAME;
      Message("その登録名はすでに使われています。");
      return false;
    }
    // previousName_ is empty for a row made by New, which has no old name to record.
    if (!previousName_.empty() && !AddRename(previousName_, name)) return false;
  }
  info.AppPath = path;
  info.Name = name;
  info.Type = 1;
  previousName_ = name;
  info.CommandLine = Cp932(Command);
  if (StartingType == 0 || StartingType == 1) info.AppStartingType = StartingType;
  rowTexts_[current_] = Utf8(name);
  return true;
}

// The early return gives true for the row already current and false for one out of range; neither
// case commits the fields.
bool CAppDlgLogic::SelectRow(int row, AppField* focus) {
  if (row == current_ || row < 0 || row >= RowCount()) return row == current_;
  if (!CommitEntry(focus)) return false;
  current_ = row;
  return ShowEntry(row) && UpdateButtons(row);
}

bool CAppDlgLogic::New() {
  if (!CommitEntry()) return false;
  // The limit is tested after the commit, so the current row is stored even when no row can be
  // added.
  if (RowCount() >= kMaxAppRows) {
    Message("登録件数が一杯です。");
    return false;
  }
  auto info = std::make_unique<AppInfo>();
  info->Type = 1;
  rows_.push_back(std::move(info));
  rowTexts_.emplace_back();
  current_ = RowCount() - 1;
  StartingType = 0;
  // Called to set Editable from the new record's type; the up and down states it computes are
  // overruled next, until name and path are filled.
  UpdateButtons(current_);
  CanNew = CanUp = CanDown = false;
  CanDelete = true;
  Name.clear();
  Path.clear();
  Command.clear();
  lastName_.clear();
  lastPath_.clear();
  lastCommand_.clear();
  previousName_.clear();
  return true;
}

// Does not commit the current row, so unfinished fields cannot block a deletion. The question
// shows the record's stored name, not the field's text, and a row without a stored name goes
// without asking.
bool CAppDlgLogic::Delete() {
  if (current_ < 0 || current_ >= RowCount()) {
    Message("異常が発生しました。常駐監視アプリケーションを終了します。");
    return false;
  }
  const std::string name = rows_[current_]->Name;
  if (!name.empty()) {
    const std::string question = "アプリケーション登録 " + Utf8(name) + " を削除します。よろしいですか？";
    if (ShowMessageBox(MB_OKCANCEL | MB_ICONQUESTION, owner_, nullptr, nullptr, question, kAssistantCaption) != IDOK)
      return false;
  }
  rows_.erase(rows_.begin() + current_);
  rowTexts_.erase(rowTexts_.begin() + current_);
  // The following row takes the selection, or the one before when the last was removed: of three
  // rows, deleting row 1 selects row 1, and so does deleting row 2. Deleting the sole row gives
  // -1.
  int next = current_ < RowCount() ? current_ : current_ - 1;
  current_ = next;
  if (rows_.empty()) {
    Name.clear();
    Path.clear();
    Command.clear();
    StartingType = -1;
    CanNew = true;
    CanDelete = CanUp = CanDown = Editable = false;
    return true;
  }
  if (!ShowEntry(next)) return false;
  if (RowCount() == 1) CanDelete = CanUp = CanDown = false;
  UpdateButtons(next);
  return true;
}

// Commits before the swap, so a row with unacceptable fields stays where it is. current_ follows
// the moved row, so the fields need no reload.
void CAppDlgLogic::Up() {
  if (current_ <= 0 || current_ >= RowCount() || !CommitEntry()) return;
  std::swap(rows_[current_], rows_[current_ - 1]);
  std::swap(rowTexts_[current_], rowTexts_[current_ - 1]);
  --current_;
  CanUp = current_ > 0;
  CanDown = current_ < RowCount() - 1;
}

void CAppDlgLogic::Down() {
  if (current_ < 0 || current_ >= RowCount() - 1 || !CommitEntry()) return;
  std::swap(rows_[current_], rows_[current_ + 1]);
  std::swap(rowTexts_[current_], rowTexts_[current_ + 1]);
  ++current_;
  CanUp = current_ > 0;
  CanDown = current_ < RowCount() - 1;
}

// A refusal puts the last accepted text back into both the window's text and the field. The
// command may be empty, so editing it does not touch the buttons.
bool CAppDlgLogic::EditField(AppField field, std::string* text, int* caret) {
  std::string* value = field == APP_FIELD_NAME ? &Name : field == APP_FIELD_PATH ? &Path : &Command;
  std::string* last = field == APP_FIELD_NAME ? &lastName_ : field == APP_FIELD_PATH ? &lastPath_ : &lastCommand_;
  if (!text->empty() && (*text)[0] == ' ') {
    *text = *last;
    if (caret) *caret = *caret > 0 ? *caret - 1 : 0;
    *value = *last;
    return false;
  }
  *value = *last = *text;
  if (field != APP_FIELD_COMMAND) EnableByFields();
  return true;
}

// Changes the shown text alone; the record takes the name in CommitEntry.
void CAppDlgLogic::NameFocusLost() {
  if (current_ >= 0 && current_ < RowCount()) rowTexts_[current_] = Name;
}

void CAppDlgLogic::DropPath(const std::string& path) {
  if (!Editable) return;
  std::string text = path;
  int caret = static_cast<int>(text.size());
  EditField(APP_FIELD_PATH, &text, &caret);
}

bool CAppDlgLogic::Ok(AppField* focus) {
  if (!CommitEntry(focus)) return false;
  std::vector<const AppInfo*> rows;
  for (const auto& info : rows_) rows.push_back(info.get());
  // Cleared so that a failure that sets no errno is not explained by an older one; the value is
  // copied before the message box can change it.
  errno = 0;
  if (SaveAppList(file_, rows) != 0) {
    // The box names the file and why it was not written.
    const int error = errno;
    ShowMessageBox(MB_OK | MB_ICONERROR, owner_, nullptr, nullptr,
                   "設定情報の保存に失敗しました。\r\n" + file_ + "\r\n" + SettingsWriteProblem(file_, error),
                   kAssistantCaption);
    return false;
  }
  return true;
}

std::string BrowseStartFolder(const std::string& pathText, std::string* proposedFile) {
  if (proposedFile) proposedFile->clear();
  // Tabs are trimmed too, so the lone tab that ShowEntry puts in a path counts as no path.
  const size_t first = pathText.find_first_not_of(" \t");
  if (first == std::string::npos) return kProgramsFolder;
  std::string path = pathText.substr(first, pathText.find_last_not_of(" \t") - first + 1);
  if (path[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd))) return kProgramsFolder;
    path = platform::JoinPath(cwd, path);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (platform::FolderExists(path)) return path;
  const std::string parent = ParentOf(path);
  // For an existing file /opt/x/run the folder is /opt/x and the file is proposed; a missing file
  // there still opens /opt/x, but proposes nothing.
  if (platform::FileExists(path)) {
    if (proposedFile) *proposedFile = path;
    return parent;
  }
  return !parent.empty() && platform::FolderExists(parent) ? parent : kProgramsFolder;
}

int SaveAppList(const std::string& file, const std::vector<const AppInfo*>& rows) {
  if (file.empty()) return 2;
  // Copied and put back under the settings lock: what another program
  // stores meanwhile (a sequence number) waits and is not lost.
  const platform::ProfileLock lock(file);
  if (lock.Error() != 0) {
    errno = lock.Error();
    return 2;
  }
  std::string data;
  if (platform::FileExists(file) && !platform::ReadWholeFile(file, &data, kMaxSettingsBytes)) return 2;
  // A settings file shared through a link stays a link: its target is replaced.
  const std::string target = platform::FileLinkTarget(file);
  const size_t slash = target.rfind('/');
  // The copy is made in the target's own folder, because a rename cannot cross file systems.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string staged;
  const int fd = platform::CreateUniqueFile(folder, "." + base + ".", "", &staged);
  if (fd < 0) return 2;
  // The copy keeps the file's access (a new file's by the umask).
  platform::SetModeWherePossible(fd, platform::ModeForReplacement(target));
  bool ok = WriteAll(fd, data);
  // close runs even after a failed write, and its own failure counts, since a write error may
  // surface there first.
  ok = close(fd) == 0 && ok;
  // Stops at the first failure, so its errno is kept. Entries past the new count are not removed
  // here, but LoadAppList reads no position beyond the count.
  for (size_t n = 0; ok && n < rows.size(); ++n)
    ok = WriteAppListEntry(staged, static_cast<int>(n), rows[n]->Name) == 0 && rows[n]->Save(staged) == 0;
  ok = ok && platform::WriteProfileString(staged, "ListCount", "Count", std::to_string(rows.size()));
  int error = ok ? 0 : errno;
  if (ok) {
    const int renamed = platform::RenameReplace(staged, target);
    ok = renamed == 0;
    error = renamed == platform::kPublishedUnsynced ? errno : renamed;
  }
  if (!ok) {
    // errno is set after unlink, which may overwrite it; Ok reads it for its message.
    unlink(staged.c_str());
    errno = error;
  }
  return ok ? 0 : 2;
}
