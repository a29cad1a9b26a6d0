// Saving a run's files.
#include "app/save_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/file_naming.h"
#include "app/launch_job_info.h"
#include "app/launch_job_manager.h"
#include "app/message_service.h"
#include "app/sequence_number.h"
#include "app/settings_guard.h"
#include "device/folder_helpers.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/stale_files.h"
#include "platform/termination.h"

namespace {
const char* const kNoFolder = "保存フォルダを指定してください。";
const char* const kCounterFull = "ファイル名の番号が上限に達したため、この名前では保存できません。別の名前を指定してください。";
const char* const kSameRun = "このスキャンの別のページと同じファイル名になるため、この名前では保存できません。別の名前を指定してください。";
const char* const kAppeared = "保存中に同じ名前のファイルが作られたため、このページは保存しませんでした。";
const char* const kNoSequenceStore = "ファイル名の連番を設定ファイルに保存できないため、ファイルを保存しませんでした。";
const char* const kNotSurelyOnDisk =
    "保存したファイルがディスクに書き込まれたか確認できませんでした（書き込みエラー）。保存先の機器を確認してください。";
const char* const kPageKept = "スキャンした画像は次の場所にも残してあります。";
const char* const kLinkLoop = "保存先のファイル名のシンボリックリンクが循環しているため、このページは保存しませんでした。";
// The start of the name of a copy's work file beside its target.
const char* const kCopyPrefix = ".save";

int ClampSwitch(int value, int max) { return value < 0 || value > max ? 0 : value; }

// The sequence number the last name took.
SequenceNumber UsedSequence(const PageOutputHost& host) { return {host.UsedSequenceNumber, host.UsedSequenceNext}; }

bool SaveAs(PageOutputHost& host, const std::string& initial, std::string* chosen) {
  return ShowSaveAsDialog(host.ProgressWindow, &host.ModalCount, &host.ModalOpen, initial, chosen);
}

std::function<void(const std::string&)> g_beforeMove;

// Copies a file into a new file beside the target and renames it onto the
// target once it is complete (over it only when it may be replaced). The
// work file carries the process's tag: those of copies that were cut off
// (the program killed) go when the next copy goes into the folder.
// The work file of the copy under way, which a program that ends at once
// removes (RemoveCopyInProgress).
std::mutex g_copyLock;
std::string g_copyWork;

void NoteCopyWork(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_copyLock);
  g_copyWork = path;
}

bool CopyOver(const std::string& from, const std::string& to, bool mayReplace, unsigned mode, int* error) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return false;
  const std::string folder = GetFolderOfPath(to);
  platform::RemoveStaleTagged(folder, kCopyPrefix);
  std::string work;
  int out = platform::CreateUniqueFile(folder, platform::ProcessTag(kCopyPrefix), ".tmp", &work);
  if (out < 0) {
    close(in);
    return false;
  }
  NoteCopyWork(work);
  platform::SetModeWherePossible(out, mode);  // where the file system keeps them (FAT has none)
  bool ok = true;
  char buffer[65536];
  while (ok) {
    ssize_t n = read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      done += w > 0 ? w : 0;
    }
  }
  ok = ok && fsync(out) == 0;
  close(in);
  if (close(out) != 0) ok = false;
  if (ok) {
    *error = mayReplace ? platform::RenameReplace(work, to) : platform::RenameNoReplace(work, to);
    ok = *error == 0;
    if (*error == platform::kPublishedUnsynced) {
      NoteCopyWork("");
      return false;  // the copy is the target now
    }
  }
  if (!ok) unlink(work.c_str());
  NoteCopyWork("");
  return ok;
}
}  // namespace

