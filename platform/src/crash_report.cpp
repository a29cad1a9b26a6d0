// Crash reports of faults (see crash_report.h). Everything the handler
// calls is async-signal-safe: it formats into static buffers, reads the
// process's mappings with open and read, writes with open, write and
// rename, logs through a datagram to /dev/log, and names symbols with
// backtrace_symbols_fd (backtrace itself is run once at installation, so
// its library is loaded before any fault).
#include "platform/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/folders.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;
constexpr int kBufferFrames = 10;  // return addresses in the report buffer
constexpr size_t kAltStackSize = 64 * 1024;

struct Installed {
  CrashReportSetup setup;
  char source[64] = {};
  char folder[1024] = {};
  struct sigaction previous[NSIG] = {};
};
Installed g_installed;
std::once_flag g_once;
std::atomic<long> g_reporter{0};  // the thread writing a report

// Text built in a fixed buffer, cut where it is full.
class Text {
 public:
  Text(char* data, size_t size) : data_(data), size_(size) { data_[0] = '\0'; }
  Text& Put(const char* s) {
    while (s != nullptr && *s != '\0' && used_ + 1 < size_) data_[used_++] = *s++;
    data_[used_] = '\0';
    return *this;
  }
  Text& Hex(uintptr_t v, int minDigits, bool upper = false) {
    char digits[2 * sizeof v + 1];
    int n = 0;
    do {
      const int d = static_cast<int>(v & 15);
      digits[n++] = static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
      v >>= 4;
    } while (v != 0 || n < minDigits);
    char out[sizeof digits + 1];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
    return Put(out);
  }
  Text& Dec(long v) {
    char digits[24];
    int n = 0;
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    char out[26];
    int at = 0;
    if (v < 0) out[at++] = '-';
    while (n > 0) out[at++] = digits[--n];
    out[at] = '\0';
    return Put(out);
  }
  const char* Data() const { return data_; }
  size_t Length() const { return used_; }

 private:
  char* data_;
  size_t size_;
  size_t used_ = 0;
};

void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// The exception code the report has always carried for the fault.
uint32_t ExceptionCode(int sig, const siginfo_t* info) {
  switch (sig) {
    case SIGSEGV: case SIGBUS: return 0xC0000005;  // access violation
    case SIGFPE: return info != nullptr && info->si_code == FPE_FLTDIV ? 0xC000008E : 0xC0000094;
    case SIGILL: return 0xC000001D;  // illegal instruction
    default: return 0x40000015;  // the program ended itself
  }
}

uintptr_t InstructionOf(const void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
  if (uc == nullptr) return 0;
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  return 0;
#endif
}

// One mapping of the process: the addresses it covers, its offset in its
// file and the file's path.
struct Mapping {
  uintptr_t start, end, offset;
  char path[256];
};

uintptr_t ParseHex(const char*& p) {
  uintptr_t v = 0;
  for (;; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') v = v * 16 + static_cast<uintptr_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v = v * 16 + static_cast<uintptr_t>(c - 'a' + 10);
    else return v;
  }
}

// Finds the file mapping that holds the address by reading /proc/self/maps
// line by line; false when there is none.
bool FindMapping(uintptr_t address, Mapping* out) {
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char block[4096];
  char line[512];
  size_t used = 0;
  bool found = false;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && !found; ++i) {
      if (block[i] != '\n') {
        if (used + 1 < sizeof line) line[used++] = block[i];
        continue;
      }
      line[used] = '\0';
      used = 0;
      // start-end perms offset dev inode path
      const char* p = line;
      const uintptr_t start = ParseHex(p);
      if (*p++ != '-') continue;
      const uintptr_t end = ParseHex(p);
      if (address < start || address >= end) continue;
      while (*p == ' ') ++p;
      while (*p != ' ' && *p != '\0') ++p;  // permissions
      while (*p == ' ') ++p;
      const uintptr_t offset = ParseHex(p);
      for (int field = 0; field < 2; ++field) {  // device, inode
        while (*p == ' ') ++p;
        while (*p != ' ' && *p != '\0') ++p;
      }
      while (*p == ' ') ++p;
      out->start = start;
      out->end = end;
      out->offset = offset;
      Text(out->path, sizeof out->path).Put(*p != '\0' ? p : "?");
      found = true;
    }
    if (found) break;
  }
  ::close(fd);
  return found;
}

// Sends the text to the system log as a warning of the source.
void SendToSystemLog(const char* text) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, "/dev/log", sizeof "/dev/log");
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    static char message[4096];
    Text m(message, sizeof message);
    m.Put("<12>").Put(g_installed.source).Put("[").Dec(::getpid()).Put("]: ").Put(text);
    ::send(fd, m.Data(), m.Length(), MSG_NOSIGNAL);
  }
  ::close(fd);
}

