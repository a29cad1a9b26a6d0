// syslog and posix_spawn.
#include "platform/system.h"

#include <spawn.h>
#include <sys/wait.h>
#include <syslog.h>

#include <cerrno>

extern char** environ;

namespace platform {

void ReportEventLog(const std::string& source, EventType type, const std::string& text) {
  int priority = type == EventType::Error ? LOG_ERR : type == EventType::Warning ? LOG_WARNING : LOG_INFO;
  // openlog may keep the pointer rather than a copy, so source has to live until closelog.
  openlog(source.c_str(), LOG_PID, LOG_USER);
  // The text goes in through "%s" so that percent signs in it aren't taken as formats.
  syslog(priority, "%s", text.c_str());
  closelog();
}

int SpawnProcess(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  // The pointers borrow argv's strings, which outlive the spawn call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // As in a shell, a name without a slash is looked up in PATH.
  int rc = argv[0].find('/') == std::string::npos
               ? posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ)
               : posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
  return rc == 0 ? static_cast<int>(pid) : -1;
}

int WaitProcess(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OpenWithDesktop(const std::string& path) {
  if (path.empty()) return false;
  // True means the opener was started, not that it opened the path.
  return SpawnProcess({"xdg-open", path}) > 0;
}

}  // namespace platform
