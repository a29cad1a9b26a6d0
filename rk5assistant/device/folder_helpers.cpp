// Folder and path helpers.
#include "device/folder_helpers.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

#include "platform/files.h"
#include "platform/folders.h"

namespace {
constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

// The nearest existing ancestor of an absolute path (the path itself when it exists).
std::string ExistingAncestor(std::string path) {
  // lstat does not follow links, so a link whose target is missing still counts as existing and
  // ends the climb.
  struct stat st;
  while (!path.empty() && path != "/" && lstat(path.c_str(), &st) != 0) {
    size_t slash = path.rfind('/');
    // With only "/a" present, "/a/b/c" becomes "/a/b" and then "/a". A slash at position 0 gives
    // "/", which ends the loop.
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
  return path.empty() ? "/" : path;
}
}  // namespace

int GetPathKind(const std::string& path) {
  if (path.empty() || path[0] != '/') return PATH_KIND_UNKNOWN;
  // A path of slashes alone, such as "///", counts as the root too.
  if (path.find_first_not_of('/') == std::string::npos) return PATH_KIND_ROOT;
  // The path itself may still be missing, so the nearest existing ancestor is asked instead: a new
  // folder would land on that file system.
  std::string existing = ExistingAncestor(path);
  struct statfs fs;
  struct statvfs vfs;
  // Unlike lstat above, both calls follow links, so an ancestor that is a broken link ends up as
  // unknown.
  if (statfs(existing.c_str(), &fs) != 0 || statvfs(existing.c_str(), &vfs) != 0) return PATH_KIND_UNKNOWN;
  if (static_cast<long>(fs.f_type) == kIso9660Magic || static_cast<long>(fs.f_type) == kUdfMagic ||
      (vfs.f_flag & ST_RDONLY) != 0)
    return PATH_KIND_UNUSABLE;
  return PATH_KIND_FOLDER;
}

int CreateFolderPath(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  int kind = GetPathKind(p);
  if (kind == PATH_KIND_UNUSABLE || kind == PATH_KIND_UNKNOWN) return -1;
  if (kind == PATH_KIND_ROOT) return 0;
  // The added slash lets the loop treat the last name like the others: "/a/b" becomes "/a/b/",
  // which gives the prefixes "/a" and "/a/b". The search starts at 1 so that the leading slash
  // does not yield an empty prefix.
  p += '/';
  for (size_t slash = p.find('/', 1); slash != std::string::npos; slash = p.find('/', slash + 1)) {
    if (p[slash - 1] == '/') continue;  // a doubled separator
    std::string prefix = p.substr(0, slash);
    struct stat st;
    // stat follows links, so a link to a folder is accepted as a level, while a file in the way
    // ends the work. Levels made before a failure stay.
    if (stat(prefix.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return -1;
      continue;
    }
    // EEXIST is no failure, because another thread or process may make the folder between the stat
    // and this call.
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  }
  return 0;
}

namespace {
// Makes each level below the base a private folder (mode 0700, also when an
// earlier run left it open to others); the path with a trailing "/", or
// empty.
std::string PrivateLevels(const std::string& base, std::initializer_list<const char*> levels) {
  if (base.empty()) return {};
  std::string folder = base;
  for (const char* level : levels) {
    folder = platform::JoinPath(folder, level);
    struct stat st;
    // lstat looks at the entry itself, so a link standing at the place of a level is refused even
    // when it leads to a folder.
    if (!platform::MakePrivateFolder(folder) || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    // The mask 0077 picks the group and other bits: mode 0755 leaves 0055 and is tightened to
    // 0700, while 0700 leaves 0 and needs no chmod.
    if ((st.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0) return {};
  }
  return folder + "/";
}
}  // namespace

int GetTempFolder(std::string* path) {
  // Both levels are private like the base.
  const std::string folder = PrivateLevels(platform::GetPrivateTempFolder(), {"Tavrel", "Lumidesk W RD-K47"});
  if (folder.empty()) return -1;
  // The levels are made even when the caller passes null and only wants the folder to exist.
  if (path) *path = folder;
  return 0;
}

int GetRunsFolder(std::string* path) {
  std::string folder = PrivateLevels(platform::GetStateFolder(), {"scans"});
  // The temporary place is tried only after the state folder has failed, which is the case
  // RunsFolderIsTemporary tells apart afterwards.
  if (folder.empty()) folder = PrivateLevels(platform::GetPrivateTempFolder(), {"scans"});
  if (folder.empty()) return -1;
  if (path) *path = folder;
  return 0;
}

bool RunsFolderIsTemporary(const std::string& path) {
  const std::string temp = platform::GetPrivateTempFolder();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  return !temp.empty() && path.rfind(platform::JoinPath(temp, "scans/"), 0) == 0;
}

bool FolderDiskFull(const std::string& folder) {
  std::string probe;
  const int fd = platform::CreateUniqueFile(folder, ".space", ".tmp", &probe);
  // errno must be read before another call can change it. A failure for another reason, such as
  // missing permission, does not count as a full disk.
  if (fd < 0) return errno == ENOSPC || errno == EDQUOT;
  // 1 << 20 is 1048576 bytes. The result is settled before close and unlink, since both may
  // overwrite errno.
  const bool full = !platform::ReserveFileSpace(fd, 1 << 20) && (errno == ENOSPC || errno == EDQUOT);
  ::close(fd);
  ::unlink(probe.c_str());
  return full;
}

std::string FullWorkFolder() {
  std::string folder;
  // Asking for the folder also creates it when missing. A folder that cannot be had is passed
  // over, not reported as full.
  if (GetRunsFolder(&folder) == 0 && FolderDiskFull(folder)) return folder;
  if (GetTempFolder(&folder) == 0 && FolderDiskFull(folder)) return folder;
  return {};
}

std::string GetFolderOfPath(const std::string& path) {
  size_t slash = path.rfind('/');
  // A name directly below the root, such as "/file", comes back whole and not as "/".
  if (slash == std::string::npos || slash == 0) return path;
  return path.substr(0, slash);
}

int FindLastDot(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? -1 : static_cast<int>(dot);
}

int DeleteFolderTree(const std::string& folder) {
  if (folder.empty()) return 0;
  struct stat st;
  // A link to a folder is not a folder for lstat, so it yields 0 and both the link and its target
  // stay.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  return platform::DeleteTree(folder) ? 1 : 0;
}

namespace {
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Same folder: the same file on the same device (links and doubled slashes
// lead to the same folder).
bool SameFolder(const struct stat& a, const std::string& other) {
  struct stat b;
  // Inode numbers are unique only within one device, so both numbers must agree.
  return !other.empty() && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
}  // namespace

int GetFolderIcon(const std::string& path, bool useGivenPath, std::string* icon) {
  if (!icon) return -1;
  std::string folder = useGivenPath ? path : platform::GetDocumentsFolder();
  if (folder.empty()) return -1;
  folder = WithoutTrailingSlashes(folder);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  const char* home = std::getenv("HOME");
  // Home is tested first, so a documents folder that is the home folder itself gets the home icon.
  if (home && *home && SameFolder(st, home)) {
    *icon = "user-home";
  } else if (SameFolder(st, platform::GetDocumentsFolder())) {
    *icon = "folder-documents";
  } else {
    // A mount point lies on another device than its parent, or is the root.
    struct stat parent;
    std::string up = platform::JoinPath(folder, "..");
    // The ".." of the root leads back to the root, so an equal inode number marks it. If the
    // parent cannot be read, the plain folder icon is used.
    bool mountPoint = stat(up.c_str(), &parent) == 0 && (parent.st_dev != st.st_dev || parent.st_ino == st.st_ino);
    *icon = mountPoint ? "drive-harddisk" : "folder";
  }
  return 0;
}
