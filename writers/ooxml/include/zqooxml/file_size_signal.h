// SIGXFSZ for code that writes users' files on its caller's thread: where
// nobody has chosen what the signal does (its default ends the process),
// it is ignored, so that a write past the process's file-size limit fails
// with EFBIG and is reported like any failed write; a host that set its own
// handling keeps it. Header-only, for the Office writers and the
// conversion driver alike.
#pragma once
#include <csignal>

inline void IgnoreDefaultFileSizeSignal() {
  struct sigaction current {};
  if (sigaction(SIGXFSZ, nullptr, &current) != 0) return;
  if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}
