// Real faults after the engine's start-up, each in a program of its own:
// the program dies of its own signal and leaves one report file that
// names the signal, the fault, the thread and the faulting function with
// its module and offset. A handler the program had installed still gets
// the fault, and a fault inside a handler ends the program at once.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"

namespace {

struct ProbeRun {
  int signal = 0;  // 0 when the program did not die of a signal
  std::vector<std::string> reports;  // the texts of the report files
  std::vector<std::string> leftovers;  // other files in the report folder
};

// Runs the probe with its own state folder, without the sanitizers' fault
// handlers and without core files; gives up after 30 seconds.
ProbeRun RunProbe(const std::string& fault, const std::string& state, const std::string& marker = "") {
  ProbeRun run;
  const pid_t child = ::fork();
  if (child == 0) {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    ::setenv("ASAN_OPTIONS",
             "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0", 1);
    std::vector<const char*> argv = {CRASH_PROBE, fault.c_str()};
    if (!marker.empty()) argv.push_back(marker.c_str());
    argv.push_back(nullptr);
    ::execv(CRASH_PROBE, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << fault << ": the program did not end";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(state + "/lumidesk/crash", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("ocrgate-crash-" + std::to_string(child) + "-", 0) == 0 && e.path().extension() == ".txt") {
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      run.reports.push_back(text.str());
    } else {
      run.leftovers.push_back(name);
    }
  }
  return run;
}

class CrashSignals : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "crash-"); }
  void TearDown() override { platform::DeleteTree(folder_); }
  std::string folder_;
};

TEST_F(CrashSignals, AFaultLeavesAReportAndEndsWithItsSignal) {
  struct Case {
    const char* fault;
    int signal;
    const char* lines;     // the signal's line and the exception code of the report buffer
    const char* function;  // the faulting function
  };
  const Case cases[] = {
      {"null-write", SIGSEGV, "signal : 11 SIGSEGV", "ProbeNullWrite"},
      {"divide", SIGFPE, "signal : 8 SIGFPE", "ProbeDivide"},
      {"abort", SIGABRT, "signal : 6 SIGABRT", "ProbeAbort"},
  };
  const char* codes[] = {"\nex : c0000005\n", "\nex : c0000094\n", "\nex : 40000015\n"};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::string state = folder_ + "/" + c.fault;
    const ProbeRun run = RunProbe(c.fault, state);
    EXPECT_EQ(run.signal, c.signal);
    EXPECT_TRUE(run.leftovers.empty()) << run.leftovers.front();
    ASSERT_EQ(run.reports.size(), 1u);
    const std::string& report = run.reports[0];
    EXPECT_NE(report.find(c.lines), std::string::npos) << report;
    EXPECT_NE(report.find(codes[i++]), std::string::npos) << report;
    EXPECT_NE(report.find("\nthread : "), std::string::npos) << report;
    EXPECT_NE(report.find("tyrocr_crash_probe+0x"), std::string::npos) << report;  // module and offset
    EXPECT_NE(report.find(std::string("(") + c.function + "+"), std::string::npos) << report;
    if (c.signal == SIGSEGV) {
      EXPECT_NE(report.find("fault address : 0x0\n"), std::string::npos) << report;
    }
  }
}

TEST_F(CrashSignals, TheProgramsOwnHandlerStillGetsTheFault) {
  const std::string marker = folder_ + "/marker";
  const ProbeRun run = RunProbe("host-handler", folder_ + "/state", marker);
  EXPECT_EQ(run.signal, SIGSEGV);
  EXPECT_EQ(run.reports.size(), 1u);
  std::ifstream in(marker);
  std::string line;
  EXPECT_TRUE(std::getline(in, line) && line == "host");
}

TEST_F(CrashSignals, AFaultInsideAHandlerEndsTheProgram) {
  const ProbeRun run = RunProbe("fault-in-handler", folder_ + "/state");
  EXPECT_EQ(run.signal, SIGSEGV);  // the program's SIGFPE handler faulted
  ASSERT_EQ(run.reports.size(), 1u);  // the division's report only
  EXPECT_NE(run.reports[0].find("SIGFPE"), std::string::npos) << run.reports[0];
}

}  // namespace
