// The permission bits of files written to replace a user's file.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/files.h"

namespace platform {
namespace {

// The process's umask. The kernel tells it without changing it; where it
// does not (no /proc), it is read by setting and restoring it under a lock.
mode_t CurrentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof(line), status) != nullptr)
      found = std::strncmp(line, "Umask:", 6) == 0 && std::sscanf(line + 6, "%o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

}  // namespace

unsigned ModeForReplacement(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 0777;
  return 0666 & ~CurrentUmask();
}

}  // namespace platform
