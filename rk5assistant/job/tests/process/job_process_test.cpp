// The scanner utility as its user meets it on a bad day: the headless job
// runner and the resident program as child processes on the simulated
// scanner program, asked to end (SIGTERM, SIGINT, SIGHUP) or killed in the
// middle of a job, started over each other, and run with settings that
// cannot be written. Sheets are small (A6 at 100 dpi): page size does not
// matter here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_utils.h"
#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "device/folder_helpers.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/sync.h"
#include "settings/profile_manager.h"
#include "settings/settings_text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string BuiltProgram(const char* name) { return std::string(std::getenv("TYR_BINARY_DIR")) + "/bin/" + name; }

// A started program whose standard output and error are read as they come.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  bool Start(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    const int rc = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    fd_ = pipeFds[0];
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }
  // Reads until the text has appeared in the output; false when the
  // program ended (or the time ran out) first.
  bool WaitFor(const std::string& text, int ms = 120000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (output.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
    return true;
  }
  void Signal(int signal) { kill(pid_, signal); }
  // The exit status, or 128 + the signal that ended the program.
  int Finish() {
    while (ReadSome(300000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string output;

 private:
  bool ReadSome(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
};

// The user's folders in a private test folder, job 0 set up to scan small
// sheets, and the simulated scanner program with printed sheets.
class JobProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "rk5proc");
    ASSERT_FALSE(dir_.empty());
    for (const char* sub : {"config", "docs", "tmp", "run", "state", "sheets"}) fs::create_directory(P(sub));
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? value : "\x01");
    }
    setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", P("docs").c_str(), 1);
    setenv("XDG_STATE_HOME", P("state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", P("run").c_str(), 1);
    setenv("HOME", dir_.c_str(), 1);
    setenv("TMPDIR", P("tmp").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    settings_ = GetSettingsFolder();
    fs::create_directories(settings_);
    ini_ = platform::JoinPath(settings_, kAssistantIniName);
    profileFile_ = platform::JoinPath(settings_, kAssistantProfileName);
    ASSERT_TRUE(platform::WriteFileAtomic(ini_, "[Device]\r\nSimulatorSocket=jobs.sock\r\n"));
  }
  void TearDown() override {
    scanner_.reset();
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i] == "\x01") unsetenv(kVariables[i]);
      else setenv(kVariables[i], saved_[i].c_str(), 1);
    }
    fs::permissions(settings_, fs::perms::owner_all, fs::perm_options::add);
    platform::DeleteTree(dir_);
  }

  std::string P(const std::string& name) const { return platform::JoinPath(dir_, name); }

  // Job 0 saves into "docs" in the format; its profile scans A6 at 100 dpi.
  void SetUpJob(int format, int prefixType = 1) {
    PrepareProfileFile(profileFile_);
    CProfileManager profiles(profileFile_);
    ProfileInfo* profile = profiles.GetCurrentInfo(0);
    ASSERT_NE(profile, nullptr);
    profile->Type = PROFILE_TYPE_NOT_STORED;
    profile->Resolution = 4;
    profile->Rotation = 0;  // no automatic turning: the engine would take most of the time
    profile->PaperName = SettingsText("A6タテ");
    profiles.WriteCurrentInfo(0);
    CLaunchJobManager jobs(ini_);
    CLaunchJobInfo* job = jobs.GetJob(0);
    job->StartUp = 0;
    job->FileFormat = format;
    job->AceFoldarPath = P("docs");
    job->SaveFileName = "scan";
    job->PrefixType = prefixType;
    job->PrefixNumberDigit = 3;
    job->PrefixNumberStart = 1;
    ASSERT_TRUE(jobs.SaveJob(0));
  }
  // Prints the sheets and starts the simulator with them in its feeder;
  // false without ImageMagick.
  bool StartScanner(int sheets) {
    std::vector<std::string> args = {BuiltProgram("rk5scannersim"), "--socket", "jobs.sock", "--keep-parent",
                                     "--sheets"};
    for (int n = 1; n <= sheets; ++n) {
      const std::string sheet = P("sheets/" + std::to_string(n) + ".png");
      if (!platform::FileExists(sheet)) {
        const std::string command = "convert -size 413x583 xc:white -units PixelsPerInch -density 100 -fill black "
                                    "-pointsize 28 -annotate +40+90 'Sheet " +
                                    std::to_string(n) + "' -type Grayscale '" + sheet + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) return false;
      }
      args.push_back(sheet);
    }
    scanner_ = std::make_unique<Child>();
    if (!scanner_->Start(args)) return false;
    const std::string socket = P("run/lumidesk/jobs.sock");
    for (int waited = 0; waited < 20000 && access(socket.c_str(), F_OK) != 0; waited += 10) platform::Sleep(10);
    return access(socket.c_str(), F_OK) == 0;
  }
  void StopScanner() {
    scanner_->Signal(SIGTERM);
    scanner_->Finish();
    scanner_.reset();
  }
  bool StartJob(Child& child) { return child.Start({BuiltProgram("rk5assistant"), "--run-job", "0"}); }

  std::vector<std::string> Files(const std::string& folder, const std::string& ending = "") const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The run folders (running, or kept) in the runs folder in the state
  // folder, and any in the program's temporary folder.
  std::vector<std::string> RunFolders() const {
    std::string temp;
    EXPECT_EQ(GetTempFolder(&temp), 0);
    std::vector<std::string> found;
    for (const std::string& folder : {P("state/lumidesk/scans/"), temp})
      for (const std::string& name : Files(folder))
        if (name.rfind("run-", 0) == 0 || name.rfind("kept-", 0) == 0) found.push_back(folder + name + "/");
    return found;
  }
  // Waits until a run folder holds the file; its path, or empty.
  std::string WaitForRunFile(const std::string& name, int ms = 120000) const {
    for (int waited = 0; waited < ms; waited += 10) {
      for (const std::string& folder : RunFolders())
        if (platform::FileExists(folder + name)) return folder + name;
      platform::Sleep(10);
    }
    return {};
  }
  // Presses the simulated scanner's button; false when the simulator did
  // not take it.
  bool PressScanButton() {
    Child press;
    return press.Start({BuiltProgram("rk5scannersim"), "--socket", "jobs.sock", "--control", "button"}) &&
           press.Finish() == 0;
  }
  // Starts the resident program and has the scanner's button run job 0:
  // the first press the status timer reads shows the window, the next one
  // runs the selected job (a press before the scanner was seen usable does
  // not count). The user has switched the warning about edge settings off.
  // True once the third page's image is in the run's folder.
  bool StartResidentJobToThirdPage(Child& resident) {
    if (!platform::WriteProfileString(ini_, "WarningMessage", "EdgeSpecifications", "1") ||
        !resident.Start({BuiltProgram("rk5assistant")}))
      return false;
    for (int press = 0; press < 20 && RunFolders().empty(); ++press) {
      if (!PressScanButton()) return false;
      for (int waited = 0; waited < 3 * kStatusTick && RunFolders().empty(); waited += 10) platform::Sleep(10);
    }
    return !RunFolders().empty() && !WaitForRunFile("page0003.jpg").empty();  // a PDF job's page images
  }
  std::string Log() const {
    std::string bytes;
    platform::ReadWholeFile(P("state/lumidesk/rk5assistant.log"), &bytes);
    return platform::Cp932ToUtf8(bytes);
  }
  int PdfPages(const std::string& path) const {
    Child qpdf;
    if (!qpdf.Start({"/usr/bin/qpdf", "--show-npages", path})) return -1;
    const int status = qpdf.Finish();
    return status == 0 ? std::atoi(qpdf.output.c_str()) : -1;
  }

  static constexpr int kStatusTick = 500;  // ms between the resident program's scanner checks
  static constexpr const char* kVariables[] = {"XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_STATE_HOME",
                                               "XDG_RUNTIME_DIR", "HOME", "TMPDIR", "QT_QPA_PLATFORM"};
  std::string dir_, settings_, ini_, profileFile_;
  std::vector<std::string> saved_;
  std::unique_ptr<Child> scanner_;
};

