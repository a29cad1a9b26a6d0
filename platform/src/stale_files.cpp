// Work files tagged with the process that made them, and the removal of
// those whose process is gone: a process that is killed cannot clean up
// after itself, so the next one does. A folder may be shared by several
// machines (a home folder on a network share) and outlives a reboot (the
// configuration folder): the tag names the machine (its machine id) and
// its boot too. Entries of this boot are gone with their writers when they
// were made by dead processes of this process-id space; entries of another
// boot of this machine once they are a day old (a machine id may be shared
// by copies of one installation, a day is longer than any write); another
// machine's entries stay.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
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

// Letters and digits of a text only ("0" when none), so that a tag's
// fields never hold the "-" that ends them.
std::string TagField(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out.empty() ? std::string("0") : out;
}

// A machine id: 32 hexadecimal digits.
bool IsMachineId(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The machine id ("0" when none can be read), which differs from machine
// to machine where host names may not ("localhost", "debian").
const std::string& MachineTag() {
  static const std::string tag = [] {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      std::string id;
      std::getline(std::ifstream(file), id);
      if (IsMachineId(id)) return id;
    }
    return std::string("0");
  }();
  return tag;
}

// The boot id differs from boot to boot.
const std::string& BootTag() {
  static const std::string tag = [] {
    std::string id;
    std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), id);
    return TagField(id);
  }();
  return tag;
}

// The fields of a tag after the prefix: "<pid>-<space>-<machine>-<boot>-"
// (earlier versions wrote the host name's letters and digits in place of
// the machine id), or in the form of older versions
// "<pid>-<space>-<system>-" (boot id or host name) without the machine;
// the rest of a name (mkstemp's letters, a suffix) holds no "-".
struct Tag {
  long pid = 0;
  std::string space, machine, boot;
  bool earlierForm = false;
};

// Reads a field ended by "-" at `at`; false when there is none.
bool Field(const std::string& name, size_t* at, std::string* field, bool digits) {
  const size_t end = name.find('-', *at);
  if (end == std::string::npos || end == *at || end - *at > 64) return false;
  for (size_t i = *at; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (digits ? !std::isdigit(c) : !std::isalnum(c)) return false;
  }
  *field = name.substr(*at, end - *at);
  *at = end + 1;
  return true;
}

bool ParseTag(const std::string& name, const std::string& prefix, Tag* tag) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  size_t at = prefix.size();
  std::string pid;
  if (!Field(name, &at, &pid, true) || pid.size() > 10 || !Field(name, &at, &tag->space, true) ||
      !Field(name, &at, &tag->machine, false))
    return false;
  tag->pid = std::stol(pid);
  tag->earlierForm = !Field(name, &at, &tag->boot, false);
  return true;
}

// A work file name made without a tag by earlier versions:
// "<prefix>XXXXXX.tmp" (mkstemp's six letters or digits).
bool UntaggedWorkFile(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 10 || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - 4, 4, ".tmp") != 0)
    return false;
  for (size_t i = prefix.size(); i < prefix.size() + 6; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

bool OlderThanADay(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && st.st_mtime < time(nullptr) - 24 * 60 * 60;
}

bool ProcessGone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

// Whether an entry of the folder is a work file whose writer is gone.
bool Stale(const std::string& folder, const std::string& name, const std::string& prefix) {
  Tag tag;
  if (!ParseTag(name, prefix, &tag)) return UntaggedWorkFile(name, prefix) && OlderThanADay(JoinPath(folder, name));
  // The form without the machine cannot tell this machine's entries from
  // another's: a day is longer than any write.
  if (tag.earlierForm) return OlderThanADay(JoinPath(folder, name));
  // Another machine's entry stays.
  if (IsMachineId(tag.machine) && MachineTag() != "0" && tag.machine != MachineTag()) return false;
  // A boot id is drawn anew at every boot: the same one means this running
  // system, whose process ids tell (in this process-id space; containers
  // sharing the folder have their own).
  if (tag.boot == BootTag() && BootTag() != "0")
    return tag.space == ProcessSpace() && tag.pid > 0 && tag.pid < 1L << 31 &&
           ProcessGone(static_cast<pid_t>(tag.pid));
  // One of another boot of this machine, or whose machine cannot be told (a
  // host name, no machine id here), goes once it is a day old.
  return OlderThanADay(JoinPath(folder, name));
}

}  // namespace

std::string ProcessTag(const std::string& prefix) {
  return prefix + std::to_string(getpid()) + "-" + ProcessSpace() + "-" + MachineTag() + "-" + BootTag() + "-";
}

namespace {
// The names a folder lists (none when it cannot be opened), read whole
// before any is acted on; the listing is closed whatever happens.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir.get())) names.emplace_back(entry->d_name);
  return names;
}
}  // namespace

void RemoveStaleTagged(const std::string& folder, const std::string& prefix) {
  for (const std::string& name : NamesIn(folder))
    if (Stale(folder, name, prefix)) DeleteTree(JoinPath(folder, name));
}

namespace {
// The process folders made, by prefix, each with the process it belongs
// to (a child made by fork makes its own); removed at a normal exit.
struct ProcessFolders {
  std::mutex lock;
  std::map<std::string, std::pair<pid_t, std::string>> made;
  ~ProcessFolders() {
    for (const auto& [prefix, folder] : made)
      if (folder.first == getpid()) DeleteTree(folder.second);
  }
};
ProcessFolders& Folders() {
  static ProcessFolders folders;
  return folders;
}
}  // namespace

namespace {
// Whether a folder made before is still there: a cleaner of the temporary
// folder (by age, or the user's) may remove it under a running process.
bool StillThere(const std::string& folder) {
  struct stat st;
  return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// A name of prefix followed by letters, digits, "-" or "_" (a unique
// name's random part) and at most a suffix of letters and digits after a
// dot.
bool UniqueName(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0) return false;
  size_t i = prefix.size();
  for (; i < name.size() && name[i] != '.'; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i])) && name[i] != '-' && name[i] != '_') return false;
  for (size_t k = i + (i < name.size() ? 1 : 0); k < name.size(); ++k)
    if (!std::isalnum(static_cast<unsigned char>(name[k]))) return false;
  return i >= prefix.size() + 6;
}
}  // namespace

void RemoveDayOldUntagged(const std::string& folder, const std::string& prefix) {
  for (const std::string& name : NamesIn(folder)) {
    if (!UniqueName(name, prefix)) continue;
    struct stat st;
    const std::string path = JoinPath(folder, name);
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && OlderThanADay(path)) unlink(path.c_str());
  }
}

std::string ProcessTempFolder(const std::string& prefix) {
  ProcessFolders& folders = Folders();
  std::lock_guard<std::mutex> hold(folders.lock);
  auto& entry = folders.made[prefix];
  if (entry.first == getpid() && !entry.second.empty() && StillThere(entry.second)) return entry.second;
  const std::string temp = GetPrivateTempFolder();
  if (temp.empty()) return {};
  RemoveStaleTagged(temp, prefix);
  const std::string folder = JoinPath(temp, ProcessTag(prefix) + "work");
  if (!MakePrivateFolder(folder)) return {};
  entry = {getpid(), folder};
  return folder;
}

}  // namespace platform
