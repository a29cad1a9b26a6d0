// Starting a job's application with the saved files.
#include "job/app_launch.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "job/child_reaper.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/system.h"

namespace {

// True once the started process has ended (it is reaped then).
bool Exited(int pid) {
  // waitpid gives 0 while the child still runs and -1 when it is no child of this process, and
  // both count as not ended here. After true the pid is used up and must not be handed to
  // ReapWhenEnded.
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // The regular-file test matters because a directory can pass X_OK too. stat follows symbolic
  // links, so a link to a program is accepted.
  return !path.empty() && path[0] == '/' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> Words(const std::string& program, const std::string& arguments) {
  // The program path is one element even when it contains blanks; only the arguments text is
  // split.
  std::vector<std::string> argv = {program};
  for (std::string& w : SplitArguments(platform::Cp932ToUtf8(arguments))) argv.push_back(std::move(w));
  return argv;
}

// The list-file launchers: program, " /lumidesk" and a side switch when
// there is a list, the arguments, the list path.
int32_t StartWithList(const std::string& program, const std::string& arguments, const std::vector<std::string>& files,
                      const char* sideSwitch) {
  // Tested before the list is written, so a missing program leaves no list file behind.
  if (program.empty()) return LAUNCH_STS_NO_PROGRAM;
  std::string list;
  if (!files.empty()) {
    // The list lies beside the first saved file: files[0] "/out/scan.jpg" gives "/out/scan.ini".
    list = MakeHandOffPath(files[0]);
    if (const int32_t rc = WriteListFile(list, files); rc != 0) return rc;
  }
  std::vector<std::string> argv = {program};
  if (!list.empty()) {
    // Both switches go in only when there is a list; without files the program gets just its own
    // arguments.
    argv.push_back("/lumidesk");
    if (sideSwitch) argv.push_back(sideSwitch);
  }
  for (std::string& w : SplitArguments(platform::Cp932ToUtf8(arguments))) argv.push_back(std::move(w));
  if (!list.empty()) argv.push_back(list);
  return RunCommandLine(argv);
}

}  // namespace

std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  // Going byte by byte is fine for UTF-8: the bytes of a multi-byte character are all 0x80 or
  // above and never match a quote or a blank.
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      // A quote starts a word even if nothing follows, so "" yields an empty argument. Quotes may
      // also sit inside a word: a"b c"d becomes the single word ab cd.
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  // The last word has no blank after it to end it. An unclosed quote runs to the end of the text
  // and its word is still returned.
  if (inWord) words.push_back(word);
  return words;
}

int32_t RunCommandLine(const std::vector<std::string>& argv, int* pid) {
  if (argv.empty() || !IsExecutableFile(argv[0])) return LAUNCH_STS_NO_PROGRAM;
  const int started = platform::SpawnProcess(argv);
  if (started <= 0) return LAUNCH_STS_NOT_STARTED;
  // Exactly one side takes over the child: the caller through pid, or the background reaper. If
  // neither did, the ended child would stay a zombie.
  if (pid) *pid = started;
  else ReapWhenEnded(started);
  return 0;
}

std::string MakeHandOffPath(const std::string& file) {
  const size_t slash = file.rfind('/');
  const size_t dot = file.rfind('.');
  // A dot before the last slash belongs to a folder name: "/a.b/scan" becomes "/a.b/scan.ini", not
  // "/a.ini".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + ".ini";
  return file.substr(0, dot) + ".ini";
}

int32_t WriteListFile(const std::string& path, const std::vector<std::string>& files) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return LAUNCH_STS_HAND_OFF_FILE;
  bool ok = true;
  for (const std::string& file : files) ok = ok && std::fprintf(f, "%s\r\n", file.c_str()) >= 0;
  // fclose comes first in the expression so that the file is closed even after a failed write. Its
  // result counts because buffered text may reach the disk only here, where a full disk would
  // show.
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : LAUNCH_STS_HAND_OFF_FILE;
}

int32_t WriteCardHandOff(const std::string& path, const std::vector<std::string>& files, int singleSided) {
  // The chain stops at the first failed write. DoubleSide is the inverse of singleSided: a nonzero
  // singleSided stores "0".
  bool ok = platform::WriteProfileString(path, "Application", "Name", "Cardwise") &&
            platform::WriteProfileString(path, "Files", "DoubleSide", singleSided ? "0" : "1") &&
            platform::WriteProfileString(path, "Files", "Count", std::to_string(files.size()));
  // Keys count from zero: two files give Count=2 with File0 and File1, each path in double quotes.
  for (size_t n = 0; ok && n < files.size(); ++n)
    ok = platform::WriteProfileString(path, "Files", "File" + std::to_string(n), "\"" + files[n] + "\"");
  ok = ok && platform::WriteProfileString(path, "Delete", "Flag", "1");
  if (ok) return 0;
  std::remove(path.c_str());
  return LAUNCH_STS_HAND_OFF_FILE;
}

