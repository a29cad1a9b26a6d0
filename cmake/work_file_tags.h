// Tests' names of work files as other writers tag them: a process that is
// gone, another machine, an earlier boot (see platform/stale_files.h).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/stale_files.h"

namespace worktags {

// The id of a process that ran and is gone.
inline pid_t GoneProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// Another machine's id.
inline const char* const kOtherMachine = "0123456789abcdef0123456789abcdef";

// ProcessTag(prefix) with the process id, and where given the machine or
// the boot, replaced.
inline std::string TagOf(const std::string& prefix, pid_t pid, const std::string& machine = "",
                         const std::string& boot = "") {
  const std::string mine = platform::ProcessTag(prefix);
  std::vector<std::string> field;  // pid, space, machine, boot
  for (size_t at = prefix.size(), end; (end = mine.find('-', at)) != std::string::npos; at = end + 1)
    field.push_back(mine.substr(at, end - at));
  field.resize(4);
  field[0] = std::to_string(pid);
  if (!machine.empty()) field[2] = machine;
  if (!boot.empty()) field[3] = boot;
  return prefix + field[0] + "-" + field[1] + "-" + field[2] + "-" + field[3] + "-";
}

}  // namespace worktags