void RemoveCopyInProgress() {
  std::lock_guard<std::mutex> hold(g_copyLock);
  if (!g_copyWork.empty()) unlink(g_copyWork.c_str());
  g_copyWork.clear();
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

void SetBeforeMoveHook(std::function<void(const std::string&)> hook) { g_beforeMove = std::move(hook); }

int MoveSavedFile(const std::string& from, const std::string& linkedTo, bool mayReplace) {
  if (g_beforeMove) g_beforeMove(linkedTo);
  // A name that is a link stays one: the file it names takes the page.
  std::string to;
  if (const int error = platform::PublishTarget(linkedTo, &to)) return error;
  // The page takes the permission bits of the file it replaces (a private
  // file stays private), or those of a new file.
  const unsigned mode = platform::ModeForReplacement(to);
  // (Only a regular file is opened for it: opening a pipe would disturb
  // whoever writes it.)
  struct stat source {};
  if (lstat(from.c_str(), &source) == 0 && S_ISREG(source.st_mode))
    if (const int page = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); page >= 0) {
      platform::SetModeWherePossible(page, mode);
      close(page);
    }
  int error = mayReplace ? platform::RenameReplace(from, to) : platform::RenameNoReplace(from, to);
  if (error != EXDEV) return error;
  error = 0;
  if (!CopyOver(from, to, mayReplace, mode, &error)) return error != 0 ? error : EIO;  // the source stays
  unlink(from.c_str());
  return 0;
}

int RemoveTempFiles(int from, int to, const CLaunchJobInfo* job) {
  if (!job) return 2;
  for (int n = std::max(from, 0); n < to; ++n) {
    std::string path;
    if (MakeTempFilePath(&path, n, job) != 0) return -1;
    unlink(path.c_str());
  }
  return 0;
}

int CheckSaveFolder(const CLaunchJobInfo* job, PageOutputHost& host) {
  if (!job) return -1;
  if (job->StartUp == 2) return 0;
  std::string folder = job->GetSaveFolder();
  if (folder.empty()) {
    host.ShowMessage(MB_OK, kNoFolder);
    return -1;
  }
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  int kind = GetPathKind(folder);
  if (kind == PATH_KIND_UNUSABLE || kind == PATH_KIND_UNKNOWN) {
    host.ShowMessage(MB_OK, kNoFolder);
    return -1;
  }
  if (kind == PATH_KIND_ROOT) return 0;
  struct stat st;
  bool found = stat(folder.c_str(), &st) == 0;
  if (found && S_ISDIR(st.st_mode)) return 0;
  if (host.ShowMessage(MB_YESNO | MB_ICONQUESTION, "フォルダが存在しません。この保存先にフォルダを作成しますか？") !=
      IDYES) {
    if (found) host.ShowMessage(MB_OK, "フォルダを作成しませんでした。");
    return -1;
  }
  if (CreateFolderPath(folder) == 0) return 0;
  host.ShowMessage(MB_OK, "フォルダの作成に失敗しました。");
  return -1;
}

int ConfirmDestinationName(const CLaunchJobInfo* job, const std::string& destination, PageOutputHost& host,
                           std::string* path, const char* clash) {
  if (!job || !path) return -1;
  bool ask = job->FileNameChangeAtScan == 1;
  if (clash) {
    // The name may not be used even where overwriting is allowed.
    host.ShowMessage(MB_OK | MB_ICONWARNING, std::string(clash) + "\r\n" + destination);
    ask = true;
  } else if (!ask && job->UpdateFileName == 0 && platform::FileExists(destination)) {
    host.ShowMessage(MB_OK,
                     "同じファイル名がありました。\r\n自動で上書きする場合は、設定画面の、「ファイルに上書きする」にチ"
                     "ェックを入れてください。");
    ask = true;
  }
  if (!ask) {
    *path = destination;
    return CONFIRM_USE;
  }
  for (;;) {
    std::string chosen;
    if (SaveAs(host, destination, &chosen)) {
      *path = ForceJobExtension(chosen, job);
      return CONFIRM_USE;
    }
    switch (host.ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION, destination + "でファイルを上書きしますか？")) {
      case IDYES:
        *path = destination;
        return CONFIRM_USE;
      case IDNO:
        return CONFIRM_SKIP;
      case IDCANCEL:
        return CONFIRM_STOP;
      default:
        break;  // no answer: the dialog again
    }
  }
}

