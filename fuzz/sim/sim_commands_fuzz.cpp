// What the simulator program reads from its socket: the frame reader cuts
// the input into frames; each is handled as a connection's frame is, as a
// control command (only parsed: a sheet command would read files) or as a
// device command of the scanner, whose answers and image stream are then
// taken (a bounded number of transfers).
//
// Input: the socket's framing (4-byte little-endian length, then the bytes).
// The feeder holds two small sheets, so that scan requests stream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/qd_io_frames.h"
#include "sim/sim_control.h"
#include "sim/sim_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QdFrameReader reader;
  reader.Append(reinterpret_cast<const char*>(data), size);
  SimScanner scanner;
  SimSheet sheet;
  sheet.widthMm = 20;
  sheet.lengthMm = 5;
  scanner.AddSheet(sheet);
  scanner.AddSheet(sheet);
  std::string frame;
  int frames = 0;
  while (reader.Next(&frame) && ++frames < 64) {
    if (SimIsControlFrame(frame)) {
      SimControl control;
      std::string error;
      SimParseControl(frame, &control, &error);
      continue;
    }
    scanner.OnHostFrame(frame);
    std::string out;
    for (int i = 0; i < 16 && scanner.NextStreamFrame(&out); ++i) {
    }
  }
  return 0;
}
