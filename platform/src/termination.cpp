// Termination requests: signal handlers that only record and wake, and a
// watcher thread that calls the program's callback.
#include "platform/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace platform {
namespace {

std::atomic<int> g_first{0};
int g_pipe[2] = {-1, -1};
// The handlers: 0 not yet installed, 1 installed, -1 they could not be.
std::atomic<int> g_handlers{0};
std::mutex g_mutex;
TerminationCallback g_callback;  // under g_mutex
int g_count = 0;                 // watcher thread only

// Async-signal-safe: an atomic store and a write of one byte.
void OnSignal(int signal) {
  const int saved = errno;
  int none = 0;
  g_first.compare_exchange_strong(none, signal);
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (g_pipe[1] >= 0) (void)!::write(g_pipe[1], &byte, 1);
  errno = saved;
}

void Watch() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    ++g_count;
    TerminationCallback callback;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      callback = g_callback;
    }
    if (callback) callback(byte, g_count);
  }
}

}  // namespace

void CatchTerminationRequests() {
  // The first caller installs them; the process has one thread then, or
  // WatchTermination calls under its once-flag.
  if (g_handlers.load() != 0) return;
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
    g_handlers = -1;
    return;
  }
  ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  g_handlers = 1;
}

bool WatchTermination(TerminationCallback callback) {
  static std::once_flag once;
  static bool started = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_callback = std::move(callback);
  }
  std::call_once(once, [] {
    CatchTerminationRequests();
    if (g_handlers.load() != 1) return;
    try {
      std::thread(Watch).detach();  // it takes what came before it, too
    } catch (...) {
      return;
    }
    started = true;
  });
  return started;
}

int TerminationSignal() { return g_first.load(); }

void RequestTermination(int signal) { OnSignal(signal); }

std::string TerminationSignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
  }
}

}  // namespace platform
