// The link to the simulator program: a Unix stream socket in the private
// runtime folder carrying length-prefixed frames. The peer must run as the
// same user. The connect never blocks: a stopped simulator whose listen
// queue is full would otherwise hold the caller (the status timer) for good.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "device/qd_io_frames.h"
#include "device/qd_io_link.h"

namespace {

class SocketLink : public QdIoLink {
 public:
  explicit SocketLink(int fd) : fd_(fd) {}
  ~SocketLink() override {
    if (fd_ >= 0) close(fd_);
  }

  QdIoResult Write(const void* data, size_t size, uint32_t timeoutMs, size_t* done, int* sysError) override {
    std::lock_guard<std::mutex> lock(writeMutex_);
    *done = 0;
    QdIoResult r = QdSocketWriteAll(fd_, QdEncodeFrame(data, size), timeoutMs, sysError);
    if (r == QdIoResult::Ok) *done = size;
    return r;
  }

  QdIoResult Read(void* buffer, size_t size, uint32_t timeoutMs, size_t* done, int* sysError) override {
    std::lock_guard<std::mutex> lock(readMutex_);
    *done = 0;
    std::string frame;
    QdIoResult r = QdSocketReadFrame(fd_, &reader_, &frame, timeoutMs, sysError);
    return r == QdIoResult::Ok ? QdTakeFrame(frame, buffer, size, done, sysError) : r;
  }

  bool Close(int* sysError) override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && close(fd) != 0) {
      *sysError = errno;
      return false;
    }
    return true;
  }

 private:
  int fd_;
  std::mutex writeMutex_;
  std::mutex readMutex_;
  QdFrameReader reader_;
};

}  // namespace

std::unique_ptr<QdIoLink> QdIo_OpenSocketLink(const std::string& socketPath, int* sysError) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof(addr.sun_path)) {
    *sysError = ENAMETOOLONG;
    return nullptr;
  }
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *sysError = errno;
    return nullptr;
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;
    close(fd);
    // Nobody listens (the program has died): the device is not there.
    if (err == ECONNREFUSED) err = ENOENT;
    // The listener has not taken the connection: busy for now.
    if (err == EINPROGRESS || err == EWOULDBLOCK) err = EAGAIN;
    *sysError = err;
    return nullptr;
  }
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
    *sysError = EACCES;
    close(fd);
    return nullptr;
  }
  return std::make_unique<SocketLink>(fd);
}
