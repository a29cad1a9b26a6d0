// The programs' error log: one time-stamped line per entry, appended to
// "<module base name>.log" in the user's state folder (platform::
// GetStateFolder, beside the crash reports; an installed program's folder
// is read-only); "<module base name>.ini" beside the module turns it off
// with [ErrorLog] Enable=0. The log is cut back to
// its last 81920 bytes once it grows beyond 102400 bytes. Entries of all
// threads and processes are serialised, so none is lost. A symbolic link or
// anything but a regular file at the log path receives nothing.
#pragma once
#include <string>
#include "platform/wintypes.h"

// The invalid-handle value: a call with it logs nothing.
inline HMODULE const QD_INVALID_MODULE = reinterpret_cast<HMODULE>(~static_cast<uintptr_t>(0));

// Formats the text (at most 255 characters), puts the time stamp
// "[#YYYY/MM/DD hh:mm:ss.mmm]" in front (the whole line again at most 255
// characters) and appends it. A null module stands for the running program;
// any other value is an address inside the module, or a handle made by
// ErrorLog_ModuleForPath.
void WriteErrorLog(HMODULE module, const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
// Appends one finished line and a CR LF. Returns 0. Never changes errno,
// never throws (a line that cannot have its memory is dropped).
int WriteErrorLogFile(HMODULE module, const char* line) noexcept;

// A module handle that stands for the module file at the given absolute path
// (the log and switch files are then beside that path, not in the state
// folder). Handles live as
// long as the process.
HMODULE ErrorLog_ModuleForPath(const std::string& modulePath);
// The full file name of the module a handle stands for; empty when unknown.
std::string ErrorLog_ModuleFileName(HMODULE module);
