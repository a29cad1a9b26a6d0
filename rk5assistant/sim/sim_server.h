// Serves a simulated scanner on a Unix socket, so that another process opens
// it as a device. A connection whose first frame is a control command
// ("sim:...", see sim_control.h) is a control connection; any other is a
// host. One host is served at a time, each starting with an empty reply
// queue; a second host waits until the first has gone. At most eight
// connections are open at once; a peer of another user is refused. The
// image stream is made as the host takes it, so a host that reads slowly
// holds the scanner back instead of filling memory. The server owns its
// listening socket and removes the socket file when it stops.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "sim/sim_device.h"

class SimServer {
 public:
  explicit SimServer(std::shared_ptr<SimDevice> device) : device_(std::move(device)) {}
  ~SimServer();
  // Binds the socket path (mode 0600; an existing socket file is replaced,
  // anything else there is refused). False on failure.
  bool Listen(const std::string& socketPath);
  // Serves until Stop is called or, when watchParent is set, the parent
  // process ends.
  void Run(bool watchParent);
  void Stop() { stop_ = true; }

 private:
  std::shared_ptr<SimDevice> device_;
  std::string path_;
  int listenFd_ = -1;
  std::atomic<bool> stop_{false};
};
