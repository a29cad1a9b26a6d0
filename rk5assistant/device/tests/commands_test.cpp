/*
 * Runs the scan, cancel and counter commands against a simulated scanner and checks the status
 * codes, sheet characters, messages, log lines and bytes sent. A scan is a pair of calls:
 * QdCd_ReqScan starts a sheet, then QdCd_ReqScan_RecvTerminate takes the end-of-page response and
 * compares its numbers with the expected width and line count. The tests prepare the simulator
 * through Sim or Fault before the command that is to meet that state. They share the fixture's
 * dev_ and sim_, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "device/qd_cd_commands.h"
#include "device/status_level.h"
#include "sim/tests/sim_scanner_env.h"

namespace {

using DeviceCommands = ScannerTest;

// An end-of-page response: "SF" "00", the sheet status and the numbers.
std::string EndOfPage(char sheet, const char* numbers, const char* result = "00") {
  // The parts before the numbers take 2 + 2 + 1 = 5 bytes, so eleven characters of numbers, as in
  // "1234,05678\r", make the full 16.
  return std::string("SF") + result + sheet + numbers;
}

TEST_F(DeviceCommands, EndOfPageRules) {
  struct {
    const char* name;
    std::string frame;
    // A line count of -1 accepts any height. Otherwise the scanner may report one line more than
    // expected: 5678 passes against 5677 but fails against 5676.
    int32_t width, lines;
    // A device error carries the two result characters in its low bytes: "51" is 0x35 0x31, hence
    // 0x20013531. It wins over the length check, as that frame has just 5 bytes.
    int32_t status;
    // The sheet character is handed out in the failing cases too, so a caller can still tell what
    // became of the sheet.
    char sheet;
  } cases[] = {
      {"16 bytes, sheet 4", EndOfPage('4', "xxxxxxxxxxx"), 1, 1, 0, '4'},
      {"expected count", EndOfPage('1', "1234,05678\r"), 1234, 5678, 0, '1'},
      {"one line fewer expected", EndOfPage('1', "1234,05678\r"), 1234, 5677, 0, '1'},
      {"any count", EndOfPage('1', "1234,05678\r"), 1234, -1, 0, '1'},
      {"two lines more", EndOfPage('1', "1234,05678\r"), 1234, 5676, QDDV_STS_DIFF_IMAGE_HEIGHT, '1'},
      {"other width", EndOfPage('0', "1234,05678\r"), 1248, -1, QDDV_STS_DIFF_IMAGE_WIDTH, '0'},
      {"15 bytes", EndOfPage('1', "1234,05678"), 1234, 5678, QDDV_STS_SHORT_RESPONSE_ERR, '1'},
      {"no numbers", EndOfPage('1', "abcd,efghi\r"), 1234, 5678, QDDV_STS_RESPONSE_FORMAT_ERR, '1'},
      {"device status", EndOfPage('3', "", "51"), 1, 1, 0x20013531, '3'},
      {"other echo", "XX001" "1234,05678\r", 1234, 5678, QDDV_STS_DIFF_RES_CMD, '1'},
  };
  for (const auto& c : cases) {
    Sim([&](SimScanner& s) {
      s.LoadSheets(1);
      s.OverrideEndOfPage(c.frame);
    });
    uint8_t byte = 0;
    ASSERT_EQ(QdCd_ReqScan(dev_, &byte), 0) << c.name;
    EXPECT_EQ(byte, '0');
    char sheet = 'x';
    EXPECT_EQ(QdCd_ReqScan_RecvTerminate(dev_, c.width, c.lines, &sheet), c.status) << c.name;
    EXPECT_EQ(sheet, c.sheet) << c.name;
  }
}

TEST_F(DeviceCommands, ScanOfTheFeederUntilEmpty) {
  // Front side, grey light and 200 dpi both ways; the expected width of 2496 pixels and the line
  // count below depend on it.
  tag_QD_DV_RW31_CONF conf = {1, 0, 0, 0, 1, 1, 2, 2};
  ASSERT_EQ(QdDv_SetConf(dev_, &conf), 0);
  ASSERT_EQ(QdDv_ReqSetConf(dev_), 0);
  Sim([](SimScanner& s) { s.LoadSheets(2, 297); });
  // Multiplying before dividing keeps the integer result exact: 594000 / 254 gives 2338 lines for
  // a 297 mm sheet.
  const int lines = 297 * 200 * 10 / 254;
  // '1' means another sheet is waiting and '0' that this was the last one.
  for (char expected : {'1', '0'}) {
    ASSERT_EQ(QdCd_ReqScan(dev_, nullptr), 0);
    char sheet = 0;
    EXPECT_EQ(QdCd_ReqScan_RecvTerminate(dev_, 2496, lines, &sheet), 0);
    EXPECT_EQ(sheet, expected);
  }
  EXPECT_EQ(QdCd_ReqScan(dev_, nullptr), 0x20016630);  // no paper
  Sim([](SimScanner& s) {
    s.LoadSheets(1);
    s.SetCoverOpen(true);
  });
  EXPECT_EQ(QdCd_ReqScan(dev_, nullptr), 0x20016530);  // cover open
  EXPECT_EQ(LogLinesWith("(DeviceError[e0])").size(), 1u);
  Sim([](SimScanner& s) {
    s.SetCoverOpen(false);
    s.JamNextSheet();
  });
  // The request itself succeeds with a jam; the error arrives with the end-of-page response. The
  // sheet loaded above is still there, because the open cover refused that scan.
  ASSERT_EQ(QdCd_ReqScan(dev_, nullptr), 0);
  char sheet = 0;
  EXPECT_EQ(QdCd_ReqScan_RecvTerminate(dev_, 2496, lines, &sheet), 0x20015130);
  EXPECT_EQ(sheet, '3');
}

// The scanner's warnings reach the user as the fixed messages of their
// conditions and let the run go on (the cover open is no error at all).
TEST_F(DeviceCommands, ScannerWarningsGiveTheirMessagesAndLevels) {
  Sim([](SimScanner& s) { s.SetCoverOpen(true); });
  uint8_t st = 0;
  const int32_t coverOpen = QdDv_ReqGetStatus(dev_, &st);
  // The feeder is empty here as well, so this also shows that the open cover is reported ahead of
  // the missing paper.
  const int32_t coverOpenScan = QdCd_ReqScan(dev_, nullptr);
  Sim([](SimScanner& s) { s.SetCoverOpen(false); });
  const int32_t noPaper = QdCd_ReqScan(dev_, nullptr);
  Sim([](SimScanner& s) {
    s.LoadSheets(1);
    s.JamNextSheet();
  });
  ASSERT_EQ(QdCd_ReqScan(dev_, nullptr), 0);
  const int32_t jam = QdCd_ReqScan_RecvTerminate(dev_, 2496, -1, nullptr);

  // The statuses were collected first because each needs its own scanner state. The warning texts
  // end with the code, the cover texts have none.
  struct {
    const char* name;
    int32_t status;
    int level;
    std::string text;
  } cases[] = {
      {"cover open (status)", coverOpen, STATUS_LEVEL_NONE,
       "前面カバーが開いています。\r\n原稿が挟まっていないことを確認し前面カバーを閉じてください。"},
      {"cover open (scan)", coverOpenScan, STATUS_LEVEL_NONE,
       "前面カバーが開いています。\r\n原稿が挟まっていないことを確認し前面カバーを閉じてください。"},
      {"no paper", noPaper, STATUS_LEVEL_WARNING,
       "原稿がありません。\r\n原稿を正しくセットしてください。\r\n\r\n  コード（0x20016630）"},
      {"jam", jam, STATUS_LEVEL_WARNING,
       "原稿がスキャナ内で詰まりました。\r\n前面カバーを開き原稿を取り除いてください。\r\n\r\n  コード（0x20015130）"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QdStatusClass(c.status), QD_CLASS_DEVICE) << c.name;
    EXPECT_EQ(GetStatusLevel(c.status), c.level) << c.name;
    EXPECT_EQ(GetScanErrorText(c.status), c.text) << c.name;
  }
}

TEST_F(DeviceCommands, CancelIsSentAloneAndNeverAnswered) {
  ClearCommands();
  EXPECT_EQ(QdCd_ReqScan_Cancel(dev_), 0);
  EXPECT_EQ(Commands(), std::vector<std::string>{"CA"});
  EXPECT_TRUE(Sim([](SimScanner& s) { return s.CancelSeen(); }));
  EXPECT_EQ(sim_->PendingFrames(), 0u);
  // The next exchange is not disturbed by an answer to the cancel.
  uint8_t st = 0;
  EXPECT_EQ(QdDv_ReqGetStatus(dev_, &st), 0);
  // A handle that is not the open device sends nothing.
  QD_DV_DEVICE other;
  EXPECT_EQ(QdCd_ReqScan_Cancel(&other), QDDV_STS_HANDLE_ERR);
  // The two are the cancel and the status request; the refused handle added nothing.
  EXPECT_EQ(Commands().size(), 2u);
  char expected[128];
  std::snprintf(expected, sizeof expected, "%-32s:Status=0x20311001(QDDV_STS_HANDLE_ERR): GetLastError=",
                "QdCd_ReqScan_Cancel");
  EXPECT_EQ(LogLinesWith(expected).size(), 1u);
}

TEST_F(DeviceCommands, Counters) {
  Sim([](SimScanner& s) {
    s.feedCount = 0x010203;
    // Record 19 becomes 19, 20, 21 with the count 0x130007, which needs all three count bytes of a
    // record.
    for (int i = 0; i < 20; ++i) s.mainte[i] = {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), uint32_t(0x10000 * i + 7)};
  });
  uint32_t feed = 0;
  ASSERT_EQ(QdCd_GetRasFeedCount(dev_, &feed), 0);
  EXPECT_EQ(feed, 1u * 65536 + 2 * 256 + 3);
  QD_CD_MAINTE_INFO records[QD_CD_MAINTE_RECORDS] = {};
  ASSERT_EQ(QdCd_GetRasMainteInfo(dev_, records), 0);
  EXPECT_EQ(records[19].value1, 19);
  EXPECT_EQ(records[19].value3, 21);
  EXPECT_EQ(records[19].count, 0x10000u * 19 + 7);

  // The reply must hold 144 bytes; a wrong separator stops after the record it follows.
  std::string good;
  Sim([&](SimScanner& s) {
    s.QueueFault({SimFaultKind::ShortReply, "RI", "", 143});
  });
  EXPECT_EQ(QdCd_GetRasMainteInfo(dev_, records), QDDV_STS_SHORT_RESPONSE_ERR);
  std::string bad = "RI00";
  // Each record is a separator, three value bytes and a three-byte count, high byte first, so 4 +
  // 20 * 7 = 144 bytes. The explicit length 3 is needed because the count starts with zero bytes.
  // The ';' stands in front of record 1, which is still stored; record 2 stays zero.
  for (int i = 0; i < 20; ++i) bad += std::string(1, i == 1 ? ';' : ',') + "abc" + std::string("\x00\x00\x05", 3);
  ASSERT_EQ(bad.size(), 144u);
  Fault(SimFaultKind::Replace, "RI", bad);
  QD_CD_MAINTE_INFO parsed[QD_CD_MAINTE_RECORDS] = {};
  EXPECT_EQ(QdCd_GetRasMainteInfo(dev_, parsed), QDDV_STS_RESPONSE_FORMAT_ERR);
  EXPECT_EQ(parsed[1].count, 5u);
  EXPECT_EQ(parsed[2].count, 0u);
  // The feed counter is asked for with the same "RI" command, so a fault on that command reaches
  // it too.
  Fault(SimFaultKind::ShortReply, "RI", "", 7);
  EXPECT_EQ(QdCd_GetRasFeedCount(dev_, &feed), QDDV_STS_SHORT_RESPONSE_ERR);
  EXPECT_EQ(QdCd_GetRasFeedCount(dev_, nullptr), QDDV_STS_PARAM_ERR);
}

}  // namespace
