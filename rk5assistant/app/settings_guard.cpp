// The settings file's lock and the words for its failures.
#include "app/settings_guard.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "device/error_log.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "settings/settings_text.h"

namespace {
// Gives the part before the last slash: "/home/u/a.ini" gives "/home/u", a bare "a.ini" gives "."
// and "/a.ini" gives "/", which a plain substr would have turned into an empty name.
std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

// The guarded files, the wait of their takers and the start's state.
std::mutex g_mutex;
// Kept because the wait is fixed in a guard when it is built: whatever changes the wait has to
// guard every file in this set again.
std::set<std::string> g_files;
int g_waitMs = platform::kSettingsLockWaitMs;
bool g_starting = false;
bool g_startWaitedOut = false;  // a take of this start waited the whole wait
std::function<void(bool)> g_indicator;

// Declared ahead because the two need each other: Guard hands OnRefused to the platform, and
// OnRefused calls Guard.
void OnRefused(const std::string& file, int error);

// Called with g_mutex held.
void Guard(const std::string& file) {
  platform::ProfileGuard guard;
  guard.lockFile = SettingsLockFile(file);
  guard.waitMs = g_startWaitedOut ? 0 : g_waitMs;
  guard.refused = OnRefused;
  guard.waiting = [](bool waiting) {
    std::function<void(bool)> indicator;
    {
      // The function is copied under the mutex and called after its release, so an indicator that
      // itself calls into these functions does not block on g_mutex.
      std::lock_guard<std::mutex> lock(g_mutex);
      indicator = g_indicator;
    }
    if (indicator) indicator(waiting);
  };
  platform::GuardProfileFile(file, guard);
}

// The log line is written before g_mutex is taken. Only a timeout during a start goes further:
// other errors say nothing about a holder to wait for, and after the first timeout the guards
// already have a wait of 0.
void OnRefused(const std::string& file, int error) {
  WriteErrorLog(nullptr, "%s %s %s", SettingsText("設定ファイルに書き込みませんでした:").c_str(), file.c_str(),
                SettingsText(SettingsLockProblem(file, error)).c_str());
  // A start waits for a lock held elsewhere once: its later takes fail at once.
  std::lock_guard<std::mutex> lock(g_mutex);
  if (error != ETIMEDOUT || !g_starting || g_startWaitedOut) return;
  // Set before the loop, because Guard reads it to choose the wait of 0.
  g_startWaitedOut = true;
  for (const std::string& f : g_files) Guard(f);
}
}  // namespace

// The link is followed before the folder is taken, so a program that opens the file through a link
// and one that opens it directly meet at the same lock file.
std::string SettingsLockFile(const std::string& settingsFile) {
  return platform::JoinPath(FolderOf(platform::FileLinkTarget(settingsFile)), kSettingsLockName);
}

void GuardSettingsFile(const std::string& settingsFile) {
  if (settingsFile.empty()) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_files.insert(settingsFile);
  Guard(settingsFile);
}

void BeginSettingsStart() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_starting = true;
}

void EndSettingsStart() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_starting = false;
  // Without a timeout the guards still carry the normal wait and need no new registration.
  if (!g_startWaitedOut) return;
  g_startWaitedOut = false;
  for (const std::string& f : g_files) Guard(f);
}

// During a start that has already waited out, the new value is only remembered; the guards stay at
// 0 until EndSettingsStart builds them again.
void SetSettingsLockWait(int waitMs) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_waitMs = waitMs;
  for (const std::string& f : g_files) Guard(f);
}

void SetSettingsWaitIndicator(std::function<void(bool waiting)> indicator) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_indicator = std::move(indicator);
}

std::string SettingsLockProblem(const std::string& settingsFile, int error) {
  if (error == ETIMEDOUT)
    return "（設定ファイルを別のプログラムが使用したまま、" + std::to_string(platform::kSettingsLockWaitMs / 1000) +
           "秒待っても空きませんでした。）";
  // The folder of the lock: that of the file a link names.
  return "（設定フォルダ " + FolderOf(platform::FileLinkTarget(settingsFile)) + " をロックできません: " +
         FileErrorReason(error) + "）";
}

std::string SettingsReadProblem(const std::string& settingsFile) {
  const int error = platform::ProfileReadError(settingsFile);
  if (error == 0) return {};
  return "設定ファイル " + settingsFile + " を読み取れません（" + FileReadReason(error) +
         "）。組み込みの初期設定で動作し、読み取れるようになるまでこの設定ファイルには書き込みません。";
}

// The order matters: an unreadable file is reported first, even for error 0, and a timeout is
// sorted out before FileErrorReason, which would show it only as a number.
std::string SettingsWriteProblem(const std::string& settingsFile, int error) {
  const std::string unreadable = SettingsReadProblem(settingsFile);
  if (!unreadable.empty()) return unreadable;
  if (error == 0) return {};
  if (error == ETIMEDOUT) return SettingsLockProblem(settingsFile, error);
  return "（" + FileErrorReason(error) + "）";
}

std::string SettingsNotStoredLines(const std::string& settingsFile, int error) {
  return "\r\n" + settingsFile + "\r\n" + SettingsWriteProblem(settingsFile, error);
}

// For writes. A code without its own words keeps its number and the system's text, so that a
// message still tells what happened.
std::string FileErrorReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "書き込みの権限がありません";
    case EROFS: return "読み取り専用のファイルシステムです";
    case ENOSPC:
    case EDQUOT: return "ディスクの空き容量が不足しています";
    case ENOENT: return "フォルダがありません";
    case ENOTDIR: return "フォルダではありません";
    case EISDIR: return "同じ名前のフォルダがあります";
    default: return "エラー " + std::to_string(error) + " (" + std::strerror(error) + ")";
  }
}

// Kept apart from FileErrorReason because the same code needs other words here: EACCES speaks of
// the right to read, not to write.
std::string FileReadReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "読み取りの権限がありません";
    case EIO: return "読み取り中に入出力エラーが発生しました";
    case EFBIG: return "ファイルが大きすぎます";
    case EISDIR: return "同じ名前のフォルダがあります";
    case EINVAL: return "通常のファイルではありません";
    case EILSEQ: return "このプログラムの文字コードではありません（UTF-16 など）";
    default: return "エラー " + std::to_string(error) + " (" + std::strerror(error) + ")";
  }
}
