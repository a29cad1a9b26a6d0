// A program that faults on purpose after the engine's start-up, for the
// crash report tests: crash_probe <fault> [<marker file>]. Faults:
// null-write, divide, abort; host-handler (a SIGSEGV handler of the program
// itself, installed first, writes the marker file before the null write
// ends the program); fault-in-handler (the program's own SIGFPE handler
// faults while the division by zero is handed to it).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/TYREngineCreator.h"

namespace {
const char* g_marker = nullptr;

void HostSegv(int sig) {
  const int fd = ::open(g_marker, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    [[maybe_unused]] ssize_t n = ::write(fd, "host\n", 5);
    ::close(fd);
  }
  ::signal(sig, SIG_DFL);
}

__attribute__((no_sanitize("address", "undefined"))) void HostFpeFaults(int) {
  int* volatile target = nullptr;
  *target = 2;
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}
}  // namespace

extern "C" __attribute__((visibility("default"), noinline, no_sanitize("address", "undefined"))) int ProbeNullWrite() {
  int* volatile target = nullptr;
  *target = 1;
  return 0;
}

extern "C" __attribute__((visibility("default"), noinline, no_sanitize("address", "undefined"))) int ProbeDivide(int by) {
  volatile int numerator = 7;
  return numerator / by;
}

extern "C" __attribute__((visibility("default"), noinline)) int ProbeAbort() {
  void (*volatile stop)() = std::abort;  // a plain call, so the return address stays inside
  stop();
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* fault = argv[1];
  g_marker = argc > 2 ? argv[2] : "/dev/null";
  if (std::strcmp(fault, "host-handler") == 0) Install(SIGSEGV, HostSegv);
  if (std::strcmp(fault, "fault-in-handler") == 0) Install(SIGFPE, HostFpeFaults);
  TyrOcrInitializer0();
  volatile int zero = 0;
  if (std::strcmp(fault, "divide") == 0 || std::strcmp(fault, "fault-in-handler") == 0) return ProbeDivide(zero);
  if (std::strcmp(fault, "abort") == 0) return ProbeAbort();
  return ProbeNullWrite();
}
