#include "velko/imagelib/TYRAtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "platform/files.h"

namespace {
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
bool CopyInto(int fd, const std::string& from) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno == ENOENT;  // no file yet: nothing to copy
  char buf[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(fd, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  close(in);
  return ok;
}
}  // namespace

TYRAtomicFile::TYRAtomicFile(const char* target, bool copyExisting) {
  if (target == nullptr || *target == '\0') {
    errno = EINVAL;
    return;
  }
  // A name that is a symbolic link stays one: the file it names is written.
  if (const int error = platform::PublishTarget(target, &m_target)) {
    if (error == ENOMEM) throw std::bad_alloc();
    errno = error;
    return;
  }
  std::string temp;
  const int fd = platform::CreateUniqueFile(FolderOf(m_target), "." + NameOf(m_target) + ".", ".tmp", &temp);
  if (fd < 0) return;
  // The replaced file's permission bits (never its set-user, set-group or
  // sticky bits), or a new file's by the umask.
  platform::SetModeWherePossible(fd, platform::ModeForReplacement(m_target));
  if (copyExisting && !CopyInto(fd, m_target)) {
    const int saved = errno;
    close(fd);
    unlink(temp.c_str());
    errno = saved;
    return;
  }
  // Nothing may throw from here on: a constructor that throws gets no
  // destructor, which would leave the file and its descriptor behind.
  m_fd = fd;
  m_temp = std::move(temp);
}

TYRAtomicFile::~TYRAtomicFile() {
  if (m_stream != nullptr) fclose(m_stream);
  else if (m_fd >= 0) close(m_fd);
  if (!m_done && !m_temp.empty()) unlink(m_temp.c_str());
}

FILE* TYRAtomicFile::Stream() {
  if (m_stream == nullptr && m_fd >= 0) {
    m_stream = fdopen(m_fd, "wb");
    if (m_stream != nullptr) m_fd = -1;
  }
  return m_stream;
}

bool TYRAtomicFile::Commit() {
  if (m_temp.empty() || m_done) return false;
  bool ok = true;
  if (m_stream != nullptr) {
    ok = fflush(m_stream) == 0 && fsync(fileno(m_stream)) == 0;
    ok = fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
  } else if (m_fd >= 0) {
    ok = close(m_fd) == 0;
    m_fd = -1;
  }
  if (!ok) return false;
  // Memory short before the rename fails the save as memory (nothing was
  // published); once renamed the save is done.
  const int renamed = platform::RenameReplace(m_temp, m_target);
  if (renamed == ENOMEM) throw std::bad_alloc();
  if (renamed != 0) return false;
  m_done = true;
  return true;
}
