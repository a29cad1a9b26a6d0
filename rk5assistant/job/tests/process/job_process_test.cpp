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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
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
    otherScanners_.clear();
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
  // Prints the sheets and starts the simulator with them in its feeder,
  // its socket in the runtime folder given (else the test's own); false
  // without ImageMagick.
  bool StartScanner(int sheets, const std::string& runtime = "") {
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
    auto scanner = std::make_unique<Child>();
    if (!runtime.empty()) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const bool started = scanner->Start(args);
    setenv("XDG_RUNTIME_DIR", P("run").c_str(), 1);
    if (runtime.empty()) scanner_ = std::move(scanner);
    else otherScanners_.push_back(std::move(scanner));
    if (!started) return false;
    const std::string socket = (runtime.empty() ? P("run") : runtime) + "/lumidesk/jobs.sock";
    for (int waited = 0; waited < 20000 && access(socket.c_str(), F_OK) != 0; waited += 10) platform::Sleep(10);
    return access(socket.c_str(), F_OK) == 0;
  }
  void StopScanner() {
    scanner_->Signal(SIGTERM);
    scanner_->Finish();
    scanner_.reset();
  }
  bool StartJob(Child& child) { return child.Start({BuiltProgram("rk5assistant"), "--run-job", "0"}); }
  // A next run of job 0 on one sheet, to its end with status 0: the one
  // folder of pages it leaves in the runs folder (the kept one), or empty.
  std::string NextRunKeptFolder(Child& next) {
    EXPECT_TRUE(StartScanner(1));
    EXPECT_TRUE(StartJob(next));
    EXPECT_EQ(next.Finish(), 0) << next.output;
    const std::vector<std::string> kept = RunFolders();
    EXPECT_EQ(kept.size(), 1u) << next.output;
    return kept.size() == 1 ? kept[0] : std::string();
  }
  // Runs job 0 until its output shows the text and kills it there.
  void KillJobWhen(const std::string& text) {
    Child job;
    ASSERT_TRUE(StartJob(job));
    ASSERT_TRUE(job.WaitFor(text)) << job.output;
    job.Signal(SIGKILL);
    EXPECT_EQ(job.Finish(), 128 + SIGKILL);
  }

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
  // The sheets still in the simulated scanner's feeder; -1 when it did
  // not answer.
  int SheetsLeft() {
    Child ask;
    if (!ask.Start({BuiltProgram("rk5scannersim"), "--socket", "jobs.sock", "--control", "sheets"}) ||
        ask.Finish() != 0 || ask.output.rfind("ok\n", 0) != 0)
      return -1;
    return std::atoi(ask.output.c_str() + 3);
  }
  // The sheets the headless program reported read ("N枚目 スキャン完了",
  // or "スキャン失敗" when an error was reported while it was read).
  static int ScannedSheets(const std::string& output) {
    int sheets = 0;
    while (output.find(std::to_string(sheets + 1) + "枚目 スキャン完了") != std::string::npos ||
           output.find(std::to_string(sheets + 1) + "枚目 スキャン失敗") != std::string::npos)
      ++sheets;
    return sheets;
  }
  // The line that names a sheet which left the feeder but was ejected unread.
  static std::string Ejected(int sheet) {
    return std::to_string(sheet) + "枚目の原稿は、スキャナが読み取らずに排出しました。";
  }
  // The pages of the job's output in "docs": a PDF's pages, or image files.
  int SavedPages(int format) const {
    if (format != FILE_FORMAT_PDF_MULTI) return static_cast<int>(Files(P("docs")).size());
    const std::vector<std::string> pdfs = Files(P("docs"), ".pdf");
    return pdfs.size() == 1 ? PdfPages(P("docs/" + pdfs[0])) : -1;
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
  std::vector<std::unique_ptr<Child>> otherScanners_;  // with runtime folders of their own
};

