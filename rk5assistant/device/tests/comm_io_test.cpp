/*
 * Tests the transport layer, from opening a port by device type through sending and receiving to
 * closing it, against simulated devices attached by the fixture. Opening takes locks and a slot in
 * the port table, and the tests check that these are given back after a refusal, a failed transfer
 * or a failed close. A failed transfer leaves the port broken until it is closed and opened again,
 * whereas a time-out leaves it usable. Many tests also read the log, because some statuses are
 * deliberately left to the caller and must not appear there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <tuple>

#include "device/qd_comm_io.h"
#include "device/qd_comm_io_testing.h"
#include "device/qd_dv_interface.h"
#include "sim/tests/sim_test_env.h"

namespace {

using CommIo = SimTestEnv;

// The operation name as the transport's log lines pad it.
std::string IoLine(const char* operation) {
  char buf[64];
  // The name is padded to 32 columns, so a search for this text followed by a colon matches the
  // complete operation field.
  std::snprintf(buf, sizeof buf, "%-32s", operation);
  return buf;
}

// The type is a copy, so the type that a search writes back is lost here. Tests that need it call
// QdCommIo_OpenDevice themselves.
int32_t Open(HQDIO* port, int32_t type) { return QdCommIo_OpenDevice(port, &type); }

TEST_F(CommIo, RefusesBadArgumentsAndUnknownTypes) {
  HQDIO port = nullptr;
  int32_t type = 5;
  // 6 and -3 lie just outside the types that the next test opens, 5 down to -2.
  for (int32_t bad : {6, -3, 100}) {
    type = bad;
    EXPECT_EQ(QdCommIo_OpenDevice(&port, &type), QDIO_STS_PARAM_ERR) << bad;
  }
  EXPECT_EQ(QdCommIo_OpenDevice(nullptr, &type), QDIO_STS_PARAM_ERR);
  EXPECT_EQ(QdCommIo_OpenDevice(&port, nullptr), QDIO_STS_PARAM_ERR);
  EXPECT_NE(LogText().find(IoLine("QdCommIo_OpenDevice") + ":Status=0x20210004:GetLastError="), std::string::npos);

  int dummy = 0;
  // The handle points at a lone int, so it has to be refused by looking it up; reading port fields
  // through it would run past the variable.
  EXPECT_EQ(QdCommIo_CloseDevice(reinterpret_cast<HQDIO>(&dummy)), QDIO_STS_HANDLE_ERR);
  uint32_t len = 4;
  char buf[4];
  EXPECT_EQ(QdCommIo_RecvData(reinterpret_cast<HQDIO>(&dummy), buf, &len, 10), QDIO_STS_HANDLE_ERR);
}

TEST_F(CommIo, NoDeviceAnswersNoneDeviceWithoutALogLine) {
  HQDIO port = nullptr;
  for (int32_t type : {5, -1, -2}) EXPECT_EQ(Open(&port, type), QDIO_STS_NONE_DEVICE) << type;
  QdIoSettings s;
  // Gives type 5 a well-formed USB id, so that the USB list is searched too and still yields
  // nothing.
  s.usbIdText[5] = "vid_0000&pid_0000";  // no such USB device
  QdCommIo_SetSettings(s);
  EXPECT_EQ(Open(&port, 5), QDIO_STS_NONE_DEVICE);
  EXPECT_FALSE(LogExists());
}

// The port table holds 16 ports. With all 16 reserved an open fails even though the device is
// there; with 15 reserved the last slot is still usable.
TEST_F(CommIo, FullPortTableAnswersMemAllocErr) {
  auto dev = Attach(5, "full");
  ASSERT_EQ(QdCommIo_TestReserveSlots(16), 16);
  HQDIO port = nullptr;
  EXPECT_EQ(Open(&port, 5), QDIO_STS_MEM_ALLOC_ERR);
  QdCommIo_TestReleaseSlots();
  ASSERT_EQ(QdCommIo_TestReserveSlots(15), 15);
  EXPECT_EQ(Open(&port, 5), 0);  // the 16th port
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
  // Gives the reserved slots back; the table would otherwise stay nearly full for later opens in
  // this process.
  QdCommIo_TestReleaseSlots();
  EXPECT_NE(LogText().find(":Status=0x20210005:"), std::string::npos);
}

TEST_F(CommIo, SearchTakesTheFirstTypeWithADevice) {
  auto dev = Attach(3, "three");
  HQDIO port = nullptr;
  // The type goes in as a search request and comes back as the type that was found, here 3.
  int32_t type = QDIO_DEVICE_SEARCH;
  ASSERT_EQ(QdCommIo_OpenDevice(&port, &type), 0);
  EXPECT_EQ(type, 3);
  EXPECT_STREQ(port->devicePath, "sim:three");
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
}

TEST_F(CommIo, OpenErrorsOfTheDevice) {
  // A missing device is passed over; any other refusal stops the search.
  auto first = Attach(2, "first");
  auto second = Attach(2, "second");
  // ENOENT means this candidate is gone, so the open moves on to the second device of the same
  // type.
  first->SetOpenError(ENOENT);
  HQDIO port = nullptr;
  ASSERT_EQ(Open(&port, 2), 0);
  EXPECT_STREQ(port->devicePath, "sim:second");
  ASSERT_EQ(QdCommIo_CloseDevice(port), 0);

  // EACCES (13, logged as 0x0000000d) ends the open at once instead of trying the second device.
  first->SetOpenError(EACCES);
  EXPECT_EQ(Open(&port, 2), QDIO_STS_EXECUTE_ERR);
  // The one connection is from the successful open before; a second would mean that the search
  // went on after the refusal.
  EXPECT_EQ(second->Connections(), 1);
  EXPECT_NE(LogText().find(IoLine("QdCommIo_OpenDevice") + ":Status=0x20210001:GetLastError=0x0000000d"),
            std::string::npos);
  first->SetOpenError(0);
  ASSERT_EQ(Open(&port, 2), 0);  // nothing stayed locked
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
}

TEST_F(CommIo, SecondOpenInThisProcessIsInUse) {
  auto dev = Attach(5, "busy");
  HQDIO a = nullptr, b = nullptr;
  ASSERT_EQ(Open(&a, 5), 0);
  // Refused although the caller is the same process, so the lock does not just separate processes.
  EXPECT_EQ(Open(&b, 5), QDIO_STS_USED_DEVICE);
  auto other = Attach(5, "busy-too");  // another device of the same model: the model lock holds it
  EXPECT_EQ(Open(&b, 5), QDIO_STS_USED_DEVICE);
  EXPECT_EQ(QdCommIo_CloseDevice(a), 0);
  EXPECT_EQ(QdCommIo_CloseDevice(a), QDIO_STS_HANDLE_ERR);  // freed by the close
  ASSERT_EQ(Open(&b, 5), 0);
  EXPECT_EQ(QdCommIo_CloseDevice(b), 0);
}

TEST_F(CommIo, DeviceHeldByAnotherProcess) {
  auto dev = Attach(5, "shared");
  std::string ready = Path("ready"), release = Path("release");
  // The helper process opens the device, writes its open status to the ready file and holds the
  // port until the release file appears.
  int pid = Spawn({"qdio_holder", "5", "shared", ready, release});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForFile(ready));
  std::string held;
  ASSERT_TRUE(platform::ReadWholeFile(ready, &held));
  // The helper's own open must have succeeded, or the in-use answers below would prove nothing.
  ASSERT_EQ(held, "0");

  HQDIO port = nullptr;
  EXPECT_EQ(Open(&port, 5), QDIO_STS_USED_DEVICE);
  // No connection was made: the lock is tested before the device is touched, so the holder's
  // exchange is not disturbed.
  EXPECT_EQ(dev->Connections(), 0);
  int32_t type = 5;
  uint64_t start = platform::GetTickCount64();
  EXPECT_EQ(QdCommIo_OpenDeviceWait(&port, &type, 300), QDIO_STS_USED_DEVICE);
  uint64_t took = platform::GetTickCount64() - start;
  // The lower bound proves that the full wait was used. The upper one is wide so that a slow
  // machine does not fail the test.
  EXPECT_GE(took, 300u);
  EXPECT_LT(took, 10000u);
  start = platform::GetTickCount64();
  EXPECT_EQ(QdCommIo_OpenDeviceWait(&port, &type, 0), QDIO_STS_USED_DEVICE);  // one attempt and the pause
  EXPECT_GE(platform::GetTickCount64() - start, 15u);

  // The wait keeps trying and succeeds soon after the holder lets go, long
  // before the wait has passed.
  start = platform::GetTickCount64();
  // Runs in another thread because the wait blocks while this thread releases the holder. The port
  // is closed there as well, so nothing stays open after the test.
  auto waiter = std::async(std::launch::async, [&] {
    int32_t t = 5;
    HQDIO p = nullptr;
    int32_t st = QdCommIo_OpenDeviceWait(&p, &t, 60000);
    if (st == 0) QdCommIo_CloseDevice(p);
    return st;
  });
  // Gives the waiter time to be refused at least once before the release, so that a retry is what
  // succeeds.
  platform::Sleep(100);
  std::ofstream(release) << "go";
  EXPECT_EQ(waiter.get(), 0);
  EXPECT_LT(platform::GetTickCount64() - start, 30000u);
  EXPECT_EQ(Reap(pid), 0);
  EXPECT_FALSE(LogExists());  // in-use answers are not logged
}

TEST_F(CommIo, ReceiveClearsTheBufferAndTimeOutKeepsThePort) {
  auto dev = Attach(5, "rx");
  HQDIO port = nullptr;
  ASSERT_EQ(Open(&port, 5), 0);
  unsigned char buf[512];
  // Fills the buffer with a nonzero pattern, so the loop below can tell bytes that the receive
  // cleared from bytes it left alone.
  std::memset(buf, 0xCC, sizeof buf);
  // The literal is split because "\x06A" would be read as the single byte 0x6A.
  dev->PushFrame("\x06" "A");
  uint32_t len = sizeof buf;
  ASSERT_EQ(QdCommIo_RecvData(port, buf, &len, 1000), 0);
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(buf[0], 0x06);
  for (size_t i = 2; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0) << i;

  len = sizeof buf;
  // Nothing is queued, so the wait runs out. The length is set to 0, so a caller cannot take the
  // old buffer size for received data.
  EXPECT_EQ(QdCommIo_RecvData(port, buf, &len, 30), QDIO_STS_WAIT_TIMEOUT);
  EXPECT_EQ(len, 0u);

  uint32_t zero = 0;
  EXPECT_EQ(QdCommIo_SendData(port, "x", &zero, 100), QDIO_STS_PARAM_ERR);
  EXPECT_EQ(QdCommIo_RecvData(port, nullptr, &len, 100), QDIO_STS_PARAM_ERR);
  uint32_t n = 2;
  // This send succeeding shows that neither the time-out nor the argument errors broke the port.
  ASSERT_EQ(QdCommIo_SendData(port, "ST", &n, 500), 0);
  EXPECT_EQ(n, 2u);
  // The log holds ST alone, so the send of zero length never reached the device.
  EXPECT_EQ(dev->WithScanner([](SimScanner& s) { return s.CommandLog(); }), std::vector<std::string>{"ST"});
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
  // A receive time-out is the command channel's to log; the argument errors are logged here.
  std::string log = LogText();
  EXPECT_EQ(log.find("0x2021000f"), std::string::npos);
  EXPECT_NE(log.find(IoLine("QdCommIo_RecvData") + ":Status=0x20210004"), std::string::npos);
}

TEST_F(CommIo, FailedTransferBreaksThePortUntilReopened) {
  auto dev = Attach(5, "broken");
  HQDIO port = nullptr;
  ASSERT_EQ(Open(&port, 5), 0);
  // Makes the next transfer fail in the device with EIO; the port keeps that number in lastError.
  dev->FailNextTransfer(EIO);
  char buf[16];
  uint32_t len = sizeof buf;
  EXPECT_EQ(QdCommIo_RecvData(port, buf, &len, 100), QDIO_STS_EXECUTE_ERR);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(port->lastStatus, QDIO_STS_EXECUTE_ERR);
  EXPECT_EQ(port->lastError, static_cast<uint32_t>(EIO));
  dev->PushFrame("ok");
  len = sizeof buf;
  // A frame is waiting, yet the broken port refuses before reading it. The status is now no device
  // instead of the first failure's execute error.
  EXPECT_EQ(QdCommIo_RecvData(port, buf, &len, 100), QDIO_STS_NONE_DEVICE);
  uint32_t n = 2;
  EXPECT_EQ(QdCommIo_SendData(port, "ST", &n, 100), QDIO_STS_NONE_DEVICE);
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);

  ASSERT_EQ(Open(&port, 5), 0);
  dev->PushFrame("ok");
  len = sizeof buf;
  EXPECT_EQ(QdCommIo_RecvData(port, buf, &len, 1000), 0);
  // The same rule for sending: EPIPE is 32, which the log shows as 0x00000020.
  dev->FailNextTransfer(EPIPE);
  n = 2;
  EXPECT_EQ(QdCommIo_SendData(port, "ST", &n, 100), QDIO_STS_EXECUTE_ERR);
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
  EXPECT_NE(LogText().find(IoLine("QdCommIo_SendData") + ":Status=0x20210001:GetLastError=0x00000020"),
            std::string::npos);
}

TEST_F(CommIo, ReplyLongerThanTheReadOverflowsAndBreaksThePort) {
  // A frame that does not fit is not split: its tail would be taken as the
  // next reply and every later exchange would get the one before.
  auto dev = Attach(5, "long");
  HQDIO port = nullptr;
  ASSERT_EQ(Open(&port, 5), 0);
  dev->PushFrame("later");
  dev->PushFrame("next");
  char buf[8];
  // Room for 3 bytes against the 5 of "later". The frame counts as an overflow and no part of it
  // is delivered.
  uint32_t len = 3;
  EXPECT_EQ(QdCommIo_RecvData(port, buf, &len, 1000), QDIO_STS_EXECUTE_ERR);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(port->lastError, static_cast<uint32_t>(EOVERFLOW));
  len = sizeof buf;
  EXPECT_EQ(QdCommIo_RecvData(port, buf, &len, 100), QDIO_STS_NONE_DEVICE);
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);

  // The port opened again starts clean: nothing of the last host waits.
  ASSERT_EQ(Open(&port, 5), 0);
  // The second frame, "next", was never read, so an empty queue shows that opening discarded it.
  EXPECT_EQ(dev->PendingFrames(), 0u);
  uint32_t n = 2;
  ASSERT_EQ(QdCommIo_SendData(port, "ST", &n, 500), 0);
  len = sizeof buf;
  ASSERT_EQ(QdCommIo_RecvData(port, buf, &len, 1000), 0);
  // This is the answer to the ST just sent, an ACK followed by '0', and not a leftover.
  EXPECT_EQ(std::string(buf, len), "\x06" "0");
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
}

// Sets an environment variable for a scope (unset when value is null).
class ScopedEnv {
 public:
  // The old value is copied at once, since setenv and unsetenv may invalidate the pointer that
  // getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) saved_ = old;
    had_ = old != nullptr;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, saved_.c_str(), 1); else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* name_;
  std::string saved_;
  // Tells a variable that was unset from one that was set but empty, as saved_ is empty in both
  // cases.
  bool had_ = false;
};

TEST_F(CommIo, UnsafeRuntimeFolderIsNotADeviceInUse) {
  // Without XDG_RUNTIME_DIR the locks live in "lumidesk-<uid>/run" under
  // the temporary folder, and someone else made that folder first.
  auto dev = Attach(5, "squatted");
  const std::string base = Path("tmp");
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
  const std::string squat = base + "/lumidesk-" + std::to_string(getuid());
  ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", base.c_str());
  // Two ways in which the folder may belong to somebody else: a symbolic link to another place,
  // and a real folder owned by another user.
  for (bool link : {true, false}) {
    if (link) {
      ASSERT_EQ(symlink(Path("elsewhere").c_str(), squat.c_str()), 0);
    } else {
      if (geteuid() != 0) continue;  // only root can give a folder away
      ASSERT_EQ(mkdir(squat.c_str(), 0777), 0);
      ASSERT_EQ(chown(squat.c_str(), 65534, 65534), 0);
    }
    HQDIO port = nullptr;
    // It must not be reported as in use: that status makes callers wait and retry, and waiting
    // cannot cure a bad folder.
    EXPECT_EQ(Open(&port, 5), QDIO_STS_EXECUTE_ERR) << link;
    HQDDV device = nullptr;
    EXPECT_EQ(QdDv_OpenSingleRetry(&device), QDIO_STS_EXECUTE_ERR) << link;
    EXPECT_EQ(dev->Connections(), 0) << link;
    // Removes the link or the folder so that the next pass can create its own under the same name.
    EXPECT_EQ(link ? unlink(squat.c_str()) : rmdir(squat.c_str()), 0);
  }
  EXPECT_NE(LogText().find(IoLine("QdCommIo_OpenDevice") +
                           ":Status=0x20210001:GetLastError=0x0000000d:private runtime folder unsafe"),
            std::string::npos);
}

TEST_F(CommIo, FailedCloseStillReleasesThePortAndItsLocks) {
  auto dev = Attach(5, "sticky");
  HQDIO port = nullptr;
  ASSERT_EQ(Open(&port, 5), 0);
  dev->SetCloseError(EIO);
  // The caller learns of the EIO, but the port is gone all the same. Keeping it would leave the
  // locks held, with no handle left to free them.
  EXPECT_EQ(QdCommIo_CloseDevice(port), QDIO_STS_EXECUTE_ERR);
  EXPECT_EQ(QdCommIo_FindPort(port), nullptr);
  EXPECT_NE(LogText().find(IoLine("QdCommIo_CloseDevice") + ":Status=0x20210001:GetLastError=0x00000005"),
            std::string::npos);
  dev->SetCloseError(0);
  ASSERT_EQ(Open(&port, 5), 0);
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
}

TEST_F(CommIo, PipeDeviceSaysDisconnectOnClose) {
  auto pipe = Attach(QDIO_DEVICE_PIPE, "pipe");
  auto five = Attach(5, "five");
  // The last value is the expected number of disconnect messages: one for the pipe device, none
  // for type 5.
  for (auto [type, dev, said] : {std::tuple{QDIO_DEVICE_PIPE, pipe, 1}, std::tuple{5, five, 0}}) {
    HQDIO port = nullptr;
    ASSERT_EQ(Open(&port, type), 0);
    EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
    EXPECT_EQ(dev->WithScanner([](SimScanner& s) { return s.Disconnects(); }), said) << type;
  }
  // A pipe port that broke still closes; the farewell is not sent then.
  HQDIO port = nullptr;
  ASSERT_EQ(Open(&port, QDIO_DEVICE_PIPE), 0);
  pipe->FailNextTransfer(EIO);
  uint32_t n = 2;
  EXPECT_EQ(QdCommIo_SendData(port, "ST", &n, 100), QDIO_STS_EXECUTE_ERR);
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
  // Still the one from the loop above: after a failed transfer the close succeeds but sends
  // nothing.
  EXPECT_EQ(pipe->WithScanner([](SimScanner& s) { return s.Disconnects(); }), 1);
}

TEST_F(CommIo, SplitDeviceOpensThreeHandles) {
  auto dev = Attach(4, "split");
  HQDIO port = nullptr;
  ASSERT_EQ(Open(&port, 4), 0);
  // One open of a type 4 device makes three connections, with separate handles for writing and
  // reading and a third one.
  EXPECT_EQ(dev->Connections(), 3);
  EXPECT_NE(port->writeHandle, port->readHandle);
  EXPECT_NE(port->thirdHandle, nullptr);
  dev->PushFrame("in");
  char buf[8];
  uint32_t len = sizeof buf;
  EXPECT_EQ(QdCommIo_RecvData(port, buf, &len, 1000), 0);
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
}

// An id text needs the vid part first, lower-case hex and exactly four digits in each half; the
// rows break one of these rules at a time.
TEST_F(CommIo, UsbIdTextsAndSettings) {
  struct {
    const char* text;
    bool ok;
  } cases[] = {{"vid_04c5&pid_1234", true}, {"vid_04C5&pid_1234", false}, {"vid_04c5&pid_123", false},
               {"pid_04c5&vid_1234", false}, {"vid_04c5&pid_12345", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(QdCommIo_IsUsbIdText(c.text), c.ok) << c.text;

  std::string ini = Path("dev.ini");
  ASSERT_TRUE(platform::WriteFileAtomic(
      ini, "[Device]\r\nSimulatorSocket=../escape\r\nSimulatorType=9\r\nUsbId5=vid_04c5&pid_1234\r\nUsbId2=junk\r\n"));
  QdCommIo_LoadSettings(ini);
  QdIoSettings s = QdCommIo_GetSettings();
  EXPECT_EQ(s.usbIdText[5], "vid_04c5&pid_1234");
  // Bad entries do not make the load fail: the junk id ends up empty and the simulator type 9 ends
  // up as 5, while the valid id beside them is kept.
  EXPECT_EQ(s.usbIdText[2], "");
  EXPECT_EQ(s.simulatorType, 5);
  EXPECT_EQ(QdCommIo_SimulatorSocketPath(), "");  // a name with "/" is refused
  ASSERT_TRUE(platform::WriteFileAtomic(ini, "[Device]\r\nSimulatorSocket=sim0\r\n"));
  QdCommIo_LoadSettings(ini);
  // The setting is a bare name placed in the runtime folder, which is why a name containing a
  // slash yields an empty path above.
  EXPECT_EQ(QdCommIo_SimulatorSocketPath(), platform::JoinPath(platform::GetRuntimeFolder(), "sim0"));

  // Without a device the USB back-end refuses a path as missing.
  int err = 0;
  // A path that cannot be parsed gives ENOENT just like an absent device. The device search passes
  // over ENOENT, while another error would stop it.
  EXPECT_EQ(QdIo_OpenUsbLink("usb:999.999:vid_0000&pid_0000", -1, &err), nullptr);
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(QdIo_OpenUsbLink("usb:garbage", -1, &err), nullptr);
  EXPECT_EQ(err, ENOENT);
  std::vector<std::string> usb;
  QdIo_ListUsbPaths(&usb);
  // Checks the form of whatever USB devices the machine has; with an empty list there is nothing
  // to check and the test passes.
  for (const std::string& p : usb) EXPECT_TRUE(p.rfind("usb:", 0) == 0 && p.find("&pid_") != std::string::npos) << p;
}

}  // namespace
