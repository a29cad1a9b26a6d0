// Available memory from /proc/meminfo and the memory control group of the
// process (cgroup v2 "memory.max"/"memory.current", or v1
// "memory.limit_in_bytes"/"memory.usage_in_bytes"), looked up at the
// group's own folder and, inside a container, at the mount's root.
#include "available_memory.h"
#include <algorithm>
#include <cstdio>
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

// What the group's limit leaves: limit - usage, or false without a limit.
bool GroupRoom(const std::string& folder, const char* limitFile, const char* usageFile, uint64_t* room) {
  uint64_t limit = 0, used = 0;
  if (!NumberIn(folder + "/" + limitFile, &limit) || !NumberIn(folder + "/" + usageFile, &used)) return false;
  *room = limit > used ? limit - used : 0;
  return true;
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
  // Lines of /proc/self/cgroup: "0::/path" (v2) or "N:memory:/path" (v1).
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    uint64_t room = 0;
    if (line.rfind("0::", 0) == 0) {
      std::string path = line.substr(3);
      if (GroupRoom("/sys/fs/cgroup" + path, "memory.max", "memory.current", &room) ||
          GroupRoom("/sys/fs/cgroup", "memory.max", "memory.current", &room))
        available = std::min(available, room);
    } else if (size_t at = line.find(":memory:"); at != std::string::npos) {
      std::string path = line.substr(at + 8);
      if (GroupRoom("/sys/fs/cgroup/memory" + path, "memory.limit_in_bytes", "memory.usage_in_bytes", &room) ||
          GroupRoom("/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes", &room))
        available = std::min(available, room);
    }
  }
  return available;
}
}  // namespace wjimage
