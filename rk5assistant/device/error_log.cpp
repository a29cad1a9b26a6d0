// The error log: line format, the switch, trimming and serialised appends.
#include "device/error_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <list>
#include <mutex>
#include <new>

#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/sync.h"

namespace {

constexpr size_t kLineMax = 255;          // characters of a line without the terminator
constexpr off_t kTrimAbove = 102400;      // a larger log is trimmed before the next entry
constexpr off_t kKeepWithin = 81920;      // pieces ending within this tail survive
constexpr size_t kPieceChars = 255;       // a line read takes at most this many characters

std::mutex g_logMutex;                     // serialises entries within the process
std::mutex g_registryMutex;
std::list<std::string> g_registeredPaths;  // stable addresses serve as handles

bool ReadAll(int fd, std::string* out, off_t size) {
  out->resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = pread(fd, out->data() + done, out->size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out->resize(done);
  return done == static_cast<size_t>(size);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Keeps the pieces of the file that end within its last kKeepWithin bytes.
// A piece is what one text-mode line read returns: up to and including a
// line end (CR LF counts as one character), at most kPieceChars characters.
std::string KeepTail(const std::string& file) {
  const size_t size = file.size();
  std::string kept;
  size_t pos = 0;
  while (pos < size) {
    size_t start = pos;
    size_t chars = 0;
    while (pos < size && chars < kPieceChars) {
      if (file[pos] == '\r' && pos + 1 < size && file[pos + 1] == '\n') {
        pos += 2;
        ++chars;
        break;
      }
      bool newline = file[pos] == '\n';
      ++pos;
      ++chars;
      if (newline) break;
    }
    if (static_cast<off_t>(size - pos) < kKeepWithin) kept.append(file, start, pos - start);
  }
  return kept;
}

// A link at the log path is never followed (it could make the trim cut and
// the append write any file of the user), and only a regular file is written.
void AppendLocked(const std::string& logPath, const char* line) {
  int fd = open(logPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return;
  // Unlocked and closed however the append ends (memory that runs short
  // included): a lock left held would stop the program's next line.
  struct Closer {
    int fd;
    ~Closer() {
      flock(fd, LOCK_UN);
      close(fd);
    }
  } closer{fd};
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_size > kTrimAbove) {
      std::string whole;
      if (ReadAll(fd, &whole, st.st_size)) {
        std::string kept = KeepTail(whole);
        if (ftruncate(fd, 0) == 0) {
          lseek(fd, 0, SEEK_SET);
          WriteAll(fd, kept.data(), kept.size());
        }
      }
    }
    std::string entry = line;
    entry += "\r\n";
    lseek(fd, 0, SEEK_END);
    WriteAll(fd, entry.data(), entry.size());
  }
}

}  // namespace

HMODULE ErrorLog_ModuleForPath(const std::string& modulePath) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  for (std::string& p : g_registeredPaths)
    if (p == modulePath) return &p;
  g_registeredPaths.push_back(modulePath);
  return &g_registeredPaths.back();
}

std::string ErrorLog_ModuleFileName(HMODULE module) {
  if (module == QD_INVALID_MODULE) return {};
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    for (std::string& p : g_registeredPaths)
      if (&p == module) return p;
  }
  if (!module) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  return platform::GetModulePath(module);
}

namespace {
void AppendLogLine(HMODULE module, const char* line);

bool IsRegistered(HMODULE module) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  for (std::string& p : g_registeredPaths)
    if (&p == module) return true;
  return false;
}
}  // namespace

int WriteErrorLogFile(HMODULE module, const char* line) noexcept {
  const int savedErrno = errno;
  if (module == QD_INVALID_MODULE || !line) {
    errno = savedErrno;
    return 0;
  }
  try {
    AppendLogLine(module, line);
  } catch (const std::bad_alloc&) {
    // A line that cannot have its memory is not written; the caller goes on.
  }
  errno = savedErrno;
  return 0;
}

namespace {
void AppendLogLine(HMODULE module, const char* line) {
  std::string path = ErrorLog_ModuleFileName(module);
  if (path.empty() || path.size() > MAX_PATH) return;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? path.substr(0, dot) : path;
  std::string ini = stem + ".ini";
  if (GetPrivateProfileIntA("ErrorLog", "Enable", 1, ini.c_str()) != 0) {
    // An installed program's folder is read-only: its log goes to the
    // user's state folder. A module named by path keeps it beside the path.
    std::string log = stem + ".log";
    if (!IsRegistered(module)) {
      const size_t base = stem.rfind('/');
      log = platform::JoinPath(platform::GetStateFolder(), base == std::string::npos ? log : log.substr(base + 1));
    }
    std::lock_guard<std::mutex> lock(g_logMutex);
    AppendLocked(log, line);
  }
}
}  // namespace

void WriteErrorLog(HMODULE module, const char* format, ...) noexcept {
  const int savedErrno = errno;
  if (module == QD_INVALID_MODULE || !format) return;
  char text[kLineMax + 1];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) text[0] = '\0';
  platform::SYSTEMTIME st;
  platform::GetLocalTime(&st);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[#%04d/%02d/%02d %02d:%02d:%02d.%03d]", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond, st.wMilliseconds);
  // The line is made without allocating: a log line must not fail for
  // want of memory where the caller has none.
  char line[sizeof stamp + kLineMax + 1];
  std::snprintf(line, sizeof line, "%s%s", stamp, text);
  line[kLineMax] = '\0';
  errno = savedErrno;
  WriteErrorLogFile(module, line);
}
