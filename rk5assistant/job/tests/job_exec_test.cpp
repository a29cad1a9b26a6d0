// Running a job as the main window does: the job thread, the status tick it
// waits for, the warnings before it, the end of the program on a missing
// paper size, the continue question after the last sheet and the save
// folder opened after the run.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "app/app_utils.h"
#include "app/launch_job_info.h"
#include "job/job_progress.h"
#include "job/job_window.h"
#include "job/run_stopper.h"
#include "job/scan_continue.h"
#include "job/scan_thread.h"
#include "job/scan_warnings.h"
#include "job/tests/job_fixture.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "settings/section_names.h"
#include "settings/paper_size.h"
#include "settings/profile_info.h"
#include "settings/settings_text.h"

namespace {

class CountingQuestions : public JobQuestions {
 public:
  int AskContinue(RK5_SCAN_CONTEXT*) override {
    ++asked;
    return CONTINUE_NO;
  }
  int asked = 0;
};

// Answers the warnings with one scripted answer each and counts them.
class ScriptedWarnings : public WarningBoxes {
 public:
  int ShowConsumptionBox(const std::string& caption, const std::string&, int, bool* checked) override {
    shown.push_back(caption);
    if (answer == IDOK) *checked = check;
    return answer;
  }
  int ShowEdgeWarning(bool* checked) override {
    shown.push_back("edge");
    if (answer == IDOK) *checked = check;
    return answer;
  }
  std::vector<std::string> shown;
  int answer = IDOK;
  bool check = false;
};

// A main window that records what the job does with it.
class TestWindow : public JobWindow {
 public:
  ~TestWindow() override {
    if (JobThread) JobThread->Wait();
  }
  void StopStatusTimer() override { Add("stop timer"); }
  void StartStatusTimer() override { Add("start timer"); }
  void EnableWindow(bool enable) override { Add(enable ? "enable" : "disable"); }
  void EndApplication() override { Add("end"); }
  void CreateProgressWindow(int showLog) override {
    Add("progress " + std::to_string(showLog));
    ScanContext->progressWindow = Progress;
    ScanContext->errorWindow = Progress;
  }
  void DestroyProgressWindow() override { Add("destroy progress"); }
  void OpenFolder(const std::string& folder) override { Add("open " + folder); }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  Rk5MessageTarget* Progress = nullptr;

