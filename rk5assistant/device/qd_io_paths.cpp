// Finding the n-th device of a type and opening a device path: attached
// in-process devices first, then the simulator socket, then USB devices.
#include <cerrno>
#include <mutex>
#include <vector>

#include "device/qd_io_link.h"
#include "device/qd_io_settings.h"

namespace {

constexpr char kVirtualPrefix[] = "sim:";
constexpr char kUsbPrefix[] = "usb:";

struct Attached {
  int type;
  std::string path;
  std::shared_ptr<QdIoVirtualDevice> device;
};
std::mutex g_mutex;
// Kept in order of attachment, which is also the search order within a type. Guarded by g_mutex.
std::vector<Attached> g_attached;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Hands out a shared owner, so the device outlives a detach that happens meanwhile and Connect
// runs without g_mutex held.
std::shared_ptr<QdIoVirtualDevice> FindAttached(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const Attached& a : g_attached)
    if (a.path == path) return a.device;
  return nullptr;
}

// The candidate paths of a type, in the order the search takes them.
std::vector<std::string> CandidatePaths(int type) {
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Attached& a : g_attached)
      if (a.type == type) paths.push_back(a.path);
  }
  QdIoSettings settings = QdCommIo_GetSettings();
  // Type -2 takes the simulator whatever type it is set to answer as. Only the name is checked
  // here; whether anybody listens shows when the path is opened.
  if (type == -2 || type == settings.simulatorType) {
    std::string socket = QdCommIo_SimulatorSocketPath();
    if (!socket.empty()) paths.push_back(socket);
  }
  // The type test must come first, as it also keeps the index within usbIdText: type -2 would read
  // before the array.
  if ((type == 2 || type == 4 || type == 5) && !settings.usbIdText[type].empty()) {
    std::vector<std::string> usb;
    QdIo_ListUsbPaths(&usb);
    // The id text is part of the path, so a substring search is enough. Several scanners with the
    // same id all become candidates.
    for (const std::string& p : usb)
      if (p.find(settings.usbIdText[type]) != std::string::npos) paths.push_back(p);
  }
  return paths;
}

}  // namespace

// Attaching a name again replaces its type and device but keeps its place in the search order, so
// a path occurs at most once in g_attached.
std::string QdIo_AttachVirtualDevice(int deviceType, const std::string& name,
                                     std::shared_ptr<QdIoVirtualDevice> device) {
  std::string path = kVirtualPrefix + name;
  std::lock_guard<std::mutex> lock(g_mutex);
  for (Attached& a : g_attached) {
    if (a.path == path) {
      a.type = deviceType;
      a.device = std::move(device);
      return path;
    }
  }
  g_attached.push_back({deviceType, path, std::move(device)});
  return path;
}

void QdIo_DetachVirtualDevice(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Paths are unique in the list, so the search can stop at the first match. An unknown path
  // changes nothing.
  for (size_t i = 0; i < g_attached.size(); ++i) {
    if (g_attached[i].path == path) {
      g_attached.erase(g_attached.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// The list is built anew for each call, so n can mean another device after an attach, a detach or
// a USB change. With two attached devices of type 5 and the simulator set to 5, n = 0 and 1 give
// those and n = 2 the socket.
bool QdIo_FindDevicePath(int deviceType, int n, std::string* path) {
  if (n < 0) return false;
  std::vector<std::string> paths = CandidatePaths(deviceType);
  if (static_cast<size_t>(n) >= paths.size()) return false;
  *path = paths[static_cast<size_t>(n)];
  return true;
}

// The prefix alone picks the back-end, and a path with neither prefix is taken as a socket path.
// An attached device that was detached since the search gives ENOENT.
std::unique_ptr<QdIoLink> QdIo_OpenPath(const std::string& path, int part, int* sysError) {
  *sysError = 0;
  if (StartsWith(path, kVirtualPrefix)) {
    std::shared_ptr<QdIoVirtualDevice> device = FindAttached(path);
    if (!device) {
      *sysError = ENOENT;
      return nullptr;
    }
    return device->Connect(part, sysError);
  }
  if (StartsWith(path, kUsbPrefix)) return QdIo_OpenUsbLink(path, part, sysError);
  if (part > 0) {  // the simulator socket has one handle; a split open reuses it for writing only
    *sysError = ENOENT;
    return nullptr;
  }
  return QdIo_OpenSocketLink(path, sysError);
}
