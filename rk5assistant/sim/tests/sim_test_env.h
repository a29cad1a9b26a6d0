// Test fixture for the device library and the simulated scanner: a private
// folder per test that serves as runtime folder (device locks, sockets) and
// holds the error log; attached simulated scanners and started child
// processes are removed at the end.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/error_log.h"
#include "device/qd_io_settings.h"
#include "device/qd_log.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "sim/sim_device.h"

class SimTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "qdtest");
    ASSERT_FALSE(dir_.empty());
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    QdLog_SetModule(ErrorLog_ModuleForPath(platform::JoinPath(dir_, "rk5test")));
    QdCommIo_SetSettings(QdIoSettings{});
  }
  void TearDown() override {
    for (int pid : children_) {
      kill(pid, SIGTERM);
      platform::WaitProcess(pid);
    }
    for (const std::string& p : attached_) QdIo_DetachVirtualDevice(p);
    QdLog_SetModule(nullptr);
    QdCommIo_SetSettings(QdIoSettings{});
    platform::DeleteTree(dir_);
  }

  std::shared_ptr<SimDevice> Attach(int type, const std::string& name, std::unique_ptr<SimScanner> scanner = nullptr) {
    std::string path;
    auto device = SimAttachDevice(type, name, &path, std::move(scanner));
    attached_.push_back(path);
    return device;
  }
  std::string Path(const std::string& name) const { return platform::JoinPath(dir_, name); }
  std::string LogText() const {
    std::string text;
    platform::ReadWholeFile(Path("rk5test.log"), &text);
    return text;
  }
  bool LogExists() const { return platform::FileExists(Path("rk5test.log")); }
  // Starts a program of the build's bin folder; the fixture ends it.
  int Spawn(std::vector<std::string> argv) {
    argv[0] = platform::JoinPath(platform::GetProgramFolder(), argv[0]);
    int pid = platform::SpawnProcess(argv);
    if (pid > 0) children_.push_back(pid);
    return pid;
  }
  // Waits (generously) for a file to appear.
  static bool WaitForFile(const std::string& path, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 10) {
      if (platform::FileExists(path) || access(path.c_str(), F_OK) == 0) return true;
      platform::Sleep(10);
    }
    return false;
  }
  // Ends a started child and returns its exit code.
  int Reap(int pid) {
    int code = platform::WaitProcess(pid);
    std::erase(children_, pid);
    return code;
  }
  // Starts the simulator program on a socket in the runtime folder and points
  // the settings at it.
  bool StartSimulatorProgram(const std::string& socketName) {
    QdIoSettings s;
    s.simulatorSocket = socketName;
    QdCommIo_SetSettings(s);
    if (Spawn({"rk5scannersim", "--socket", socketName, "--keep-parent"}) <= 0) return false;
    return WaitForFile(QdCommIo_SimulatorSocketPath());
  }

  std::string dir_;
  std::vector<std::string> attached_;
  std::vector<int> children_;
};