 private:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

class ExecJobTest : public JobRunTest {
 protected:
  void SetUp() override {
    JobRunTest::SetUp();
    main_.Host.Jobs = jobs_.get();
    main_.Host.Profiles = profiles_.get();
    main_.Papers = papers_.get();
    main_.ScanContext = ctx_;
    main_.Progress = &window_;
    ctx_->progressWindow = nullptr;
    ctx_->errorWindow = nullptr;
    // Slot 0 as a JPEG job into the documents folder, a fixed A4 page at
    // 300 dpi, no warnings due.
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = FILE_FORMAT_JPEG;
    job->PrefixType = 1;
    job->StartUp = 0;
    job->AceFoldarPath = Path("docs");
    ProfileInfo* profile = profiles_->GetCurrentInfo(0);
    profile->Resolution = 1;
    profile->SlantAdjust = 0;
    profile->FrameCut = 0;
    profile->ResultDisp = 0;
    profile->PaperName = SettingsText("A4タテ");
  }
  void TearDown() override {
    main_.JobThread.reset();
    JobRunTest::TearDown();
  }
  TestWindow main_;
};

TEST_F(ExecJobTest, MissingRecordsStopTheJobAndAMissingPaperSizeEndsTheProgram) {
  main_.Host.Jobs = nullptr;
  EXPECT_EQ(ExecJob(main_), LAUNCH_RETURN_NG);
  ASSERT_FALSE(messages_.texts.empty());
  EXPECT_EQ(messages_.texts.back(), "異常が発生しました。スキャンを中止します。");
  EXPECT_TRUE(main_.Events().empty());
  EXPECT_EQ(main_.Host.ModalCount.load(), 0);

  main_.Host.Jobs = jobs_.get();
  ASSERT_NE(papers_->FindPaperSize(profiles_->GetCurrentInfo(0)->PaperName), nullptr);
  profiles_->GetCurrentInfo(0)->PaperName = "no such paper";
  EXPECT_EQ(ExecJob(main_), LAUNCH_RETURN_NULL_PTR);
  EXPECT_EQ(messages_.texts.back(), "異常が発生しました。常駐監視アプリケーションを終了します。");
  EXPECT_EQ(main_.Events(), (std::vector<std::string>{"stop timer", "start timer", "end"}));
  EXPECT_EQ(main_.Host.ModalCount.load(), 0);
  EXPECT_EQ(main_.Host.ModalOpen.load(), 0);
  EXPECT_EQ(ctx_->device, nullptr);
}

TEST_F(ExecJobTest, ScanningJobRunsOnItsThreadOnceTheStatusTickHasEnded) {
  if (!RenderSheet("a.png", "one sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  Feed("a.png");
  jobs_->GetJob(0)->OpenSaveFolder = 1;
  main_.TimerBusy = 1;
  ASSERT_EQ(StartCurrentJob(main_, nullptr), LAUNCH_RETURN_OK);
  ASSERT_TRUE(main_.JobThread);
  platform::Sleep(300);
  // The tick still has the device: the job waits with the window disabled.
  EXPECT_EQ(main_.Events(), (std::vector<std::string>{"destroy progress", "progress 0", "disable"}));
  EXPECT_TRUE(main_.JobThread->Running());
  EXPECT_EQ(main_.Host.ModalCount.load(), 1);
  EXPECT_EQ(StartCurrentJob(main_, nullptr), LAUNCH_RETURN_NG);  // one job at a time
  main_.TimerBusy = 0;
  main_.JobThread->Wait();
  EXPECT_EQ(main_.JobThread->Result(), LAUNCH_RETURN_OK);
  EXPECT_EQ(main_.Events(), (std::vector<std::string>{"destroy progress", "progress 0", "disable", "stop timer",
                                                      "open " + Path("docs"), "start timer", "enable"}));
  EXPECT_EQ(FilesIn(Path("docs")).size(), 1u);
  EXPECT_EQ(main_.Host.ModalCount.load(), 0);
  // Without the result display the run closed its progress window itself.
  EXPECT_EQ(ctx_->progressWindow.load(), nullptr);
  EXPECT_EQ(ctx_->device, nullptr);
}

TEST_F(ExecJobTest, CancelledWarningStartsNoJobAndACheckedOneIsNotShownAgain) {
  profiles_->GetCurrentInfo(0)->Resolution = 0;  // 600 dpi
  ScriptedWarnings warnings;
  warnings.answer = IDCANCEL;
  warnings.check = true;
  EXPECT_EQ(StartCurrentJob(main_, &warnings), LAUNCH_RETURN_CANCEL);
  EXPECT_FALSE(main_.JobThread);
  EXPECT_EQ(main_.Events(), std::vector<std::string>{"destroy progress"});
  EXPECT_EQ(warnings.shown, std::vector<std::string>{"解像度について"});
  EXPECT_TRUE(FilesIn(Path("docs")).empty());

  // OK with the box checked: the job runs (on an empty feeder, which the
  // scanner reports) and the warning stays off.
  warnings.answer = IDOK;
  ASSERT_EQ(StartCurrentJob(main_, &warnings), LAUNCH_RETURN_OK);
  main_.JobThread->Wait();
  const std::vector<std::string> events = main_.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "stop timer"), 1);
  EXPECT_EQ(platform::GetProfileInt(app_.ProfileName, "WarningMessage", "Resolution600", 0), 1);
  ASSERT_EQ(StartCurrentJob(main_, &warnings), LAUNCH_RETURN_OK);
  main_.JobThread->Wait();
  EXPECT_EQ(warnings.shown.size(), 2u);
}

// A job that only starts its application runs at once on the calling
// thread: no warning, no progress window, no wait for the status tick.
TEST_F(ExecJobTest, ApplicationOnlyJobStartsItsApplicationAtOnce) {
  mkdir(Path("rec").c_str(), 0700);
  const std::string program = Path("program/recorder");
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << Path("rec") << "/args.tmp'\nmv '" << Path("rec")
                         << "/args.tmp' '" << Path("rec") << "/args'\n";
  chmod(program.c_str(), 0755);
  const std::string section = EncodeSectionName("APP_Recorder");
  for (const auto& [key, value] : std::vector<std::pair<const char*, std::string>>{
           {"Name", "Recorder"}, {"Type", "1"}, {"AppPath", program}, {"CommandLine", "-x \"two words\""}, {"AppStartingType", "1"}})
    platform::WriteProfileString(app_.ProfileName, section, key, value);
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->StartUp = 2;
  job->SetApplicationName("Recorder");
  profiles_->GetCurrentInfo(0)->Resolution = 0;  // a scan would warn first
  main_.TimerBusy = 1;
  ScriptedWarnings warnings;
  EXPECT_EQ(StartCurrentJob(main_, &warnings), LAUNCH_RETURN_OK);
  EXPECT_FALSE(main_.JobThread);
  EXPECT_TRUE(warnings.shown.empty());
  EXPECT_EQ(main_.Events(), (std::vector<std::string>{"stop timer", "start timer"}));
  std::string args;
  for (int waited = 0; waited < 10000 && !platform::ReadWholeFile(Path("rec/args"), &args); waited += 20)
    platform::Sleep(20);
  EXPECT_EQ(args, "-x\ntwo words\n");
}

TEST(ScanWarningsTest, EachWarningIsShownWhenDueUntilItsBoxIsChecked) {
  const std::string dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "warn");
  const std::string ini = platform::JoinPath(dir, "Rk5Assistant.ini");
  ScriptedWarnings boxes;
  struct Case {
    const char* name;
    int resolution, slant, frame;
    bool autoSize;
    std::vector<std::string> shown;
  } cases[] = {
      {"300 dpi, fixed size", 1, 0, 0, false, {}},
      {"600 dpi", 0, 0, 0, false, {"解像度について"}},
      {"automatic size", 1, 0, 0, true, {"edge"}},
      {"deskew", 1, 1, 0, false, {"edge"}},
      {"painting outside", 2, 0, 1, false, {"edge"}},
      {"600 dpi and deskew", 0, 1, 0, false, {"解像度について", "edge"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileInfo profile;
    profile.Resolution = c.resolution;
    profile.SlantAdjust = c.slant;
    profile.FrameCut = c.frame;
    profile.PaperName = c.autoSize ? PaperAutoSizeName() : SettingsText("A4タテ");
    boxes.shown.clear();
    EXPECT_EQ(CheckScanWarnings(ini, &boxes, &profile), 1);
    EXPECT_EQ(boxes.shown, c.shown);
  }
  // Cancel stops at the first warning and stores nothing, even checked.
  ProfileInfo both;
  both.Resolution = 0;
  both.SlantAdjust = 1;
  boxes.shown.clear();
  boxes.answer = IDCANCEL;
  boxes.check = true;
  EXPECT_EQ(CheckScanWarnings(ini, &boxes, &both), IDCANCEL);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"解像度について"});
  // OK with the box checked switches both off; a reset brings them back.
  boxes.answer = IDOK;
  EXPECT_EQ(CheckScanWarnings(ini, &boxes, &both), 1);
  boxes.shown.clear();
  EXPECT_EQ(CheckScanWarnings(ini, &boxes, &both), 1);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(ResetWarningMessage(ini));
  EXPECT_EQ(platform::GetProfileInt(ini, "WarningMessage", "EdgeSpecifications", -1), 0);
  EXPECT_EQ(CheckScanWarnings(ini, &boxes, &both), 1);
  EXPECT_EQ(boxes.shown.size(), 2u);
  platform::DeleteTree(dir);
}

// A switch the settings file does not take (another program holds the
// settings lock for the whole wait) is said so, with the file and why; the
// warning shows again at the next scan. The menu's reset of the switches
// likewise.
TEST(ScanWarningsTest, ASwitchTheSettingsFileDidNotTakeIsSaidSo) {
  const std::string dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "warn");
  const std::string ini = platform::JoinPath(dir, "Rk5Assistant.ini"), lockFile = platform::JoinPath(dir, ".lock");
  platform::GuardProfileFile(ini, {lockFile, 100, nullptr});
  const int other = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  ScriptedMessages messages;
  SetMessageService(&messages);
  ScriptedWarnings boxes;
  boxes.answer = IDOK;
  boxes.check = true;
  EXPECT_EQ(CheckResolution600Warning(ini, &boxes, 0), IDOK);
  SetMessageService(nullptr);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0],
            "「今後、このダイアログボックスを表示しない」を設定ファイルに保存できませんでした。次のスキャンでも表示されます。\r\n" +
                ini + "\r\n（設定ファイルを別のプログラムが使用したまま、10秒待っても空きませんでした。）");
  EXPECT_EQ(messages.types[0], MB_OK | MB_ICONERROR);
  EXPECT_FALSE(platform::FileExists(ini));
  SetMessageService(&messages);
  EXPECT_FALSE(ResetWarningMessage(ini));
  SetMessageService(nullptr);
  ASSERT_EQ(messages.texts.size(), 2u);
  EXPECT_EQ(messages.texts[1], "警告画面の再表示を設定ファイルに保存できませんでした。\r\n" + ini +
                                   "\r\n（設定ファイルを別のプログラムが使用したまま、10秒待っても空きませんでした。）");
  EXPECT_EQ(messages.types[1], MB_OK | MB_ICONERROR);
  EXPECT_FALSE(platform::FileExists(ini));
  close(other);
  boxes.shown.clear();
  EXPECT_EQ(CheckResolution600Warning(ini, &boxes, 0), IDOK);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"解像度について"});
  EXPECT_EQ(platform::GetProfileInt(ini, "WarningMessage", "Resolution600", 0), 1);
  platform::DeleteTree(dir);
}

