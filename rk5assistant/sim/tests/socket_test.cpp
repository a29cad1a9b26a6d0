#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include "device/qd_cd_commands.h"
#include "device/qd_comm_io.h"
#include "device/qd_dv_interface.h"
#include "device/qd_io_frames.h"
#include "sim/sim_server.h"
#include "sim/tests/sim_test_env.h"

namespace {

class SimSocket : public SimTestEnv {
 protected:
  // Serves a simulated scanner on a thread of this process.
  std::shared_ptr<SimDevice> ServeInThread(const std::string& name) {
    QdIoSettings s;
    s.simulatorSocket = name;
    QdCommIo_SetSettings(s);
    auto device = std::make_shared<SimDevice>();
    server_ = std::make_unique<SimServer>(device);
    EXPECT_TRUE(server_->Listen(QdCommIo_SimulatorSocketPath()));
    thread_ = std::thread([this] { server_->Run(false); });
    return device;
  }
  void TearDown() override {
    if (server_) server_->Stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    SimTestEnv::TearDown();
  }
  std::unique_ptr<SimServer> server_;
  std::thread thread_;
};

TEST_F(SimSocket, FramesKeepTheirBoundariesOverTheSocket) {
  auto device = ServeInThread("sim-a");
  HQDIO port = nullptr;
  int32_t type = QDIO_DEVICE_PIPE;
  ASSERT_EQ(QdCommIo_OpenDevice(&port, &type), 0);
  EXPECT_EQ(type, QDIO_DEVICE_PIPE);
  uint32_t n = 2;
  ASSERT_EQ(QdCommIo_SendData(port, "ST", &n, 500), 0);
  char buf[512];
  uint32_t len = sizeof buf;
  ASSERT_EQ(QdCommIo_RecvData(port, buf, &len, 5000), 0);
  EXPECT_EQ(std::string(buf, len), "\x06" "0");  // the acknowledgement alone, not the response with it
  len = sizeof buf;
  ASSERT_EQ(QdCommIo_RecvData(port, buf, &len, 5000), 0);
  EXPECT_EQ(std::string(buf, len), "ST000");
  device->PushFrame(std::string(100000, 'i'));  // a large frame arrives whole
  std::vector<char> big(100000);
  len = static_cast<uint32_t>(big.size());
  ASSERT_EQ(QdCommIo_RecvData(port, big.data(), &len, 5000), 0);
  EXPECT_EQ(len, 100000u);
  len = sizeof buf;
  EXPECT_EQ(QdCommIo_RecvData(port, buf, &len, 50), QDIO_STS_WAIT_TIMEOUT);
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
  // The scanner saw the command; "Disconnect" ends the connection and is not a command.
  EXPECT_EQ(device->WithScanner([](SimScanner& s) { return s.CommandLog(); }), std::vector<std::string>{"ST"});

  // The server takes the next connection.
  ASSERT_EQ(QdCommIo_OpenDevice(&port, &type), 0);
  n = 2;
  ASSERT_EQ(QdCommIo_SendData(port, "CE", &n, 500), 0);
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
  for (int i = 0; i < 500 && device->WithScanner([](SimScanner& s) { return s.CommandLog().size(); }) < 2; ++i)
    platform::Sleep(10);
  EXPECT_EQ(device->WithScanner([](SimScanner& s) { return s.CommandLog().size(); }), 2u);
}

TEST_F(SimSocket, ReplyLongerThanTheReadBreaksThePortAndTheNextHostStartsClean) {
  auto device = ServeInThread("sim-long");
  HQDIO port = nullptr;
  int32_t type = QDIO_DEVICE_PIPE;
  ASSERT_EQ(QdCommIo_OpenDevice(&port, &type), 0);
  char buf[1024];
  uint32_t len = sizeof buf;
  uint32_t n = 2;
  ASSERT_EQ(QdCommIo_SendData(port, "CE", &n, 500), 0);  // once answered, the server serves this host
  ASSERT_EQ(QdCommIo_RecvData(port, buf, &len, 5000), 0);
  len = sizeof buf;
  ASSERT_EQ(QdCommIo_RecvData(port, buf, &len, 5000), 0);
  device->PushFrame(std::string(2000, 'r'));  // longer than a response buffer
  device->PushFrame("tail");
  len = sizeof buf;
  EXPECT_EQ(QdCommIo_RecvData(port, buf, &len, 5000), QDIO_STS_EXECUTE_ERR);
  EXPECT_EQ(port->lastError, static_cast<uint32_t>(EOVERFLOW));
  len = sizeof buf;
  EXPECT_EQ(QdCommIo_RecvData(port, buf, &len, 100), QDIO_STS_NONE_DEVICE);
  n = 2;
  EXPECT_EQ(QdCommIo_SendData(port, "ST", &n, 500), QDIO_STS_NONE_DEVICE);
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);

