// The simulated scanner's calibration side: the LED on-time registers, the
// calibration sheet's transport and a line sensor with a gain and a black
// offset per pixel that the calibration has to find. A captured pixel reads
// offset + gain x exposure, where the exposure follows the on-time of the
// light; the calibration sheet is white, the empty platen dark.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class SimCalibration {
 public:
  SimCalibration();

  // Sets the sensor: gains spread over [lo, hi], offsets over [offLo, offHi]
  // (a fixed pseudo-random pattern per pixel and face).
  void SetSensor(double lo, double hi, int offLo, int offHi);
  // The sensor of a face at 600 dpi (7488 pixels each).
  std::vector<double> gain[2];
  std::vector<int> offset[2];
  // On-time registers [sensor resolution][face][register] and the stored copy.
  int32_t registers[2][2][6] = {};
  int32_t stored[2][2][6] = {};
  bool sheetIn = false;
  int sheetPosition = 0;  // 0.1 mm moved since the sheet was taken in

  // Faults: the n-th calibration command from now (1 the next) is refused
  // with a NAK; after n commands the scanner falls silent; the next capture
  // sends extra (or, negative, fewer) bytes or reports this many lines.
  int nakAt = 0;
  int silentAfter = 0;
  int captureExtraBytes = 0;
  int captureLines = 0;
  bool silent = false;

  // True when the command is one of the calibration's; *reply and *after
  // (frames following the response) are set, or *nak with the reason.
  bool Handle(const std::string& cmd, std::vector<uint8_t> (&shading)[2][2][5], std::string* reply,
              std::vector<std::string>* after, char* nak);
  // One captured line of a face: light code 1 to 5 at sensor resolution r
  // (a colour capture is the lines of lights 2, 3 and 4 in a row).
  std::string Line(int face, int light, int r) const;
};
