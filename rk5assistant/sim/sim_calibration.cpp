// The simulated scanner's answers to the calibration commands.
#include "sim/sim_calibration.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>

namespace {

// This exceeds the 8-bit range, so a pixel saturates before the full on-time: with gain 1 and
// offset 10 it reaches 255 at about 245/400 of it.
constexpr double kFullScale = 400.0;              // a gain of 1 at the full on-time
constexpr double kColour[3] = {1.0, 0.92, 0.85};  // red, green, blue LED strength
constexpr double kPlaten = 0.06;                  // the empty platen's reflectance

// Echoes the command's first two letters, so "HRr,0,2,1" with result "00" and data ",0123" gives
// "HR00,0123".
std::string Reply(const std::string& cmd, const char* result, const std::string& data) {
  return cmd.substr(0, 2) + result + data;
}

// Reads single digits separated by commas: "HRr,0,2,1" from 4 with count 3 gives 0, 2, 1. What
// follows the last digit is not looked at, so callers check the length or the next character
// themselves.
bool ParseDigits(const std::string& cmd, size_t at, int count, int* out) {
  for (int i = 0; i < count; ++i) {
    const size_t pos = at + static_cast<size_t>(i) * 2;
    if (pos >= cmd.size() || cmd[pos] < '0' || cmd[pos] > '9') return false;
    if (i + 1 < count && (pos + 1 >= cmd.size() || cmd[pos + 1] != ',')) return false;
    out[i] = cmd[pos] - '0';
  }
  return true;
}

}  // namespace

SimCalibration::SimCalibration() { SetSensor(0.72, 1.0, 6, 14); }

// The generator starts from a fixed seed per face and wraps at 32 bits, so equal arguments give
// the same sensor in every run. u lies in [0, 1), and offsets 6 to 14 come from a remainder by 9.
// offHi must not be below offLo: a difference of -1 would divide by zero.
void SimCalibration::SetSensor(double lo, double hi, int offLo, int offHi) {
  for (int f = 0; f < 2; ++f) {
    gain[f].resize(7488);
    offset[f].resize(7488);
    uint32_t seed = 0x9E3779B9u * static_cast<uint32_t>(f + 1);
    for (size_t p = 0; p < 7488; ++p) {
      seed = seed * 1664525u + 1013904223u;
      const double u = (seed >> 8) / 16777216.0;
      gain[f][p] = lo + (hi - lo) * u;
      offset[f][p] = offLo + static_cast<int>((seed >> 4) % static_cast<uint32_t>(offHi - offLo + 1));
    }
  }
}

// Registers 0 to 2 drive the single colours, 3 to 5 together light 1; any other light adds no
// exposure and leaves just the offsets. Example: red at 3750 of 7500 gives 200, so gain 0.8 and
// offset 10 read 170; on the empty platen 200 shrinks to 12 and the pixel reads 20.
std::string SimCalibration::Line(int face, int light, int r) const {
  const int n = r == 0 ? 7488 : 3744;
  const double full = r == 0 ? 7500.0 : 3750.0;
  const int32_t* reg = registers[r][face];
  double exposure = 0;
  if (light >= 2 && light <= 4) exposure = reg[light - 2] * kColour[light - 2];
  if (light == 1) exposure = reg[3] * kColour[0] + reg[4] * kColour[1] + reg[5] * kColour[2];
  // The sheet lies under the sensor once it has been moved on after taking it in.
  exposure = exposure / full * kFullScale * (sheetIn && sheetPosition > 0 ? 1.0 : kPlaten);
  std::string line(static_cast<size_t>(n), '\0');
  for (int x = 0; x < n; ++x) {
    // The lower resolution takes every second pixel of the sensor, so x = 3743 uses pixel 7486.
    const size_t p = static_cast<size_t>(x) * (r + 1);
    const double v = offset[face][p] + gain[face][p] * exposure;
    line[x] = static_cast<char>(std::clamp(static_cast<int>(v + 0.5), 0, 255));
  }
  return line;
}