// With more sheets wanted after the last one, a job that starts its
// application reports once that it does not continue; any other job asks.
TEST_F(JobRunTest, ContinuingWithTheApplicationReportsItsStatusOnce) {
  if (!RenderSheet("a.png", "a sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  struct Case {
    int startUp, asked, reports;
  } cases[] = {{1, 0, 1}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startUp);
    window_.Clear();
    Feed("a.png");
    Feed("a.png");
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = FILE_FORMAT_JPEG;
    job->PrefixType = 1;
    job->StartUp = c.startUp;
    job->AceFoldarPath = Path("docs");
    profiles_->GetCurrentInfo(0)->ScanContinueLaunch = 1;
    CountingQuestions questions;
    EXPECT_EQ(RunJob(0, &questions), LAUNCH_RETURN_OK);
    EXPECT_EQ(delivered_, 2);
    EXPECT_EQ(questions.asked, c.asked);
    const std::vector<int32_t> errors = window_.Errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), RK5_STS_NO_CONTINUE), c.reports);
  }
}

// Answers the continue question as a person does: the first time a sheet
// is put into the feeder and はい pressed, afterwards いいえ.
class AddingSheet : public JobQuestions {
 public:
  explicit AddingSheet(std::function<void()> feed) : feed_(std::move(feed)) {}
  int AskContinue(RK5_SCAN_CONTEXT* context) override {
    if (++asked > 1) return CONTINUE_NO;
    feed_();
    CScanContinueLogic question(context);
    EXPECT_TRUE(question.OnYes()) << "the added sheet is not seen";
    return question.Result();
  }
  int asked = 0;

