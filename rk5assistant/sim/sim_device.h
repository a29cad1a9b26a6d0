// The simulated scanner as a device the transport can open in this process,
// and the queue of frames between it and the host. Faults of the transport
// (a refused open, a failed transfer, a failed close, silence) are set here;
// faults of the protocol belong to the scanner. Shared by the links opened
// on it and by the socket server; thread-safe.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "device/qd_io_link.h"
#include "sim/sim_scanner.h"

class SimDevice : public QdIoVirtualDevice, public std::enable_shared_from_this<SimDevice> {
 public:
  explicit SimDevice(std::unique_ptr<SimScanner> scanner = nullptr);

  // Host side.
  // A frame from the host: the scanner handles it and queues its answers.
  QdIoResult HostWrite(const std::string& frame, int* sysError);
  // The next frame for the host, waiting up to the time-out.
  QdIoResult HostRead(std::string* frame, uint32_t timeoutMs, int* sysError);

  // Device side.
  void PushFrame(std::string frame);
  size_t PendingFrames();
  void ClearPending();
  // Runs f on the scanner under the device's lock.
  template <class F>
  auto WithScanner(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(*scanner_);
  }

  // Transport faults.
  void SetOpenError(int err);       // Connect refuses with this errno (0 accepts)
  void FailNextTransfer(int err);   // the next host read or write fails once
  void SetCloseError(int err);      // every close of a link fails with this errno (0 succeeds)
  int Connections();                // links connected so far
  int CloseError();

  // A new host (part -1 or 0) finds no replies left for the one before.
  std::unique_ptr<QdIoLink> Connect(int part, int* sysError) override;

 private:
  bool TakeFault(int* sysError);

  std::mutex mutex_;
  std::condition_variable cv_;
  std::unique_ptr<SimScanner> scanner_;
  std::deque<std::string> toHost_;
  int openError_ = 0;
  int transferError_ = 0;
  int closeError_ = 0;
  int connections_ = 0;
};

// Attaches a new simulated scanner as a device of the given type; returns it
// and its device path.
std::shared_ptr<SimDevice> SimAttachDevice(int deviceType, const std::string& name, std::string* path = nullptr,
                                           std::unique_ptr<SimScanner> scanner = nullptr);