// A termination request when the third sheet is reported read ends the
// run as a failed step ends it: no further sheet is fed, and every sheet
// reported scanned is saved, into the PDF or as its file. A sheet that the
// scanner, feeding on its own, had already taken in is ejected unread by
// the cancel that stops it, and named. The message and the log say why and
// where, and the program ends with status 1.
TEST_F(JobProgram, TerminationStopsTheJobAndSavesEverySheetScanned) {
  if (access("/usr/bin/qpdf", X_OK) != 0) GTEST_SKIP() << "no qpdf to count the PDF's pages";
  struct Case {
    int signal;
    const char* name;
    int format;
  } cases[] = {
      {SIGTERM, "SIGTERM", FILE_FORMAT_PDF_MULTI},  // a logout
      {SIGINT, "SIGINT", FILE_FORMAT_TIFF_LZW},     // Ctrl-C
      {SIGHUP, "SIGHUP", FILE_FORMAT_JPEG},         // a closed terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Files(P("docs"))) fs::remove(P("docs/" + name));
    SetUpJob(c.format);
    if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
    Child job;
    ASSERT_TRUE(StartJob(job));
    ASSERT_TRUE(job.WaitFor("3枚目 スキャン完了")) << job.output;
    job.Signal(c.signal);
    EXPECT_EQ(job.Finish(), 1) << job.output;
    const int fed = 6 - SheetsLeft(), scanned = ScannedSheets(job.output);
    EXPECT_GE(scanned, 3);
    EXPECT_EQ(SavedPages(c.format), scanned) << job.output;
    EXPECT_LE(fed - scanned, 1);
    if (fed > scanned) EXPECT_NE(job.output.find(Ejected(fed)), std::string::npos) << job.output;
    EXPECT_TRUE(RunFolders().empty());  // everything reached the save folder
    const std::string stopped = std::string("終了の指示（") + c.name + "）を受けたため、スキャンを中止しました。";
    EXPECT_NE(job.output.find(stopped), std::string::npos) << job.output;
    EXPECT_NE(job.output.find(P("docs")), std::string::npos) << job.output;
    EXPECT_NE(Log().find(stopped), std::string::npos);
    EXPECT_NE(Log().find(P("docs")), std::string::npos);
    StopScanner();
  }
}

// A job that hands its pages to a built-in application starts none when
// the program is asked to end (a logout would end it at once, and its
// pages would go at the next start): every sheet read is kept in a
// "kept-..." folder, which the message names.
TEST_F(JobProgram, TerminationStartsNoApplicationAndKeepsItsPages) {
  SetUpJob(FILE_FORMAT_JPEG);
  {
    CLaunchJobManager jobs(ini_);
    CLaunchJobInfo* job = jobs.GetJob(0);
    job->StartUp = 1;
    job->SetApplicationName("Filoquick");
    ASSERT_EQ(job->IsBuiltInApp, 1);
    ASSERT_TRUE(jobs.SaveJob(0));
  }
  if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
  Child job;
  ASSERT_TRUE(StartJob(job));
  ASSERT_TRUE(job.WaitFor("3枚目 スキャン完了")) << job.output;
  job.Signal(SIGTERM);
  EXPECT_EQ(job.Finish(), 1) << job.output;
  EXPECT_EQ(job.output.find("アプリケーション起動"), std::string::npos) << job.output;
  const std::vector<std::string> folders = RunFolders();
  ASSERT_EQ(folders.size(), 1u) << job.output;
  EXPECT_NE(folders[0].find("/kept-"), std::string::npos) << folders[0];
  EXPECT_NE(job.output.find(folders[0]), std::string::npos) << job.output;
  EXPECT_EQ(static_cast<int>(Files(folders[0], ".jpg").size()), ScannedSheets(job.output)) << job.output;
  EXPECT_GE(ScannedSheets(job.output), 3);
}

