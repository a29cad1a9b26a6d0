// Available memory from /proc/meminfo and the memory control groups of the
// process (cgroup v2 "memory.max"/"memory.current"/"memory.stat", or v1
// "memory.limit_in_bytes"/"memory.usage_in_bytes"/"memory.stat"). A group's
// usage counts the file pages it has cached, which the kernel gives back
// when the group needs them: they are room, not use. Every group from the
// process's own up to the root of the hierarchy as it is mounted (inside a
// container, the container's own) may set a limit; the smallest room
// counts.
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

// The sum of the named counters of a group's "memory.stat".
uint64_t StatSum(const std::string& path, const char* first, const char* second) {
  std::ifstream in(path);
  uint64_t sum = 0;
  std::string key;
  unsigned long long value = 0;
  while (in >> key >> value)
    if (key == first || key == second) sum += value;
  return sum;
}

struct Hierarchy {
  const char* limitFile;
  const char* usageFile;
  const char* activeFile;  // counters of memory.stat for the cached file pages
  const char* inactiveFile;
};
constexpr Hierarchy kV2{"memory.max", "memory.current", "active_file", "inactive_file"};
// Version 1: the "total_" counters cover the group's children, as its usage does.
constexpr Hierarchy kV1{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_active_file", "total_inactive_file"};

// What a group's limit leaves: limit - (usage - cached file pages), or
// false without a limit.
bool GroupRoom(const std::string& folder, const Hierarchy& h, uint64_t* room) {
  uint64_t limit = 0, used = 0;
  if (!NumberIn(folder + "/" + h.limitFile, &limit) || !NumberIn(folder + "/" + h.usageFile, &used)) return false;
  used -= std::min(used, StatSum(folder + "/memory.stat", h.activeFile, h.inactiveFile));
  *room = limit > used ? limit - used : 0;
  return true;
}

// The smallest room left by the limits of the group at `path` below the
// mounted hierarchy `base` and of its ancestors up to `base`.
uint64_t HierarchyRoom(const std::string& base, std::string path, const Hierarchy& h) {
  uint64_t smallest = UINT64_MAX;
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    uint64_t room = 0;
    if (GroupRoom(base + (path == "/" ? std::string() : path), h, &room)) smallest = std::min(smallest, room);
    const size_t slash = path.rfind('/');
    if (path.empty() || path == "/" || slash == std::string::npos) break;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return smallest;
}
}  // namespace

uint64_t AvailableMemoryUnder(const std::string& root) {
  uint64_t available = UINT64_MAX;
  std::ifstream info(root + "/proc/meminfo");
  for (std::string line; std::getline(info, line);) {
    unsigned long long kb = 0;
    if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kb) == 1) {
      available = kb * 1024;
      break;
    }
  }
  // Lines of /proc/self/cgroup: "0::/path" (v2) or "N:memory:/path" (v1).
  std::ifstream groups(root + "/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    if (line.rfind("0::", 0) == 0) {
      available = std::min(available, HierarchyRoom(root + "/sys/fs/cgroup", line.substr(3), kV2));
    } else if (size_t at = line.find(":memory:"); at != std::string::npos) {
      available = std::min(available, HierarchyRoom(root + "/sys/fs/cgroup/memory", line.substr(at + 8), kV1));
    }
  }
  return available;
}

uint64_t AvailableMemory() { return AvailableMemoryUnder(""); }

}  // namespace wjimage
