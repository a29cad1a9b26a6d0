// One open handle on a scanner, as the transport's back-ends provide it:
// the in-process simulated scanner, the simulator program over a Unix socket,
// or a USB device through libusb. A link is owned by the port record that
// opened it and lives until the port is closed.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class QdIoResult { Ok, Timeout, Failed };

class QdIoLink {
 public:
  virtual ~QdIoLink() = default;
  // Writes one frame. *done receives the count written; *sysError an errno
  // value on failure.
  virtual QdIoResult Write(const void* data, size_t size, uint32_t timeoutMs, size_t* done, int* sysError) = 0;
  // Reads the next frame whole. A frame longer than size fails as an
  // overflow (EOVERFLOW) and is dropped, as a USB transfer into a short
  // buffer does; its tail is never taken for the next frame. *done receives
  // the count read.
  virtual QdIoResult Read(void* buffer, size_t size, uint32_t timeoutMs, size_t* done, int* sysError) = 0;
  // Abandons what a timed-out or failed transfer left behind.
  virtual void Cancel() {}
  // Releases the handle; false (with *sysError) when that failed. The link
  // is unusable afterwards either way.
  virtual bool Close(int* sysError) = 0;
};

// Hands a received frame to a read: copied whole when it fits into size
// bytes, else an overflow (EOVERFLOW), nothing copied.
inline QdIoResult QdTakeFrame(const std::string& frame, void* buffer, size_t size, size_t* done, int* sysError) {
  *done = 0;
  if (frame.size() > size) {
    *sysError = EOVERFLOW;
    return QdIoResult::Failed;
  }
  frame.copy(static_cast<char*>(buffer), frame.size());
  *done = frame.size();
  return QdIoResult::Ok;
}

// A device of this process that the transport can open (the simulated
// scanner in tests). Attached devices are found before any other device of
// their type.
class QdIoVirtualDevice {
 public:
  virtual ~QdIoVirtualDevice() = default;
  // Opens a handle: part -1 for the whole device, 0 to 2 for the write, read
  // and third handle of a device of type 4. Null with *sysError (ENOENT: not
  // there) when it refuses.
  virtual std::unique_ptr<QdIoLink> Connect(int part, int* sysError) = 0;
};

// Makes the device the next one of its type; returns its device path
// "sim:<name>". A name must be unique in the process.
std::string QdIo_AttachVirtualDevice(int deviceType, const std::string& name,
                                     std::shared_ptr<QdIoVirtualDevice> device);
void QdIo_DetachVirtualDevice(const std::string& path);

// The n-th device path of a device type (see qd_comm_io.h); false when there
// is none.
bool QdIo_FindDevicePath(int deviceType, int n, std::string* path);
// Opens one handle on a device path; part as in Connect. Null with *sysError.
std::unique_ptr<QdIoLink> QdIo_OpenPath(const std::string& path, int part, int* sysError);

// Back-end entry points.
// The simulator socket is connected without blocking: a socket nobody
// listens on is a device that is not there (ENOENT); a listener whose queue
// is full has not taken the connection (EAGAIN: the device is busy).
std::unique_ptr<QdIoLink> QdIo_OpenSocketLink(const std::string& socketPath, int* sysError);
std::unique_ptr<QdIoLink> QdIo_OpenUsbLink(const std::string& path, int part, int* sysError);
// USB device paths "usb:<bus>.<address>:vid_xxxx&pid_yyyy" of present devices, in bus order.
void QdIo_ListUsbPaths(std::vector<std::string>* paths);
