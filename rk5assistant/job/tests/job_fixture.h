// A scan job over an in-process simulated scanner: the user's folders in a
// private test folder (settings, documents, temporary files), the settings
// files made from the presets, the job and profile stores, a scan context
// whose progress window records every message, and printed sheets rendered
// with ImageMagick for the feeder.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "app/tests/app_fixture.h"
#include "job/job_runner.h"
#include "ocr/ocr_library.h"
#include "scan/tests/scan_test_env.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settings/tests/default_profile_file.h"
#include "sim/sim_sheet.h"

class JobRunTest : public SimTestEnv {
 protected:
  void SetUp() override {
    SimTestEnv::SetUp();
    for (const char* sub : {"config", "docs", "tmp", "state", "program", "sheets"})
      ASSERT_EQ(mkdir(Path(sub).c_str(), 0700), 0);
    setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", Path("docs").c_str(), 1);
    if (const char* t = getenv("TMPDIR")) oldTmp_ = t;
    setenv("TMPDIR", Path("tmp").c_str(), 1);
    if (const char* t = getenv("XDG_STATE_HOME")) oldState_ = t;
    setenv("XDG_STATE_HOME", Path("state").c_str(), 1);  // the runs' folders and the error log
    setenv("TZ", "UTC", 1);
    tzset();
    SetMessageService(&messages_);
    app_.ProgramFolder = Path("program");
    app_.ProfileName = Path("config/Rk5Assistant.ini");
    jobs_ = std::make_unique<CLaunchJobManager>(app_.ProfileName);
    ASSERT_EQ(jobs_->Load(), 0);
    const std::string profileFile = Path("config/Rk5AssistantProfile.ini");
    ASSERT_TRUE(WriteDefaultProfileFile(profileFile));
    profiles_ = std::make_unique<CProfileManager>(profileFile);
    ASSERT_EQ(profiles_->Load(), 0);
    papers_ = std::make_unique<CPaperSizeManager>(profileFile);
    papers_->Load();
    host_.Jobs = jobs_.get();
    host_.Profiles = profiles_.get();
    PlainPages(0);
    sim_ = Attach(5, "scanner");
    ASSERT_EQ(Rk5_CreateScanContext(&ctx_, nullptr), 1);
    ctx_->progressWindow = &window_;
    ctx_->errorWindow = &window_;
  }
  void TearDown() override {
    Rk5_DestroyScanContext(ctx_);
    SetMessageService(nullptr);
    if (oldTmp_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", oldTmp_.c_str(), 1);
    if (oldState_.empty()) unsetenv("XDG_STATE_HOME");
    else setenv("XDG_STATE_HOME", oldState_.c_str(), 1);
    SimTestEnv::TearDown();
  }

  // The engine and driver of the build; false (with the reason) when they
  // cannot serve a searchable PDF here.
  static bool UseBuildEngine(std::string* reason) {
    static std::string missing;
    static const OcrLibrary real = LoadOcrLibrary(std::string(std::getenv("TYR_BINARY_DIR")) + "/lib", &missing);
    if (!missing.empty()) {
      *reason = missing;
      return false;
    }
    SetOcrLibrary(&real);
    return true;
  }

  // Renders a printed A4 sheet at 150 dpi (PNG); false without ImageMagick.
  bool RenderSheet(const std::string& name, const std::string& text) {
    const std::string path = Path("sheets/" + name);
    const std::string font = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    std::vector<std::string> argv = {"convert", "-size", "1240x1754", "xc:white", "-units", "PixelsPerInch",
                                     "-density", "150", "-fill", "black"};
    if (access(font.c_str(), R_OK) == 0) argv.insert(argv.end(), {"-font", font});
    argv.insert(argv.end(), {"-pointsize", "36", "-annotate", "+120+240", text, "-type", "Grayscale", path});
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"}) {
      std::string program = std::string(dir) + "convert";
      if (access(program.c_str(), X_OK) != 0) continue;
      argv[0] = program;
      int pid = platform::SpawnProcess(argv);
      return pid > 0 && platform::WaitProcess(pid) == 0 && platform::FileExists(path);
    }
    return false;
  }
  // Puts a rendered sheet into the feeder, with a fault when one is given.
  void Feed(const std::string& name, SimSheetFault fault = SimSheetFault::None) {
    SimSheet sheet;
    std::string error;
    ASSERT_TRUE(SimMakeSheet(Path("sheets/" + name), "", &sheet, &error)) << error;
    sheet.fault = fault;
    sim_->WithScanner([&](SimScanner& s) { s.AddSheet(sheet); });
  }

  // For a test of the run rather than of its pages: the slot's profile
  // keeps its pages as scanned (no automatic turn, which reads the page
  // with the engine, no straightening or edge finding) at 100 dpi. Slot 0,
  // the job the tests of runs use, is set so from the start; the presets
  // of the other slots stay as shipped.
  void PlainPages(int slot) {
    ProfileInfo* profile = profiles_->GetCurrentInfo(slot);
    profile->Rotation = 0;
    profile->SlantAdjust = 0;
    profile->FrameCut = 0;
    profile->Resolution = 4;
  }

  // The progress window of the next job (the main window makes one before
  // each scanning job; the end of a run closes it).
  void OpenProgress() {
    ctx_->progressWindow = &window_;
    ctx_->errorWindow = &window_;
  }
  // Runs the scan part of a job slot, its progress shown in the window
  // (the recording one when none is given).
  int RunJob(int slot, JobQuestions* questions = nullptr, Rk5MessageTarget* progress = nullptr) {
    OpenProgress();
    if (progress) ctx_->progressWindow = ctx_->errorWindow = progress;
    CJobRunner runner(ctx_, host_, papers_.get(), questions);
    runner.SetFolderOpener([this](const std::string& folder) { openedFolders_.push_back(folder); });
    const int result = runner.ExecJob_Scan(profiles_->GetCurrentInfo(slot), slot, jobs_->GetJob(slot));
    delivered_ = runner.PagesDelivered();
    return result;
  }

  // Regular files below a folder.
  // The files left in the work folders: the temporary folder and the
  // runs' folders.
  std::vector<std::string> WorkFiles() {
    std::vector<std::string> files = FilesIn(Path("tmp"));
    for (const std::string& file : FilesIn(Path("state/lumidesk/scans"))) files.push_back(file);
    return files;
  }
  std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file()) files.push_back(it->path().string());
    return files;
  }
  // Runs a tool and gives its standard output.
  static std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
      pclose(f);
    }
    return out;
  }

  CLaunchAppApp app_;
  ScriptedMessages messages_;
  std::unique_ptr<CLaunchJobManager> jobs_;
  std::unique_ptr<CProfileManager> profiles_;
  std::unique_ptr<CPaperSizeManager> papers_;
  PageOutputHost host_;
  std::shared_ptr<SimDevice> sim_;
  RK5_SCAN_CONTEXT* ctx_ = nullptr;
  RecordingWindow window_;
  int delivered_ = 0;
  std::vector<std::string> openedFolders_;
  std::string oldTmp_, oldState_;
};
