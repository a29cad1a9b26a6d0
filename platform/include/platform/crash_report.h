// Crash reports of processor faults and aborts. A fault is a bug and is
// never turned into an exception; the handlers only leave a trace: they
// run on an alternate signal stack, use async-signal-safe calls only, write
// the report into the process's report buffer, into a report file and to
// the system log, hand the signal on to the handler the host program had
// installed, and then let the process die of the same signal (with a core
// dump where enabled). A fault inside the handlers ends the process with
// the default action instead of looping.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

struct CrashReportSetup {
  // The name the report goes under: in the file name and the system log.
  const char* source = "crash";
  // The process's report buffer: the text before *position (the list of
  // libraries) stays, the report is written from *position on. Optional.
  char* buffer = nullptr;
  size_t size = 0;
  char* const* position = nullptr;
};

// Installs the handlers of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT
// once per process (later calls do nothing) and gives the calling thread
// an alternate signal stack. The setup is copied.
void InstallCrashReport(const CrashReportSetup& setup);

// Gives the calling thread an alternate signal stack unless it has one,
// so that a fault from a stack overflow can still be reported.
void EnsureAlternateSignalStack();

// The folder of the report files: $XDG_STATE_HOME/lumidesk/crash (by
// default ~/.local/state/lumidesk/crash), made with mode 0700; the private
// temporary folder when that cannot be made. A report is named
// "<source>-crash-<process id>-<seconds since 1970>.txt".
std::string CrashReportFolder();

}  // namespace platform
