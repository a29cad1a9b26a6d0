// The publishing calls of the file helpers, and in test builds the folder
// that answers them as a FAT volume of another device would.
#include "file_calls.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#ifdef PLATFORM_TEST_SEAMS
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/file_faults.h"
#endif

namespace platform::calls {

#ifndef PLATFORM_TEST_SEAMS

int ChangeMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int Link(const char* from, const char* to) { return ::link(from, to); }
int Rename(const char* from, const char* to) { return ::rename(from, to); }
int RenameExclusive(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
int SyncFolder(int fd, const char*) { return ::fsync(fd); }
int ReadFault(const char*) { return 0; }
const char* ProcessStatusFile() { return "/proc/self/status"; }

#else

namespace {

std::atomic<bool> g_statusHidden{false};
std::mutex g_mutex;
std::string g_fatVolume;  // with a trailing "/"
bool g_keepsModes = false;  // the volume keeps permission bits and links (not FAT)
std::vector<std::string>* g_record = nullptr;
int g_syncError = 0;
int g_syncsBeforeFailing = 0;
std::string g_refusing;  // the folder whose renames fail, resolved
int g_refusal = 0;
std::string g_unreadable;  // the file whose reads fail, resolved
int g_readError = 0;
int g_readsBeforeFailing = 0;

// The path with its folder's links resolved (the folder is there; the
// last component may not be).
std::string Resolved(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  char buf[PATH_MAX];
  if (realpath(folder.c_str(), buf) == nullptr) return path;
  return std::string(buf) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool OnFatVolume(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return !g_fatVolume.empty() && !path.empty() && Resolved(path).rfind(g_fatVolume, 0) == 0;
}

// On the volume, where it keeps no permission bits and no links.
bool OnFatOnly(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_keepsModes) return false;
  }
  return OnFatVolume(path);
}

std::string PathOf(int fd) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

int Fail(int error) {
  errno = error;
  return -1;
}

void Note(const std::string& what) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_record) g_record->push_back(what);
}

// EXDEV when exactly one of the two paths lies on the volume.
bool AcrossVolume(const char* from, const char* to) { return OnFatVolume(from) != OnFatVolume(to); }

// The error of a rename or link that touches an entry of the folder that
// refuses them; 0 for any other.
int Refusal(const char* from, const char* to) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_refusing.empty()) return 0;
  for (const char* path : {from, to}) {
    const std::string resolved = Resolved(path);
    const size_t slash = resolved.rfind('/');
    if (slash != std::string::npos && resolved.substr(0, slash == 0 ? 1 : slash) == g_refusing) return g_refusal;
  }
  return 0;
}

// Nothing armed: the calls are the plain ones and allocate nothing, as in
// a build without the seams (a test that fails allocations meets only
// the helpers' own).
bool Idle() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_fatVolume.empty() && g_record == nullptr && g_syncError == 0 && g_refusing.empty() &&
         g_unreadable.empty();
}

}  // namespace

int ChangeMode(int fd, mode_t mode) {
  if (Idle()) return ::fchmod(fd, mode);
  return OnFatOnly(PathOf(fd)) ? Fail(EPERM) : ::fchmod(fd, mode);
}

int Link(const char* from, const char* to) {
  if (Idle()) return ::link(from, to);
  if (const int refused = Refusal(from, to)) return Fail(refused);
  if (AcrossVolume(from, to)) return Fail(EXDEV);
  if (OnFatOnly(to)) return Fail(EPERM);
  const int rc = ::link(from, to);
  if (rc == 0) Note(std::string("rename ") + to);
  return rc;
}

int Rename(const char* from, const char* to) {
  if (Idle()) return ::rename(from, to);
  if (const int refused = Refusal(from, to)) return Fail(refused);
  if (AcrossVolume(from, to)) return Fail(EXDEV);
  const int rc = ::rename(from, to);
  if (rc == 0) Note(std::string("rename ") + to);
  return rc;
}

int RenameExclusive(const char* from, const char* to) {
  if (Idle()) return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  if (const int refused = Refusal(from, to)) return Fail(refused);
  if (AcrossVolume(from, to)) return Fail(EXDEV);
  if (OnFatOnly(to)) return Fail(EINVAL);
  const int rc = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  if (rc == 0) Note(std::string("rename ") + to);
  return rc;
}

int SyncFolder(int fd, const char* folder) {
  if (Idle()) return ::fsync(fd);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_syncError != 0 && g_syncsBeforeFailing-- <= 0) return Fail(g_syncError);
  }
  const int rc = ::fsync(fd);
  if (rc == 0) Note(std::string("sync ") + folder);
  return rc;
}

const char* ProcessStatusFile() { return g_statusHidden ? "/nonexistent/proc/self/status" : "/proc/self/status"; }

int ReadFault(const char* path) {
  if (Idle()) return 0;
  const std::string resolved = Resolved(path);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_unreadable.empty() || resolved != g_unreadable) return 0;
  return g_readsBeforeFailing-- <= 0 ? g_readError : 0;
}

#endif

}  // namespace platform::calls

#ifdef PLATFORM_TEST_SEAMS
namespace platform::testing {

namespace {
void ActAsVolume(const std::string& folder, bool keepsModes) {
  std::lock_guard<std::mutex> lock(calls::g_mutex);
  char buf[PATH_MAX];
  const std::string resolved = folder.empty() || realpath(folder.c_str(), buf) == nullptr ? folder : buf;
  calls::g_fatVolume = resolved.empty() || resolved.back() == '/' ? resolved : resolved + "/";
  calls::g_keepsModes = keepsModes;
}
}  // namespace

void ActAsFatVolume(const std::string& folder) { ActAsVolume(folder, false); }

void ActAsOtherDevice(const std::string& folder) { ActAsVolume(folder, true); }

void RecordPublishing(std::vector<std::string>* record) {
  std::lock_guard<std::mutex> lock(calls::g_mutex);
  calls::g_record = record;
}

void FailFolderSyncs(int error, int after) {
  std::lock_guard<std::mutex> lock(calls::g_mutex);
  calls::g_syncError = error;
  calls::g_syncsBeforeFailing = after;
}

void FailRenamesIn(const std::string& folder, int error) {
  std::string resolved = folder;
  char buf[PATH_MAX];
  if (!folder.empty() && realpath(folder.c_str(), buf) != nullptr) resolved = buf;
  std::lock_guard<std::mutex> lock(calls::g_mutex);
  calls::g_refusing = resolved;
  calls::g_refusal = error;
}

void FailReadsOf(const std::string& file, int error, int after) {
  const std::string resolved = file.empty() ? file : calls::Resolved(file);
  std::lock_guard<std::mutex> lock(calls::g_mutex);
  calls::g_unreadable = error == 0 ? std::string() : resolved;
  calls::g_readError = error;
  calls::g_readsBeforeFailing = after;
}

void HideProcessStatus(bool hidden) { calls::g_statusHidden = hidden; }

}  // namespace platform::testing
#endif