TEST_F(JobProgram, TerminationStopsTheJobAndSavesTheScannedPages) {
  struct Case {
    int signal;
    const char* name;
    int format;
  } cases[] = {
      {SIGTERM, "SIGTERM", FILE_FORMAT_PDF_MULTI},  // a logout
      {SIGHUP, "SIGHUP", FILE_FORMAT_TIFF_LZW},     // a closed terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Files(P("docs"))) fs::remove(P("docs/" + name));
    SetUpJob(c.format);
    if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
    Child job;
    ASSERT_TRUE(StartJob(job));
    ASSERT_TRUE(job.WaitFor("3 ページ転送完了")) << job.output;
    job.Signal(c.signal);
    EXPECT_EQ(job.Finish(), 1) << job.output;
    const std::string stopped = std::string("終了の指示（") + c.name + "）を受けたため、スキャンを中止しました。";
    EXPECT_NE(job.output.find(stopped), std::string::npos) << job.output;
    EXPECT_NE(job.output.find(P("docs")), std::string::npos) << job.output;
    EXPECT_NE(Log().find(stopped), std::string::npos);
    EXPECT_NE(Log().find(P("docs")), std::string::npos);
    if (c.format == FILE_FORMAT_PDF_MULTI) {
      const std::vector<std::string> pdfs = Files(P("docs"), ".pdf");
      ASSERT_EQ(pdfs.size(), 1u) << job.output;
      if (access("/usr/bin/qpdf", X_OK) == 0) EXPECT_GE(PdfPages(P("docs/" + pdfs[0])), 3);
    } else {
      EXPECT_GE(Files(P("docs"), ".tiff").size(), 3u) << job.output;
    }
    EXPECT_TRUE(RunFolders().empty());  // everything reached the save folder
    StopScanner();
  }
}

