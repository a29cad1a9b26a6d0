// Available memory from /proc/meminfo and the cgroup v2 files of the
// process's own group.
#include "available_memory.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace wjimage {
namespace {
// The first number of a file (a cgroup's "max" gives none).
bool NumberIn(const std::string& path, uint64_t* value) {
  std::ifstream in(path);
  unsigned long long v = 0;
  if (!(in >> v)) return false;
  *value = v;
  return true;
}

// The folder of the process's cgroup v2 group ("0::/path" in
// /proc/self/cgroup), or empty.
std::string GroupFolder() {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("0::", 0) == 0) return "/sys/fs/cgroup" + line.substr(3);
  return std::string();
}
}  // namespace

uint64_t AvailableMemory() {
  uint64_t available = UINT64_MAX;
  std::ifstream info("/proc/meminfo");
  for (std::string line; std::getline(info, line);) {
    unsigned long long kb = 0;
    if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kb) == 1) {
      available = kb * 1024;
      break;
    }
  }
  std::string group = GroupFolder();
  uint64_t limit = 0, used = 0;
  if (!group.empty() && NumberIn(group + "/memory.max", &limit) && NumberIn(group + "/memory.current", &used))
    available = std::min(available, limit > used ? limit - used : 0);
  return available;
}
}  // namespace wjimage