 private:
  std::function<void()> feed_;
};

// A continued scan answered はい scans the sheet added at the question and
// saves it with the two before it, one sheet a request and feeding on; a
// multi-page PDF holds all three pages. A run that hangs is cancelled
// after a minute, so that it fails rather than waits for ever.
TEST_F(JobRunTest, AContinuedScanScansTheAddedSheetAndSavesItWithTheFirstBatch) {
  if (!RenderSheet("a.png", "a sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  std::string reason;
  const bool pdf = UseBuildEngine(&reason);
  struct Case {
    int transferMode, format;
  } cases[] = {{0, FILE_FORMAT_JPEG}, {1, FILE_FORMAT_JPEG}, {1, FILE_FORMAT_PDF_MULTI}};
  for (const Case& c : cases) {
    if (c.format == FILE_FORMAT_PDF_MULTI && !pdf) {
      std::printf("no PDF case: %s\n", reason.c_str());
      continue;
    }
    SCOPED_TRACE("transfer mode " + std::to_string(c.transferMode) + ", format " + std::to_string(c.format));
    const std::string folder = Path("docs/" + std::to_string(c.transferMode) + "-" + std::to_string(c.format));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Feed("a.png");
    Feed("a.png");
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = c.format;
    job->Extract = 0;
    job->PrefixType = 1;
    job->PrefixNumberStart = 1;
    job->StartUp = 0;
    job->AceFoldarPath = folder;
    ProfileInfo* profile = profiles_->GetCurrentInfo(0);
    profile->ScanContinueLaunch = 1;
    profile->TransferMode = c.transferMode;
    AddingSheet questions([this] { Feed("a.png"); });
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
      for (int waited = 0; waited < 60000 && !ended; waited += 20) platform::Sleep(20);
      if (!ended) platform::SetEvent(ctx_->events[RK5_EV_USER_CANCEL]);
    });
    const int result = RunJob(0, &questions);
    ended = true;
    watchdog.join();
    EXPECT_EQ(result, LAUNCH_RETURN_OK);
    EXPECT_EQ(messages_.texts, std::vector<std::string>{});
    EXPECT_EQ(questions.asked, 2);
    EXPECT_EQ(delivered_, 3);
    const std::vector<std::string> files = FilesIn(folder);
    if (c.format == FILE_FORMAT_JPEG) {
      EXPECT_EQ(files.size(), 3u);
    } else {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_NE(Capture("pdfinfo '" + files[0] + "'").find("Pages:           3"), std::string::npos);
    }
    EXPECT_TRUE(WorkFiles().empty());
  }
}

