// Transport settings.
#include "device/qd_io_settings.h"

#include <cctype>
#include <mutex>

#include "platform/folders.h"
#include "platform/profile.h"

namespace {
std::mutex g_mutex;
QdIoSettings g_settings;

// Keeps the joined path directly inside the runtime folder. A zero byte is refused because it
// would cut the path short where it is used as a C string.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && name.size() < 100;
}
}  // namespace

void QdCommIo_SetSettings(const QdIoSettings& settings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings = settings;
}

// Returns a copy, so a caller works on one consistent state even if the settings are replaced
// meanwhile.
QdIoSettings QdCommIo_GetSettings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_settings;
}

// Starts from the current settings, not from fresh defaults, so a missing key keeps what was set
// before.
void QdCommIo_LoadSettings(const std::string& iniPath) {
  QdIoSettings s = QdCommIo_GetSettings();
  s.simulatorSocket = platform::GetProfileString(iniPath, "Device", "SimulatorSocket", s.simulatorSocket);
  int type = platform::GetProfileInt(iniPath, "Device", "SimulatorType", s.simulatorType);
  // A number out of range, say 9, keeps the previous type.
  s.simulatorType = type >= -1 && type <= 5 ? type : s.simulatorType;
  for (int t : {2, 4, 5}) {
    std::string id = platform::GetProfileString(iniPath, "Device", "UsbId" + std::to_string(t), s.usbIdText[t]);
    // Unlike the type, a malformed id does not fall back to the previous one: it becomes empty,
    // which turns off the USB search for that type.
    s.usbIdText[t] = QdCommIo_IsUsbIdText(id) ? id : std::string();
  }
  QdCommIo_SetSettings(s);
}

std::string QdCommIo_SimulatorSocketPath() {
  std::string name = QdCommIo_GetSettings().simulatorSocket;
  if (!PlainFileName(name)) return {};
  std::string folder = platform::GetRuntimeFolder();
  return folder.empty() ? std::string() : platform::JoinPath(folder, name);
}

bool QdCommIo_IsUsbIdText(const std::string& text) {
  // A dot stands for one hexadecimal digit; the other characters must match exactly.
  // "vid_00ab&pid_0001" passes, "vid_00AB&pid_0001" does not, because QdIo_ListUsbPaths writes
  // lower-case digits and the ids are compared as plain text.
  static const char kShape[] = "vid_....&pid_....";
  if (text.size() != sizeof(kShape) - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] != '.') {
      if (text[i] != kShape[i]) return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(text[i])) || std::isupper(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  return true;
}