// Asked again while the run still goes on, the program ends at once and
// names the folder where the next start keeps the run's pages.
TEST_F(JobProgram, ASecondTerminationRequestNamesWhereThePagesWillBe) {
  SetUpJob(FILE_FORMAT_PDF_MULTI);
  if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
  std::string kept;
  {
    Child job;
    ASSERT_TRUE(StartJob(job));
    ASSERT_TRUE(job.WaitFor("3 ページ転送完了")) << job.output;
    const std::string said = "直ちに終了します。スキャンした画像は次のフォルダに残ります: ";
    job.Signal(SIGTERM);
    // Two signals that arrive together count as one: the second is sent
    // again until it has been taken.
    for (int tries = 0; tries < 100 && !job.WaitFor(said, 100); ++tries) job.Signal(SIGTERM);
    EXPECT_EQ(job.Finish(), 1) << job.output;
    const size_t at = job.output.find(said);
    ASSERT_NE(at, std::string::npos) << job.output;
    kept = job.output.substr(at + said.size(), job.output.find('\n', at) - at - said.size());
    EXPECT_EQ(kept.rfind(P("state/lumidesk/scans/kept-"), 0), 0u) << kept;
  }
  StopScanner();
  ASSERT_TRUE(StartScanner(1));
  Child next;
  ASSERT_TRUE(StartJob(next));
  EXPECT_EQ(next.Finish(), 0) << next.output;
  EXPECT_NE(next.output.find("保存されていない画像を次のフォルダに残してあります。\r\n" + kept), std::string::npos)
      << next.output;
  EXPECT_GE(Files(kept, ".jpg").size(), 3u);  // the first run's pages
}

// With the user's state folder, where runs keep their pages, on a full
// disk, no page can be written or kept: the run ends at the first page,
// and the message says that the disk is full, where, and which sheets
// (every one scanned, and one ejected unread) were not saved.
TEST_F(JobProgram, AFullDiskUnderTheRunsFolderIsToldWithEverySheetItLost) {
  for (int format : {FILE_FORMAT_JPEG, FILE_FORMAT_TIFF_LZW, FILE_FORMAT_PDF_MULTI}) {
    SCOPED_TRACE(format);
    SetUpJob(format);
    if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
    // The state folder is a small file system of the job's own, filled
    // before it starts (it needs the right to mount in a namespace of its own).
    Child job;
    const std::string script = "mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 77; "
                               "head -c 512k /dev/zero >\"$1/fill\" 2>/dev/null; exec \"$2\" --run-job 0";
    ASSERT_TRUE(job.Start({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                           P("state"), BuiltProgram("rk5assistant")}));
    const int status = job.Finish();
    if (status == 77 || job.output.find("unshare:") != std::string::npos)
      GTEST_SKIP() << "no file system can be mounted here";
    EXPECT_EQ(status, 1) << job.output;
    const int fed = 6 - SheetsLeft(), scanned = ScannedSheets(job.output);
    ASSERT_GE(scanned, 1);
    std::string sheets;
    for (int n = 1; n <= scanned; ++n) sheets += (n > 1 ? "、" : "") + std::to_string(n);
    EXPECT_NE(job.output.find("ディスクの空き容量が不足したため、スキャンを中止しました。\r\n"
                              "空きがないのは次のフォルダのあるディスクです。\r\n" +
                              P("state/lumidesk/scans/")),
              std::string::npos)
        << job.output;
    EXPECT_NE(job.output.find(sheets + "枚目の原稿の画像は保持できなかったため、保存されていません。"), std::string::npos)
        << job.output;
    EXPECT_LE(fed - scanned, 1);
    if (fed > scanned) EXPECT_NE(job.output.find(Ejected(fed)), std::string::npos) << job.output;
    EXPECT_LT(fed, 6);  // the run ended early
    EXPECT_TRUE(Files(P("docs")).empty());
    EXPECT_EQ(job.output.find("OCRライブラリーエラー"), std::string::npos) << job.output;
    StopScanner();
  }
}

