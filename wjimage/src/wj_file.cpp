// Binary files over POSIX descriptors.
#include "wj_file.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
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
    case EDQUOT:
    case EFBIG: return 13;    // disk full (or the file size limit met)
    case EEXIST: return 80;   // file exists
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
    case kUpdate: flags |= O_RDWR; break;
    case kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  // A new file gets the permissions the process's mask leaves of 0666.
  fd_ = ::open(path.c_str(), flags, 0666);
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
  pos_ = 0;
  return true;
}

void WjFile::Attach(int fd) {
  Close();
  fd_ = fd;
  pos_ = 0;
}

void WjFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ForgetUndo();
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
    pos_ += static_cast<uint64_t>(r);
  }
  return done;
}

void WjFile::Write(const void* buffer, size_t n) {
  if (keeping_ && pos_ < keptLength_) KeepBeforeWrite(n);
  size_t done = 0;
  auto* p = static_cast<const char*>(buffer);
  while (done < n) {
    ssize_t r = ::write(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw FileError{CauseOf(errno)};
    }
    done += static_cast<size_t>(r);
    pos_ += static_cast<uint64_t>(r);
  }
}

uint64_t WjFile::Seek(uint64_t offset) {
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
  if (r < 0) throw FileError{9};
  return pos_ = static_cast<uint64_t>(r);
}

uint64_t WjFile::SeekToEnd() {
  off_t r = ::lseek(fd_, 0, SEEK_END);
  if (r < 0) throw FileError{9};
  return pos_ = static_cast<uint64_t>(r);
}

uint64_t WjFile::GetPosition() const {
  if (fd_ < 0) throw FileError{6};
  return pos_;
}

uint64_t WjFile::GetLength() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw FileError{CauseOf(errno)};
  return static_cast<uint64_t>(st.st_size);
}

void WjFile::Sync() {
  if (::fsync(fd_) != 0) throw FileError{CauseOf(errno)};
}

void WjFile::KeepForUndo() {
  ForgetUndo();
  keptLength_ = GetLength();
  keeping_ = true;
}

// Reads the bytes the coming write of n bytes replaces below the kept
// length. A failed allocation throws before anything is written.
void WjFile::KeepBeforeWrite(size_t n) {
  const size_t size = static_cast<size_t>(std::min<uint64_t>(n, keptLength_ - pos_));
  if (kept_.size() == kept_.capacity()) kept_.reserve(kept_.size() * 2 + 8);
  const size_t start = keptBytes_.size();
  keptBytes_.resize(start + size);
  size_t done = 0;
  while (done < size) {
    ssize_t r = ::pread(fd_, keptBytes_.data() + start + done, size - done, static_cast<off_t>(pos_ + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      const int cause = r < 0 ? CauseOf(errno) : 10;
      keptBytes_.resize(start);
      throw FileError{cause};
    }
    done += static_cast<size_t>(r);
  }
  kept_.push_back(Kept{pos_, size});
}

bool WjFile::Undo() {
  if (!keeping_) return true;
  // Cut first: the space the call took is given back before the old bytes
  // are written again (a file system that copies on write needs room).
  bool ok = ::ftruncate(fd_, static_cast<off_t>(keptLength_)) == 0;
  size_t end = keptBytes_.size();
  for (size_t i = kept_.size(); i-- > 0;) {
    const Kept& k = kept_[i];
    end -= k.size;
    for (size_t done = 0; done < k.size;) {
      ssize_t r = ::pwrite(fd_, keptBytes_.data() + end + done, k.size - done, static_cast<off_t>(k.at + done));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        ok = false;
        break;
      }
      done += static_cast<size_t>(r);
    }
  }
  ForgetUndo();
  return ok;
}

void WjFile::ForgetUndo() {
  keeping_ = false;
  kept_.clear();
  keptBytes_.clear();
}

}  // namespace wjimage