// Writes the report: the short form into the process's buffer after its
// library list, then buffer, details, frames and symbols into the report
// file and the buffer to the system log.
void Report(int sig, const siginfo_t* info, const void* context) {
  static void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  const uintptr_t pc = InstructionOf(context);
  int first = 0;  // the faulting frame; the handler's own frames come before it
  for (int i = 0; i < count; ++i) {
    if (reinterpret_cast<uintptr_t>(frames[i]) == pc) {
      first = i;
      break;
    }
  }

  const CrashReportSetup& setup = g_installed.setup;
  const char* listEnd = nullptr;
  if (setup.buffer != nullptr && setup.position != nullptr && *setup.position != nullptr &&
      *setup.position >= setup.buffer && *setup.position < setup.buffer + setup.size) {
    char* at = *setup.position;
    Text part(at, static_cast<size_t>(setup.buffer + setup.size - at));
    part.Put("\nex : ").Hex(ExceptionCode(sig, info), 1).Put("\nad : ").Hex(pc, 8, true).Put("\n");
    for (int i = first; i < count && i < first + kBufferFrames; ++i)
      part.Hex(reinterpret_cast<uintptr_t>(frames[i]), 8).Put("\n");
    listEnd = at;
  }

  static char details[8192];
  Text d(details, sizeof details);
  d.Put("signal : ").Dec(sig).Put(" ").Put(SignalName(sig)).Put(" (code ").Dec(info != nullptr ? info->si_code : 0);
  if (info != nullptr && info->si_code > 0)
    d.Put(")\nfault address : 0x").Hex(reinterpret_cast<uintptr_t>(info->si_addr), 1);
  else
    d.Put(")\nsent by process : ").Dec(info != nullptr ? info->si_pid : 0);
  d.Put("\ninstruction : 0x").Hex(pc, 1).Put("\nprocess : ").Dec(::getpid());
  d.Put("\nthread : ").Dec(static_cast<long>(::syscall(SYS_gettid))).Put("\nframes :\n");
  for (int i = first; i < count; ++i) {
    const auto address = reinterpret_cast<uintptr_t>(frames[i]);
    d.Put("#").Dec(i - first).Put(" 0x").Hex(address, 1);
    static Mapping mapping;
    if (FindMapping(address, &mapping))
      d.Put(" ").Put(mapping.path).Put("+0x").Hex(address - mapping.start + mapping.offset, 1);
    d.Put("\n");
  }
  d.Put("symbols :\n");

  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  static char name[1200], staging[1210];
  Text path(name, sizeof name);
  path.Put(g_installed.folder).Put("/").Put(g_installed.source).Put("-crash-").Dec(::getpid()).Put("-");
  path.Dec(static_cast<long>(now.tv_sec)).Put(".txt");
  Text part(staging, sizeof staging);
  part.Put(name).Put(".part");
  const int fd = g_installed.folder[0] != '\0' ? ::open(staging, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
  if (fd >= 0) {
    if (setup.buffer != nullptr) WriteAll(fd, setup.buffer, ::strnlen(setup.buffer, setup.size));
    WriteAll(fd, "\n", 1);
    WriteAll(fd, d.Data(), d.Length());
    if (first < count) ::backtrace_symbols_fd(frames + first, count - first, fd);
    ::fsync(fd);
    ::close(fd);
    ::rename(staging, name);
  }
  SendToSystemLog(listEnd != nullptr ? setup.buffer : d.Data());
}

// Lets the signal take its default action: restored, unblocked and raised.
void Die(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

void OnSignal(int sig, siginfo_t* info, void* context) {
  const long self = static_cast<long>(::syscall(SYS_gettid));
  long reporter = 0;
  if (!g_reporter.compare_exchange_strong(reporter, self)) {
    if (reporter != self) {  // another thread reports: let it finish first
      const timespec pause{0, 10 * 1000 * 1000};
      for (int i = 0; i < 300 && g_reporter.load() != 0; ++i) ::nanosleep(&pause, nullptr);
    }
    Die(sig);  // a fault while reporting ends the process
    return;
  }
  Report(sig, info, context);
  // Hand the signal on: the host program's handler, or the default action,
  // takes over. A fault comes back when its instruction runs again; a sent
  // signal (abort, kill) is sent again and arrives once this returns.
  ::sigaction(sig, &g_installed.previous[sig], nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

}  // namespace

std::string CrashReportFolder() {
  const std::string state = GetStateFolder();
  const std::string folder = JoinPath(state, "crash");
  return MakePrivateFolder(folder) ? folder : state;
}

void EnsureAlternateSignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  // The stack lives as long as the thread may fault, that is for good.
  void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kAltStackSize;
  if (::sigaltstack(&stack, nullptr) != 0) ::munmap(memory, kAltStackSize);
}

void InstallCrashReport(const CrashReportSetup& setup) {
  std::call_once(g_once, [&] {
    g_installed.setup = setup;
    Text(g_installed.source, sizeof g_installed.source).Put(setup.source != nullptr ? setup.source : "crash");
    Text(g_installed.folder, sizeof g_installed.folder).Put(CrashReportFolder().c_str());
    void* warm[2];
    ::backtrace(warm, 2);  // loads the unwinder now, not inside a handler
    for (int sig : kSignals) {
      struct sigaction action {};
      action.sa_sigaction = OnSignal;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      ::sigemptyset(&action.sa_mask);
      ::sigaction(sig, &action, &g_installed.previous[sig]);
    }
  });
  EnsureAlternateSignalStack();
}

}  // namespace platform
