// The settings file's lock and the words for its failures.
#include "app/settings_guard.h"

#include <cerrno>
#include <cstring>

#include "device/error_log.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "settings/settings_text.h"

namespace {
std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}
}  // namespace

std::string SettingsLockFile(const std::string& settingsFile) {
  return platform::JoinPath(FolderOf(settingsFile), kSettingsLockName);
}

void GuardSettingsFile(const std::string& settingsFile) {
  if (settingsFile.empty()) return;
  platform::ProfileGuard guard;
  guard.lockFile = SettingsLockFile(settingsFile);
  guard.refused = [](const std::string& file, int error) {
    WriteErrorLog(nullptr, "%s %s %s", SettingsText("設定ファイルに書き込みませんでした:").c_str(), file.c_str(),
                  SettingsText(SettingsLockProblem(file, error)).c_str());
  };
  platform::GuardProfileFile(settingsFile, guard);
}

std::string SettingsLockProblem(const std::string& settingsFile, int error) {
  if (error == ETIMEDOUT)
    return "（設定ファイルを別のプログラムが使用したまま、" + std::to_string(platform::kSettingsLockWaitMs / 1000) +
           "秒待っても空きませんでした。）";
  return "（設定フォルダ " + FolderOf(settingsFile) + " をロックできません: " + FileErrorReason(error) + "）";
}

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
