// Tests' names of work files as other writers tag them: a process that is
// gone, another host, an earlier boot (see platform/stale_files.h).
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

// ProcessTag(prefix) with the process id, and where given the host or the
// boot, replaced.
inline std::string TagOf(const std::string& prefix, pid_t pid, const std::string& host = "",
                         const std::string& boot = "") {
  const std::string mine = platform::ProcessTag(prefix);
  std::vector<std::string> field;  // pid, space, host, boot
  for (size_t at = prefix.size(), end; (end = mine.find('-', at)) != std::string::npos; at = end + 1)
    field.push_back(mine.substr(at, end - at));
  field.resize(4);
  field[0] = std::to_string(pid);
  if (!host.empty()) field[2] = host;
  if (!boot.empty()) field[3] = boot;
  return prefix + field[0] + "-" + field[1] + "-" + field[2] + "-" + field[3] + "-";
}

}  // namespace worktags