// True means the command was taken, not that it succeeded: a refusal also returns true, with *nak
// set. The injected faults are applied before the fields are checked, so a malformed command uses
// up a count as well.
bool SimCalibration::Handle(const std::string& cmd, std::vector<uint8_t> (&shading)[2][2][5], std::string* reply,
                            std::vector<std::string>* after, char* nak) {
  const std::string two = cmd.substr(0, 2);
  const bool known = cmd == "SR" || two == "HR" || two == "HA" || two == "CS" || cmd.rfind("SSw,", 0) == 0 ||
                     two == "IS" || two == "DG";
  if (!known) return false;
  // An empty reply with true stands for no answer; the fault counters stay as they are.
  if (silent) {
    reply->clear();
    return true;
  }
  // The command that brings the count to zero is still answered; silence begins with the next one.
  if (silentAfter > 0 && --silentAfter == 0) silent = true;
  if (nakAt > 0 && --nakAt == 0) return *nak = '3', true;
  int d[5] = {};
  auto bad = [&] { return *nak = '2', true; };
  if (cmd == "SR") return *reply = Reply(cmd, "00", ","), true;
  if (two == "IS" || two == "DG") return *reply = Reply(cmd, "00", ","), true;
  if (cmd.rfind("HRr,", 0) == 0 || cmd.rfind("HRs,", 0) == 0) {
    // The fields come as face, register, resolution, while the arrays are indexed resolution
    // first.
    if (cmd.size() != 9 || !ParseDigits(cmd, 4, 3, d) || d[0] > 1 || d[1] > 5 || d[2] > 1) return bad();
    int32_t& v = registers[d[2]][d[0]][d[1]];
    if (cmd[2] == 's') {
      stored[d[2]][d[0]][d[1]] = v;
      return *reply = Reply(cmd, "00", ","), true;
    }
    char text[16];
    std::snprintf(text, sizeof text, ",%04d", v);
    return *reply = Reply(cmd, "00", text), true;
  }
  if (cmd.rfind("HRw,", 0) == 0) {
    int value = 0, used = 0;
    // The value needs four characters: "12x4" stops after two, so used is 2 and the command is
    // refused. %n does not count towards sscanf's result.
    if (cmd.size() != 16 || !ParseDigits(cmd, 4, 3, d) || d[0] > 1 || d[1] > 5 || d[2] > 1 ||
        cmd.compare(9, 3, ",0,") != 0 || std::sscanf(cmd.c_str() + 12, "%4d%n", &value, &used) != 1 || used != 4)
      return bad();
    registers[d[2]][d[0]][d[1]] = value;
    char text[16];
    std::snprintf(text, sizeof text, ",%04d", value);
    return *reply = Reply(cmd, "00", text), true;
  }
  if (cmd.rfind("SSw,", 0) == 0) {
    // The 13 bytes before the data are "SSw,", three digits with their commas, another comma, a
    // two-digit block number and a comma.
    if (cmd.size() != 13 + 468 || !ParseDigits(cmd, 4, 3, d) || cmd[9] != ',' || d[0] > 1 || d[1] > 4 || d[2] > 1)
      return bad();
    const int block = (cmd[10] - '0') * 10 + (cmd[11] - '0');
    std::vector<uint8_t>& line = shading[d[2]][d[0]][d[1]];
    // The bound comes from the caller's line, so it must be sized beforehand: one of 7488 bytes
    // takes blocks 0 to 15, an empty one none.
    if (cmd[12] != ',' || block < 0 || static_cast<size_t>(block + 1) * 468 > line.size()) return bad();
    std::memcpy(line.data() + static_cast<size_t>(block) * 468, cmd.data() + 13, 468);
    return *reply = Reply(cmd, "00", ","), true;
  }
  if (two == "CS") {
    if (cmd == "CS0") {
      // With the position back at zero, captures still see the platen until a CS1 moves the sheet
      // on.
      sheetIn = true;
      sheetPosition = 0;
    } else if (cmd == "CS2") {
      sheetIn = false;
    } else if (cmd.size() == 8 && cmd.compare(0, 4, "CS1,") == 0 && std::all_of(cmd.begin() + 4, cmd.end(), ::isdigit)) {
      sheetPosition += std::stoi(cmd.substr(4));
    } else {
      return bad();
    }
    return *reply = Reply(cmd, "00", ","), true;
  }
  // "HA<faces>,<light>,<resolution>,1"
  if (cmd.size() != 9 || !ParseDigits(cmd, 2, 4, d) || d[0] > 2 || d[1] > 5 || d[2] > 1 || d[3] != 1) return bad();
  std::string data;
  for (int face = 0; face < 2; ++face) {
    // 0 captures both faces, 1 skips face 1 and 2 skips face 0.
    if (d[0] == 2 - face) continue;
    // Light 0 is colour: the red, green and blue lines one after the other.
    if (d[1] == 0)
      for (int light = 2; light <= 4; ++light) data += Line(face, light, d[2]);
    else
      data += Line(face, d[1], d[2]);
  }
  // The capture faults work once: they are cleared after use. A shortfall larger than the data
  // leaves it empty instead of wrapping the size.
  if (captureExtraBytes > 0) data.append(static_cast<size_t>(captureExtraBytes), '\x7f');
  if (captureExtraBytes < 0) data.resize(data.size() - std::min(data.size(), static_cast<size_t>(-captureExtraBytes)));
  captureExtraBytes = 0;
  char tail[32];
  std::snprintf(tail, sizeof tail, "0%04d,%05d\r", d[2] == 0 ? 7488 : 3744, captureLines ? captureLines : 1);
  captureLines = 0;
  // The order matters to the receiver: the immediate reply, then the data, then the closing status
  // with pixels and lines, such as "HA00" followed by "07488,00001" and a carriage return.
  after->push_back(data);
  after->push_back(Reply(cmd, "00", tail));
  *reply = Reply(cmd, "00", "0,");
  return true;
}
