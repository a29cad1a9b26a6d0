// What the calibration tool tells the user about a status word: the message
// text and its level (0 nothing to do, 1 a warning of the scanner, 2
// cancelled, 3 an error).
#pragma once
#include <cstdint>
#include <string>

inline constexpr char kCalibCaption[] = "Lumidesk W キャリブレーションツール";

struct CalibMessage {
  int level = 0;
  std::string text;  // empty: no message box
};
CalibMessage CalibStatusMessage(int32_t status);
