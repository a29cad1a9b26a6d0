// Work files tagged with the process that made them, and the removal of
// those whose process is gone: a process that is killed cannot clean up
// after itself, so the next one does.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/stale_files.h"

namespace platform {
namespace {

// The process id a tagged name carries after the prefix, or 0.
pid_t TaggedProcess(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  size_t at = prefix.size();
  long pid = 0;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 1L << 31) pid = pid * 10 + (name[at++] - '0');
  if (at == prefix.size() || at >= name.size() || name[at] != '-') return 0;
  return static_cast<pid_t>(pid);
}

bool ProcessGone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string ProcessTag(const std::string& prefix) { return prefix + std::to_string(getpid()) + "-"; }

void RemoveStaleTagged(const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const pid_t pid = TaggedProcess(name, prefix);
    if (pid > 0 && ProcessGone(pid)) stale.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : stale) DeleteTree(JoinPath(folder, name));
}

}  // namespace platform
