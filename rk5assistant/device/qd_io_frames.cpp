// Socket framing with deadlines.
#include "device/qd_io_frames.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/sync.h"

namespace {
// Milliseconds left until the deadline (0 when passed).
int Remaining(uint64_t deadline) {
  // Testing before subtracting matters because the values are unsigned: with the deadline 5 ms in
  // the past, the difference would wrap to a huge wait instead of 0.
  uint64_t now = platform::GetTickCount64();
  return now >= deadline ? 0 : static_cast<int>(deadline - now);
}
}  // namespace

// Returns false both for an incomplete frame and for a bad stream, so QdSocketReadFrame asks Bad()
// afterwards. Header bytes 05 00 00 00 give length 5, and the frame is taken once 9 bytes are
// buffered. Length 0 is a valid, empty frame.
bool QdFrameReader::Next(std::string* frame) {
  if (bad_ || buffer_.size() < 4) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer_.data());
  size_t length = size_t(p[0]) | (size_t(p[1]) << 8) | (size_t(p[2]) << 16) | (size_t(p[3]) << 24);
  // The stream has no marker to find the next frame by, so an oversized length ends its use: bad_
  // is never cleared.
  if (length > kQdFrameMax) {
    bad_ = true;
    return false;
  }
  if (buffer_.size() - 4 < length) return false;
  frame->assign(buffer_, 4, length);
  buffer_.erase(0, 4 + length);
  return true;
}

// The low byte goes first whatever the host's byte order, matching Next: size 300 (0x12C) is sent
// as 2C 01 00 00.
std::string QdEncodeFrame(const void* data, size_t size) {
  std::string out(4, '\0');
  out[0] = static_cast<char>(size & 0xFF);
  out[1] = static_cast<char>((size >> 8) & 0xFF);
  out[2] = static_cast<char>((size >> 16) & 0xFF);
  out[3] = static_cast<char>((size >> 24) & 0xFF);
  out.append(static_cast<const char*>(data), size);
  return out;
}

QdIoResult QdSocketWriteAll(int fd, const std::string& bytes, uint32_t timeoutMs, int* sysError) {
  const uint64_t deadline = platform::GetTickCount64() + timeoutMs;
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could end the
    // process. Sending comes before the deadline test, so a time-out of 0 still gets one attempt.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      *sysError = errno;
      return QdIoResult::Failed;
    }
    int left = Remaining(deadline);
    if (left == 0) {
      // With no byte sent the stream is still in step, so the caller may try again. After a
      // partial frame the peer would take the next header as frame data, hence Failed.
      if (done == 0) return QdIoResult::Timeout;
      *sysError = ETIMEDOUT;
      return QdIoResult::Failed;
    }
    pollfd pfd{fd, POLLOUT, 0};
    if (poll(&pfd, 1, left) < 0 && errno != EINTR) {
      *sysError = errno;
      return QdIoResult::Failed;
    }
  }
  return QdIoResult::Ok;
}

// A time-out loses nothing: bytes of an incomplete frame stay in the reader, and the next call
// with the same reader goes on from there.
QdIoResult QdSocketReadFrame(int fd, QdFrameReader* reader, std::string* frame, uint32_t timeoutMs, int* sysError) {
  const uint64_t deadline = platform::GetTickCount64() + timeoutMs;
  char chunk[65536];
  for (;;) {
    // One recv can bring several frames, so buffered ones are handed out before the socket is
    // touched.
    if (reader->Next(frame)) return QdIoResult::Ok;
    if (reader->Bad()) {
      *sysError = EPROTO;
      return QdIoResult::Failed;
    }
    ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      reader->Append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) {
      *sysError = EPIPE;
      return QdIoResult::Failed;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      *sysError = errno;
      return QdIoResult::Failed;
    }
    int left = Remaining(deadline);
    if (left == 0) return QdIoResult::Timeout;
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, left) < 0 && errno != EINTR) {
      *sysError = errno;
      return QdIoResult::Failed;
    }
  }
}
