// Event log (syslog) and starting of programs with an argument vector.
#pragma once
#include <string>
#include <vector>

namespace platform {

enum class EventType { Error, Warning, Information };
// Writes one entry under the given source name.
void ReportEventLog(const std::string& source, EventType type, const std::string& text);

// Starts a program without a shell. Returns the process id, or -1.
// The program is found on PATH only when it has no "/" in its name.
int SpawnProcess(const std::vector<std::string>& argv);
// Waits for a started process; returns its exit code, or -1.
int WaitProcess(int pid);
// Opens a file or folder with the desktop's default handler (xdg-open).
bool OpenWithDesktop(const std::string& path);

}  // namespace platform