TEST_F(JobRunTest, ContinueQuestionWantsADocumentInTheFeeder) {
  if (!RenderSheet("a.png", "a sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  ASSERT_EQ(Rk5_OpenScanner(ctx_), 1);
  CScanContinueLogic question(ctx_);
  EXPECT_FALSE(question.OnYes());
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], "原稿がありません。\r\n原稿を正しくセットしてください。");
  EXPECT_EQ(messages_.captions[0], "Lumidesk W RD-K47");
  Feed("a.png");
  EXPECT_TRUE(question.OnYes());
  EXPECT_EQ(question.Result(), CONTINUE_YES);
  CScanContinueLogic declined(ctx_);
  declined.OnNo();
  EXPECT_EQ(declined.Result(), CONTINUE_NO);
  Rk5_CloseScanner(ctx_);
}

// The save folder opens after the run when the job asks for it, but not
// for a job that hands its files to a built-in application.
TEST_F(JobRunTest, SaveFolderOpensAfterTheRunUnlessABuiltInApplicationTakesTheFiles) {
  if (!RenderSheet("a.png", "a sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = FILE_FORMAT_JPEG;
  job->PrefixType = 1;
  job->AceFoldarPath = Path("docs");
  job->OpenSaveFolder = 1;
  Feed("a.png");
  job->StartUp = 0;
  ASSERT_EQ(RunJob(0), LAUNCH_RETURN_OK);
  EXPECT_EQ(openedFolders_, std::vector<std::string>{Path("docs")});
  Feed("a.png");
  job->StartUp = 1;
  job->IsBuiltInApp = 1;
  ASSERT_EQ(RunJob(0), LAUNCH_RETURN_OK);
  EXPECT_EQ(host_.SavedFiles.size(), 1u);
  EXPECT_EQ(openedFolders_.size(), 1u);
}

// Termination requests arrive on their own thread while the job's thread
// makes and destroys scan contexts: a request reaches a context while it is
// attached and never one that is being destroyed (which the sanitizer
// would catch).
TEST(RunStopperTest, AStopNeverMeetsAContextBeingDestroyed) {
  RunStopper stopper;
  std::atomic<bool> done{false};
  std::thread requests([&] {
    while (!done) stopper.Stop();
  });
  for (int round = 0; round < 20; ++round) {
    RK5_SCAN_CONTEXT* context = nullptr;
    ASSERT_EQ(Rk5_CreateScanContext(&context, nullptr), 1);
    stopper.Attach(context);
    for (bool hit = false; !hit;) {
      std::lock_guard<platform::CriticalSection> lock(context->lock);
      hit = context->stopRequest != 0;
      if (!hit) std::this_thread::yield();
    }
    stopper.Detach();
    Rk5_DestroyScanContext(context);
  }
  done = true;
  requests.join();
  EXPECT_FALSE(stopper.Stop());
}

}  // namespace
