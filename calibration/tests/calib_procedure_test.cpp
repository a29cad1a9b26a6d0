#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "calibration/tests/calib_env.h"
#include "device/qd_dv_shade_rule.h"

namespace {

using CalibProcedure = CalibTest;

QD_DV_CALIB_PARAM Defaults() {
  QD_DV_CALIB_PARAM p;
  QdDv_GetDefaultCalibrationParam(&p);
  return p;
}

TEST_F(CalibProcedure, ProgressRunsThroughTheStepsAndFindsTheSensor) {
  ASSERT_EQ(Calibrate(), 0);
  // Head and tail exactly; the LED adjustment climbs 26..48 and the CIS
  // sampling 61..70 one by one.
  const std::vector<std::pair<int, int>> head = {{5, 1}, {10, 2}, {15, 3}, {16, 3}, {20, 4}, {25, 5}, {26, 5}};
  const std::vector<std::pair<int, int>> tail = {{70, 8}, {90, 9}, {95, 10}, {100, 11}, {100, 12}, {100, 12}};
  ASSERT_GT(progress_.size(), head.size() + tail.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), progress_.begin()));
  EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), progress_.rbegin()));
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  const auto at50 = std::find(progress_.begin(), progress_.end(), std::make_pair(50, 6));
  ASSERT_NE(at50, progress_.end());
  EXPECT_EQ(at50 - progress_.begin(), 6 + 23);  // 24 LED calls with two sheet points
  EXPECT_EQ(*(at50 + 1), std::make_pair(60, 7));
  EXPECT_EQ(CountCommands("CS1"), 1 + 3 + 7);

  // The references found: the black line is the sensor's offset and the
  // white span follows the sensor's gain within 2 levels, in both modes.
  SimCalibration& sensor = Sensor();
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      const QD_DV_RAW_SHADE& raw = dev_->rawShade[r][f];
      const int first = 144 / (r + 1), last = 7344 / (r + 1);
      std::vector<double> scale;
      for (int x = first; x < last; ++x) scale.push_back((raw.pData[3][x] - raw.pData[4][x]) / sensor.gain[f][x * (r + 1)]);
      std::nth_element(scale.begin(), scale.begin() + scale.size() / 2, scale.end());
      const double k = scale[scale.size() / 2];
      int worst = 0;
      for (int x = first; x < last; ++x) {
        const size_t p = static_cast<size_t>(x) * (r + 1);
        EXPECT_EQ(raw.pData[4][x], sensor.offset[f][p]) << r << f << x;
        worst = std::max(worst, static_cast<int>(std::abs(raw.pData[3][x] - raw.pData[4][x] - k * sensor.gain[f][p]) + 0.5));
      }
      EXPECT_LE(worst, 2) << "resolution " << r << " face " << f;
      EXPECT_EQ(raw.pData[4][first - 1], 0xFF);  // outside the valid range
    }
  // The scanner holds what was found: on-times stored, references written.
  Sim([&](SimScanner& s) {
    for (int r = 0; r < 2; ++r)
      for (int f = 0; f < 2; ++f) {
        for (int reg = 0; reg < 6; ++reg) {
          EXPECT_EQ(s.calibration.stored[r][f][reg], dev_->calibration[r * 12 + f * 6 + reg]);
          EXPECT_LT(dev_->calibration[r * 12 + f * 6 + reg], r == 0 ? 7500 : 3750);
        }
        for (int k = 0; k < 5; ++k)
          EXPECT_TRUE(std::equal(s.shading[r][f][k].begin(), s.shading[r][f][k].end(), dev_->rawShade[r][f].pData[k]));
      }
    EXPECT_FALSE(s.calibration.sheetIn);
  });
}

TEST_F(CalibProcedure, StopInEachStep) {
  // A stop asked in steps 0 to 8 ends with "cancelled" and ejects the sheet;
  // from step 9 on it is ignored. One sample and one sheet position per
  // measurement: every step still runs, thirteen times over.
  QD_DV_CALIB_PARAM p = Defaults();
  p.nBgSamples = p.nLedSamples = p.nCisSamples = 1;
  p.nLedPoints = p.nCisPoints = 1;
  for (int step = 0; step <= 12; ++step) {
    ClearCommands();
    int current = 0;
    const int32_t status = Calibrate(&p, [&](int, int shown) {
      const bool stop = current == step;
      current = shown;
      return stop;
    });
    if (step <= 8) {
      EXPECT_EQ(status, QDDV_STS_CALIB_CANCELLED) << step;
      EXPECT_EQ(Commands().back(), "CS2") << step;
    } else {
      EXPECT_EQ(status, 0) << step;
    }
    EXPECT_EQ(CountCommands("CS2"), 1) << step;
  }
}

