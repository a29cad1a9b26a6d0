// The simulator's socket server.
#include "sim/sim_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "device/qd_io_frames.h"
#include "sim/sim_control.h"

namespace {
constexpr char kDisconnect[] = "Disconnect";
constexpr int kPollMs = 20;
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

namespace {

constexpr size_t kMaxConnections = 8;
constexpr size_t kHostBacklog = 256 * 1024;  // encoded frames queued for the host before the scanner waits

struct Connection {
  enum class Role { Unknown, Host, Control, Waiting };
  int fd = -1;
  Role role = Role::Unknown;
  QdFrameReader reader;
  std::string out;
  size_t outPos = 0;
  std::string held;  // the first frame of a host that waits
  bool closed = false;

  size_t Queued() const { return out.size() - outPos; }
  void Queue(const std::string& frame) {
    if (outPos > 0 && outPos == out.size()) out.clear(), outPos = 0;
    out += QdEncodeFrame(frame.data(), frame.size());
  }
  // Sends what the socket takes now; false when the peer is gone.
  bool Flush() {
    while (Queued() > 0) {
      const ssize_t n = send(fd, out.data() + outPos, Queued(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      outPos += static_cast<size_t>(n);
    }
    out.clear();
    outPos = 0;
    return true;
  }
  // Reads what has arrived; false when the peer closed or sent a bad frame.
  bool Receive() {
    char buf[65536];
    for (;;) {
      const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        reader.Append(buf, static_cast<size_t>(n));
        if (reader.Bad()) return false;
        continue;
      }
      if (n == 0) return false;
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
  }
};

}  // namespace

void SimServer::Run(bool watchParent) {
  const pid_t parent = getppid();
  std::vector<std::unique_ptr<Connection>> conns;
  Connection* host = nullptr;
  auto startHost = [&](Connection* c, const std::string& firstFrame) {
    // Replies that a host which left could not take are not the next host's.
    device_->ClearPending();
    host = c;
    c->role = Connection::Role::Host;
    int err = 0;
    if (device_->HostWrite(firstFrame, &err) != QdIoResult::Ok) c->closed = true;  // an injected failure drops the host
  };
  while (!stop_ && listenFd_ >= 0) {
    if (watchParent && getppid() != parent) break;
    // The host's next frames: queued answers, then the stream as it is taken.
    if (host && !host->closed) {
      std::string frame;
      int err = 0;
      while (host->Queued() < kHostBacklog && device_->HostRead(&frame, 0, &err) == QdIoResult::Ok) host->Queue(frame);
    }
    std::vector<pollfd> fds;
    fds.push_back({listenFd_, static_cast<short>(conns.size() < kMaxConnections ? POLLIN : 0), 0});
    for (auto& c : conns) {
      short events = c->role == Connection::Role::Waiting ? 0 : POLLIN;
      if (c->Queued() > 0) events |= POLLOUT;
      fds.push_back({c->fd, events, 0});
    }
    if (poll(fds.data(), fds.size(), kPollMs) < 0) continue;
    if (fds[0].revents & POLLIN) {
      int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid()) {
          auto c = std::make_unique<Connection>();
          c->fd = fd;
          conns.push_back(std::move(c));
        } else {
          close(fd);
        }
      }
    }
    for (size_t i = 0; i < conns.size() && i + 1 < fds.size(); ++i) {
      Connection* c = conns[i].get();
      const short re = fds[i + 1].revents;
      if (re & (POLLERR | POLLNVAL)) c->closed = true;
      if (!c->closed && (re & POLLOUT) && !c->Flush()) c->closed = true;
      if (c->closed) continue;
      // Frames that arrived before the peer closed are still handled.
      const bool gone = (re & (POLLIN | POLLHUP)) && !c->Receive();
      std::string frame;
      while (!c->closed && c->role != Connection::Role::Waiting && c->reader.Next(&frame)) {
        switch (c->role) {
          case Connection::Role::Unknown:
            if (SimIsControlFrame(frame)) {
              c->role = Connection::Role::Control;
              c->Queue(SimHandleControlFrame(*device_, frame));
            } else if (frame == kDisconnect) {
              c->closed = true;
            } else if (!host) {
              startHost(c, frame);
            } else {
              c->role = Connection::Role::Waiting;
              c->held = frame;
            }
            break;
          case Connection::Role::Control: c->Queue(SimHandleControlFrame(*device_, frame)); break;
          case Connection::Role::Host: {
            int err = 0;
            if (frame == kDisconnect || device_->HostWrite(frame, &err) != QdIoResult::Ok) c->closed = true;
            break;
          }
          case Connection::Role::Waiting: break;
        }
      }
      if (gone) c->closed = true;
      if (!c->closed) c->Flush();
    }
    // Closed connections go; a waiting host takes the place of one that left.
    for (auto it = conns.begin(); it != conns.end();) {
      if ((*it)->closed) {
        if (host == it->get()) host = nullptr;
        close((*it)->fd);
        it = conns.erase(it);
      } else {
        ++it;
      }
    }
    if (!host) {
      for (auto& c : conns) {
        if (c->role == Connection::Role::Waiting) {
          startHost(c.get(), c->held);
          break;
        }
      }
    }
  }
  for (auto& c : conns) close(c->fd);
}
