// The permission bits of files written to replace a user's file.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "file_calls.h"
#include "platform/files.h"

namespace platform {
namespace {

// The process's umask as the kernel tells it in the process's status; -1
// where it does not (no /proc, as in some chroots and containers).
int StatusUmask() {
  std::FILE* status = std::fopen(calls::ProcessStatusFile(), "re");
  if (status == nullptr) return -1;
  char line[256];
  unsigned mask = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof(line), status) != nullptr)
    found = std::strncmp(line, "Umask:", 6) == 0 && std::sscanf(line + 6, "%o", &mask) == 1;
  std::fclose(status);
  return found ? static_cast<int>(mask & 0777) : -1;
}

// The permission bits a new file in the folder of `path` gets, read from a
// file without a name made there, which goes when it is closed: the kernel
// gives it the asked 0666 less the umask (or what the folder's default
// access list gives in its place, as it does to any file made there). -1
// where the folder makes no such files.
int NewFileModeBeside(const std::string& path) {
  char folder[PATH_MAX];
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    std::strcpy(folder, ".");
  } else {
    const size_t length = slash == 0 ? 1 : slash;
    if (length >= sizeof(folder)) return -1;
    std::memcpy(folder, path.data(), length);
    folder[length] = '\0';
  }
  const int fd = ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st;
  const int mode = ::fstat(fd, &st) == 0 ? static_cast<int>(st.st_mode & 0666) : -1;
  ::close(fd);
  return mode;
}

}  // namespace

// The umask is never set to read it: setting it back leaves a moment in
// which a file that another thread makes gets the wrong mode (0666 where it
// was set to 0). Where neither the status nor a file made in the folder
// tells it, a new file stays private.
unsigned ModeForReplacement(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 0777;
  if (const int mask = StatusUmask(); mask >= 0) return 0666 & ~static_cast<unsigned>(mask);
  if (const int mode = NewFileModeBeside(path); mode >= 0) return static_cast<unsigned>(mode);
  return 0600;
}

}  // namespace platform
