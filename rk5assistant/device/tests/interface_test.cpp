/*
 * Tests the device interface from configuration to close against a simulated scanner. QdDv_SetConf
 * checks and stores a configuration; QdDv_ReqSetConf sends it, and on the first request after an
 * open it also reads the device information and the shading reference lines and computes the gain
 * and offset tables. Later requests reuse what was read, so tests that need a new reading close
 * and reopen the device. Expected tables are computed here from the simulator's own reference
 * lines, and faults are queued just before the call that is to meet them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device/qd_dv_interface.h"
#include "sim/tests/sim_scanner_env.h"

namespace {

using Interface = ScannerTest;

TEST_F(Interface, SetConfRefusesInvalidCombinations) {
  // A light is checked just for a side that is scanned: side 1 ignores back light 9 and side 2
  // ignores front light 7, while side 0 scans both and refuses them. With both sides, front 0 with
  // back 3 is refused but front 1 with back 3 passes. A length of 0 is accepted; otherwise the
  // edges tried are 910 and 4350, and the minimum may not exceed the maximum.
  struct {
    tag_QD_DV_RW31_CONF conf;  // side, ctrl, min, max, front, back, x, y
    int32_t status;
  } cases[] = {
      {{1, 0, 0, 0, 2, 9, 2, 2}, 0},
      {{0, 0, 0, 0, 2, 9, 2, 2}, 0x20311017},
      {{0, 0, 0, 0, 0, 3, 2, 2}, 0x20311017},
      {{0, 0, 0, 0, 1, 3, 2, 2}, 0},
      {{2, 0, 0, 0, 7, 1, 2, 2}, 0},
      {{1, 0, 0, 0, 5, 1, 2, 2}, 0x20311016},
      {{-1, 0, 0, 0, 0, 0, 2, 2}, 0x20311011},
      {{3, 0, 0, 0, 0, 0, 2, 2}, 0x20311011},
      {{0, 2, 0, 0, 0, 0, 2, 2}, 0x20311012},
      {{0, 0, 909, 0, 0, 0, 2, 2}, 0x20311015},
      {{0, 0, 3000, 2000, 0, 0, 2, 2}, 0x20311014},
      {{0, 0, 0, 4351, 0, 0, 2, 2}, 0x20311014},
      {{0, 0, 910, 4350, 0, 0, 2, 2}, 0},
      {{0, 0, 0, 0, 0, 0, 5, 2}, 0x20311018},
      {{0, 0, 0, 0, 0, 0, 4, 5}, 0},
  };
  for (const auto& c : cases) {
    const tag_QD_DV_RW31_CONF& k = c.conf;
    EXPECT_EQ(QdDv_SetConf(dev_, &k), c.status)
        << k.nScanningSide << "," << k.nScanCtrl << "," << k.nMinLength << "," << k.nMaxLength << "," << k.nFrontLight
        << "," << k.nBackLight << "," << k.nResolutionX << "," << k.nResolutionY;
  }
  EXPECT_EQ(QdDv_GetStatusName(0x20311016), "QDDV_STS_PARAM_ERR_CIS_LIGHT");
}

TEST_F(Interface, GreyA4At200DpiSendsTheCommandSequence) {
  tag_QD_DV_RW31_CONF conf = {1, 0, 0, 2970, 1, 1, 2, 2};
  ASSERT_EQ(QdDv_SetConf(dev_, &conf), 0);
  ASSERT_EQ(QdDv_ReqSetConf(dev_), 0);
  std::vector<std::string> expected = {"ID", "MN", "SN", "FV0", "HV", "DI", "FV1", "BRw,1", "SCw,0", "FLw,2970,0000",
                                       "LCw,0,1", "LCw,1,1", "REw,2,2"};
  // The reference lines are read for both faces and both sets even though just the front is
  // scanned: 2 * 2 * 5 = 20 requests, with the set as the last number and the outermost loop.
  for (int r = 0; r < 2; ++r)
    for (int face = 0; face < 2; ++face)
      for (int kind = 0; kind < 5; ++kind)
        expected.push_back("SV" + std::to_string(face) + "," + std::to_string(kind) + "," + std::to_string(r));
  EXPECT_EQ(Commands(), expected);
  EXPECT_STREQ(dev_->channel.confText,
               "Conf(Side:Front, Ctrl:One, Max:2970, Min:0, Color:GrayScale/GrayScale, DpiX:200, DpiY:200)");
  EXPECT_TRUE(dev_->confSent && dev_->shadeRead && dev_->shadeComputed);

  // A second request sends only the configuration; the shading is kept.
  ClearCommands();
  ASSERT_EQ(QdDv_ReqSetConf(dev_), 0);
  // The six are BR, SC, FL, two LC and RE; neither the information nor the SV commands are
  // repeated.
  EXPECT_EQ(Commands().size(), 6u);
  // A refused configuration command ends the request with its status.
  Fault(SimFaultKind::Replace, "FL", "FL00,2970,0001");
  // The reply echoes 0001 where 0000 was sent, and a differing echo counts as a refusal.
  EXPECT_EQ(QdDv_ReqSetConf(dev_), QDDV_STS_DIFF_PRM);
}

// The shading formula, computed here from the simulator's reference lines.
void ExpectShade(const QD_DV_SHADE& shade, const std::vector<uint8_t>* white[3], const std::vector<uint8_t>& black,
                 int step, int channels) {
  // The table has one entry for every step pixels, so 7488 pixels with step 3 give 2496. A failing
  // ASSERT leaves just this function; the caller goes on with its next face.
  ASSERT_EQ(shade.nCount, static_cast<int32_t>(black.size()) / step);
  ASSERT_EQ(shade.nChannels, channels);
  for (int j = 0; j < shade.nCount; ++j) {
    const int p = j * step;
    const int b = black[p];
    int sum = 0;
    // All three gain tables are filled even for a single channel; the caller then passes the same
    // white line three times.
    for (int c = 0; c < 3; ++c) {
      const int d = (*white[c])[p] - b;
      sum += d;
      ASSERT_EQ(shade.pGain[c][j], static_cast<int>(1277133.75 / d)) << j;
    }
    // The mean is an integer division made before the scaling, and the product is cut, not
    // rounded; another order could shift the offset by one.
    ASSERT_EQ(shade.pOffset[j], static_cast<uint8_t>(b + static_cast<int>((sum / 3) * 0.02554216794669628))) << j;
  }
}

TEST_F(Interface, ShadingFromTheSimulatorFollowsTheFormula) {
  SimScanner reference;  // the same reference lines as the attached simulator
  struct {
    int side, front, back, x;
    // step is the distance between the reference pixels used, and r picks the set of reference
    // lines; both follow from the x resolution code.
    int step, r;
  } cases[] = {{0, 0, 0, 2, 3, 0}, {1, 1, 1, 3, 2, 1}, {2, 4, 4, 4, 3, 1}, {1, 3, 0, 0, 1, 0}};
  for (const auto& c : cases) {
    tag_QD_DV_RW31_CONF conf = {c.side, 0, 0, 0, c.front, c.back, c.x, 2};
    ASSERT_EQ(QdDv_SetConf(dev_, &conf), 0);
    ASSERT_EQ(QdDv_ReqSetConf(dev_), 0);
    QD_DV_SHADE *front = nullptr, *back = nullptr;
    ASSERT_EQ(QdDv_GetShadePointers(dev_, &front, &back), 0);
    for (int face = 0; face < 2; ++face) {
      // Side 1 scans just the front and side 2 just the back, so the other face has no table to
      // compare.
      if ((face == 0 && c.side == 2) || (face == 1 && c.side == 1)) continue;
      const int light = face == 0 ? c.front : c.back;
      const std::vector<uint8_t>* white[3];
      for (int k = 0; k < 3; ++k)
        white[k] = &reference.shading[c.r][face][light == 0 ? k : (light == 1 ? 3 : light - 2)];
      ExpectShade(face == 0 ? *front : *back, white, reference.shading[c.r][face][4], c.step, light == 0 ? 3 : 1);
    }
  }
  // Worked values: white 200, black 40.
  EXPECT_EQ(static_cast<int>(1277133.75 / 160), 7982);
  // 1277133.75 / 160 is 7982.09 and 160 * 0.02554 is 4.09; both are cut to whole numbers, giving
  // gain 7982 and offset 40 + 4.
  EXPECT_EQ(40 + static_cast<int>(160 * 0.02554216794669628), 44);
}

TEST_F(Interface, BadReferencePixels) {
  Sim([](SimScanner& s) {
    s.shading[0][0][4][3] = 0xFF;  // no black reference at pixel 3
    s.shading[0][0][4][9] = 100;
    s.shading[0][0][3][9] = 100;   // white equal to black at pixel 9
    s.shading[0][0][3][0] = 200;
    s.shading[0][0][4][0] = 40;
  });
  // With step 1 a table index equals the pixel number, so the pixels changed above can be looked
  // up directly.
  tag_QD_DV_RW31_CONF conf = {1, 0, 0, 0, 1, 1, 0, 2};  // 600 dpi: every pixel
  ASSERT_EQ(QdDv_SetConf(dev_, &conf), 0);
  // Bad pixels make the request fail and leave shadeComputed false, but the whole table is still
  // filled, with substitutes at the bad places.
  EXPECT_EQ(QdDv_ReqSetConf(dev_), QDDV_STS_CIS_BASE_DATA_ERR);
  EXPECT_FALSE(dev_->shadeComputed);
  const QD_DV_SHADE& s = dev_->shade[0];
  ASSERT_EQ(s.nCount, 7488);
  EXPECT_EQ(s.pGain[0][0], 7982);
  EXPECT_EQ(s.pOffset[0], 44);
  EXPECT_EQ(s.pGain[1][3], 0);
  EXPECT_EQ(s.pOffset[3], 0xFF);
  // The difference would be 0 and could not be divided by; with 255 as white it is 155 and the
  // gain 8239.
  EXPECT_EQ(s.pGain[2][9], static_cast<int>(1277133.75 / (255 - 100)));  // 255 stands in for the white
  EXPECT_GT(s.pGain[0][7487], 0);                                          // the table is filled to the end
  // A gain above the 16-bit range is held at the largest one.
  Sim([](SimScanner& s) { s.shading[0][0][3][5] = static_cast<uint8_t>(s.shading[0][0][4][5] + 1); });
  HQDDV d = dev_;
  // The reopen makes the next request read the reference lines again, including the pixel just
  // changed.
  ASSERT_EQ(QdDv_Close(d), 0);
  dev_ = nullptr;
  ASSERT_EQ(QdDv_OpenSingle(&dev_), 0);
  ASSERT_EQ(QdDv_SetConf(dev_, &conf), 0);
  // The status is left unchecked because pixels 3 and 9 are still bad and the request fails as
  // before.
  QdDv_ReqSetConf(dev_);
  // A difference of 1 would give 1277133, far more than a signed 16-bit value can hold.
  EXPECT_EQ(dev_->shade[0].pGain[0][5], 32767);
}

TEST_F(Interface, ShadingRepliesOfTheWrongLength) {
  tag_QD_DV_RW31_CONF conf = {1, 0, 0, 0, 1, 1, 2, 2};
  ASSERT_EQ(QdDv_SetConf(dev_, &conf), 0);
  Fault(SimFaultKind::ExtraBytes, "SV", "", 1);
  EXPECT_EQ(QdDv_ReqSetConf(dev_), QDDV_STS_LONG_SHADING_DATA);
  EXPECT_EQ(QdDv_GetStatusName(QDDV_STS_LONG_SHADING_DATA), "");
  // A reference line has 7488 pixels, so this reply ends one byte early.
  Fault(SimFaultKind::ShortReply, "SV", "", 5 + 7487);
  EXPECT_EQ(QdDv_ReqCalcShade(dev_), QDDV_STS_SHORT_RESPONSE_ERR);
  EXPECT_EQ(QdDv_ReqCalcShade(dev_), 0);  // read again by the next call
}

TEST_F(Interface, InformationIsReadOncePerOpen) {
  Sim([](SimScanner& s) { s.modelName = std::string(35, 'M') + "-tail"; });  // a 40-byte answer
  QD_DV_INFO a{}, b{};
  ASSERT_EQ(QdDv_GetInfo(dev_, &a), 0);
  ASSERT_EQ(QdDv_GetInfo(dev_, &b), 0);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"ID", "MN", "SN", "FV0", "HV", "DI", "FV1"}));
  // Both structures start zeroed, so comparing all their bytes is meaningful, padding included.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(std::string(a.szModuleName), "QdDvRw31");
  EXPECT_EQ(std::string(a.szModuleVersion), "1.0.2.3");
  // The lengths are given because the comparison must not depend on a terminating zero in these
  // fields.
  EXPECT_EQ(std::string(a.szModelName, 16), std::string(16, 'M'));
  EXPECT_EQ(std::string(a.szSerialNo, 9), "K47000123");
  EXPECT_EQ(std::string(a.szId, 36), Sim([](SimScanner& s) { return s.id; }));
  EXPECT_EQ(std::string(a.szFirmVersion, 4), "1.20");
  EXPECT_EQ(std::string(a.szFirmSub, 4), "0315");
  EXPECT_EQ(std::string(a.szHardVersion, 3), "A01");
  EXPECT_EQ(a.nDeviceInfo, 3);
  EXPECT_EQ(std::string(a.szFpgaVersion, 4), "2.05");
  EXPECT_EQ(a.reserved68 | a.reserved94 | a.reserved99 | a.reserved104, 0);
  EXPECT_STREQ(dev_->channel.verText, "Ver(1.0.2.3, S/N:K47000123, F/V:1.20, F/S:0315, H/V:A01, FP/V:2.05)");

  // A reopen reads again; a failed read leaves the flag clear and is redone.
  ASSERT_EQ(QdDv_Close(dev_), 0);
  ASSERT_EQ(QdDv_OpenSingle(&dev_), 0);
  ClearCommands();
  Fault(SimFaultKind::ShortReply, "SN", "", 10);
  EXPECT_EQ(QdDv_GetInfo(dev_, &a), QDDV_STS_SHORT_RESPONSE_ERR);
  Fault(SimFaultKind::Replace, "DI", "DI00,x");
  EXPECT_EQ(QdDv_GetInfo(dev_, nullptr), QDDV_STS_RESPONSE_FORMAT_ERR);
  EXPECT_EQ(QdDv_GetInfo(dev_, &a), 0);
  // A failed read starts over from the first command: 3 commands up to the short SN, 6 up to the
  // bad DI, then the full 7.
  EXPECT_EQ(Commands().size(), 3u + 6u + 7u);
}

TEST_F(Interface, StatusSensorsAndButton) {
  uint8_t st = 0xEE;
  ASSERT_EQ(QdDv_ReqGetStatus(dev_, &st), 0);
  EXPECT_EQ(st, '0');
  EXPECT_EQ(QdDv_ReqGetStatus(dev_, nullptr), QDDV_STS_PARAM_ERR);
  int32_t sensor = -1;
  ASSERT_EQ(QdDv_ReqGetSensor(dev_, &sensor), 0);
  EXPECT_EQ(sensor, 0);
  Sim([](SimScanner& s) {
    s.LoadSheets(3);
    s.PressButton();
  });
  ASSERT_EQ(QdDv_ReqGetSensor(dev_, &sensor), 0);
  EXPECT_EQ(sensor, QD_DV_SENSOR_DOCUMENT | QD_DV_SENSOR_SWITCH);
  // The button press is reported once; the second reading shows just the document.
  ASSERT_EQ(QdDv_ReqGetSensor(dev_, &sensor), 0);
  EXPECT_EQ(sensor, QD_DV_SENSOR_DOCUMENT);
  Sim([](SimScanner& s) { s.SetCoverOpen(true); });
  EXPECT_EQ(QdDv_ReqGetStatus(dev_, &st), 0x20016530);
  // The status character is stored even though the call returns an error.
  EXPECT_EQ(st, '1');
  EXPECT_TRUE(LogLinesWith("QdDv_ReqGetStatus").empty());  // returned without a log line
  EXPECT_EQ(QdDv_ReqClearError(dev_), 0);
  EXPECT_NE(QdDv_GetRecvHandle(dev_), nullptr);
  // A handle that was not opened yields null or an error status, depending on the function's
  // return type.
  QD_DV_DEVICE other;
  EXPECT_EQ(QdDv_GetRecvHandle(&other), nullptr);
  EXPECT_EQ(QdDv_ReqGetStatus(&other, &st), QDDV_STS_HANDLE_ERR);
  QdDv_PutHistory(0, "marker", dev_);
  char line[256];
  ASSERT_TRUE(QdCd_GetHistoryLine(&dev_->channel.history, QdCd_HistoryCount(&dev_->channel.history) - 1, line));
  EXPECT_STREQ(line, "[0000000000];(         )-marker");
  EXPECT_EQ(QdDv_DammyRecv(dev_), 0);
}

TEST_F(Interface, FailedCloseStillEndsTheDevice) {
  // The port's close is made to fail, yet the handle must be dead afterwards; keeping it open
  // would block the reopen below.
  sim_->SetCloseError(EIO);
  EXPECT_EQ(QdDv_Close(dev_), QDIO_STS_EXECUTE_ERR);
  EXPECT_FALSE(QdDv_IsOpenDevice(dev_));
  sim_->SetCloseError(0);
  // The old handle is no longer valid after the failed close, so it is dropped before the new open
  // stores its own.
  dev_ = nullptr;
  ASSERT_EQ(QdDv_OpenSingleRetry(&dev_), 0);
}

}  // namespace