// A full save folder is told as a full disk, with the files that were saved
// (none) and the folder that keeps the pages; a full temporary folder, where
// the page images and the conversion driver's work live, fails a PDF job
// with the full disk as its only cause, not as an error of the OCR
// library.
TEST_F(JobProgram, AFullSaveOrWorkFolderIsToldAsAFullDisk) {
  const struct {
    const char* folder;
    int format;
    std::string told;
  } cases[] = {
      {"docs", FILE_FORMAT_JPEG,
       "保存先のディスクの空き容量が不足したため、ファイルを保存できませんでした。\r\n"
       "空きがないのは次のフォルダのあるディスクです。\r\n" + P("docs") + "\r\n保存できたファイルはありません。\r\n"
       "保存されなかった画像は次のフォルダに残してあります。\r\n" + P("state/lumidesk/scans/kept-")},
      {"tmp", FILE_FORMAT_PDF_MULTI, "rk5assistant: ディスクの空き容量が不足しています。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    SetUpJob(c.format);
    if (!StartScanner(3)) GTEST_SKIP() << "no ImageMagick to print sheets";
    Child job;
    const std::string script = "mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 77; "
                               "head -c 512k /dev/zero >\"$1/fill\" 2>/dev/null; exec \"$2\" --run-job 0";
    ASSERT_TRUE(job.Start({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                           P(c.folder), BuiltProgram("rk5assistant")}));
    const int status = job.Finish();
    if (status == 77 || job.output.find("unshare:") != std::string::npos)
      GTEST_SKIP() << "no file system can be mounted here";
    EXPECT_EQ(status, 1) << job.output;
    EXPECT_NE(job.output.find(c.told), std::string::npos) << job.output;
    EXPECT_EQ(job.output.find("OCRライブラリーエラー"), std::string::npos) << job.output;
    EXPECT_EQ(job.output.find("ファイルの保存に失敗しました。"), std::string::npos) << job.output;
    // Every page scanned is kept.
    std::vector<std::string> kept;
    for (const std::string& folder : RunFolders())
      for (const std::string& name : Files(folder)) kept.push_back(name);
    EXPECT_EQ(static_cast<int>(kept.size()), ScannedSheets(job.output)) << job.output;
    for (const std::string& folder : RunFolders()) platform::DeleteTree(folder);
    StopScanner();
  }
}

// A termination request that comes while the program is still starting,
// before its main function runs (a library it loads starts slowly), ends
// it with status 1 as any other does: the handlers are there before the
// libraries start.
TEST_F(JobProgram, ATerminationRequestAtTheStartEndsTheProgramWithStatusOne) {
  SetUpJob(FILE_FORMAT_JPEG);
  const std::string slow = std::string(std::getenv("TYR_BINARY_DIR")) + "/lib/librk5slowstart.so";
  ASSERT_TRUE(platform::FileExists(slow));
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string mark = P("slow-start-" + std::to_string(signal));
    setenv("LD_PRELOAD", slow.c_str(), 1);
    setenv("RK5_SLOW_START_MARK", mark.c_str(), 1);
    Child job;
    const bool started = StartJob(job);
    unsetenv("LD_PRELOAD");
    unsetenv("RK5_SLOW_START_MARK");
    ASSERT_TRUE(started);
    // The slow library has begun to start (however long a busy machine took
    // to map the program): the request comes while the libraries start.
    for (int waited = 0; !platform::FileExists(mark) && waited < 20000; waited += 10) platform::Sleep(10);
    ASSERT_TRUE(platform::FileExists(mark));
    job.Signal(signal);
    EXPECT_EQ(job.Finish(), 1) << job.output;
    EXPECT_EQ(job.output.find("枚目"), std::string::npos) << job.output;  // no sheet was fed
  }
}

