// The work folders of scan runs and their locks.
#include "app/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "app/message_service.h"
#include "app/page_output.h"
#include "device/error_log.h"
#include "device/folder_helpers.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "settings/settings_text.h"

namespace {

constexpr char kRunPrefix[] = "run-";
constexpr char kKeptPrefix[] = "kept-";
constexpr char kAppPrefix[] = "app-";

std::mutex g_runMutex;
std::string g_runFolder;  // the current run's folder, with a trailing "/"
int g_runLock = -1;       // its open descriptor, holding the lock

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The path with its last component's prefix replaced.
std::string Renamed(const std::string& path, const char* from, const char* to) {
  const size_t slash = path.rfind('/');
  const std::string parent = path.substr(0, slash + 1);
  return parent + to + path.substr(slash + 1 + std::char_traits<char>::length(from));
}

// Opens a folder and takes its lock; -1 when it is gone or, without
// waiting, when another open of it holds the lock.
int LockFolder(const std::string& path, bool wait) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc;
  while ((rc = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  struct stat st {};
  // A folder removed by a clean-up while the lock was awaited is no use.
  if (rc != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when a folder holds a regular file somewhere below it.
bool HoldsFiles(const std::string& folder, int depth = 0) {
  if (depth > 8) return true;  // deeper than any run makes: keep it
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode) || (S_ISDIR(st.st_mode) && HoldsFiles(path, depth + 1))) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

}  // namespace

std::string BeginRunFolder() {
  std::string temp;
  std::string folder;
  int lock = -1;
  // A start-up clean-up may take the new folder before it is locked: then
  // another one is made.
  for (int attempt = 0; attempt < 8 && lock < 0 && GetTempFolder(&temp) == 0; ++attempt) {
    folder = platform::CreateUniqueFolder(temp, kRunPrefix);
    if (folder.empty()) break;
    lock = LockFolder(folder, true);
  }
  if (lock < 0) folder.clear();
  else folder += "/";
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

std::string EndRunFolder() {
  std::string folder;
  int lock = -1;
  {
    std::lock_guard<std::mutex> guard(g_runMutex);
    folder = WithoutSlash(g_runFolder);
    g_runFolder.clear();
    lock = g_runLock;
    g_runLock = -1;
  }
  std::string kept;
  const size_t slash = folder.rfind('/');
  const std::string name = folder.empty() ? std::string() : folder.substr(slash + 1);
  // Still under the run's lock: nobody else acts on the folder meanwhile.
  if (!folder.empty() && rmdir(folder.c_str()) != 0 && errno != ENOENT && StartsWith(name, kRunPrefix)) {
    kept = Renamed(folder, kRunPrefix, kKeptPrefix);
    if (rename(folder.c_str(), kept.c_str()) != 0) kept = folder;
  }
  if (lock >= 0) close(lock);
  return kept.empty() ? kept : kept + "/";
}

std::vector<std::string> RescueDeadRuns(const std::string& tempFolder) {
  std::vector<std::string> kept;
  for (const std::string& name : Entries(tempFolder)) {
    if (!StartsWith(name, kRunPrefix)) continue;
    const std::string path = platform::JoinPath(tempFolder, name);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const int lock = LockFolder(path, false);
    if (lock < 0) continue;  // its run goes on (or it is gone)
    if (!HoldsFiles(path)) {
      DeleteFolderTree(path);
    } else {
      const std::string renamed = Renamed(path, kRunPrefix, kKeptPrefix);
      kept.push_back((rename(path.c_str(), renamed.c_str()) == 0 ? renamed : path) + "/");
    }
    close(lock);
  }
  return kept;
}

std::vector<std::string> ClearTempFolder(const std::string& tempFolder) {
  std::vector<std::string> rescued = RescueDeadRuns(tempFolder);
  for (const std::string& name : Entries(tempFolder)) {
    const std::string path = platform::JoinPath(tempFolder, name);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      unlink(path.c_str());
      continue;
    }
    if (StartsWith(name, kKeptPrefix) && HoldsFiles(path)) continue;  // the user was told of them
    // A running run's folder stays; the lock is held while the rest goes.
    const int lock = StartsWith(name, kRunPrefix) ? LockFolder(path, false) : -2;
    if (lock == -1) continue;
    DeleteFolderTree(path);
    if (lock >= 0) close(lock);
  }
  return rescued;
}

void ReportDeadRuns(const std::vector<std::string>& kept, PageOutputHost& host) {
  if (kept.empty()) return;
  std::string text = "前回のスキャンが途中で終了したため、保存されていない画像を次のフォルダに残してあります。";
  for (const std::string& folder : kept) {
    text += "\r\n" + folder;
    WriteErrorLog(nullptr, "%s %s", SettingsText("途中で終了したスキャンの画像の場所:").c_str(), folder.c_str());
  }
  host.ShowMessage(MB_OK | MB_ICONWARNING, text);
}
