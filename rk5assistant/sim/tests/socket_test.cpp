#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "device/qd_cd_commands.h"
#include "device/qd_comm_io.h"
#include "device/qd_dv_interface.h"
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
  len = 4;
  ASSERT_EQ(QdCommIo_RecvData(port, buf, &len, 5000), 0);
  EXPECT_EQ(std::string(buf, len), "ST00");
  len = sizeof buf;
  ASSERT_EQ(QdCommIo_RecvData(port, buf, &len, 5000), 0);
  EXPECT_EQ(std::string(buf, len), "0");  // the rest of the response frame
  device->PushFrame(std::string(100000, 'i'));  // a large frame arrives whole
  len = sizeof buf;
  size_t total = 0;
  while (total < 100000 && QdCommIo_RecvData(port, buf, &len, 5000) == 0) {
    total += len;
    len = sizeof buf;
  }
  EXPECT_EQ(total, 100000u);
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

TEST_F(SimSocket, SocketOnlyWhenTheSettingsNameIt) {
  HQDIO port = nullptr;
  int32_t type = QDIO_DEVICE_PIPE;
  EXPECT_EQ(QdCommIo_OpenDevice(&port, &type), QDIO_STS_NONE_DEVICE);
  // A socket file that nobody listens on stops the search with a logged error.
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
  EXPECT_EQ(QdCommIo_OpenDevice(&port, &type), QDIO_STS_EXECUTE_ERR);
  EXPECT_NE(LogText().find(":Status=0x20210001:"), std::string::npos);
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
