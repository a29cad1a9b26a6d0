// Binary files over POSIX descriptors.
#include "wj_file.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace wjimage {

WjFile::~WjFile() { Close(); }

int WjFile::CauseOf(int err) {
  switch (err) {
    case ENOENT: return 2;    // file not found
    case ENOTDIR:
    case ENAMETOOLONG: return 3;  // bad path
    case EMFILE:
    case ENFILE: return 4;    // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;    // access denied
    case EBADF: return 6;     // invalid file
    case ESPIPE:
    case EINVAL:
    case EOVERFLOW: return 9;  // bad seek
    case EIO: return 10;      // hardware I/O
    case ENOSPC:
    case EDQUOT: return 13;   // disk full
    default: return 1;        // generic
  }
}

bool WjFile::Open(const std::string& path, Mode mode, int* cause) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case kRead: flags |= O_RDONLY; break;
    case kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case kCreateAppend: flags |= O_RDWR | O_CREAT; break;
  }
  fd_ = ::open(path.c_str(), flags, 0644);
  if (fd_ < 0) {
    if (cause) *cause = CauseOf(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    if (cause) *cause = 5;
    return false;
  }
  return true;
}

void WjFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

size_t WjFile::Read(void* buffer, size_t n) {
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < n) {
    ssize_t r = ::read(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw FileError{CauseOf(errno)};
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void WjFile::Write(const void* buffer, size_t n) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buffer);
  while (done < n) {
    ssize_t r = ::write(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw FileError{CauseOf(errno)};
    }
    done += static_cast<size_t>(r);
  }
}

uint64_t WjFile::Seek(uint64_t offset) {
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
  if (r < 0) throw FileError{9};
  return static_cast<uint64_t>(r);
}

uint64_t WjFile::SeekToEnd() {
  off_t r = ::lseek(fd_, 0, SEEK_END);
  if (r < 0) throw FileError{9};
  return static_cast<uint64_t>(r);
}

uint64_t WjFile::GetPosition() const {
  off_t r = ::lseek(fd_, 0, SEEK_CUR);
  if (r < 0) throw FileError{9};
  return static_cast<uint64_t>(r);
}

uint64_t WjFile::GetLength() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw FileError{CauseOf(errno)};
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace wjimage