  // Replies the last host left behind, or that wait while nobody is
  // connected, never reach the next host: its first read is the answer to
  // its own command.
  device->PushFrame("stale");
  ASSERT_EQ(QdCommIo_OpenDevice(&port, &type), 0);
  n = 2;
  ASSERT_EQ(QdCommIo_SendData(port, "ST", &n, 500), 0);
  len = sizeof buf;
  ASSERT_EQ(QdCommIo_RecvData(port, buf, &len, 5000), 0);
  EXPECT_EQ(std::string(buf, len), "\x06" "0");
  len = sizeof buf;
  ASSERT_EQ(QdCommIo_RecvData(port, buf, &len, 5000), 0);
  EXPECT_EQ(std::string(buf, len), "ST000");
  EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
}

TEST_F(SimSocket, StoppedSimulatorWithAFullQueueAnswersWithinTheOpenTime) {
  // A stopped program takes no connection; once its listen queue is full a
  // blocking connect would wait for good.
  ASSERT_TRUE(StartSimulatorProgram("sim-stopped"));
  const int pid = children_.back();
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  int busy = 0;
  for (int i = 0; i < 8; ++i) {
    HQDDV dev = nullptr;
    uint64_t start = platform::GetTickCount64();
    int32_t status = QdDv_OpenSingleRetry(&dev);
    EXPECT_LT(platform::GetTickCount64() - start, 500u) << i;
    if (status == 0) {
      EXPECT_EQ(QdDv_Close(dev), 0);
    } else {
      EXPECT_EQ(status, QDIO_STS_USED_DEVICE) << i;
      ++busy;
    }
  }
  EXPECT_GE(busy, 2);
  HQDDV dev = nullptr;
  uint64_t start = platform::GetTickCount64();
  EXPECT_EQ(QdDv_OpenSingle(&dev), QDIO_STS_USED_DEVICE);  // retried for its 1000 ms, then given up
  uint64_t took = platform::GetTickCount64() - start;
  EXPECT_GE(took, 1000u);
  EXPECT_LT(took, 3000u);
  kill(pid, SIGCONT);
}

TEST_F(SimSocket, DeadSimulatorIsNoDevice) {
  // The program was killed: its socket file stays, nobody listens.
  ASSERT_TRUE(StartSimulatorProgram("sim-dead"));
  const int pid = children_.back();
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  Reap(pid);
  ASSERT_TRUE(platform::FileExists(QdCommIo_SimulatorSocketPath()) ||
              access(QdCommIo_SimulatorSocketPath().c_str(), F_OK) == 0);
  HQDDV dev = nullptr;
  EXPECT_EQ(QdDv_OpenSingle(&dev), QDIO_STS_NONE_DEVICE);
  HQDIO port = nullptr;
  int32_t type = QDIO_DEVICE_PIPE;
  EXPECT_EQ(QdCommIo_OpenDevice(&port, &type), QDIO_STS_NONE_DEVICE);
  EXPECT_FALSE(LogExists());
}

TEST_F(SimSocket, SocketOnlyWhenTheSettingsNameIt) {
  HQDIO port = nullptr;
  int32_t type = QDIO_DEVICE_PIPE;
  EXPECT_EQ(QdCommIo_OpenDevice(&port, &type), QDIO_STS_NONE_DEVICE);
  // A socket file that nobody listens on is no device either.
  QdIoSettings s;
  s.simulatorSocket = "dead";
  QdCommIo_SetSettings(s);
  std::string path = QdCommIo_SimulatorSocketPath();
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  EXPECT_EQ(QdCommIo_OpenDevice(&port, &type), QDIO_STS_NONE_DEVICE);
  EXPECT_FALSE(LogExists());
}