// The resident program reads the job at its start; a run without windows
// then saves two numbered files, and the scanner's button then runs the job
// in the resident program, with overwriting on: its files take the numbers
// that follow, no file is replaced, and the stored number ends past all.
TEST_F(JobProgram, TheResidentProgramNumbersOnFromARunWithoutWindows) {
  SetUpJob(FILE_FORMAT_JPEG);
  CLaunchJobManager jobs(ini_);
  jobs.GetJob(0)->UpdateFileName = 1;
  ASSERT_TRUE(jobs.SaveJob(0));
  if (!StartScanner(2)) GTEST_SKIP() << "no ImageMagick to print sheets";
  Child resident;
  ASSERT_TRUE(resident.Start({BuiltProgram("rk5assistant")}));
  ASSERT_TRUE(platform::WriteProfileString(ini_, "WarningMessage", "EdgeSpecifications", "1"));
  platform::Sleep(2 * kStatusTick);  // idle, with the job read
  {
    Child job;
    ASSERT_TRUE(StartJob(job));
    EXPECT_EQ(job.Finish(), 0) << job.output;
  }
  EXPECT_EQ(Files(P("docs")), (std::vector<std::string>{"scan001.jpg", "scan002.jpg"}));
  const auto stamp = [this](const char* name) { return fs::last_write_time(P(std::string("docs/") + name)); };
  const auto first = stamp("scan001.jpg");
  for (int n = 1; n <= 2; ++n) {
    Child add;
    ASSERT_TRUE(add.Start({BuiltProgram("rk5scannersim"), "--socket", "jobs.sock", "--control", "sheet",
                           P("sheets/" + std::to_string(n) + ".png")}));
    ASSERT_EQ(add.Finish(), 0) << add.output;
  }
  for (int press = 0; press < 20 && Files(P("docs")).size() < 4; ++press) {
    ASSERT_TRUE(PressScanButton());
    for (int waited = 0; waited < 3 * kStatusTick && Files(P("docs")).size() < 4; waited += 10) platform::Sleep(10);
  }
  for (int waited = 0; waited < 60000 && Files(P("docs")).size() < 4; waited += 10) platform::Sleep(10);
  EXPECT_EQ(Files(P("docs")), (std::vector<std::string>{"scan001.jpg", "scan002.jpg", "scan003.jpg", "scan004.jpg"}))
      << resident.output;
  EXPECT_EQ(stamp("scan001.jpg"), first);
  EXPECT_EQ(platform::GetProfileString(ini_, "ProgramData0", "PrefixNumberStart"), "5");
  resident.Signal(SIGTERM);
  EXPECT_EQ(resident.Finish(), 1) << resident.output;
}

// A killed run's pages wait in its folder in the user's state folder: a
// restart of the machine, which empties the temporary folder, leaves them,
// and the next run keeps and names them.
TEST_F(JobProgram, KilledRunsPagesOutliveARestartAndAreNamedByTheNextRun) {
  SetUpJob(FILE_FORMAT_PDF_MULTI);
  if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
  ASSERT_NO_FATAL_FAILURE(KillJobWhen("3 ページ転送完了"));
  StopScanner();
  ASSERT_TRUE(platform::DeleteTree(P("tmp")));
  ASSERT_TRUE(fs::create_directory(P("tmp")));
  Child next;
  const std::string kept = NextRunKeptFolder(next);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.rfind(P("state/lumidesk/scans/kept-"), 0), 0u) << kept;
  EXPECT_GE(Files(kept, ".jpg").size(), 3u);  // the first run's pages
  EXPECT_NE(next.output.find("前回のスキャンが途中で終了したため、保存されていない画像を次のフォルダに残してあります。\r\n" +
                             kept),
            std::string::npos)
      << next.output;
  EXPECT_NE(Log().find(kept), std::string::npos);
  EXPECT_EQ(Files(P("docs"), ".pdf").size(), 1u);  // the second run's page
}

