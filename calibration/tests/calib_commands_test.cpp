/*
 * Runs the calibration commands against a simulated scanner and checks the returned status, the
 * data delivered and, where it matters, the commands sent. Sim changes the simulator's state and
 * Fault its replies before a call, so a case is set up first and then provoked. The shaded
 * captures also depend on the correction data held in dev_, which has to be read or calibrated
 * before a test alters it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "calibration/tests/calib_env.h"

namespace {

using CalibCommands = CalibTest;

TEST_F(CalibCommands, OutOfRangeParametersAreRefusedBeforeSending) {
  int32_t value = 0;
  uint8_t block[468] = {};
  uint8_t line[8000];
  struct {
    const char* name;
    std::function<int32_t()> call;
  } cases[] = {
      {"HRw 10000", [&] { return QdCalib_WriteRegister(dev_, 0, 0, 0, 10000); }},
      {"HRw -1", [&] { return QdCalib_WriteRegister(dev_, 0, 0, 0, -1); }},
      {"HRr face 10", [&] { return QdCalib_ReadRegister(dev_, 10, 0, 0, &value); }},
      {"HRs register -1", [&] { return QdCalib_StoreRegister(dev_, 0, -1, 0); }},
      {"SSw block 100", [&] { return QdCalib_WriteShadeBlock(dev_, 0, 0, 0, 100, block); }},
      {"CS1 1000", [&] { return QdCalib_SheetMove(dev_, 1000); }},
      {"HA light 6", [&] { return QdCalib_CaptureLine(dev_, 1, 6, 0, line, sizeof line, nullptr); }},
      {"HA resolution 2", [&] { return QdCalib_CaptureLine(dev_, 1, 1, 2, line, sizeof line, nullptr); }},
  };
  // Drops what was recorded so far, so an empty list afterwards proves that the refused calls sent
  // nothing.
  ClearCommands();
  for (auto& c : cases) EXPECT_EQ(c.call(), QDDV_STS_PARAM_ERR) << c.name;
  EXPECT_TRUE(Commands().empty());
  // The edges themselves are sent.
  EXPECT_EQ(QdCalib_WriteRegister(dev_, 1, 5, 1, 9999), 0);
  EXPECT_EQ(QdCalib_SheetMove(dev_, 999), 0);
  // The sheet distance is padded to four digits, 999 becoming "0999"; the refused 1000 would have
  // fitted that field too, so the limit is not one of width.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"HRw,1,5,1,0,9999", "CS1,0999"}));
  EXPECT_EQ(QdCalib_ReadRegister(dev_, 1, 5, 1, &value), 0);
  EXPECT_EQ(value, 9999);
}

TEST_F(CalibCommands, RegisterWriteMustEchoTheValue) {
  Fault(SimFaultKind::Replace, "HR", "HR00,1234");
  // The scanner's answer repeats the stored value: 1234 in answer to 1235 is an error although the
  // reply itself is well formed.
  EXPECT_EQ(QdCalib_WriteRegister(dev_, 0, 0, 0, 1235), QDDV_STS_DIFF_PRM);
  Fault(SimFaultKind::Replace, "HR", "HR00,12");
  int32_t value = 0;
  // Two digits are too few for a value; "ab12" below has the full length but is no number, which
  // gives a different status.
  EXPECT_EQ(QdCalib_ReadRegister(dev_, 0, 0, 0, &value), QDDV_STS_SHORT_RESPONSE_ERR);
  Fault(SimFaultKind::Replace, "HR", "HR00,ab12");
  EXPECT_EQ(QdCalib_ReadRegister(dev_, 0, 0, 0, &value), QDDV_STS_RESPONSE_FORMAT_ERR);
}

TEST_F(CalibCommands, CaptureSizesAndReportedLines) {
  struct {
    const char* name;
    int faces, light, resolution;
    int extra, lines;
    int32_t status;
    // Bytes that reach the buffer, also on an error: 3744 for a face at resolution 1 and 7488 at
    // resolution 0, so both faces give 14976. A surplus byte is dropped, and a short capture still
    // leaves its 3743 bytes.
    size_t delivered;
  } cases[] = {
      {"front grey 300", 1, 1, 1, 0, 0, 0, 3744},
      {"one byte long", 1, 1, 1, 1, 0, QDDV_STS_LONG_SHADING_DATA, 3744},
      {"one byte short", 1, 1, 1, -1, 0, QDDV_STS_SHORT_RESPONSE_ERR, 3743},
      {"both faces 600", 0, 2, 0, 0, 0, 0, 2 * 7488},
      {"two lines", 2, 5, 1, 0, 2, 0, 3744},
      {"three lines", 2, 5, 1, 0, 3, QDDV_STS_DIFF_IMAGE_HEIGHT, 3744},
      {"long wins over the line count", 1, 1, 1, 1, 3, QDDV_STS_LONG_SHADING_DATA, 3744},
  };
  for (const auto& c : cases) {
    // Both values are set for each row, so none carries over from the row before.
    Sim([&](SimScanner& s) {
      s.calibration.captureExtraBytes = c.extra;
      s.calibration.captureLines = c.lines;
    });
    // The fill marks untouched bytes, and the buffer is larger than the biggest capture, so a
    // write past the end shows up.
    std::vector<uint8_t> buffer(20000, 0xA5);
    char sheet = 0;
    EXPECT_EQ(QdCalib_CaptureLine(dev_, c.faces, c.light, c.resolution, buffer.data(),
                                  static_cast<uint32_t>(buffer.size()), &sheet),
              c.status)
        << c.name;
    EXPECT_EQ(sheet, '0') << c.name;
    // The sensor's levels arrive; nothing lands past what the capture delivers.
    EXPECT_NE(buffer[c.delivered - 1], 0xA5) << c.name;
    EXPECT_EQ(buffer[c.delivered], 0xA5) << c.name;
  }
}

TEST_F(CalibCommands, CalibrationDataIsReadOncePerOpen) {
  ClearCommands();
  EXPECT_EQ(QdDv_GetCalibData(dev_), 0);
  EXPECT_EQ(QdDv_GetCalibData(dev_), 0);
  // One command for each of the 24 registers: the second call is answered from the data already
  // held in dev_.
  EXPECT_EQ(CountCommands("HRr"), 24);
  EXPECT_EQ(CountCommands("SV"), 20);
}

TEST_F(CalibCommands, ShadedCaptureGivesDeadPixelsZero) {
  ASSERT_EQ(QdDv_GetCalibData(dev_), 0);
  QD_DV_RAW_SHADE& raw = dev_->rawShade[1][0];
  // An offset at the top of the byte range leaves pixel 10 no span to scale. Its neighbour 11 gets
  // 200 over an offset of 10, a span of 190, and has to stay above zero.
  raw.pData[4][10] = 0xFF;
  for (int k = 0; k < 4; ++k) raw.pData[k][11] = 200;
  raw.pData[4][11] = 10;
  Sim([](SimScanner& s) {
    s.calibration.sheetIn = true;
    s.calibration.sheetPosition = 1;
    // The on-times are set by hand because this test runs no calibration.
    for (int reg = 3; reg < 6; ++reg) s.calibration.registers[1][0][reg] = 1000;
  });
  std::vector<uint8_t> line(3744);
  ASSERT_EQ(QdCalib_CaptureShadedLine(dev_, 0, 1, 1, line.data(), 3744), 0);
  EXPECT_EQ(line[10], 0);
  EXPECT_GT(line[11], 0);
}

TEST_F(CalibCommands, ColourShadedCaptureGivesEachChannelItsOwnGain) {
  // A full calibration supplies both the on-times that are cut down below and the correction data
  // that the capture applies.
  ASSERT_EQ(QdDv_ReqCalibration(dev_, nullptr, nullptr), 0);
  dev_->rawShade[0][1].pData[4][300] = 0xFF;  // a dead pixel
  // The sheet under red, green and blue at a half, a quarter and three
  // quarters of their calibrated on-times: each channel comes out flat at
  // its share of full white, whatever its LED's strength.
  Sim([](SimScanner& s) {
    s.calibration.sheetIn = true;
    s.calibration.sheetPosition = 1;
    int32_t* reg = s.calibration.registers[0][1];
    reg[0] /= 2;
    reg[1] /= 4;
    reg[2] = reg[2] * 3 / 4;
  });
  const int n = 7488;
  // The channels lie one after another, each 7488 bytes long, so pixel x of channel ch is at ch *
  // n + x.
  std::vector<uint8_t> line(3 * n);
  ASSERT_EQ(QdCalib_CaptureShadedLine(dev_, 1, 0, 0, line.data(), 3 * n), 0);
  const double share[3] = {0.5, 0.25, 0.75};
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_EQ(line[ch * n + 300], 0) << ch;
    int lo = 255, hi = 0;
    for (int x = 144; x < 7344; ++x)
      if (x != 300) {
        lo = std::min<int>(lo, line[ch * n + x]);
        hi = std::max<int>(hi, line[ch * n + x]);
      }
    // The quotient is about 311.8, more than a byte can hold; the shares bring it down to about
    // 155.9, 78 and 233.9, so no channel is cut off at 255.
    const double expected = share[ch] * 1277133.75 / 4096;
    // Flatness is checked apart from the level: the brightest and darkest pixel may differ by 6,
    // while their midpoint may miss the expected level by 8.
    EXPECT_LE(hi - lo, 6) << "channel " << ch;
    EXPECT_NEAR((lo + hi) / 2.0, expected, 8) << "channel " << ch;
  }
  // A smaller buffer takes only what fits.
  std::vector<uint8_t> part(n + 1001, 0xA5);
  ASSERT_EQ(QdCalib_CaptureShadedLine(dev_, 1, 0, 0, part.data(), n + 1001), 0);
  // The last byte that fits is green pixel 1000, expected near 78; the fill value 0xA5 is 165, so
  // an unwritten byte would fail.
  EXPECT_NEAR(part[n + 1000], share[1] * 1277133.75 / 4096, 8);
}

}  // namespace