TEST_F(CalibProcedure, BackFaceOnlyKeepsTheFrontAsItWas) {
  ASSERT_EQ(QdDv_GetCalibData(dev_), 0);
  const std::vector<uint8_t> frontBefore = dev_->rawShade[0][0].buffer;
  QD_DV_CALIB_PARAM p = Defaults();
  p.nSide = 2;
  ASSERT_EQ(Calibrate(&p), 0) << Commands().back();
  EXPECT_EQ(dev_->rawShade[0][0].buffer, frontBefore);
  const int32_t start600[6] = {7500, 7500, 7500, 2500, 2500, 2500};
  EXPECT_TRUE(std::equal(start600, start600 + 6, dev_->calibration));
  EXPECT_EQ(CountCommands("HA0"), 0);
  EXPECT_EQ(CountCommands("HA1"), 0);
}

TEST_F(CalibProcedure, FailedChecksAndParameters) {
  QD_DV_CALIB_PARAM p = Defaults();
  p.nStartMove = 1500;  // valid, but the move command refuses it
  EXPECT_EQ(Calibrate(&p), QDDV_STS_PARAM_ERR);
  p = Defaults();
  p.nCisSamples = 0;
  EXPECT_EQ(Calibrate(&p), QDDV_STS_PARAM_ERR);
  EXPECT_TRUE(progress_.empty());
  // A sensor too dim for the dynamic range fails the white check and ejects.
  Sim([](SimScanner& s) { s.calibration.SetSensor(0.05, 0.06, 6, 14); });
  ClearCommands();
  const int32_t status = Calibrate();
  EXPECT_TRUE(status == 0x20313034 || status == 0x20313032) << std::hex << status;
  EXPECT_EQ(Commands().back(), "CS2");
}

TEST_F(CalibProcedure, PlatenCheckAfterTheEject) {
  QD_DV_CALIB_PARAM p = Defaults();
  p.bCheckPlaten = 1;
  p.bCheckBackground = 0;
  ClearCommands();
  ASSERT_EQ(Calibrate(&p), 0);
  const std::vector<std::string> log = Commands();
  const auto eject = std::find(log.begin(), log.end(), "CS2");
  ASSERT_NE(eject, log.end());
  EXPECT_EQ(std::count_if(eject, log.end(), [](const std::string& c) { return c.rfind("HA", 0) == 0; }), 2 * 2 * 5);
  // A level limit of 0 finds a bright run on the empty platen at once.
  p.nPlatenLevel = 0;
  EXPECT_EQ(Calibrate(&p), 0x20313040);
  EXPECT_EQ(LogLinesWith("CCalibration::Platen is Upper:ResoType=0 Face=0 Pos=").size(), 1u);
}

TEST_F(CalibProcedure, NakSilenceAndDisconnectEndTheRunWithTheirStatus) {
  Sim([](SimScanner& s) { s.calibration.nakAt = 200; });
  EXPECT_EQ(Calibrate(), QDDV_STS_RECVED_NAK_NON);
  EXPECT_NE(Commands().back(), "CS2");  // a device library failure sends nothing more
  Sim([](SimScanner& s) {
    s.calibration.nakAt = 0;
    s.calibration.silentAfter = 300;
  });
  EXPECT_EQ(Calibrate(), QDIO_STS_WAIT_TIMEOUT);
  Sim([](SimScanner& s) { s.calibration.silent = false; });
  // The link breaks in the LED adjustment.
  const int32_t status = Calibrate(nullptr, [&](int, int step) {
    if (step == 5) sim_->FailNextTransfer(EPIPE);
    return false;
  });
  EXPECT_EQ(QdStatusClass(status), QD_CLASS_TRANSPORT) << std::hex << status;
}

}  // namespace