int SaveScannedFiles(std::string* lastPath, CLaunchJobInfo* job, PageOutputHost& host, const ProfileInfo* profile,
                     int button) {
  if (!job || !profile) return 2;
  const int count = std::min(host.FileCounter, kMaxRunFiles);
  // A file that took its name is listed without allocating: the list's room
  // is made first, and the name moves in.
  host.SavedFiles.reserve(host.SavedFiles.size() + static_cast<size_t>(count));
  auto listSaved = [&host](std::string&& path) {
    if (std::find(host.SavedFiles.begin(), host.SavedFiles.end(), path) == host.SavedFiles.end())
      host.SavedFiles.push_back(std::move(path));
  };

  // A built-in application takes the files from the run's folder. A
  // program asked to end starts no application: the pages stay in the
  // run's folder and are kept as unsaved pages are.
  if (job->StartUp == 1 && job->IsBuiltInApp == 1) {
    if (platform::TerminationSignal() != 0) return 0;
    HandOverRunFolder();  // its pages are the application's now, not pages left unsaved
    for (int n = 0; n < count; ++n) {
      std::string path;
      if (MakeTempFilePath(&path, n, job) != 0) {
        LogTempPathFailure("SaveScannedFiles()");
        return -1;
      }
      listSaved(std::move(path));
    }
    return 0;
  }

  job->UpdateFileName = ClampSwitch(job->UpdateFileName, 1);
  job->PrefixType = ClampSwitch(job->PrefixType, 2);
  job->FileNameChangeAtScan = ClampSwitch(job->FileNameChangeAtScan, 1);
  if (job->GetSaveFolder().empty()) {
    host.ShowMessage(MB_OK, kNoFolder);
    return -1;
  }

  // Each sequence number is taken from the store when its file is named.
  // The numbers of the pages not written since the last one that was are
  // given back at the end, the latest first, so that the stored number
  // follows the files written (unless another run took numbers meanwhile);
  // pages that were not saved stay in the run's work folder.
  const bool numbered = job->PrefixType == 1;
  std::vector<SequenceNumber> unwritten;
  auto finish = [&](int result) {
    for (auto it = unwritten.rbegin(); it != unwritten.rend(); ++it) GiveSequenceNumberBack(host.Jobs, button, job, *it);
    return result;
  };
  auto stopSaving = [&] {
    int result = finish(1);
    if (host.RefreshFileNameExample) host.RefreshFileNameExample();
    return result;
  };
  bool failedMove = false;
  auto savedInRun = [&host](const std::string& path) {
    return std::find(host.SavedFiles.begin(), host.SavedFiles.end(), path) != host.SavedFiles.end();
  };
  int n = 0;
  for (; n < count; ++n) {
    std::string destination;
    if (MakeDestinationPath(host, job, n, button, &destination) != 0) {
      if (host.SequenceUnavailable) {
        // No number is handed out without the settings lock: the run's
        // pages are kept, and the end of the run names where.
        std::string text = std::string(kNoSequenceStore) + "\r\n" + host.Jobs->FileName;
        if (host.SequenceLockError != 0) text += "\r\n" + SettingsLockProblem(host.Jobs->FileName, host.SequenceLockError);
        else if (const int error = platform::ProfileReadFailure(host.Jobs->FileName))
          text += "\r\n" + SettingsReadFailureText(host.Jobs->FileName, error);
        host.ShowMessage(MB_OK | MB_ICONERROR, text);
      }
      return finish(-1);
    }
    if (numbered) unwritten.push_back(UsedSequence(host));
    // A counter that ran out gives the name of an existing file, and a name
    // a page of this run already took may not take another: both are
    // resolved as a name that may not be overwritten.
    const char* clash = host.NameCounterFull ? kCounterFull : savedInRun(destination) ? kSameRun : nullptr;
    std::string confirmed;
    int answer = ConfirmDestinationName(job, destination, host, &confirmed, clash);
    while (answer == CONFIRM_USE && confirmed != destination && savedInRun(confirmed)) {
      destination = confirmed;
      answer = ConfirmDestinationName(job, destination, host, &confirmed, kSameRun);
    }
    if (answer == CONFIRM_USE && savedInRun(confirmed)) answer = CONFIRM_STOP;  // "overwrite" a page of this run
    std::string source;
    if (answer == CONFIRM_SKIP) {
      // The page the user chose not to save: its number goes to the next.
      if (MakeTempFilePath(&source, n, job) == 0) unlink(source.c_str());
      if (numbered) {
        GiveSequenceNumberBack(host.Jobs, button, job, unwritten.back());
        unwritten.pop_back();
      }
      continue;
    }
    if (answer == CONFIRM_STOP) return stopSaving();
    if (answer != CONFIRM_USE) return finish(-1);
    destination = confirmed;
    if (MakeTempFilePath(&source, n, job) != 0) {
      LogTempPathFailure("SaveScannedFiles()");
      return finish(-1);
    }
    if (CheckSaveFolder(job, host) != 0) return finish(-1);
    if (!platform::FolderExists(GetFolderOfPath(destination))) break;  // failure

    // A read-only file of that name is never replaced: the user picks
    // another name, skips the page or stops.
    bool skip = false;
    while (!skip && IsReadOnlyFile(destination)) {
      host.ShowMessage(MB_OK, "同名の読み取り専用ファイルが存在します。ファイル名を変更してください。");
      std::string chosen;
      if (SaveAs(host, destination, &chosen)) {
        destination = ForceJobExtension(chosen, job);
        continue;
      }
      bool more = n + 1 < count;
      int reply = more ? host.ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION,
                                          "この原稿の保存を行わずに、次の原稿の保存を行いますか？")
                       : host.ShowMessage(MB_YESNO | MB_ICONQUESTION, "この原稿は保存されません。よろしいですか？");
      if (reply == IDYES) {
        skip = true;
      } else if (reply != IDNO) {
        return stopSaving();
      }
    }
    if (skip) continue;                                      // the page's temporary file stays
    if (PathChars(destination) >= kMaxSavePathChars) break;  // failure
    // A name that was free when it was checked is taken only while it is:
    // a file that appears meanwhile is the user's, and this page stays.
    const bool existed = platform::FileExists(destination);
    const int moved = MoveSavedFile(source, destination, existed);
    if (moved == EEXIST && !existed && platform::FileExists(destination)) {
      host.ShowMessage(MB_OK | MB_ICONERROR, std::string(kAppeared) + "\r\n" + destination);
      return finish(-1);
    }
    if (moved == platform::kPublishedUnsynced) {
      // The file took the name but may not outlive a power cut: it stays,
      // the name counts as taken, and a page that was copied stays in the
      // run's folder (kept with the run's unsaved pages).
      failedMove = true;
      std::string text = std::string(kNotSurelyOnDisk) + "\r\n" + destination;
      if (platform::FileExists(source)) text += "\r\n" + std::string(kPageKept) + "\r\n" + source;
      host.ShowMessage(MB_OK | MB_ICONWARNING, text);
      unwritten.clear();
      listSaved(std::move(destination));
      continue;
    }
    if (moved == ELOOP) host.ShowMessage(MB_OK | MB_ICONERROR, std::string(kLinkLoop) + "\r\n" + destination);
    if (moved != 0) {
      failedMove = true;  // not saved; the temporary file stays, the others go on
      continue;
    }
    unwritten.clear();
    listSaved(std::move(destination));
    if (lastPath) *lastPath = host.SavedFiles.back();
  }
  if (n < count) return finish(-1);
  return finish(failedMove ? -1 : 0);
}
