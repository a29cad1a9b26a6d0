// The in-process simulated scanner and its links.
#include "sim/sim_device.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Moves whole frames between the host's link calls and one scanner object in the same process,
// under a single lock. A link keeps only a shared pointer to the device, so links on the same
// device read from one queue. A write hands its frame to the scanner and queues the answers. A
// read takes the oldest queued frame and asks the scanner for stream data only when the queue is
// empty.
class SimLink : public QdIoLink {
 public:
  explicit SimLink(std::shared_ptr<SimDevice> device) : device_(std::move(device)) {}

  QdIoResult Write(const void* data, size_t size, uint32_t timeoutMs, size_t* done, int* sysError) override {
    *done = 0;
    QdIoResult r = device_->HostWrite(std::string(static_cast<const char*>(data), size), sysError);
    // A frame is accepted whole or not at all, so done is either 0 or size.
    if (r == QdIoResult::Ok) *done = size;
    return r;
  }

  QdIoResult Read(void* buffer, size_t size, uint32_t timeoutMs, size_t* done, int* sysError) override {
    *done = 0;
    std::string frame;
    QdIoResult r = device_->HostRead(&frame, timeoutMs, sysError);
    // The frame has already left the queue here, so it cannot be read a second time whatever the
    // copy reports.
    return r == QdIoResult::Ok ? QdTakeFrame(frame, buffer, size, done, sysError) : r;
  }

  bool Close(int* sysError) override {
    int err = device_->CloseError();
    if (err) *sysError = err;
    return err == 0;
  }

 private:
  std::shared_ptr<SimDevice> device_;
};

}  // namespace

SimDevice::SimDevice(std::unique_ptr<SimScanner> scanner)
    : scanner_(scanner ? std::move(scanner) : std::make_unique<SimScanner>()) {}

// The caller must hold mutex_. The error is cleared as it is reported, so it fails one transfer,
// read or write, whichever comes first.
bool SimDevice::TakeFault(int* sysError) {
  if (!transferError_) return false;
  *sysError = transferError_;
  transferError_ = 0;
  return true;
}

QdIoResult SimDevice::HostWrite(const std::string& frame, int* sysError) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Checked before the scanner sees the frame: a failed write leaves no log entry and no answer.
  if (TakeFault(sysError)) return QdIoResult::Failed;
  std::vector<std::string> answers = scanner_->OnHostFrame(frame);
  for (std::string& a : answers) toHost_.push_back(std::move(a));
  cv_.notify_all();  // also a cancel, which may end a stream
  return QdIoResult::Ok;
}

QdIoResult SimDevice::HostRead(std::string* frame, uint32_t timeoutMs, int* sysError) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (TakeFault(sysError)) return QdIoResult::Failed;
  // Queued answers first; then the image stream, made as it is read.
  auto ready = [this] {
    // Runs with the lock held and makes at most one stream frame per read, so image data is
    // produced no faster than the host takes it.
    if (!toHost_.empty()) return true;
    std::string frame;
    if (!scanner_->NextStreamFrame(&frame)) return false;
    toHost_.push_back(std::move(frame));
    return true;
  };
  // With a time-out of 0 the predicate is still tested, so a poll gets whatever is ready.
  if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) return QdIoResult::Timeout;
  *frame = std::move(toHost_.front());
  toHost_.pop_front();
  return QdIoResult::Ok;
}

void SimDevice::PushFrame(std::string frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  toHost_.push_back(std::move(frame));
  cv_.notify_all();
}

size_t SimDevice::PendingFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  return toHost_.size();
}

void SimDevice::ClearPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  toHost_.clear();
  // The stream must go too, or the next read would fill the emptied queue again.
  scanner_->ResetStream();
}

void SimDevice::SetOpenError(int err) {
  std::lock_guard<std::mutex> lock(mutex_);
  openError_ = err;
}

void SimDevice::FailNextTransfer(int err) {
  std::lock_guard<std::mutex> lock(mutex_);
  transferError_ = err;
}

void SimDevice::SetCloseError(int err) {
  std::lock_guard<std::mutex> lock(mutex_);
  closeError_ = err;
}

int SimDevice::Connections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

int SimDevice::CloseError() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closeError_;
}

std::unique_ptr<QdIoLink> SimDevice::Connect(int part, int* sysError) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (openError_) {
    *sysError = openError_;
    return nullptr;
  }
  ++connections_;
  // A new host (the whole device, or the first handle of a split open)
  // starts with no replies meant for the one before.
  if (part <= 0) {
    // Part 1 skips this, because replies for part 0 may already be waiting.
    toHost_.clear();
    scanner_->ResetStream();
  }
  return std::make_unique<SimLink>(shared_from_this());
}

std::shared_ptr<SimDevice> SimAttachDevice(int deviceType, const std::string& name, std::string* path,
                                           std::unique_ptr<SimScanner> scanner) {
  auto device = std::make_shared<SimDevice>(std::move(scanner));
  std::string p = QdIo_AttachVirtualDevice(deviceType, name, device);
  if (path) *path = p;
  return device;
}
