// Fixture with a simulated scanner attached as the device interface's
// device type and opened through QdDv_OpenSingle.
#pragma once
#include "device/qd_dv_interface.h"
#include "sim/tests/sim_test_env.h"

// Opens a device handle for each test, with helpers that reach the simulated scanner behind it.
// The simulator is attached before the open, which has to find it, and the handle is closed before
// the base fixture detaches the simulator. The command and fault helpers go through WithScanner.
class ScannerTest : public SimTestEnv {
 protected:
  void SetUp() override {
    SimTestEnv::SetUp();
    sim_ = Attach(5, "scanner");
    ASSERT_EQ(QdDv_OpenSingle(&dev_), 0);
    ASSERT_NE(dev_, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp failed, so the handle may still be null.
    if (dev_) QdDv_Close(dev_);
    SimTestEnv::TearDown();
  }
  template <class F>
  auto Sim(F&& f) {
    return sim_->WithScanner(std::forward<F>(f));
  }
  std::vector<std::string> Commands() {
    return Sim([](SimScanner& s) { return s.CommandLog(); });
  }
  void ClearCommands() {
    Sim([](SimScanner& s) { s.ClearCommandLog(); });
  }
  void Fault(SimFaultKind kind, std::string command = "", std::string arg = "", int count = 0) {
    Sim([&](SimScanner& s) { s.QueueFault({kind, command, arg, count}); });
  }
  // Log lines that contain the text.
  std::vector<std::string> LogLinesWith(const std::string& text) {
    std::vector<std::string> lines;
    std::string log = LogText();
    size_t pos = 0;
    while (pos < log.size()) {
      size_t end = log.find("\r\n", pos);
      if (end == std::string::npos) end = log.size();
      std::string line = log.substr(pos, end - pos);
      if (line.find(text) != std::string::npos) lines.push_back(line);
      // After a last line without a line break this passes the log's size and ends the loop.
      pos = end + 2;
    }
    return lines;
  }

  std::shared_ptr<SimDevice> sim_;
  HQDDV dev_ = nullptr;
};
