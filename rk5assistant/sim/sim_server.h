// Serves a simulated scanner on a Unix socket, so that another process opens
// it as a device. One host connection at a time, each starting with an
// empty reply queue; a peer of another user is refused. The server owns its listening socket and removes the socket file
// when it stops.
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
  void Serve(int fd);

  std::shared_ptr<SimDevice> device_;
  std::string path_;
  int listenFd_ = -1;
  std::atomic<bool> stop_{false};
};