bool WaitForFileRemoval(const std::string& path, int pid, int timeoutMs) {
  // Only the 250 ms sleeps are counted, so 600000 means at most 2400 rounds. A file that is gone
  // and a timeout both end in false; in either case the process has not been reaped here.
  for (int waited = 0; waited < timeoutMs && access(path.c_str(), F_OK) == 0; waited += 250) {
    if (pid > 0 && Exited(pid)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // The process ended without removing the file, so it is removed here.
      std::remove(path.c_str());
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

int32_t StartAppAllImages(const std::string& program, const std::string& arguments,
                          const std::vector<std::string>& files) {
  if (program.empty()) return LAUNCH_STS_NO_PROGRAM;
  std::vector<std::string> argv = Words(program, arguments);
  // The paths are added after the splitting, so a blank in a path cannot break it into two
  // arguments.
  argv.insert(argv.end(), files.begin(), files.end());
  return RunCommandLine(argv);
}

int32_t StartAppEachImage(const std::string& program, const std::string& arguments,
                          const std::vector<std::string>& files) {
  // Without files the loop would start nothing; this way the program is still started once, with
  // its arguments alone.
  if (files.empty()) return StartAppAllImages(program, arguments, files);
  // The instances are not waited for and may run side by side. The first failed start ends the
  // loop; those already started keep running.
  for (const std::string& file : files)
    if (const int32_t rc = StartAppAllImages(program, arguments, {file}); rc != 0) return rc;
  return 0;
}

int32_t StartAppWithList(const std::string& program, const std::string& arguments,
                         const std::vector<std::string>& files) {
  return StartWithList(program, arguments, files, nullptr);
}

int32_t StartPostcardApp(const std::string& program, const std::string& arguments,
                         const std::vector<std::string>& files, int singleSided) {
  return StartWithList(program, arguments, files, singleSided ? "/r" : "/b");
}

int32_t StartCardApp(const std::string& program, const std::string& arguments, const std::vector<std::string>& files,
                     int singleSided, int waitMs) {
  if (program.empty()) return LAUNCH_STS_NO_PROGRAM;
  std::string handOff;
  if (!files.empty()) {
    handOff = MakeHandOffPath(files[0]);
    if (const int32_t rc = WriteCardHandOff(handOff, files, singleSided); rc != 0) return rc;
  }
  std::vector<std::string> argv = Words(program, arguments);
  // Switch and path form one argument, for example "/f=/w/temp0.ini".
  if (!handOff.empty()) argv.push_back("/f=" + handOff);
  int pid = 0;
  // Passing pid makes this function responsible for the child: WaitForFileRemoval reaps it, or it
  // goes to ReapWhenEnded.
  if (const int32_t rc = RunCommandLine(argv, &pid); rc != 0) {
    // Nobody will read the hand-off file now. The saved files stay, since they are deleted only
    // after a successful start.
    if (!handOff.empty()) std::remove(handOff.c_str());
    return rc;
  }
  // Still running after the hand-over (or never waited for): reaped once it ends.
  if (handOff.empty() || !WaitForFileRemoval(handOff, pid, waitMs)) ReapWhenEnded(pid);
  // The application has taken the files over: they are deleted, last first.
  for (size_t n = files.size(); n-- > 0;) {
    // An empty path ends the deletion: of {"a", "", "c"} only "c" is removed.
    if (files[n].empty()) break;
    std::remove(files[n].c_str());
  }
  return 0;
}

int32_t SendByMail(const std::vector<std::string>& files) {
  const std::string mailer = "/usr/bin/xdg-email";
  // Checked here as well as in RunCommandLine so that a missing mailer gets its own code.
  if (!IsExecutableFile(mailer)) return LAUNCH_STS_NO_MAIL;
  std::vector<std::string> argv = {mailer};
  for (const std::string& file : files) {
    argv.push_back("--attach");
    argv.push_back(file);
  }
  RunCommandLine(argv);  // the user completes or cancels the mail
  return 0;
}

int32_t OpenFolderInDesktop(const std::string& folder) {
  // The leading slash also keeps the handler from taking the text for an option or a URL.
  if (folder.empty() || folder[0] != '/') return LAUNCH_STS_NO_PROGRAM;
  return RunCommandLine({"/usr/bin/xdg-open", folder});
}

int32_t StartApplication(const AppInfo& app, const std::string& program, const std::vector<std::string>& files,
                         int singleSided) {
  switch (app.AppStartingType) {
    case APP_START_EACH_IMAGE: return StartAppEachImage(program, app.CommandLine, files);
    case APP_START_ALL_IMAGES: return StartAppAllImages(program, app.CommandLine, files);
    case APP_START_WITH_LIST: return StartAppWithList(program, app.CommandLine, files);
    case APP_START_POSTCARD: return StartPostcardApp(program, app.CommandLine, files, singleSided);
    // Uses the default wait, so this call can block its thread for about ten minutes.
    case APP_START_CARD: return StartCardApp(program, app.CommandLine, files, singleSided);
    case APP_START_MAIL: return SendByMail(files);
    // The empty program makes the launcher return LAUNCH_STS_NO_PROGRAM before anything is
    // started.
    default: return StartAppAllImages("", "", files);
  }
}