// A run killed as soon as its second sheet is read: that sheet is in the
// run's folder, as read or as its page, and the next run keeps and names
// the folder.
TEST_F(JobProgram, ASheetReadWhenTheRunIsKilledIsNamedByTheNextRun) {
  SetUpJob(FILE_FORMAT_JPEG);
  if (!StartScanner(4)) GTEST_SKIP() << "no ImageMagick to print sheets";
  ASSERT_NO_FATAL_FAILURE(KillJobWhen("2枚目 スキャン完了"));
  StopScanner();
  Child next;
  const std::string kept = NextRunKeptFolder(next);
  ASSERT_FALSE(kept.empty());
  const std::vector<std::string> files = Files(kept);
  auto holds = [&](const char* name) { return std::find(files.begin(), files.end(), name) != files.end(); };
  EXPECT_TRUE(holds("sheet0002-1.bmp") || holds("temp1.jpg")) << ::testing::PrintToString(files);
  EXPECT_TRUE(holds("sheet0001-1.bmp") || holds("temp0.jpg")) << ::testing::PrintToString(files);
  EXPECT_NE(next.output.find(kept), std::string::npos) << next.output;
}

// The resident program asked to end (a logout, Ctrl-C, a closed terminal)
// while the scanner's button has started a job ends the run as a failed
// step ends it: every sheet scanned is in the PDF, saved whole (a sheet
// ejected unread is named), the message and the log name it, and the
// program ends with status 1.
TEST_F(JobProgram, ResidentProgramAskedToEndDuringAJobSavesEverySheetScanned) {
  if (access("/usr/bin/qpdf", X_OK) != 0) GTEST_SKIP() << "no qpdf to count the PDF's pages";
  SetUpJob(FILE_FORMAT_PDF_MULTI);
  const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& [signal, name] : signals) {
    SCOPED_TRACE(name);
    for (const std::string& file : Files(P("docs"))) fs::remove(P("docs/" + file));
    if (!StartScanner(6)) GTEST_SKIP() << "no ImageMagick to print sheets";
    Child resident;
    ASSERT_TRUE(StartResidentJobToThirdPage(resident)) << resident.output;
    resident.Signal(signal);
    EXPECT_EQ(resident.Finish(), 1) << resident.output;
    // The resident program shows its progress in a window: what it saved
    // and what the scanner ejected unread make up what left the feeder.
    const int fed = 6 - SheetsLeft(), saved = SavedPages(FILE_FORMAT_PDF_MULTI);
    EXPECT_GE(saved, 3);
    EXPECT_LE(fed - saved, 1);
    if (fed > saved) EXPECT_NE(resident.output.find(Ejected(fed)), std::string::npos) << resident.output;
    EXPECT_TRUE(RunFolders().empty());  // no page images wait any more
    const std::string stopped = std::string("終了の指示（") + name + "）を受けたため、スキャンを中止しました。";
    const size_t told = resident.output.find(stopped);
    EXPECT_NE(told, std::string::npos) << resident.output;
    EXPECT_NE(resident.output.find("\nスキャンした1個のファイルは次のフォルダに保存しました。\n" + P("docs"), told),
              std::string::npos)
        << resident.output;
    EXPECT_NE(resident.output.find(std::string("終了の指示（") + name + "）を受けたため、終了しました。"),
              std::string::npos)
        << resident.output;
    EXPECT_NE(Log().find(stopped), std::string::npos) << Log();
    StopScanner();
  }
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

