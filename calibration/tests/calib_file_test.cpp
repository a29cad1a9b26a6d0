/*
 * Checks the calibration file end to end against the simulated scanner: its byte layout, what a
 * failed save leaves on disk, and whether its references even out a captured line. Each test saves
 * through the open device to a path in the fixture's folder, reads the file back as raw bytes and
 * compares them with the simulator's state or passes them to the parser. The failure tests first
 * write a short "previous" file, so its survival or replacement shows how far the save got.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "calibration/tests/calib_env.h"
#include "device/qd_dv_shade_rule.h"
#include "platform/file_faults.h"
#include "platform/files.h"

namespace {

using CalibFile = CalibTest;

std::string Read(const std::string& path) {
  std::string bytes;
  platform::ReadWholeFile(path, &bytes);
  return bytes;
}

TEST_F(CalibFile, LayoutSizeAndHeader) {
  const std::string path = Path("calib.dat");
  ASSERT_EQ(QdDv_SaveCalibData(dev_, path), 0);
  const std::string bytes = Read(path);
  // 472 bytes precede the shading: two faces of five 7488-byte lines, then two faces of five
  // 3744-byte lines. 472 + 74880 + 37440 = 112792.
  ASSERT_EQ(bytes.size(), 112792u);
  EXPECT_EQ(bytes.substr(0, 31), std::string("LumideskRD-K47:CalibrationData") + '\0');
  EXPECT_EQ(bytes.find_first_not_of('\0', 30), 64u);  // zero-filled header, then the information block
  EXPECT_EQ(bytes.substr(64, 8), "QdDvRw31");
  int32_t n = 0;
  std::memcpy(&n, bytes.data() + 416, 4);
  EXPECT_EQ(n, 3744);
  // The shading lines are those of the scanner, in place.
  Sim([&](SimScanner& s) {
    EXPECT_EQ(static_cast<uint8_t>(bytes[472 + 7488 * 4]), s.shading[0][0][4][0]);
    // The last byte of the file: 94072 = 472 + 74880 + 18720 is where the second face at the lower
    // resolution begins, and its fifth line ends the data.
    EXPECT_EQ(static_cast<uint8_t>(bytes[94072 + 3744 * 4 + 3743]), s.shading[1][1][4][3743]);
  });
  int32_t registers[24];
  QD_DV_RAW_SHADE shade[2][2];
  ASSERT_TRUE(QdCalib_ParseFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, registers, shade));
  EXPECT_EQ(shade[1][1].buffer, dev_->rawShade[1][1].buffer);
  std::string bad = bytes;
  // One changed signature byte must be enough for the parser to refuse the file, as must one
  // missing byte at the end below.
  bad[3] = 'x';
  EXPECT_FALSE(QdCalib_ParseFile(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), nullptr, registers, shade));
  EXPECT_FALSE(QdCalib_ParseFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 1, nullptr, registers, shade));
}

TEST_F(CalibFile, FailuresKeepThePreviousFile) {
  const std::string path = Path("calib.dat");
  std::ofstream(path) << "previous";
  Fault(SimFaultKind::Nak, "HR", "3");
  EXPECT_EQ(QdDv_SaveCalibData(dev_, path), QDDV_STS_RECVED_NAK_NON);
  sim_->FailNextTransfer(EPIPE);
  EXPECT_EQ(QdStatusClass(QdDv_SaveCalibData(dev_, path)), QD_CLASS_TRANSPORT);
  QdDv_Close(dev_);  // the broken link only closes
  ASSERT_EQ(QdDv_OpenSingle(&dev_), 0);
  EXPECT_EQ(QdDv_SaveCalibData(dev_, Path("missing/calib.dat")), QDDV_STS_FILE_SAVE_ERR);
  EXPECT_TRUE(Read(path) == "previous");
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// A folder sync that fails after the new file took its name (an I/O error)
// fails the save; the whole new file stays.
TEST_F(CalibFile, AFailedFolderSyncFailsTheSaveAndKeepsTheFile) {
  const std::string path = Path("calib.dat");
  std::ofstream(path) << "previous";
  platform::testing::FailFolderSyncs(EIO);
  EXPECT_EQ(QdDv_SaveCalibData(dev_, path), QDDV_STS_FILE_SAVE_ERR);
  // The injected error is set by a free function and not through the fixture, so it is put back to
  // 0 here.
  platform::testing::FailFolderSyncs(0);
  EXPECT_EQ(Read(path).size(), 112792u);
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(CalibFile, CalibratedFileShadesAWhiteSheetFlat) {
  ASSERT_EQ(QdDv_ReqCalibration(dev_, nullptr, nullptr), 0);
  const std::string path = Path("calib.dat");
  ASSERT_EQ(QdDv_SaveCalibData(dev_, path), 0);
  const std::string bytes = Read(path);
  int32_t registers[24];
  QD_DV_RAW_SHADE shade[2][2];
  ASSERT_TRUE(QdCalib_ParseFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, registers, shade));
  // A white sheet under the grey light at the calibrated on-times, shaded
  // with the file's references: every valid column within 6 levels. The
  // level is taken before the limit to 255, which would hide an uneven line.
  Sim([](SimScanner& s) {
    s.calibration.sheetIn = true;
    s.calibration.sheetPosition = 1;
  });
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      const int n = r == 0 ? 7488 : 3744;
      std::vector<uint8_t> line(n);
      // The capture call counts faces from 1, the reference arrays from 0.
      ASSERT_EQ(QdCalib_CaptureLine(dev_, f + 1, 1, r, line.data(), n, nullptr), 0);
      int lo = 1 << 20, hi = 0;
      // The valid columns are 144 to 7343 at r = 0 and 72 to 3671 at r = 1; the edges outside them
      // carry no usable references.
      for (int x = 144 / (r + 1); x < 7344 / (r + 1); ++x) {
        const int white[3] = {shade[r][f].pData[3][x], shade[r][f].pData[3][x], shade[r][f].pData[3][x]};
        int16_t gain[3];
        uint8_t offset = 0;
        ASSERT_TRUE(QdDv_ShadePixel(white, shade[r][f].pData[4][x], gain, &offset));
        // A gain of 4096 means one. A reading of 200 with offset 10 and gain 5000 gives 190 * 5000
        // / 4096 = 231.
        const int v = (line[x] - offset) * gain[0] / 4096;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      EXPECT_LE(hi - lo, 6) << "resolution " << r << " face " << f << " " << lo << ".." << hi;
    }
}

}  // namespace
