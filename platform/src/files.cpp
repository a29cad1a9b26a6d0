// Work files and safe deletion.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "file_calls.h"
#include "platform/folders.h"
#include "platform/stale_files.h"

namespace platform {

int CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                     std::string* path) {
  std::string templ = JoinPath(folder, prefix + "XXXXXX" + suffix);
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
  if (fd >= 0 && path) {
    try {
      *path = buf.data();
    } catch (...) {  // a file whose name cannot be handed back is not left behind
      ::unlink(buf.data());
      ::close(fd);
      throw;
    }
  }
  return fd;
}

std::string CreateUniqueFolder(const std::string& parent, const std::string& prefix) {
  std::string templ = JoinPath(parent, prefix + "XXXXXX");
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

bool ReserveFileSpace(int fd, int64_t size) {
  struct stat st {};
  if (size < 0 || ::fstat(fd, &st) != 0) return false;
  if (st.st_size >= size) return true;
  const int rc = posix_fallocate(fd, 0, static_cast<off_t>(size));
  if (rc != 0) {
    (void)!::ftruncate(fd, st.st_size);  // back to the old size where a part was allocated
    errno = rc;
    return false;
  }
  return true;
}

namespace {
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The folder of a path and the prefix of its rewrites' work files.
void SplitForWork(const std::string& path, std::string* folder, std::string* prefix) {
  const size_t slash = path.rfind('/');
  *folder = FolderOf(path);
  *prefix = "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
}
}  // namespace

void SetModeWherePossible(int fd, unsigned mode) { (void)calls::ChangeMode(fd, static_cast<mode_t>(mode)); }

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc;
  while ((rc = calls::SyncFolder(fd, folder.c_str())) != 0 && errno == EINTR) {
  }
  const int error = rc == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems (and FUSE mounts) keep nothing a folder sync could
  // write, and say so.
  if (error == 0 || error == EINVAL || error == ENOTSUP || error == ENOSYS || error == EROFS) return true;
  errno = error;
  return false;
}

int PublishTarget(const std::string& path, std::string* target) {
  try {
    std::string at = path;
    // As many links as the kernel follows in one path.
    for (int hops = 0; hops <= 40; ++hops) {
      struct stat st;
      // A path that cannot be looked at is the file: writing it tells why.
      if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        *target = std::move(at);
        return 0;
      }
      std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
      const ssize_t n = ::readlink(at.c_str(), buf.data(), buf.size());
      // Replaced or grown since it was looked at: looked at again.
      if (n < 0 && errno == EINVAL) continue;
      if (n <= 0) {
        *target = std::move(at);
        return 0;
      }
      if (static_cast<size_t>(n) >= buf.size()) continue;
      const std::string link(buf.data(), static_cast<size_t>(n));
      at = link[0] == '/' ? link : JoinPath(FolderOf(at), link);
    }
    return ELOOP;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

std::string FileLinkTarget(const std::string& path) {
  std::string target;
  const int error = PublishTarget(path, &target);
  if (error == ENOMEM) throw std::bad_alloc();
  // Taken as a folder, a loop of links fails every call with ELOOP: no
  // file is made or replaced through it.
  return error == 0 ? target : path + "/";
}

void RemoveStaleAtomicWrites(const std::string& linkedPath) {
  std::string path;
  if (PublishTarget(linkedPath, &path) != 0) return;
  std::string folder, prefix;
  SplitForWork(path, &folder, &prefix);
  RemoveStaleTagged(folder, prefix);
}

bool WriteFileAtomic(const std::string& linkedPath, std::string_view data) {
  // A file shared through a link stays shared: the file it names is written.
  std::string path;
  if (const int error = PublishTarget(linkedPath, &path)) {
    errno = error;
    return false;
  }
  std::string folder, prefix;
  SplitForWork(path, &folder, &prefix);
  std::string tmp;
  int fd = CreateUniqueFile(folder, ProcessTag(prefix), ".tmp", &tmp);
  if (fd < 0) return false;
  SetModeWherePossible(fd, ModeForReplacement(path));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == data.size() && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  // Until its folder is synced the rename may be lost with the power, and
  // a setting (a file's sequence number) go back to its old value.
  if (ok && calls::Rename(tmp.c_str(), path.c_str()) == 0) return SyncFolder(folder);
  unlink(tmp.c_str());
  return false;
}

// The file is under its new name already: a failed sync of its folder
// leaves it there, and says that it may not outlive a power cut. The
// folder's name is made before the rename (making it can fail for want of
// memory; nothing may fail a save once its file is published).
namespace {
int Published(const std::string& folder) { return SyncFolder(folder) ? 0 : kPublishedUnsynced; }

// The folder of the new name, or ENOMEM when it cannot be made.
int NewNameFolder(const std::string& to, std::string* folder) {
  try {
    *folder = FolderOf(to);
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}
}  // namespace

int RenameReplace(const std::string& from, const std::string& to) {
  std::string folder;
  if (const int error = NewNameFolder(to, &folder)) return error;
  if (calls::Rename(from.c_str(), to.c_str()) != 0) return errno;
  return Published(folder);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  std::string folder;
  if (const int error = NewNameFolder(to, &folder)) return error;
  auto published = [&folder] { return Published(folder); };
  if (calls::RenameExclusive(from.c_str(), to.c_str()) == 0) return published();
  int error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
  // A folder can be neither linked nor claimed by a placeholder file: its
  // new name is checked first.
  struct stat st {};
  if (::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return calls::Rename(from.c_str(), to.c_str()) == 0 ? published() : errno;
  }
  // No atomic form on this file system: a link fails on an existing name.
  if (calls::Link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return published();
  }
  error = errno;
  if (error == EEXIST || (error != EPERM && error != ENOTSUP && error != ENOSYS)) return error;
  // Nor links (FAT, some shares and FUSE mounts): claim the name first,
  // then replace the claim.
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  if (calls::Rename(from.c_str(), to.c_str()) == 0) return published();
  error = errno;
  ::unlink(to.c_str());
  return error;
}

bool ReadWholeFile(const std::string& path, std::string* data, size_t maxSize) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  int error = fstat(fd, &st) != 0                                ? errno
              : S_ISDIR(st.st_mode)                              ? EISDIR
              : !S_ISREG(st.st_mode)                             ? EINVAL
              : static_cast<uint64_t>(st.st_size) > maxSize ? EFBIG
                                                                 : 0;
  std::string out;
  if (error == 0) {
    out.resize(static_cast<size_t>(st.st_size));
    const int fault = calls::ReadFault(path.c_str());
    size_t done = 0;
    // A read error is an error, never the end of the file: the part read
    // is not the file.
    while (done < out.size()) {
      ssize_t n = fault != 0 ? (errno = fault, -1) : read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) break;  // cut short while it was read: what it holds now
      done += static_cast<size_t>(n);
    }
    out.resize(done);
  }
  close(fd);
  if (error != 0) {
    errno = error;
    return false;
  }
  if (data) data->swap(out);
  return true;
}

namespace {
bool DeleteAt(int parentFd, const char* name, dev_t device, int depth) {
  struct stat st;
  if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;
  if (st.st_dev != device || depth > 256) return false;
  int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  bool ok = true;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  for (const std::string& n : names) ok = DeleteAt(dirfd(dir), n.c_str(), device, depth + 1) && ok;
  closedir(dir);
  return unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && ok;
}
}  // namespace

bool DeleteTree(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return DeleteAt(AT_FDCWD, path.c_str(), st.st_dev, 0);
}

bool NamesOpenFile(const std::string& path, int fd) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && held.st_nlink > 0 && lstat(path.c_str(), &named) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
