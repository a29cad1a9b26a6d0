// The simulator's socket server.
#include "sim/sim_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "device/qd_io_frames.h"

namespace {
constexpr char kDisconnect[] = "Disconnect";
constexpr int kPollMs = 10;
}  // namespace

SimServer::~SimServer() {
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(path_.c_str());
  }
}

bool SimServer::Listen(const std::string& socketPath) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.empty() || socketPath.size() >= sizeof(addr.sun_path)) return false;
  struct stat st;
  if (lstat(socketPath.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || unlink(socketPath.c_str()) != 0) return false;
  }
  // Bound under a temporary name and renamed once listening, so that the
  // socket file appears only when connections are taken.
  const std::string staging = socketPath + ".new" + std::to_string(getpid());
  if (staging.size() >= sizeof(addr.sun_path)) return false;
  unlink(staging.c_str());
  std::memcpy(addr.sun_path, staging.c_str(), staging.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  mode_t old = umask(0177);
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  umask(old);
  if (!ok || listen(fd, 4) != 0 || rename(staging.c_str(), socketPath.c_str()) != 0) {
    close(fd);
    unlink(staging.c_str());
    return false;
  }
  listenFd_ = fd;
  path_ = socketPath;
  return true;
}

void SimServer::Run(bool watchParent) {
  const pid_t parent = getppid();
  while (!stop_ && listenFd_ >= 0) {
    if (watchParent && getppid() != parent) break;
    pollfd pfd{listenFd_, POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid()) Serve(fd);
    close(fd);
  }
}

void SimServer::Serve(int fd) {
  // Replies that a host which left could not take are not the next host's.
  device_->ClearPending();
  QdFrameReader reader;
  const pid_t parent = getppid();
  while (!stop_) {
    if (getppid() != parent) return;
    std::string frame;
    int err = 0;
    QdIoResult r = QdSocketReadFrame(fd, &reader, &frame, kPollMs, &err);
    if (r == QdIoResult::Failed) return;
    if (r == QdIoResult::Ok) {
      if (frame == kDisconnect) return;
      if (device_->HostWrite(frame, &err) != QdIoResult::Ok) return;  // an injected failure drops the host
    }
    std::string out;
    while (device_->HostRead(&out, 0, &err) == QdIoResult::Ok) {
      if (QdSocketWriteAll(fd, QdEncodeFrame(out.data(), out.size()), 5000, &err) != QdIoResult::Ok) return;
    }
  }
}
