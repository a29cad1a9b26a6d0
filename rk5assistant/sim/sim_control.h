// Control commands of the simulator program: what a tester does to the
// scanner while it runs (feed sheets, press the button, open the cover,
// inject a fault, read the command log). A control command is one frame on
// the simulator's socket: "sim:" and the command's fields separated by
// line feeds, for example "sim:sheet\n/path/front.png\n/path/back.png". The
// answer is one frame: "ok" (with lines of data after a line feed) or
// "error\n<message>".
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "sim/sim_device.h"

inline constexpr char kSimControlPrefix[] = "sim:";
inline constexpr size_t kSimControlMaxFrame = 8192;  // longer frames are refused unread
inline constexpr size_t kSimControlMaxFields = 3;

enum class SimControlKind { Sheet, Button, Cover, Fault, Sheets, Log, ClearLog };

struct SimControl {
  SimControlKind kind = SimControlKind::Sheets;
  std::vector<std::string> args;  // sheet: front [back]; cover: open|closed; fault: its name
  SimSheetFault fault = SimSheetFault::None;
};

// True when the frame is meant as a control command.
bool SimIsControlFrame(const std::string& frame);
// Parses a control frame; false with *error for anything malformed.
bool SimParseControl(const std::string& frame, SimControl* out, std::string* error);
// Carries a command out on the device; returns the answer frame.
std::string SimRunControl(SimDevice& device, const SimControl& control);
// Parses and carries out one frame.
std::string SimHandleControlFrame(SimDevice& device, const std::string& frame);
