/*
 * Runs the command channel and the device interface against a simulated scanner and checks the
 * status, the history ring and the log lines that result. A typical test arms a fault in the
 * simulator, issues one command through the open device dev_, and then compares the returned
 * status and the log. The history ring collects the frames and notes of an exchange, and a failing
 * command dumps it to the log and empties it, so the order of commands within a test decides what
 * a later dump contains.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device/qd_cd_channel.h"
#include "device/qd_dv_device.h"
#include "sim/tests/sim_scanner_env.h"

namespace {

using Channel = ScannerTest;

// Each row arms one fault and sends ST once. An empty command text in the fault applies to
// whichever command comes, which is why the plain row needs the name ZZ.
TEST_F(Channel, AcknowledgementAndResponseGiveThePartsStatus) {
  struct {
    const char* name;
    SimFault fault;
    int32_t status;
  } cases[] = {
      {"ok", {SimFaultKind::Replace, "ZZ", "", 0}, 0},  // never matches "ST": a plain exchange
      {"lone ACK", {SimFaultKind::LoneAck, "", "", 0}, QDDV_STS_SHORT_RESPONSE_ERR},
      {"NAK 1", {SimFaultKind::Nak, "", "1", 0}, QDDV_STS_RECVED_NAK_CMD},
      {"NAK 2", {SimFaultKind::Nak, "", "2", 0}, QDDV_STS_RECVED_NAK_PRM},
      {"NAK 3", {SimFaultKind::Nak, "", "3", 0}, QDDV_STS_RECVED_NAK_NON},
      {"NAK 9", {SimFaultKind::Nak, "", "9", 0}, QDDV_STS_RECVED_NAK_UNKNOWN},
      {"wrong echo", {SimFaultKind::WrongEcho, "", "", 0}, QDDV_STS_DIFF_RES_CMD},
      {"4-byte reply", {SimFaultKind::ShortReply, "", "", 4}, QDDV_STS_SHORT_RESPONSE_ERR},
      {"result 12", {SimFaultKind::DeviceStatus, "", "12", 0}, 0x20013132},
      {"no ACK", {SimFaultKind::NoAck, "", "", 0}, QDIO_STS_WAIT_TIMEOUT},
      {"no response", {SimFaultKind::NoResponse, "", "", 0}, QDIO_STS_WAIT_TIMEOUT},
  };
  for (const auto& c : cases) {
    Fault(c.fault.kind, c.fault.command, c.fault.arg, c.fault.count);
    EXPECT_EQ(QdCd_Command(&dev_->channel, 300, "ST"), c.status) << c.name;
    Sim([](SimScanner& s) { s = SimScanner(); });  // drops a fault that did not apply
  }
  // The last two bytes are the result field in ASCII: 0x31 0x32 reads as "12".
  EXPECT_EQ(QdDv_GetStatusName(0x20013132), "DeviceError[12]");
  // The port survives the time-outs.
  EXPECT_EQ(QdCd_Command(&dev_->channel, 1000, "ST"), 0);
  // One byte more than the 4-byte reply that the table above expects to be refused as short.
  EXPECT_EQ(dev_->channel.responseLength, 5);
}

TEST_F(Channel, HistoryDumpAfterAFailureHasThePartsLines) {
  QdCd_SetVerText(&dev_->channel, "Ver(test)");
  Fault(SimFaultKind::Nak, "CE", "2");
  EXPECT_EQ(QdDv_ReqClearError(dev_), QDDV_STS_RECVED_NAK_PRM);
  // The whole log: the version line, the history from the oldest entry to
  // the newest (which shows time 0; older ones 0 or negative), then the status.
  std::vector<std::string> lines = LogLinesWith("");
  ASSERT_EQ(lines.size(), 4u) << LogText();
  EXPECT_EQ(lines[0], "[          ];Ver(test)");
  ASSERT_GE(lines[1].size(), 11u);
  // A history line starts with a bracketed time of ten characters, so the time is at 1 to 10 and
  // the closing bracket at 11. The check further down cuts the time out, since its value depends
  // on how long the exchange took.
  const std::string time = lines[1].substr(1, 10);
  EXPECT_TRUE(time == "0000000000" || (time[0] == '-' && time.find_first_not_of("0123456789", 1) == std::string::npos))
      << lines[1];
  EXPECT_EQ(lines[1].substr(0, 1) + lines[1].substr(11), "[]<(0002bytes)CE");
  EXPECT_EQ(lines[2], "[0000000000]>(0002bytes)[NAK]2");
  char status[128];
  std::snprintf(status, sizeof status, "%-32s:Status=0x20312102(QDDV_STS_RECVED_NAK_PRM): GetLastError=0x00000000",
                "QdDv_ReqClearError");
  EXPECT_EQ(lines[3].substr(0, 2), "[#");
  // Only the start and the end are compared, because what stands between "[#" and the closing
  // bracket differs from run to run.
  EXPECT_TRUE(lines[3].ends_with(std::string("]") + status)) << lines[3];
  // The dump empties the ring; a time-out leaves "Recv Error" in it.
  EXPECT_EQ(QdCd_HistoryCount(&dev_->channel.history), 0);
  Fault(SimFaultKind::NoAck);
  EXPECT_EQ(QdDv_ReqClearError(dev_), QDIO_STS_WAIT_TIMEOUT);
  EXPECT_EQ(LogLinesWith(";(         )Recv Error").size(), 1u);
  std::snprintf(status, sizeof status, "%-32s:Status=0x2021000f:GetLastError=", "QdCommIo_RecvData");
  EXPECT_EQ(LogLinesWith(status).size(), 1u);
}

TEST_F(Channel, RingKeepsTheLast14Entries) {
  QD_CD_HISTORY& h = dev_->channel.history;
  QdCd_ClearHistory(&h);
  // With room for 14 entries, 20 notes push out 00 to 05. Index 0 is then the oldest one left,
  // note 06, and index 13 the newest, note 19.
  for (int i = 0; i < 20; ++i) QdCd_PrintHistory(&h, ';', "note %02d", i);
  EXPECT_EQ(QdCd_HistoryCount(&h), 14);
  char line[256];
  ASSERT_TRUE(QdCd_GetHistoryLine(&h, 0, line));
  // Skips the 12 characters of the bracketed time, which for an older entry need not be zero.
  EXPECT_STREQ(line + 12, ";(         )note 06");
  ASSERT_TRUE(QdCd_GetHistoryLine(&h, 13, line));
  EXPECT_STREQ(line, "[0000000000];(         )note 19");
  EXPECT_FALSE(QdCd_GetHistoryLine(&h, 14, line));

  QdCd_SetConfText(&dev_->channel, "Conf(x)");
  QdCd_SetVerText(&dev_->channel, "Ver(y)");
  QdCd_DumpHistory(dev_);
  EXPECT_EQ(LogLinesWith("(         )note ").size(), 14u);
  EXPECT_EQ(LogLinesWith("[          ];").size(), 2u);
  EXPECT_EQ(QdCd_HistoryCount(&h), 0);
  EXPECT_STREQ(dev_->channel.confText, "Conf(x)");  // the texts stay
}

// 300 bytes printed as "[SOH]" would need 1500 characters after the 24-character prefix. The line
// stops at 255 so that it fits a 256-byte buffer with its terminating zero.
TEST_F(Channel, LongFrameLineIsCutAt255) {
  QD_CD_HISTORY& h = dev_->channel.history;
  QdCd_ClearHistory(&h);
  std::string frame(300, '\x01');
  QdCd_AddHistory(&h, '>', 300, frame.data());
  char line[256];
  ASSERT_TRUE(QdCd_GetHistoryLine(&h, 0, line));
  EXPECT_EQ(std::strlen(line), 255u);
  EXPECT_EQ(std::string(line, 24), "[0000000000]>(0300bytes)");
  EXPECT_EQ(std::string(line + 24, 10), "[SOH][SOH]");
}

// Control bytes become bracketed names, and brackets in the data become [<] and [>] so that they
// cannot be mistaken for such a name. The high bytes A1 and DF pass through unchanged, while 7F,
// A0, A5, E0 and FF are written in hex.
TEST(Printable, EveryByteClass) {
  struct {
    std::string in;
    const char* out;
  } cases[] = {{std::string("\x00\x06\x0c\x15\x1f", 5), "[NUL][ACK][FF*][NAK][US]"},
               {"a[b]~ ", "a[<]b[>]~ "},
               {"\x7f\xa0\xa1\xa5\xdf\xe0\xff", "[7f][a0]\xa1[a5]\xdf[e0][ff]"}};
  // The length is passed along because the first input begins with a zero byte.
  for (const auto& c : cases) EXPECT_EQ(QdCd_MakePrintable(c.in.data(), c.in.size()), c.out);
}

// Both functions hand the status back unchanged. They differ for a device in use, which
// QdCd_CheckStatus logs and QdDv_CheckStatus leaves out.
TEST_F(Channel, CheckFunctionsLogDifferently) {
  char expected[128];
  std::snprintf(expected, sizeof expected, "%-32s:Status=0x2021000e(QDIO_STS_USED_DEVICE): GetLastError=", "Op");
  EXPECT_EQ(QdDv_CheckStatus(QDIO_STS_USED_DEVICE, dev_, "Op"), QDIO_STS_USED_DEVICE);
  EXPECT_TRUE(LogLinesWith(expected).empty());
  EXPECT_EQ(QdCd_CheckStatus(QDIO_STS_USED_DEVICE, dev_, "Op"), QDIO_STS_USED_DEVICE);
  EXPECT_EQ(LogLinesWith(expected).size(), 1u);
  EXPECT_EQ(QdCd_CheckStatus(QDIO_STS_NONE_DEVICE, dev_, "Op"), QDIO_STS_NONE_DEVICE);
  EXPECT_EQ(QdDv_CheckStatus(0x20330300, dev_, "Engine"), 0x20330300);  // another class: not logged
  EXPECT_TRUE(LogLinesWith("Engine").empty());
}

TEST_F(Channel, OneDeviceObjectPerProcess) {
  // The fixture's dev_ already occupies the single slot, so a second object is refused, and
  // opening reports that as a memory allocation error.
  EXPECT_EQ(QdDv_NewDevice(), nullptr);
  HQDDV second = nullptr;
  EXPECT_EQ(QdDv_OpenSingle(&second), QDDV_STS_MEM_ALLOC_ERR);
  EXPECT_EQ(second, nullptr);
  char expected[128];
  std::snprintf(expected, sizeof expected, "%-32s:Status=0x20311002(QDDV_STS_MEM_ALLOC_ERR)", "QdDv_OpenSingle");
  EXPECT_EQ(LogLinesWith(expected).size(), 1u);
  QD_DV_DEVICE other;
  QdDv_DeleteDevice(&other);  // not the slot's: ignored
  EXPECT_TRUE(QdDv_IsOpenDevice(dev_));
}

}  // namespace

namespace {

TEST_F(Channel, OversizedResponseBreaksThePortAndTheReopenedOneIsInStep) {
  // 1024 bytes hold a response; more is an overflow of the transfer, never
  // a reply split over two exchanges.
  Fault(SimFaultKind::ExtraBytes, "ST", "", 2000);
  // The first call meets the overflow itself; the second is refused because the port is already
  // broken.
  uint8_t st = 0;
  EXPECT_EQ(QdDv_ReqGetStatus(dev_, &st), QDIO_STS_EXECUTE_ERR);
  EXPECT_EQ(QdDv_ReqGetStatus(dev_, &st), QDIO_STS_NONE_DEVICE);
  ASSERT_EQ(QdDv_Close(dev_), 0);
  // Forgets the closed handle, so that dev_ does not keep it if the open below fails.
  dev_ = nullptr;
  ASSERT_EQ(QdDv_OpenSingle(&dev_), 0);
  QD_DV_INFO info{};
  EXPECT_EQ(QdDv_GetInfo(dev_, &info), 0);
  // A reply left over from the old port would show up here as wrong data, since this is the first
  // exchange checked after opening.
  EXPECT_EQ(std::string(info.szSerialNo, 9), "K47000123");
  EXPECT_EQ(QdDv_ReqGetStatus(dev_, &st), 0);
  EXPECT_EQ(st, '0');
}

}  // namespace