// A killed run's pages wait in its folder in the user's state folder: a
// restart of the machine, which empties the temporary folder, leaves them,
// and the next run keeps and names them.
TEST_F(JobProgram, KilledRunsPagesOutliveARestartAndAreNamedByTheNextRun) {
  SetUpJob(FILE_FORMAT_PDF_MULTI);
  if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
  {
    Child job;
    ASSERT_TRUE(StartJob(job));
    ASSERT_TRUE(job.WaitFor("3 ページ転送完了")) << job.output;
    job.Signal(SIGKILL);
    EXPECT_EQ(job.Finish(), 128 + SIGKILL);
  }
  StopScanner();
  ASSERT_TRUE(platform::DeleteTree(P("tmp")));
  ASSERT_TRUE(fs::create_directory(P("tmp")));
  ASSERT_TRUE(StartScanner(1));
  Child next;
  ASSERT_TRUE(StartJob(next));
  EXPECT_EQ(next.Finish(), 0) << next.output;
  const std::vector<std::string> kept = RunFolders();
  ASSERT_EQ(kept.size(), 1u) << next.output;
  EXPECT_EQ(kept[0].rfind(P("state/lumidesk/scans/kept-"), 0), 0u) << kept[0];
  EXPECT_GE(Files(kept[0], ".jpg").size(), 3u);  // the first run's pages
  EXPECT_NE(next.output.find("前回のスキャンが途中で終了したため、保存されていない画像を次のフォルダに残してあります。\r\n" +
                             kept[0]),
            std::string::npos)
      << next.output;
  EXPECT_NE(Log().find(kept[0]), std::string::npos);
  EXPECT_EQ(Files(P("docs"), ".pdf").size(), 1u);  // the second run's page
}

// The resident program asked to end (a logout) while the scanner's button
// has started a job stops the job as its Stop button does: the PDF of the
// pages scanned so far is saved whole, the message and the log name it,
// and the program ends with status 1.
TEST_F(JobProgram, ResidentProgramAskedToEndDuringAJobSavesItsPages) {
  SetUpJob(FILE_FORMAT_PDF_MULTI);
  if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
  Child resident;
  ASSERT_TRUE(StartResidentJobToThirdPage(resident)) << resident.output;
  resident.Signal(SIGTERM);
  EXPECT_EQ(resident.Finish(), 1) << resident.output;
  const std::string stopped = "終了の指示（SIGTERM）を受けたため、スキャンを中止しました。";
  EXPECT_NE(resident.output.find(stopped + "\nスキャンした1個のファイルは次のフォルダに保存しました。\n" + P("docs")),
            std::string::npos)
      << resident.output;
  EXPECT_NE(resident.output.find("終了の指示（SIGTERM）を受けたため、終了しました。"), std::string::npos)
      << resident.output;
  EXPECT_NE(Log().find(stopped), std::string::npos) << Log();
  EXPECT_NE(Log().find(P("docs")), std::string::npos) << Log();
  const std::vector<std::string> pdfs = Files(P("docs"), ".pdf");
  ASSERT_EQ(pdfs.size(), 1u) << resident.output;
  if (access("/usr/bin/qpdf", X_OK) == 0) EXPECT_GE(PdfPages(P("docs/" + pdfs[0])), 3);
  EXPECT_TRUE(RunFolders().empty());  // no page images wait any more
}

