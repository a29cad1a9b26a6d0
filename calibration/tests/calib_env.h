// Fixture: the simulated scanner opened through the calibration build's
// device layer, with helpers to run the calibration and read the sensor.
#pragma once
#include <utility>
#include <vector>

#include "calibration/qd_dv_calib.h"
#include "sim/tests/sim_scanner_env.h"

class CalibTest : public ScannerTest {
 protected:
  // Runs the calibration, recording every progress report; stopAt(position,
  // step) answers the stop request.
  int32_t Calibrate(const QD_DV_CALIB_PARAM* param = nullptr,
                    std::function<bool(int, int)> stopAt = nullptr) {
    progress_.clear();
    return QdDv_ReqCalibration(dev_, param, [&](int position, int step) {
      progress_.push_back({position, step});
      return stopAt ? stopAt(position, step) : false;
    });
  }
  SimCalibration& Sensor() { return *Sim([](SimScanner& s) { return &s.calibration; }); }
  int CountCommands(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : Commands()) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<std::pair<int, int>> progress_;
};
