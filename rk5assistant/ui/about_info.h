// What the about box shows of the connected scanner: model, serial number,
// hardware and firmware versions and the total number of sheets fed. A
// field the device does not answer stays empty.
#pragma once
#include <string>

#include "device/qd_dv_device.h"

struct AboutInfo {
  std::string model, serial, hardware, firmware1, firmware2, feedCount;
};

// Reads the information of an open device; all fields empty without one.
AboutInfo ReadAboutInfo(HQDDV device);
