// Applications started with a job's saved files: the application record of
// the settings file and the six ways of handing the files over. Programs
// are started with an argument vector, never through a shell: the record's
// extra command-line text is split into words at blanks (double quotes keep
// blanks inside a word), each saved file is one argument. A program path
// from the settings is run only when it is an absolute path to an
// executable file; anything else counts as a missing program. Paths are
// UTF-8; the record's texts are code page 932 as stored.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_info.h"

// Launch result codes.
inline constexpr int32_t LAUNCH_STS_NO_MEMORY = 0x20432000;
inline constexpr int32_t LAUNCH_STS_NO_PROGRAM = 0x20432001;
inline constexpr int32_t LAUNCH_STS_HAND_OFF_FILE = 0x20432002;
inline constexpr int32_t LAUNCH_STS_NOT_STARTED = 0x20432003;  // the process could not be created
inline constexpr int32_t LAUNCH_STS_NO_MAIL = 0x20432004;

// How the files are handed over (AppStartingType).
enum : int {
  APP_START_EACH_IMAGE = 0,
  APP_START_ALL_IMAGES = 1,
  APP_START_WITH_LIST = 2,
  APP_START_POSTCARD = 3,
  APP_START_CARD = 4,
  APP_START_MAIL = 5,
};

// The words of an extra command-line text.
std::vector<std::string> SplitArguments(const std::string& text);
// Starts the argument vector after the executable check; 0 or a code.
// With pid the process id is given back and the caller waits for the
// process (or hands it to ReapWhenEnded); without it the process is reaped
// in the background once it ends.
int32_t RunCommandLine(const std::vector<std::string>& argv, int* pid = nullptr);
// The list file's path: the part before the last "." (of the file name)
// followed by ".ini".
std::string MakeHandOffPath(const std::string& file);
// One path a line, CR LF ended. 0 or LAUNCH_STS_HAND_OFF_FILE.
int32_t WriteListFile(const std::string& path, const std::vector<std::string>& files);
// The business-card hand-off INI. 0 or LAUNCH_STS_HAND_OFF_FILE (the
// partial file is deleted).
int32_t WriteCardHandOff(const std::string& path, const std::vector<std::string>& files, int singleSided);
// Waits, testing every 250 ms, until the file is gone or the process (when
// one is given) has ended, at most timeoutMs. True when the process ended
// (and was reaped) during the wait.
bool WaitForFileRemoval(const std::string& path, int pid, int timeoutMs);

int32_t StartAppEachImage(const std::string& program, const std::string& arguments,
                          const std::vector<std::string>& files);
int32_t StartAppAllImages(const std::string& program, const std::string& arguments,
                          const std::vector<std::string>& files);
int32_t StartAppWithList(const std::string& program, const std::string& arguments,
                         const std::vector<std::string>& files);
int32_t StartPostcardApp(const std::string& program, const std::string& arguments,
                         const std::vector<std::string>& files, int singleSided);
int32_t StartCardApp(const std::string& program, const std::string& arguments, const std::vector<std::string>& files,
                     int singleSided, int waitMs = 600000);
// A new mail with the files attached, through xdg-email.
int32_t SendByMail(const std::vector<std::string>& files);
// Opens a folder with the desktop's default handler (/usr/bin/xdg-open, the
// folder as its one argument). 0, LAUNCH_STS_NO_PROGRAM without the handler
// or for a path that is not absolute, LAUNCH_STS_NOT_STARTED.
int32_t OpenFolderInDesktop(const std::string& folder);
// The launcher of a starting type; other types fail with LAUNCH_STS_NO_PROGRAM.
int32_t StartApplication(const AppInfo& app, const std::string& program, const std::vector<std::string>& files,
                         int singleSided);
