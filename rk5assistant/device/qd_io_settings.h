// Transport settings: which simulator socket and which USB ids the transport
// looks for. Process-wide; the program sets them once at start-up (from its
// settings file), tests set them directly.
#pragma once
#include <string>

struct QdIoSettings {
  // File name of the simulator's socket in the private runtime folder; empty
  // when no simulator is used. A name with "/" or a name "." or ".." is refused.
  std::string simulatorSocket;
  // Besides -2, the device type the simulator answers as (0 to 5; -1 none).
  int simulatorType = 5;
  // The USB id texts "vid_xxxx&pid_yyyy" of device types 2, 4 and 5
  // (index by type; others unused). Empty: no USB device of that type.
  std::string usbIdText[6];
};

void QdCommIo_SetSettings(const QdIoSettings& settings);
QdIoSettings QdCommIo_GetSettings();
// Reads section "Device" of an INI file: "SimulatorSocket",
// "SimulatorType", "UsbId2", "UsbId4", "UsbId5". Missing keys keep defaults.
void QdCommIo_LoadSettings(const std::string& iniPath);
// The full path of the simulator socket, empty when none is set or the name
// is refused or the runtime folder is unavailable.
std::string QdCommIo_SimulatorSocketPath();
// True for a well-formed USB id text (lower-case hexadecimal).
bool QdCommIo_IsUsbIdText(const std::string& text);
