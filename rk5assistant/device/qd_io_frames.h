// Framing on the simulator socket: each frame is a 4-byte little-endian
// length followed by that many bytes, so the frames of a stream socket keep
// their boundaries as USB transfers do. Used by the transport's socket link
// and by the simulator program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/qd_io_link.h"

inline constexpr size_t kQdFrameMax = size_t(64) << 20;

// Collects bytes from the socket and cuts frames out of them. Owned by one
// reader; a length above kQdFrameMax makes it bad for good.
class QdFrameReader {
 public:
  // Takes the next complete frame; false when none is complete yet.
  bool Next(std::string* frame);
  void Append(const char* data, size_t size) { buffer_.append(data, size); }
  bool Bad() const { return bad_; }

 private:
  std::string buffer_;
  bool bad_ = false;
};

std::string QdEncodeFrame(const void* data, size_t size);
// Writes all bytes before the deadline (a partial write at the deadline is a
// failure: the stream would be out of step).
QdIoResult QdSocketWriteAll(int fd, const std::string& bytes, uint32_t timeoutMs, int* sysError);
// Reads until the reader holds a frame or the time-out passes. The peer
// closing the stream is a failure (EPIPE).
QdIoResult QdSocketReadFrame(int fd, QdFrameReader* reader, std::string* frame, uint32_t timeoutMs, int* sysError);