// Two runs without windows of one numbered job, each on a scanner of its
// own, sharing the settings, save and state folders but each with its own
// runtime folder (two machines sharing a home folder), overwriting on, and
// with a settings file that holds no application list yet (each start
// writes it): the settings lock lives beside the settings file, so they
// never share a number: six files for six sheets, and the stored number
// ends past all of them.
TEST_F(JobProgram, TwoRunsWithRuntimeFoldersOfTheirOwnNeverShareANumber) {
  SetUpJob(FILE_FORMAT_JPEG);
  {
    CLaunchJobManager jobs(ini_);
    jobs.GetJob(0)->UpdateFileName = 1;
    ASSERT_TRUE(jobs.SaveJob(0));
  }
  for (const char* section : {"ListCount", "APP_DATA"})
    ASSERT_TRUE(WritePrivateProfileStringA(section, nullptr, nullptr, ini_.c_str()));
  const std::string runtimes[2] = {P("run-a"), P("run-b")};
  for (const std::string& runtime : runtimes) {
    fs::create_directory(runtime);
    if (!StartScanner(3, runtime)) GTEST_SKIP() << "no ImageMagick to print sheets";
  }
  Child jobs[2];
  for (int n = 0; n < 2; ++n) {
    setenv("XDG_RUNTIME_DIR", runtimes[n].c_str(), 1);
    const bool started = StartJob(jobs[n]);
    setenv("XDG_RUNTIME_DIR", P("run").c_str(), 1);
    ASSERT_TRUE(started);
  }
  for (Child& job : jobs) EXPECT_EQ(job.Finish(), 0) << job.output;
  EXPECT_EQ(Files(P("docs")), (std::vector<std::string>{"scan001.jpg", "scan002.jpg", "scan003.jpg", "scan004.jpg",
                                                       "scan005.jpg", "scan006.jpg"}))
      << jobs[0].output << jobs[1].output;
  EXPECT_EQ(platform::GetProfileString(ini_, "ProgramData0", "PrefixNumberStart"), "7");
  EXPECT_TRUE(platform::FileExists(platform::JoinPath(settings_, ".Rk5Assistant.lock")));
}

// A runs folder that cannot be written (a read-only file system here): the
// run says why and where, and that no sheet was fed, and feeds none; a
// dead run found there is announced as at any start, and left where it is.
TEST_F(JobProgram, AReadOnlyRunsFolderIsToldAndItsDeadRunAnnounced) {
  SetUpJob(FILE_FORMAT_JPEG);
  if (!StartScanner(3)) GTEST_SKIP() << "no ImageMagick to print sheets";
  const std::string runs = P("state/lumidesk/scans");
  fs::create_directories(runs);
  fs::permissions(P("state/lumidesk"), fs::perms::owner_all, fs::perm_options::replace);
  Child job;
  const std::string script = "mount -t tmpfs -o size=1m,mode=0700 tmpfs \"$1\" || exit 77; "
                             "mkdir \"$1/run-dead\" && echo page >\"$1/run-dead/page0001.jpg\" && : >\"$1/run-dead/.lock\" "
                             "&& mount -o remount,ro \"$1\" || exit 77; exec \"$2\" --run-job 0";
  ASSERT_TRUE(job.Start({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh", runs,
                         BuiltProgram("rk5assistant")}));
  const int status = job.Finish();
  if (status == 77 || job.output.find("unshare:") != std::string::npos)
    GTEST_SKIP() << "no file system can be mounted here";
  EXPECT_EQ(status, 1) << job.output;
  EXPECT_NE(job.output.find("前回のスキャンが途中で終了したため、保存されていない画像を次のフォルダに残してあります。\r\n" +
                            runs + "/run-dead/"),
            std::string::npos)
      << job.output;
  EXPECT_NE(job.output.find("スキャンした画像を置くフォルダに書き込めないため、スキャンを開始しませんでした。"
                            "原稿は送られていません。\r\n書き込めないのは次のフォルダです（読み取り専用のファイルシステムです）。\r\n" +
                            runs + "/"),
            std::string::npos)
      << job.output;
  EXPECT_EQ(ScannedSheets(job.output), 0) << job.output;
  EXPECT_EQ(SheetsLeft(), 3);
  EXPECT_TRUE(Files(P("docs")).empty());
  StopScanner();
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