TEST_F(SimSocket, SimulatorProgramServesAsTheScannerType) {
  ASSERT_TRUE(StartSimulatorProgram("sim-prog"));
  for (int round = 0; round < 2; ++round) {
    HQDIO port = nullptr;
    int32_t type = 5;  // the simulator answers as the device interface's type
    ASSERT_EQ(QdCommIo_OpenDevice(&port, &type), 0) << round;
    EXPECT_EQ(type, 5);
    HQDIO second = nullptr;
    int32_t pipe = QDIO_DEVICE_PIPE;
    EXPECT_EQ(QdCommIo_OpenDevice(&second, &pipe), QDIO_STS_USED_DEVICE);  // the same socket
    uint32_t n = 2;
    EXPECT_EQ(QdCommIo_SendData(port, "ST", &n, 1000), 0);
    EXPECT_EQ(QdCommIo_CloseDevice(port), 0);
  }
}

}  // namespace

namespace {

TEST_F(SimSocket, DeviceInterfaceThroughTheSimulatorProgram) {
  ASSERT_TRUE(StartSimulatorProgram("sim-dv"));
  HQDDV dev = nullptr;
  ASSERT_EQ(QdDv_OpenSingle(&dev), 0);
  // The other process may be scheduled late on a busy machine: the
  // acknowledgement gets more than the scanner's 500 ms here.
  dev->channel.ackTimeout = 5000;
  QD_DV_INFO info{};
  EXPECT_EQ(QdDv_GetInfo(dev, &info), 0);
  EXPECT_EQ(std::string(info.szSerialNo, 9), "K47000123");
  tag_QD_DV_RW31_CONF conf = {0, 0, 0, 0, 0, 0, 1, 1};
  EXPECT_EQ(QdDv_SetConf(dev, &conf), 0);
  EXPECT_EQ(QdDv_ReqSetConf(dev), 0);
  EXPECT_EQ(dev->shade[1].nCount, 3744);
  uint8_t st = 0;
  EXPECT_EQ(QdDv_ReqGetStatus(dev, &st), 0);
  EXPECT_EQ(QdCd_ReqScan(dev, nullptr), 0x20016630);  // the program's feeder is empty
  EXPECT_EQ(QdDv_Close(dev), 0);
}

}  // namespace

namespace {

// Runs f in a child process as the user "nobody"; returns its exit code
// (-1 when it did not exit). f must not allocate: the parent has threads.
template <class F>
int RunAsNobody(F&& f) {
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
    _exit(f());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

sockaddr_un UnixAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

TEST_F(SimSocket, PeersOfAnotherUserAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  // A folder that the other user can reach (the runtime folder is private).
  char tmpl[] = "/tmp/qdpeerXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string folder = tmpl;
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);

  // The simulator serves no host of another user: it closes the connection
  // unanswered and its scanner never sees the command.
  const std::string path = folder + "/sim";
  auto device = std::make_shared<SimDevice>();
  SimServer server(device);
  ASSERT_TRUE(server.Listen(path));
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  std::thread serving([&] { server.Run(false); });
  const sockaddr_un addr = UnixAddress(path);
  const std::string frame = QdEncodeFrame("ST", 2);
  int code = RunAsNobody([&] {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return 91;
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // The server may already have hung up: the send may fail.
    (void)send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    char reply[64];
    return read(fd, reply, sizeof reply) <= 0 ? 0 : 93;  // closed without a reply
  });
  server.Stop();
  serving.join();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(device->WithScanner([](SimScanner& s) { return s.CommandLog().empty(); }));

  // The transport opens no simulator socket of another user.
  const std::string foreign = folder + "/foreign";
  const sockaddr_un foreignAddr = UnixAddress(foreign);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t owner = fork();
  if (owner == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&foreignAddr), sizeof foreignAddr) != 0 ||
        listen(fd, 4) != 0)
      _exit(91);
    char go = 1;
    if (write(ready[1], &go, 1) != 1) _exit(92);
    for (;;) pause();
  }
  ASSERT_GT(owner, 0);
  close(ready[1]);
  char go = 0;
  EXPECT_EQ(read(ready[0], &go, 1), 1);
  close(ready[0]);
  int err = 0;
  EXPECT_EQ(QdIo_OpenSocketLink(foreign, &err), nullptr);
  EXPECT_EQ(err, EACCES);
  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);
  platform::DeleteTree(folder);
}

}  // namespace
