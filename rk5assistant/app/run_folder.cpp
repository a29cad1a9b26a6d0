// The work folders of scan runs and their locks.
#include "app/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <random>

#include "app/message_service.h"
#include "app/page_output.h"
#include "app/save_files.h"
#include "device/error_log.h"
#include "device/folder_helpers.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "settings/settings_text.h"

namespace {

constexpr char kRunPrefix[] = "run-";
constexpr char kKeptPrefix[] = "kept-";
constexpr char kAppPrefix[] = "app-";
constexpr char kLockName[] = ".lock";

std::mutex g_runMutex;
std::string g_runFolder;  // the current run's folder, with a trailing "/"
int g_runLock = -1;       // its lock file's descriptor, holding the lock

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string LockFile(const std::string& folder) { return platform::JoinPath(folder, kLockName); }

// The path with its last component's prefix replaced.
std::string Renamed(const std::string& path, const char* from, const char* to) {
  const size_t slash = path.rfind('/');
  const std::string parent = path.substr(0, slash + 1);
  return parent + to + path.substr(slash + 1 + std::char_traits<char>::length(from));
}

// Takes the lock of a run's folder: its lock file (made when missing), or
// for a folder of an earlier version in the temporary folder the folder
// itself. In a folder that may not be changed (read-only) the lock file is
// locked through a read-only open; where it is missing there and cannot be
// made, no run can be going on there (a run makes its lock file first),
// and the folder itself is locked. The open descriptor holding it; -1 when
// the folder is gone or, without waiting, when another open of it holds
// the lock.
int LockRun(const std::string& path, bool wait, bool earlierVersion) {
  const std::string lockFile = LockFile(path);
  int fd = earlierVersion ? open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                          : open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool onFolder = earlierVersion;
  if (fd < 0 && !earlierVersion && (errno == EACCES || errno == EROFS)) {
    fd = open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      onFolder = true;
    }
  }
  if (fd < 0) return -1;
  int rc;
  while ((rc = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  // A lock removed (with its folder, or as the folder was kept or handed
  // over) while it was awaited is no use: the path must still name the
  // file that is locked. (A network share keeps a file removed while open
  // under another name, with its links.)
  if (rc != 0 || !platform::NamesOpenFile(onFolder ? path : lockFile, fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

using FolderListing = std::unique_ptr<DIR, int (*)(DIR*)>;

// True when a folder holds a regular file (not its lock file) somewhere
// below it.
bool HoldsFiles(const std::string& folder, int depth = 0) {
  if (depth > 8) return true;  // deeper than any run makes: keep it
  const FolderListing dir(opendir(folder.c_str()), closedir);  // closed however the walk ends
  if (!dir) return false;
  bool found = false;
  while (dirent* e = readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || (depth == 0 && name == kLockName)) continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode) || (S_ISDIR(st.st_mode) && HoldsFiles(path, depth + 1))) {
      found = true;
      break;
    }
  }
  return found;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (const FolderListing dir{opendir(folder.c_str()), closedir}) {
    while (dirent* e = readdir(dir.get())) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
  }
  return names;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes what the PDF writer was publishing when the run was cut off: a
// partial copy of the run's document (".zqpdf....tmp"), never a page of its
// own, since the images of the document's pages stay beside it until it is
// whole.
void RemovePartialDocuments(const std::string& folder) {
  for (const std::string& name : Entries(folder)) {
    if (!StartsWith(name, ".zqpdf") || name.size() < 10 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    const std::string path = platform::JoinPath(folder, name);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
}

// A new "kept-..." name in the folder of `path`.
std::string NewKeptName(const std::string& path) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mutex mutex;
  static std::mt19937 random{std::random_device{}()};
  std::lock_guard<std::mutex> guard(mutex);
  std::string name = kKeptPrefix;
  for (int i = 0; i < 6; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return path.substr(0, path.rfind('/') + 1) + name;
}

// Renames a folder of pages whose name starts with `prefix` (its lock held,
// or nobody's) to "kept-..." beside itself: its own name's "kept-" form, or
// a new one when that is taken (pages kept earlier under the same name);
// its lock file goes once the new name is taken. The new name is synced
// into the runs folder: a handed-over folder whose rename a power cut
// undid would be emptied at the next start. A rename whose sync failed
// took effect all the same: the pages are under the new name now, which
// is the one given (and logged). The kept folder's path with a trailing
// "/"; empty when no rename succeeded.
std::string KeepAs(const std::string& path, const char* prefix) {
  std::string kept = Renamed(path, prefix, kKeptPrefix);
  int error = platform::RenameNoReplace(path, kept);
  for (int attempt = 0; (error == EEXIST || error == ENOTEMPTY) && attempt < 16; ++attempt) {
    kept = NewKeptName(path);
    error = platform::RenameNoReplace(path, kept);
  }
  if (error == platform::kPublishedUnsynced)
    WriteErrorLog(nullptr, "%s %s -> %s", SettingsText("名前の変更をディスクに書き込めませんでした（書き込みエラー）:").c_str(),
                  path.c_str(), kept.c_str());
  else if (error != 0)
    return {};
  unlink(LockFile(kept).c_str());
  return kept + "/";
}

// Keeps the pages of a dead run's folder (whose lock is held): the folder
// becomes "kept-..." beside itself, or stays where it is. Its path with a
// trailing "/".
std::string KeepInPlace(const std::string& path) {
  const std::string kept = KeepAs(path, kRunPrefix);
  return kept.empty() ? path + "/" : kept;
}

// Moves the pages of a dead run of an earlier version into a new kept
// folder in the runs folder; what cannot be moved (a full disk) stays in a
// folder kept in place. The folders that hold its pages now.
std::vector<std::string> MoveEarlierPages(const std::string& path, const std::string& runs) {
  std::vector<std::string> kept;
  const std::string moved = runs.empty() ? std::string() : platform::CreateUniqueFolder(runs, kKeptPrefix);
  if (!moved.empty()) {
    for (const std::string& name : Entries(path)) {
      const std::string from = platform::JoinPath(path, name);
      struct stat st {};
      if (lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        MoveSavedFile(from, platform::JoinPath(moved, name), false);
    }
    if (HoldsFiles(moved)) kept.push_back(moved + "/");
    else rmdir(moved.c_str());
  }
  if (!HoldsFiles(path)) DeleteFolderTree(path);
  else kept.push_back(KeepInPlace(path));
  return kept;
}

// Empties a work folder but for the folders of running runs (and, in the
// runs folder, of handed-over runs still going), kept folders that still
// hold pages, and the folders in `announced` (with a trailing "/": dead
// runs whose pages the user is told of, whatever their name).
void ClearFolder(const std::string& folder, bool earlierVersion, const std::vector<std::string>& announced) {
  for (const std::string& name : Entries(folder)) {
    const std::string path = platform::JoinPath(folder, name);
    if (!IsFolder(path)) {
      unlink(path.c_str());
      continue;
    }
    if (StartsWith(name, kKeptPrefix) && HoldsFiles(path)) continue;  // the user was told of them
    if (std::find(announced.begin(), announced.end(), path + "/") != announced.end()) continue;
    // A running run's folder stays; the lock is held while the rest goes.
    const bool locked = StartsWith(name, kRunPrefix) || (!earlierVersion && StartsWith(name, kAppPrefix));
    const int lock = locked ? LockRun(path, false, earlierVersion) : -2;
    if (lock == -1) continue;
    DeleteFolderTree(path);
    if (lock >= 0) close(lock);
  }
}

}  // namespace

std::string BeginRunFolder(RunFolderFailure* failure) {
  std::string runs;
  std::string folder;
  int lock = -1;
  RunFolderFailure why{platform::JoinPath(platform::GetStateFolderPath(), "scans/"), ENOENT};
  // A start-up clean-up may take the new folder before it is locked: then
  // another one is made.
  for (int attempt = 0; attempt < 8 && lock < 0; ++attempt) {
    errno = ENOENT;
    if (GetRunsFolder(&runs) != 0) {
      why.error = errno;
      break;
    }
    why.folder = runs;
    folder = platform::CreateUniqueFolder(runs, kRunPrefix);
    if (folder.empty()) {
      why.error = errno;
      break;
    }
    // The name it is kept under should the run be cut off is free too.
    struct stat st {};
    if (lstat(Renamed(folder, kRunPrefix, kKeptPrefix).c_str(), &st) == 0) {
      rmdir(folder.c_str());
      continue;
    }
    lock = LockRun(folder, true, false);
    why.error = lock < 0 ? errno : 0;
  }
  if (lock < 0) folder.clear();
  else folder += "/";
  if (failure) *failure = lock < 0 ? why : RunFolderFailure{};
  std::lock_guard<std::mutex> guard(g_runMutex);
  if (g_runLock >= 0) close(g_runLock);
  g_runLock = lock;
  g_runFolder = folder;
  return folder;
}

std::string CurrentRunFolder() {
  std::lock_guard<std::mutex> guard(g_runMutex);
  return g_runFolder;
}

std::string HandOverRunFolder() {
  std::lock_guard<std::mutex> guard(g_runMutex);
  const std::string folder = WithoutSlash(g_runFolder);
  const size_t slash = folder.rfind('/');
  if (folder.empty() || !StartsWith(folder.substr(slash + 1), kRunPrefix)) return g_runFolder;
  const std::string handed = Renamed(folder, kRunPrefix, kAppPrefix);
  if (rename(folder.c_str(), handed.c_str()) == 0) g_runFolder = handed + "/";
  return g_runFolder;
}

std::string EndRunFolder() noexcept {
  std::string folder;
  int lock = -1;
  {
    // Taken over without allocating: the run ends whatever follows.
    std::lock_guard<std::mutex> guard(g_runMutex);
    folder.swap(g_runFolder);
    lock = g_runLock;
    g_runLock = -1;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string kept;
  try {
    const size_t slash = folder.rfind('/');
    const std::string name = folder.empty() ? std::string() : folder.substr(slash + 1);
    // Still under the run's lock: nobody else acts on the folder meanwhile.
    // The lock file goes last, after the folder's new name is taken, so that
    // whoever waits for it finds it removed.
    if (StartsWith(name, kRunPrefix) && HoldsFiles(folder)) {
      kept = KeepInPlace(folder);
    } else if (StartsWith(name, kRunPrefix)) {
      DeleteFolderTree(folder);
    } else if (!folder.empty()) {
      unlink(LockFile(folder).c_str());  // handed over: the application's files stay
    }
  } catch (const std::bad_alloc&) {
    // Memory ran short: the folder stays as the run left it, and the next
    // start keeps and names it as a cut-off run's.
    kept.clear();
  }
  if (lock >= 0) close(lock);
  return kept;
}

std::string KeepHandedOverPages(const std::string& file) {
  std::string runs;
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos || GetRunsFolder(&runs) != 0) return "";
  const std::string folder = file.substr(0, slash);
  const size_t parent = folder.rfind('/');
  if (parent == std::string::npos || folder.substr(0, parent) != WithoutSlash(runs) ||
      !StartsWith(folder.substr(parent + 1), kAppPrefix) || !IsFolder(folder) || !HoldsFiles(folder))
    return "";
  return KeepAs(folder, kAppPrefix);
}

std::vector<std::string> RescueDeadRuns() {
  std::vector<std::string> kept;
  std::string runs;
  if (GetRunsFolder(&runs) != 0) runs.clear();
  for (const std::string& name : runs.empty() ? std::vector<std::string>() : Entries(runs)) {
    const std::string path = platform::JoinPath(runs, name);
    if (!StartsWith(name, kRunPrefix) || !IsFolder(path)) continue;
    const int lock = LockRun(path, false, false);
    if (lock < 0) continue;  // its run goes on (or it is gone)
    RemovePartialDocuments(path);
    if (!HoldsFiles(path)) DeleteFolderTree(path);
    else kept.push_back(KeepInPlace(path));
    close(lock);
  }
  // Runs of an earlier version, in the temporary folder.
  std::string temp;
  if (GetTempFolder(&temp) != 0) return kept;
  for (const std::string& name : Entries(temp)) {
    const std::string path = platform::JoinPath(temp, name);
    if (!StartsWith(name, kRunPrefix) || !IsFolder(path)) continue;
    const int lock = LockRun(path, false, true);
    if (lock < 0) continue;
    if (!HoldsFiles(path)) {
      DeleteFolderTree(path);
    } else {
      for (const std::string& folder : MoveEarlierPages(path, WithoutSlash(runs))) kept.push_back(folder);
    }
    close(lock);
  }
  return kept;
}

std::vector<std::string> ClearWorkFolders() {
  std::vector<std::string> rescued = RescueDeadRuns();
  std::string folder;
  if (GetTempFolder(&folder) == 0) ClearFolder(folder, true, rescued);
  if (GetRunsFolder(&folder) == 0) ClearFolder(folder, false, rescued);
  return rescued;
}

void ReportDeadRuns(const std::vector<std::string>& kept, PageOutputHost& host) {
  if (kept.empty()) return;
  std::string text = "前回のスキャンが途中で終了したため、保存されていない画像を次のフォルダに残してあります。";
  for (const std::string& folder : kept) {
    text += "\r\n" + folder + KeptFolderWarning(folder);
    WriteErrorLog(nullptr, "%s %s", SettingsText("途中で終了したスキャンの画像の場所:").c_str(), folder.c_str());
  }
  host.ShowMessage(MB_OK | MB_ICONWARNING, text);
}

std::string CurrentRunKeptFolder() {
  const std::string folder = WithoutSlash(CurrentRunFolder());
  const size_t slash = folder.rfind('/');
  if (folder.empty() || !StartsWith(folder.substr(slash + 1), kRunPrefix)) return folder.empty() ? "" : folder + "/";
  return Renamed(folder, kRunPrefix, kKeptPrefix) + "/";
}

std::string KeptFolderWarning(const std::string& folder) {
  if (folder.empty() || !RunsFolderIsTemporary(folder)) return {};
  return "\r\n（状態フォルダ " + platform::GetStateFolderPath() +
         " に書き込めないため、一時フォルダに置いています。パソコンを再起動すると消えることがあるので、早めに別の場所へ移してください。）";
}