// A resident program killed in the middle of a job leaves its pages in the
// run's folder; its next start keeps them, names them in its log and still
// ends on SIGTERM with the message box about them open.
TEST_F(JobProgram, KilledResidentProgramsPagesAreKeptByItsNextStart) {
  SetUpJob(FILE_FORMAT_PDF_MULTI);
  if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
  {
    Child resident;
    ASSERT_TRUE(StartResidentJobToThirdPage(resident)) << resident.output;
    resident.Signal(SIGKILL);
    EXPECT_EQ(resident.Finish(), 128 + SIGKILL);
  }
  Child next;
  ASSERT_TRUE(next.Start({BuiltProgram("rk5assistant")}));
  for (int waited = 0; waited < 60000 && Log().find("kept-") == std::string::npos; waited += 10) platform::Sleep(10);
  next.Signal(SIGTERM);
  EXPECT_EQ(next.Finish(), 1) << next.output;
  const std::vector<std::string> kept = RunFolders();
  ASSERT_EQ(kept.size(), 1u) << next.output;
  EXPECT_EQ(kept[0].rfind(P("state/lumidesk/scans/kept-"), 0), 0u) << kept[0];
  EXPECT_GE(Files(kept[0], ".jpg").size(), 3u);
  EXPECT_NE(Log().find(kept[0]), std::string::npos) << Log();
  EXPECT_TRUE(Files(P("docs")).empty());
}

TEST_F(JobProgram, ResidentProgramStartedDuringARunLeavesTheRunAlone) {
  SetUpJob(FILE_FORMAT_JPEG);
  if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
  Child job;
  ASSERT_TRUE(StartJob(job));
  // The resident program starts while the run's folder is still empty.
  for (int waited = 0; waited < 60000 && RunFolders().empty(); waited += 5) platform::Sleep(5);
  ASSERT_EQ(RunFolders().size(), 1u) << job.output;
  Child resident;
  ASSERT_TRUE(resident.Start({BuiltProgram("rk5assistant")}));
  EXPECT_EQ(job.Finish(), 0) << job.output;
  EXPECT_EQ(Files(P("docs"), ".jpg").size(), 6u) << job.output;
  // A logout ends the resident program the same way.
  resident.Signal(SIGTERM);
  EXPECT_EQ(resident.Finish(), 1) << resident.output;
  EXPECT_NE(resident.output.find("終了の指示（SIGTERM）を受けたため、終了しました。"), std::string::npos)
      << resident.output;
  EXPECT_TRUE(RunFolders().empty());
}

// Settings that cannot be written (their folder's place is taken) would
// lose the sequence number and every change: the headless run checks them
// as the resident program does, says so and scans nothing.
TEST_F(JobProgram, SettingsThatCannotBeWrittenStopTheRunBeforeItScans) {
  SetUpJob(FILE_FORMAT_JPEG);
  fs::rename(settings_, settings_ + ".moved");
  ASSERT_TRUE(platform::WriteFileAtomic(settings_, "not a folder"));
  Child job;
  ASSERT_TRUE(StartJob(job));
  EXPECT_EQ(job.Finish(), 1) << job.output;
  EXPECT_NE(job.output.find("iniファイルが作成できませんでした。\r\n" + settings_), std::string::npos) << job.output;
  EXPECT_EQ(job.output.find("ジョブ 0"), std::string::npos) << job.output;
  EXPECT_TRUE(Files(P("docs")).empty());
}

}  // namespace
