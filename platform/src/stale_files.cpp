// Work files tagged with the process that made them, and the removal of
// those whose process is gone: a process that is killed cannot clean up
// after itself, so the next one does. A folder may be shared by several
// machines (a home folder on a network share): the tag names the running
// system too, and only that system's own dead writers are cleaned up.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/stale_files.h"

namespace platform {
namespace {

// The process-id space of the calling process: a process id names a
// process only inside it (a container sharing the temporary folder has
// its own).
std::string ProcessSpace() {
  struct stat st;
  return stat("/proc/self/ns/pid", &st) == 0 ? std::to_string(st.st_ino) : std::string("0");
}

// The running system: its boot id (which differs from machine to machine
// and from boot to boot), else its host name; letters and digits only.
const std::string& SystemTag() {
  static const std::string tag = [] {
    std::string id;
    std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), id);
    if (id.empty()) {
      char host[256] = {};
      if (gethostname(host, sizeof host - 1) == 0) id = host;
    }
    std::string out;
    for (char c : id)
      if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    return out.empty() ? std::string("0") : out;
  }();
  return tag;
}

// The process id a tagged name of this system and process-id space carries
// after the prefix, or 0.
pid_t TaggedProcess(const std::string& name, const std::string& prefix, const std::string& owner) {
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  size_t at = prefix.size();
  long pid = 0;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 1L << 31) pid = pid * 10 + (name[at++] - '0');
  if (at == prefix.size() || at >= name.size() || name[at] != '-') return 0;
  if (name.compare(at + 1, owner.size(), owner) != 0) return 0;
  return static_cast<pid_t>(pid);
}

// "<process-id space>-<system>-": what follows the process id in the tags
// of this system's processes.
std::string Owner() { return ProcessSpace() + "-" + SystemTag() + "-"; }

bool ProcessGone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string ProcessTag(const std::string& prefix) { return prefix + std::to_string(getpid()) + "-" + Owner(); }

void RemoveStaleTagged(const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string owner = Owner();
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const pid_t pid = TaggedProcess(name, prefix, owner);
    if (pid > 0 && ProcessGone(pid)) stale.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : stale) DeleteTree(JoinPath(folder, name));
}

}  // namespace platform
