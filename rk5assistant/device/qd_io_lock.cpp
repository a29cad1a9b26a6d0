// Device locks as flock lock files.
#include "device/qd_io_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/folders.h"

// A "/" left in the name would point into a subfolder, so "a/b" gives "QdIoComm[a@b]".
std::string QdIoLock::LockName(const std::string& text) {
  std::string name = "QdIoComm[" + text + "]";
  for (char& c : name)
    if (c == '\\' || c == '/') c = '@';
  if (name.size() > 260) name.resize(260);
  return name;
}

QdIoLock* QdIoLock::Acquire(const std::string& text) { return AcquireFile(LockName(text)); }

// The caller owns the returned object, and deleting it releases the lock. On null, errno tells the
// reason, so each failure path sets or preserves it.
QdIoLock* QdIoLock::AcquireFile(const std::string& fileName) {
  std::string folder = platform::GetRuntimeFolder();
  if (folder.empty()) {
    errno = EACCES;  // no private folder to lock in: not a device in use
    return nullptr;
  }
  std::string path = platform::JoinPath(folder, fileName);
  // O_CLOEXEC keeps a started program from inheriting the descriptor, which would hold the lock on
  // after this process ends. O_NOFOLLOW refuses a symbolic link in place of the file.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (errno == EWOULDBLOCK) errno = EIO;  // EWOULDBLOCK stands for "held elsewhere" alone
    return nullptr;
  }
  int rc;
  while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    // close may change errno, and callers need flock's value to tell a held lock from a fault.
    int saved = errno;
    close(fd);
    errno = saved;
    return nullptr;
  }
  QdIoLock* lock = new (std::nothrow) QdIoLock(fd);
  if (!lock) {
    close(fd);
    errno = ENOMEM;
  }
  return lock;
}

std::string QdIoLock::FailureText(const std::string& fileName, int error) {
  if (error == EWOULDBLOCK) return {};
  const std::string folder = platform::GetRuntimeFolder();
  // Asks for the folder again to tell the two causes apart. Unset variables are shown as empty,
  // since a null pointer must not be appended to a string.
  if (folder.empty()) {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    return std::string("実行時フォルダを作成できません（XDG_RUNTIME_DIR=") + (run ? run : "") +
           "、TMPDIR=" + (tmp ? tmp : "") + "）。";
  }
  return "ロックファイルを作成できません: " + platform::JoinPath(folder, fileName) + ": " + std::strerror(error);
}

// Only the lock goes; the file stays. Deleting it would let one process lock a new file while
// another still locks the old one under the same name.
QdIoLock::~QdIoLock() {
  flock(fd_, LOCK_UN);
  close(fd_);
}
