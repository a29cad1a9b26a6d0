// The main window's logic without widgets: the status tick over the
// simulated scanner (icon states, the Scan button, the scanner's button),
// window placement, the progress window's reducer over a real scan, the
// about box's reading and the start-up steps of the stores.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <mutex>
#include <regex>
#include <vector>

#include "app/launch_app.h"
#include "app/app_utils.h"
#include "app/launch_job_manager.h"
#include "app/run_folder.h"
#include "app/settings_guard.h"
#include "device/folder_helpers.h"
#include "device/qd_dv_interface.h"
#include "device/qd_io_link.h"
#include "device/qd_status.h"
#include "job/tests/job_fixture.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "ui/about_info.h"
#include "ui/headless_job.h"
#include "ui/main_dlg_logic.h"
#include "ui/progress_model.h"
#include "ui/status_rule.h"
#include "ui/window_placement.h"

namespace {

// The program's own error log in the user's state folder.
std::string ProgramLog() {
  std::string log;
  platform::ReadWholeFile(platform::GetStateFolder() + "/rk5ui_tests.log", &log);
  return log;
}

TEST(StatusRule, DeviceStatusesDecideTheIconAndTheScanButton) {
  struct Case {
    int32_t open;
    int startUp;
    int trayBefore;
    int tray;
    bool changed, usable, scan;
  };
  const Case cases[] = {
      {0, 0, TRAY_UNUSABLE, TRAY_USABLE, true, true, true},
      {0, 2, TRAY_USABLE, TRAY_USABLE, false, true, true},
      {QDIO_STS_USED_DEVICE, 0, TRAY_USABLE, TRAY_IN_USE, true, true, false},
      {QDIO_STS_USED_DEVICE, 2, TRAY_IN_USE, TRAY_IN_USE, false, true, true},
      {0x20210002, 0, TRAY_USABLE, TRAY_UNUSABLE, true, false, false},  // unplugged
      {0x20210002, 1, TRAY_UNUSABLE, TRAY_UNUSABLE, false, false, false},
      {0x20210002, 2, TRAY_UNUSABLE, TRAY_UNUSABLE, false, false, true},  // needs no scanner
      {0x20210002, 7, TRAY_UNUSABLE, TRAY_UNUSABLE, false, false, false},  // out of range counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.open << " startUp " << c.startUp);
    const StatusJudgement j = JudgeOpenStatus(c.open, c.startUp, c.trayBefore);
    EXPECT_EQ(j.trayState, c.tray);
    EXPECT_EQ(j.iconChanged, c.changed);
    EXPECT_EQ(j.iconUsable, c.usable);
    EXPECT_EQ(j.scanEnabled, c.scan);
    EXPECT_EQ(j.readSwitch, c.open == 0);
  }
  const StatusJudgement none = JudgeMissingStores(TRAY_UNUSABLE);
  EXPECT_TRUE(none.iconChanged);
  EXPECT_FALSE(none.iconUsable || none.scanEnabled);
}

TEST(WindowPlacement, SavedPositionsOffTheScreenComeBackInside) {
  struct Case {
    ScreenArea screen;
    int left, top;
    int wantLeft, wantTop;
  };
  const Case cases[] = {
      {{0, 0, 1024, 768}, 100, 50, 100, 50},          // inside: unchanged
      {{0, 0, 1024, 768}, 3000, 2000, 724, 368},      // a removed monitor on the right
      {{0, 0, 1024, 768}, -500, -40, 0, 0},           // left of and above the screen
      {{-1280, 0, 2304, 1024}, -1500, 900, -1280, 624},  // a monitor left of the primary one
      {{0, 0, 1024, 768}, INT_MAX, INT_MIN, 724, 0},  // nonsense from the settings file
      {{0, 0, 200, 200}, 50, 50, 0, 0},               // a window larger than the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
    const RECT r = PlaceWindowRect(RECT{c.left, c.top, 0, 0}, 300, 400, c.screen);
    EXPECT_EQ(r.left, c.wantLeft);
    EXPECT_EQ(r.top, c.wantTop);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 400);
  }
}

// The main window's logic with its hooks recorded.
class RecordingMainDlg : public CMainDlgLogic {
 public:
  void SetTrayIcon(bool usable, const std::string& tip) override {
    iconUsable = usable;
    tips.push_back(tip);
  }
  void EnableScanButton(bool enable) override { scanEnabled = enable; }
  void OnOpen() override { ++opened; }
  void RunCurrentJob() override { ++jobs; }
  void StartStatusTimer() override { ++timerStarts; }
  bool iconUsable = false, scanEnabled = false;
  std::vector<std::string> tips;
  int opened = 0, jobs = 0, timerStarts = 0;
};

class MainDlgTest : public SimTestEnv {
 protected:
  void SetUp() override {
    SimTestEnv::SetUp();
    ASSERT_EQ(mkdir(Path("config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("tmp").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("state").c_str(), 0700), 0);
    setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    if (const char* t = getenv("TMPDIR")) oldTmp_ = t;
    setenv("TMPDIR", Path("tmp").c_str(), 1);
    if (const char* t = getenv("XDG_STATE_HOME")) oldState_ = t;
    setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
    SetMessageService(&messages_);
    app_.ProgramFolder = Path("program");
    app_.ProfileName = platform::JoinPath(GetSettingsFolder(), kAssistantIniName);
    ASSERT_EQ(UpdateSettingsFiles(app_.ProgramFolder), 0);
  }
  void TearDown() override {
    SetMessageService(nullptr);
    if (oldTmp_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", oldTmp_.c_str(), 1);
    if (oldState_.empty()) unsetenv("XDG_STATE_HOME");
    else setenv("XDG_STATE_HOME", oldState_.c_str(), 1);
    SimTestEnv::TearDown();
  }
  CLaunchAppApp app_;
  ScriptedMessages messages_;
  std::string oldTmp_, oldState_;
};

TEST_F(MainDlgTest, StatusTickFollowsTheScannerAndItsButton) {
  auto sim = Attach(5, "scanner");
  RecordingMainDlg dlg;
  ASSERT_EQ(dlg.InitStores(), 0);
  dlg.OnTimer();
  EXPECT_EQ(dlg.TrayState, TRAY_USABLE);
  EXPECT_TRUE(dlg.iconUsable);
  EXPECT_EQ(dlg.tips, std::vector<std::string>{kTipUsable});
  EXPECT_TRUE(dlg.scanEnabled);
  EXPECT_EQ(dlg.ScanContext->device, nullptr);  // the tick gives the device back
  EXPECT_EQ(dlg.TimerBusy.load(), 0);
  dlg.OnTimer();
  EXPECT_EQ(dlg.tips.size(), 1u);  // rewritten only on a change

  // The button: a press while hidden shows the window only; the next press
  // runs the job; a press while a box is open is not taken.
  sim->WithScanner([](SimScanner& s) { s.PressButton(); });
  dlg.OnTimer();
  EXPECT_EQ(dlg.opened, 1);
  EXPECT_EQ(dlg.jobs, 0);
  EXPECT_TRUE(dlg.Shown);
  sim->WithScanner([](SimScanner& s) { s.PressButton(); });
  dlg.OnTimer();
  EXPECT_EQ(dlg.jobs, 1);
  dlg.Host.ModalCount = 1;
  sim->WithScanner([](SimScanner& s) { s.PressButton(); });
  dlg.OnTimer();
  EXPECT_EQ(dlg.jobs, 1);
  dlg.Host.ModalCount = 0;

  // Unplugged: unusable, the Scan button only for a job that needs no scanner.
  QdIo_DetachVirtualDevice(attached_.back());
  dlg.OnTimer();
  EXPECT_EQ(dlg.TrayState, TRAY_UNUSABLE);
  EXPECT_FALSE(dlg.iconUsable);
  EXPECT_EQ(dlg.tips.back(), kTipUnusable);
  EXPECT_FALSE(dlg.scanEnabled);
  dlg.Host.Jobs->GetJob(dlg.SelectJob)->StartUp = 2;
  dlg.OnTimer();
  EXPECT_TRUE(dlg.scanEnabled);
  EXPECT_EQ(dlg.timerStarts, 7);  // every tick starts the timer again
}

TEST_F(MainDlgTest, StartUpSelectsASlotInRangeAndKeepsPagesOfEarlierRuns) {
  const std::string ini = platform::JoinPath(GetSettingsFolder(), kAssistantIniName);
  ASSERT_TRUE(platform::WriteProfileString(ini, "StandardCheck", "SetTabNumber", "12"));
  std::string temp, runs;
  ASSERT_EQ(GetTempFolder(&temp), 0);
  ASSERT_EQ(GetRunsFolder(&runs), 0);
  // A run that was cut off left a page (its lock file, which nobody holds,
  // beside it, and the part of its PDF that was being published when it
  // was killed); another run still goes on (its folder still empty); an
  // empty one is what an ended run left; pages handed to an application
  // have had their time. An earlier version's run left a page in the
  // temporary folder.
  ASSERT_EQ(mkdir((runs + "run-dead").c_str(), 0700), 0);
  ASSERT_TRUE(platform::WriteFileAtomic(runs + "run-dead/temp0.jpg", "page"));
  ASSERT_TRUE(platform::WriteFileAtomic(runs + "run-dead/.lock", ""));
  ASSERT_TRUE(platform::WriteFileAtomic(runs + "run-dead/.zqpdfK3x9Qa.tmp", "%PDF-1.4 cut"));
  ASSERT_EQ(mkdir((runs + "run-empty").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((runs + "app-done").c_str(), 0700), 0);
  ASSERT_TRUE(platform::WriteFileAtomic(runs + "app-done/temp0.jpg", "page"));
  ASSERT_EQ(mkdir((temp + "run-older").c_str(), 0700), 0);
  ASSERT_TRUE(platform::WriteFileAtomic(temp + "run-older/temp0.pdf", "document"));
  ASSERT_TRUE(platform::WriteFileAtomic(temp + "stale.tmp", "x"));
  const std::string running = BeginRunFolder();
  ASSERT_EQ(running.rfind(runs + "run-", 0), 0u) << running;
  RecordingMainDlg dlg;
  ASSERT_EQ(dlg.InitStores(), 0);
  EXPECT_EQ(dlg.SelectJob, 0);
  EXPECT_TRUE(platform::FileExists(dlg.ProfileFile));  // first run: the defaults
  EXPECT_TRUE(platform::FolderExists(running));
  EXPECT_FALSE(platform::FileExists(temp + "stale.tmp"));
  EXPECT_NE(access((runs + "run-empty").c_str(), F_OK), 0);
  EXPECT_NE(access((runs + "app-done").c_str(), F_OK), 0);
  EXPECT_NE(access((temp + "run-older").c_str(), F_OK), 0);
  // Both runs' pages are kept in the runs folder, which a restart of the
  // machine leaves alone, and named once.
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(runs))
    if (e.path().filename().string().rfind("kept-", 0) == 0) kept.push_back(e.path().string() + "/");
  ASSERT_EQ(kept.size(), 2u);
  std::sort(kept.begin(), kept.end());
  if (!platform::FileExists(kept[0] + "temp0.jpg")) std::swap(kept[0], kept[1]);
  EXPECT_EQ(kept[0], runs + "kept-dead/");
  for (const std::string& folder : kept) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 1u) << folder;  // the page, without the lock file or a partial document
  }
  std::string moved;
  EXPECT_TRUE(platform::ReadWholeFile(kept[1] + "temp0.pdf", &moved));
  EXPECT_EQ(moved, "document");
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0],
            "前回のスキャンが途中で終了したため、保存されていない画像を次のフォルダに残してあります。\r\n" + kept[0] +
                "\r\n" + kept[1]);
  EXPECT_NE(ProgramLog().find(kept[1]), std::string::npos);
  EXPECT_EQ(EndRunFolder(), "");
  EXPECT_FALSE(platform::FolderExists(running));

  // The next start names nothing again and keeps the pages.
  messages_.texts.clear();
  RecordingMainDlg again;
  ASSERT_EQ(again.InitStores(), 0);
  EXPECT_TRUE(messages_.texts.empty());
  for (const std::string& folder : kept) EXPECT_TRUE(platform::FolderExists(folder));

  // Out-of-range window positions are read as they are and placed inside.
  ASSERT_TRUE(platform::WriteProfileString(ini, "WindowInfo", "WindowRectLeft", "99999999"));
  ASSERT_TRUE(platform::WriteProfileString(ini, "WindowInfo", "WindowMode", "7"));
  dlg.ReadPlacement();
  EXPECT_EQ(dlg.WindowMode, 0);
  const RECT r = PlaceWindowRect(dlg.WindowRect, 300, 400, ScreenArea{0, 0, 1024, 768});
  EXPECT_EQ(r.left, 724);
}

// A dead run whose "kept-" name already holds pages kept earlier is kept
// under a new one; one that cannot be renamed at all (a runs folder that
// may not be changed: its renames fail with EACCES, for root too) stays a
// "run-" folder. Either way the folder the start announces still holds the
// run's pages after the start, and the pages kept earlier are still there.
TEST_F(MainDlgTest, AnAnnouncedDeadRunIsKeptWhenItsKeptNameIsTaken) {
  std::string runs;
  ASSERT_EQ(GetRunsFolder(&runs), 0);
  ASSERT_EQ(mkdir((runs + "kept-DEAD01").c_str(), 0700), 0);
  ASSERT_TRUE(platform::WriteFileAtomic(runs + "kept-DEAD01/temp0.jpg", "kept earlier"));
  const struct {
    const char* run;
    bool frozen;
  } cases[] = {{"run-DEAD01", false}, {"run-DEAD02", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run);
    const std::string dead = runs + c.run + "/";
    ASSERT_EQ(mkdir(dead.c_str(), 0700), 0);
    ASSERT_TRUE(platform::WriteFileAtomic(dead + "temp0.jpg", "dead page"));
    ASSERT_TRUE(platform::WriteFileAtomic(dead + ".lock", ""));
    if (c.frozen) platform::testing::FailRenamesIn(runs, EACCES);
    struct Thaw {
      ~Thaw() { platform::testing::FailRenamesIn(""); }
    } thaw;
    for (int start = 0; start < 2; ++start) {
      messages_.texts.clear();
      RecordingMainDlg dlg;
      ASSERT_EQ(dlg.InitStores(), 0);
      const std::string told = "前回のスキャンが途中で終了したため、保存されていない画像を次のフォルダに残してあります。\r\n";
      if (start == 1 && !c.frozen) {
        EXPECT_TRUE(messages_.texts.empty());  // told once, at the start that kept it
        break;
      }
      ASSERT_EQ(messages_.texts.size(), 1u);
      ASSERT_EQ(messages_.texts[0].rfind(told, 0), 0u) << messages_.texts[0];
      const std::string named = messages_.texts[0].substr(told.size());
      if (c.frozen) EXPECT_EQ(named, dead);
      else EXPECT_EQ(named.rfind(runs + "kept-", 0), 0u) << named;
      EXPECT_NE(named, runs + "kept-DEAD01/");
      std::string page;
      EXPECT_TRUE(platform::ReadWholeFile(named + "temp0.jpg", &page)) << named;
      EXPECT_EQ(page, "dead page");
      EXPECT_TRUE(platform::ReadWholeFile(runs + "kept-DEAD01/temp0.jpg", &page));
      EXPECT_EQ(page, "kept earlier");
    }
  }
}

TEST_F(MainDlgTest, UnusableSettingsFolderEndsStartUpWithItsMessage) {
  // The settings folder's place is taken by a file: nothing can be read or written there.
  const std::string folder = GetSettingsFolder();
  platform::DeleteTree(folder);
  ASSERT_TRUE(platform::WriteFileAtomic(folder, "not a folder"));
  RecordingMainDlg dlg;
  EXPECT_EQ(dlg.InitStores(), -1);
  ASSERT_FALSE(messages_.texts.empty());
  EXPECT_EQ(messages_.texts.back(), "iniファイルが作成できませんでした。常駐監視アプリケーションを終了します。");
  EXPECT_NE(ProgramLog().find("SHGetSpecialFolderPath() code:"), std::string::npos);
}

// A settings file that is there but cannot be read (its reads fail from
// the first, second or third open on: a failing disk, a network home) is
// never written, neither by the resident program's start and its later
// writes nor by a run without windows: both files stay byte for byte as
// they were. A start whose reads fail says so, naming the file and the
// reason, and works on the built-in defaults.
TEST_F(MainDlgTest, ASettingsFileThatCannotBeReadIsToldAndNeverWritten) {
  const std::string ini = app_.ProfileName;
  const std::string profile = platform::JoinPath(GetSettingsFolder(), kAssistantProfileName);
  {
    RecordingMainDlg first;
    ASSERT_EQ(first.InitStores(), 0);
  }
  ASSERT_TRUE(platform::WriteProfileString(ini, "Device", "Socket", "/nowhere"));
  ASSERT_TRUE(platform::WriteProfileString(ini, "ProgramData0", "SetName", "mine"));
  ASSERT_TRUE(platform::WriteProfileString(ini, "StandardCheck", "SetTabNumber", "0"));
  ASSERT_TRUE(platform::WriteProfileString(profile, "ProfileCurrent0", "Resolution", "1"));
  auto bytes = [](const std::string& file) {
    std::string data;
    EXPECT_TRUE(platform::ReadWholeFile(file, &data)) << file;
    return data;
  };
  const std::string iniBytes = bytes(ini), profileBytes = bytes(profile);
  for (const std::string& file : {ini, profile}) {
    for (int after : {0, 1, 2}) {
      SCOPED_TRACE(file + ", failing after " + std::to_string(after));
      // Fresh copies: files this process has not met yet.
      ASSERT_TRUE(platform::WriteFileAtomic(ini, iniBytes));
      ASSERT_TRUE(platform::WriteFileAtomic(profile, profileBytes));
      messages_.texts.clear();
      platform::testing::FailReadsOf(file, EIO, after);
      {
        RecordingMainDlg dlg;
        ASSERT_EQ(dlg.InitStores(), 0);
        dlg.SaveSelectedJob();
        ASSERT_NE(dlg.Host.Jobs, nullptr);
        dlg.Host.Jobs->SaveJob(0);
      }
      platform::testing::FailReadsOf("", 0);
      EXPECT_EQ(bytes(ini), iniBytes);
      EXPECT_EQ(bytes(profile), profileBytes);
      const std::string told = "設定ファイル " + file + " を読み取れません（読み取り中に入出力エラーが発生しました）。" +
                               "組み込みの初期設定で動作し、読み取れるようになるまでこの設定ファイルには書き込みません。";
      // Read from the first open on, the start cannot read it and says so;
      // a read that fails later (past the start) is never said otherwise.
      if (after == 0) EXPECT_EQ(messages_.texts.size(), 1u);
      for (const std::string& text : messages_.texts) EXPECT_EQ(text, told);
    }
  }
  // A run without windows: told, and nothing written.
  ASSERT_TRUE(platform::WriteFileAtomic(ini, iniBytes));
  platform::testing::FailReadsOf(ini, EIO);
  ::testing::internal::CaptureStdout();
  RunHeadlessJob(0);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  SetMessageService(&messages_);
  platform::testing::FailReadsOf("", 0);
  EXPECT_EQ(bytes(ini), iniBytes);
  EXPECT_EQ(bytes(profile), profileBytes);
  EXPECT_NE(printed.find("rk5assistant: 設定ファイル " + ini + " を読み取れません（読み取り中に入出力エラーが発生しました）"),
            std::string::npos)
      << printed;
}

// A settings file in UTF-16 with a byte-order mark (saved as "Unicode" by
// an editor) is a file this program cannot read as its own: a start and a
// run say so, with the reason, and leave it byte for byte as it was.
TEST_F(MainDlgTest, AUnicodeSettingsFileIsToldAndNeverRewritten) {
  const std::string ini = app_.ProfileName;
  std::string unicode = "\xFF\xFE";
  for (char c : std::string("[Device]\r\nSocket=/nowhere\r\n[ProgramData0]\r\nSetName=mine\r\n")) {
    unicode += c;
    unicode += '\0';
  }
  ASSERT_TRUE(platform::WriteFileAtomic(ini, unicode));
  const std::string reason = "設定ファイル " + ini + " を読み取れません（このプログラムの文字コードではありません（UTF-16 など））";
  {
    ASSERT_EQ(UpdateSettingsFiles(app_.ProgramFolder), 0);
    RecordingMainDlg dlg;
    ASSERT_EQ(dlg.InitStores(), 0);
    dlg.SaveSelectedJob();
    ASSERT_NE(dlg.Host.Jobs, nullptr);
    dlg.Host.Jobs->SaveJob(0);
  }
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0].rfind(reason, 0), 0u) << messages_.texts[0];
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunHeadlessJob(0), 1);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  SetMessageService(&messages_);
  EXPECT_NE(printed.find("rk5assistant: " + reason), std::string::npos) << printed;
  EXPECT_EQ(printed.find("ジョブ 0:"), std::string::npos) << printed;
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(ini, &bytes));
  EXPECT_EQ(bytes, unicode);
}

// A start that finds what it would write writes neither settings file.
TEST_F(MainDlgTest, ASecondStartWritesNeitherSettingsFile) {
  {
    RecordingMainDlg first;
    ASSERT_EQ(first.InitStores(), 0);
  }
  const std::string files[] = {app_.ProfileName, platform::JoinPath(GetSettingsFolder(), kAssistantProfileName)};
  struct stat before[2] {}, after[2] {};
  for (int n = 0; n < 2; ++n) ASSERT_EQ(stat(files[n].c_str(), &before[n]), 0) << files[n];
  RecordingMainDlg again;
  ASSERT_EQ(again.InitStores(), 0);
  for (int n = 0; n < 2; ++n) {
    ASSERT_EQ(stat(files[n].c_str(), &after[n]), 0);
    EXPECT_EQ(after[n].st_ino, before[n].st_ino) << files[n];
  }
}

// A start while another program holds the settings lock, with no settings
// files yet, waits for it once: the start's later takes fail at once
// (nothing is written), and once the start is over a take waits again.
TEST_F(MainDlgTest, AStartWithTheLockHeldElsewhereWaitsOnce) {
  const std::string folder = GetSettingsFolder();
  const std::string lockFile = platform::JoinPath(folder, ".Rk5Assistant.lock");
  const int other = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  int waits = 0;
  SetSettingsLockWait(200);
  SetSettingsWaitIndicator([&](bool waiting) { waits += waiting; });
  {
    BeginSettingsStart();
    ASSERT_EQ(UpdateSettingsFiles(app_.ProgramFolder), 0);
    RecordingMainDlg dlg;
    EXPECT_EQ(dlg.InitStores(), 0);
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(platform::FileExists(app_.ProfileName));
    EXPECT_FALSE(platform::FileExists(platform::JoinPath(folder, kAssistantProfileName)));
    ASSERT_NE(dlg.Host.Jobs, nullptr);
    EXPECT_FALSE(dlg.Host.Jobs->GetJob(0)->SetName.empty());  // the presets, in memory
    EXPECT_FALSE(dlg.Host.Jobs->SaveJob(0));
    EXPECT_EQ(waits, 2);
  }
  // A run without windows as well (it finds no scanner after its start).
  waits = 0;
  ::testing::internal::CaptureStdout();
  RunHeadlessJob(0);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  SetMessageService(&messages_);
  EXPECT_EQ(waits, 1) << printed;
  EXPECT_FALSE(platform::FileExists(app_.ProfileName));
  close(other);
  SetSettingsWaitIndicator(nullptr);
  SetSettingsLockWait(platform::kSettingsLockWaitMs);
}

TEST_F(MainDlgTest, AboutBoxReadsTheScannerOrShowsNothing) {
  EXPECT_EQ(ReadAboutInfo(nullptr).model, "");
  Attach(5, "scanner");
  RecordingMainDlg dlg;
  ASSERT_EQ(dlg.InitStores(), 0);
  AboutInfo shown;
  dlg.OnAbout([&](const AboutInfo& info) {
    shown = info;
    EXPECT_EQ(dlg.Host.ModalCount.load(), 1);
  });
  EXPECT_EQ(shown.model, "RD-K47");
  EXPECT_FALSE(shown.serial.empty());
  EXPECT_FALSE(shown.firmware1.empty());
  EXPECT_FALSE(shown.feedCount.empty());
  EXPECT_EQ(dlg.ScanContext->device, nullptr);
  EXPECT_EQ(dlg.Host.ModalCount.load(), 0);
}

// The progress window's reducer fed by a real run, answering the job's
// wait as a user who presses Close once the run is complete.
class ReducingWindow : public Rk5MessageTarget {
 public:
  explicit ReducingWindow(RK5_SCAN_CONTEXT** context) : context_(context) {}
  void Post(uint32_t message, intptr_t w, intptr_t l) override { Send(message, w, l); }
  intptr_t Send(uint32_t message, intptr_t w, intptr_t l) override {
    std::lock_guard<std::mutex> lock(mutex);
    const bool text = message == WM_SCAN_LOG_TEXT || message == WM_SCAN_SET_ITEM_TEXT;
    if (message == WM_SCAN_QUERY_FLAG && model.Completed()) model.OnButton(true, false);
    if (model.Apply(*context_, message, w, l, text && l ? reinterpret_cast<const char*>(l) : "") ==
        CProgressModel::Effect::ShowError)
      ++errorsShown;
    if (message == WM_SCAN_READ_PROGRESS) {
      readTexts.insert(model.Text(PROGRESS_ITEM_READ_TEXT));
      if ((w & (PROGRESS_TEXT | PROGRESS_DONE)) == (PROGRESS_TEXT | PROGRESS_DONE)) lastRead = static_cast<int>(w & 0xFFF);
      if (onSheetRead && (w & (PROGRESS_TEXT | PROGRESS_DONE)) == (PROGRESS_TEXT | PROGRESS_DONE)) onSheetRead();
    }
    const std::string process = model.Text(PROGRESS_ITEM_PROCESS_TEXT);
    if (!process.empty() && (processTexts.empty() || processTexts.back() != process)) {
      processTexts.push_back(process);
      // A sheet is processed only once it has been read.
      if (std::atoi(process.c_str()) > lastRead) processedBeforeRead.push_back(process);
    }
    return 0;
  }
  std::function<void()> onSheetRead;
  std::mutex mutex;
  CProgressModel model{1};
  std::set<std::string> readTexts;
  std::vector<std::string> processTexts;         // the processing line as it changed
  std::vector<std::string> processedBeforeRead;  // processing lines of sheets not read yet
  int lastRead = 0;                              // the last sheet the reading line called done
  int errorsShown = 0;

 private:
  RK5_SCAN_CONTEXT** context_;
};

TEST_F(JobRunTest, ProgressWindowFollowsThreeSheetsWithAJamInTheMiddle) {
  if (!RenderSheet("a.png", "first") || !RenderSheet("b.png", "second") || !RenderSheet("c.png", "third"))
    GTEST_SKIP() << "no ImageMagick to print sheets";
  Feed("a.png");
  Feed("b.png", SimSheetFault::Jam);
  Feed("c.png");
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = FILE_FORMAT_JPEG;
  job->AceFoldarPath = Path("docs");
  profiles_->GetCurrentInfo(0)->ResultDisp = 1;
  ReducingWindow progress(&ctx_);
  ctx_->progressWindow = &progress;
  ctx_->errorWindow = &progress;
  CJobRunner runner(ctx_, host_, papers_.get(), nullptr);
  EXPECT_EQ(runner.ExecJob_Scan(profiles_->GetCurrentInfo(0), 0, job), LAUNCH_RETURN_NG);

  std::lock_guard<std::mutex> lock(progress.mutex);
  const CProgressModel& m = progress.model;
  EXPECT_TRUE(progress.readTexts.count("1枚目 スキャン完了"));
  EXPECT_TRUE(progress.readTexts.count("2枚目 スキャン中..."));
  EXPECT_EQ(m.Text(PROGRESS_ITEM_READ_TEXT), "2枚目 スキャン失敗");
  EXPECT_FALSE(progress.readTexts.count("2枚目 スキャン完了"));
  EXPECT_FALSE(progress.readTexts.count("3枚目 スキャン中..."));
  EXPECT_EQ(progress.errorsShown, 1);
  EXPECT_EQ(m.LastError() & 0xFFFFFF00, 0x20015100);
  EXPECT_EQ(m.Text(PROGRESS_ITEM_SCAN_TYPE), "片面");
  EXPECT_EQ(m.Text(PROGRESS_ITEM_RESOLUTION).substr(m.Text(PROGRESS_ITEM_RESOLUTION).size() - 3), "dpi");
  EXPECT_FALSE(m.Text(PROGRESS_ITEM_PAPER).empty());
  EXPECT_EQ(m.ReadPosition(), m.ReadRange());
  EXPECT_TRUE(m.Completed());
  EXPECT_EQ(m.ButtonText(), "閉じる");
  EXPECT_EQ(host_.SavedFiles.size(), 1u);  // the first sheet is kept
  EXPECT_EQ(ctx_->progressWindow.load(), nullptr);  // closed by the job's wait
}

TEST_F(JobRunTest, ScannerVanishingMidJobIsReportedAndKeepsTheFirstPage) {
  if (!RenderSheet("a.png", "first") || !RenderSheet("b.png", "second"))
    GTEST_SKIP() << "no ImageMagick to print sheets";
  Feed("a.png");
  Feed("b.png");
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = FILE_FORMAT_JPEG;
  job->AceFoldarPath = Path("docs");
  ReducingWindow progress(&ctx_);
  bool unplugged = false;
  progress.onSheetRead = [&] {
    if (unplugged) return;
    unplugged = true;  // after the first sheet the cable is pulled
    sim_->SetOpenError(ENODEV);
    sim_->FailNextTransfer(ENODEV);
    QdIo_DetachVirtualDevice(attached_.back());
  };
  ctx_->progressWindow = &progress;
  ctx_->errorWindow = &progress;
  CJobRunner runner(ctx_, host_, papers_.get(), nullptr);
  EXPECT_EQ(runner.ExecJob_Scan(profiles_->GetCurrentInfo(0), 0, job), LAUNCH_RETURN_NG);
  std::lock_guard<std::mutex> lock(progress.mutex);
  EXPECT_TRUE(unplugged);
  EXPECT_GE(progress.errorsShown, 1);
  EXPECT_EQ(GetStatusLevel(progress.model.LastError()), STATUS_LEVEL_ERROR);
  EXPECT_FALSE(progress.readTexts.count("2枚目 スキャン完了"));
  EXPECT_EQ(host_.SavedFiles.size(), 1u);
  // The window says what became of each sheet: the first processed and
  // transferred, the second not; the message at the end names the second
  // as not saved, and where the first went.
  EXPECT_EQ(progress.model.Text(PROGRESS_ITEM_PROCESS_TEXT), "1枚目 画像処理完了");
  EXPECT_EQ(progress.model.Text(PROGRESS_ITEM_STATUS), "1 ページ転送完了");
  EXPECT_TRUE(progress.processedBeforeRead.empty()) << progress.processedBeforeRead[0];
  ASSERT_FALSE(messages_.texts.empty());
  const std::string& told = messages_.texts.back();
  EXPECT_NE(told.find("2枚目の原稿は読み取りに失敗したため、保存されていません。"), std::string::npos) << told;
  EXPECT_NE(told.find("スキャンした1個のファイルは次のフォルダに保存しました。\r\n" + Path("docs")), std::string::npos)
      << told;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(progress.model.LastError()));
  EXPECT_NE(ProgramLog().find(code), std::string::npos);
}

// The scanner feeds on by itself; the image stream of a sheet it pulls in
// after the first was reported scanned comes short. That sheet's reading
// fails, and the sheet the scanner had pulled in after it is ejected
// unread: the message at the end names each sheet that left the feeder and
// was not saved, with what became of it, and the folder of the pages saved.
TEST_F(JobRunTest, EverySheetFedAndNotSavedIsNamedWithTheSaveFolder) {
  if (!RenderSheet("a.png", "sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  std::string reason;
  const bool engine = UseBuildEngine(&reason);
  for (int format : {FILE_FORMAT_JPEG, FILE_FORMAT_PDF_MULTI}) {
    SCOPED_TRACE(format);
    if (format == FILE_FORMAT_PDF_MULTI && !engine) GTEST_SKIP() << "the OCR engine cannot serve the PDF output: " << reason;
    sim_->WithScanner([](SimScanner& s) {
      s.ClearFeeder();
      s.feedCount = 0;
    });
    messages_.texts.clear();
    host_.SavedFiles.clear();
    for (int n = 0; n < 5; ++n) Feed("a.png");
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = format;
    job->Extract = 0;
    job->AceFoldarPath = Path("docs");
    profiles_->GetCurrentInfo(0)->TransferMode = 1;
    ReducingWindow progress(&ctx_);
    bool injected = false;
    progress.onSheetRead = [&] {
      if (injected) return;
      injected = true;
      sim_->WithScanner([](SimScanner& s) { s.InjectSheetFault(SimSheetFault::ShortStream); });
    };
    EXPECT_EQ(RunJob(0, nullptr, &progress), LAUNCH_RETURN_NG);
    const int fed = static_cast<int>(sim_->WithScanner([](SimScanner& s) { return s.feedCount; }));
    ASSERT_FALSE(messages_.texts.empty());
    const std::string& told = messages_.texts.back();
    const int delivered = delivered_;
    EXPECT_GE(delivered, 1);
    EXPECT_GT(fed, delivered);
    EXPECT_NE(told.find(std::to_string(delivered + 1) + "枚目の原稿は読み取りに失敗したため、保存されていません。"),
              std::string::npos)
        << told;
    for (int sheet = delivered + 2; sheet <= fed; ++sheet)
      EXPECT_NE(told.find(std::to_string(sheet) + "枚目の原稿は、スキャナが読み取らずに排出しました。"), std::string::npos)
          << told;
    EXPECT_NE(told.find("次のフォルダに保存しました。\r\n" + Path("docs")), std::string::npos) << told;
    ASSERT_FALSE(host_.SavedFiles.empty());
    EXPECT_EQ(host_.SavedFiles[0].rfind(Path("docs/"), 0), 0u);
  }
}

// The numbers of the sheets a message names ("2、3枚目の原稿は…").
std::vector<int> SheetsNamed(const std::string& text) {
  std::vector<int> sheets;
  static const std::regex kLine("([0-9、]+)枚目の原稿");
  for (std::sregex_iterator it(text.begin(), text.end(), kLine), end; it != end; ++it) {
    const std::string list = (*it)[1];
    for (size_t at = 0; at < list.size();) {
      sheets.push_back(std::atoi(list.c_str() + at));
      const size_t next = list.find("、", at);
      at = next == std::string::npos ? list.size() : next + std::strlen("、");
    }
  }
  return sheets;
}

// The user cancels once the first sheet is read, in single and continuous
// feeding: every sheet that left the feeder is saved or named at the end.
TEST_F(JobRunTest, ACancelNamesEverySheetFedThatWasNotSaved) {
  if (!RenderSheet("a.png", "sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    sim_->WithScanner([](SimScanner& s) {
      s.ClearFeeder();
      s.feedCount = 0;
    });
    messages_.texts.clear();
    host_.SavedFiles.clear();
    for (int n = 0; n < 4; ++n) Feed("a.png");
    CLaunchJobInfo* job = jobs_->GetJob(0);
    job->FileFormat = FILE_FORMAT_JPEG;
    job->AceFoldarPath = Path("docs");
    profiles_->GetCurrentInfo(0)->TransferMode = mode;
    ReducingWindow progress(&ctx_);
    progress.onSheetRead = [this] { platform::SetEvent(ctx_->events[RK5_EV_USER_CANCEL]); };
    EXPECT_EQ(RunJob(0, nullptr, &progress), LAUNCH_RETURN_CANCEL);
    const int fed = static_cast<int>(sim_->WithScanner([](SimScanner& s) { return s.feedCount; }));
    std::vector<int> named;
    for (const std::string& text : messages_.texts)
      for (int sheet : SheetsNamed(text)) named.push_back(sheet);
    std::sort(named.begin(), named.end());
    EXPECT_EQ(std::adjacent_find(named.begin(), named.end()), named.end());
    EXPECT_EQ(static_cast<int>(host_.SavedFiles.size() + named.size()), fed)
        << (messages_.texts.empty() ? std::string() : messages_.texts.back());
  }
}

// The processing line names the sheet being processed while the next one
// is read: every sheet's lines in turn, none before the sheet was read.
TEST_F(JobRunTest, ProcessingLineNamesTheSheetProcessedWhileTheNextIsRead) {
  if (!RenderSheet("a.png", "sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  for (int n = 0; n < 4; ++n) Feed("a.png");
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = FILE_FORMAT_JPEG;
  job->AceFoldarPath = Path("docs");
  ReducingWindow progress(&ctx_);
  EXPECT_EQ(RunJob(0, nullptr, &progress), LAUNCH_RETURN_OK);
  std::lock_guard<std::mutex> lock(progress.mutex);
  std::vector<std::string> expected;
  for (int n = 1; n <= 4; ++n)
    for (const char* text : {"枚目(表) 画像処理中...", "枚目(表) 画像処理完了", "枚目 画像処理完了"})
      expected.push_back(std::to_string(n) + text);
  EXPECT_EQ(progress.processTexts, expected);
  EXPECT_TRUE(progress.processedBeforeRead.empty()) << progress.processedBeforeRead[0];
  EXPECT_EQ(progress.model.Text(PROGRESS_ITEM_STATUS), "4 ページ転送完了");
}

// The window handles the start of a run when it gets to it: by then the
// job may have freed the run's page images and cleared its parameters. It
// shows the run as it was when the start was posted.
TEST(ProgressModel, ScanStartShowsTheRunAsPostedAfterTheJobFreedIt) {
  RK5_SCAN_CONTEXT* ctx = nullptr;
  ASSERT_EQ(Rk5_CreateScanContext(&ctx, nullptr), 1);
  RecordingWindow window;
  ctx->progressWindow = &window;
  RK5_SCAN_PARAM param = ScanParam(2, 1, 210, 297);  // 200 dpi
  QD_IM_IMAGE* images[RK5_PAGE_SLOTS] = {};
  QD_IM_IMAGE* work = nullptr;
  ASSERT_EQ(Rk5_InitImageMem(ctx, &param, images, &work), 1);
  const int64_t firstSlotBytes = images[0]->bufferSize;
  {
    std::lock_guard<platform::CriticalSection> lock(ctx->lock);
    ctx->scanParam = param;
    ctx->paramInUse = &ctx->scanParam;
    ctx->pageImages = images;
  }
  Rk5_PostScanStart(ctx);
  Rk5_FreeImageMem(&param, images, &work);
  Rk5_ClearScanParam(ctx);

  CProgressModel late(0);
  late.Apply(ctx, WM_SCAN_START, 0, 0, "");
  CProgressModel direct(0);
  direct.OnScanStart(&param, firstSlotBytes);
  EXPECT_EQ(late.Text(PROGRESS_ITEM_RESOLUTION), "200dpi");
  EXPECT_EQ(late.ReadRange(), direct.ReadRange());
  ctx->progressWindow = nullptr;
  Rk5_DestroyScanContext(ctx);
}

TEST(ProgressModel, ButtonCancelsOnceAndClosesAfterCompletion) {
  CProgressModel m(0);
  EXPECT_FALSE(m.LogVisible());
  EXPECT_EQ(m.OnButton(false, false), CProgressModel::ButtonAction::None);  // nothing to cancel yet
  EXPECT_EQ(m.OnButton(true, true), CProgressModel::ButtonAction::None);    // the engine already ends
  EXPECT_EQ(m.OnButton(true, false), CProgressModel::ButtonAction::CancelScan);
  EXPECT_EQ(m.Caption(), "キャンセル中");
  EXPECT_EQ(m.OnButton(true, false), CProgressModel::ButtonAction::None);  // a second press
  m.OnComplete();
  EXPECT_EQ(m.Caption(), "スキャン完了");
  EXPECT_EQ(m.OnButton(true, false), CProgressModel::ButtonAction::Close);
  m.OnLogText("a");
  m.OnLogText("b");
  EXPECT_EQ(m.Log(), "a\r\nb");  // the hidden log still fills
  m.OnImageProgress(PROGRESS_TEXT | PROGRESS_RUNNING | PROGRESS_BACK, 40, 3);
  EXPECT_EQ(m.Text(PROGRESS_ITEM_PROCESS_TEXT), "3枚目(裏) 画像処理中...");
  m.OnImageProgress(PROGRESS_TEXT | PROGRESS_DONE, -1, 3);
  EXPECT_EQ(m.Text(PROGRESS_ITEM_PROCESS_TEXT), "3枚目 画像処理完了");
  EXPECT_EQ(m.ProcessPosition(), 100);
}

// A run takes the user's job from one whole read of each settings file, or
// runs none: with the reads of a settings file failing from its Nth open on
// (a network home; the file's time moves, as when another machine writes
// it, so that no read is kept), a run either does the user's numbered JPEG
// job and ends with 0, or ends with 1 having saved nothing it should not:
// never the built-in job, never a mix of the two, never a number that no
// saved page took.
TEST_F(JobRunTest, ARunWhoseSettingsReadsFailRunsTheUsersJobOrNone) {
  if (!RenderSheet("a.png", "sheet")) GTEST_SKIP() << "no ImageMagick to print sheets";
  const std::string folder = GetSettingsFolder();
  ASSERT_EQ(CreateFolderPath(folder), 0);
  const std::string ini = platform::JoinPath(folder, kAssistantIniName);
  const std::string profileFile = platform::JoinPath(folder, kAssistantProfileName);
  const std::string mine = Path("docs/mine");
  ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
  {
    CLaunchJobManager jobs(ini);
    CLaunchJobInfo* job = jobs.GetJob(0);
    job->SetName = "mine";
    job->StartUp = 0;
    job->FileFormat = FILE_FORMAT_JPEG;
    job->AceFoldarPath = mine;
    job->SaveFileName = "scan";
    job->PrefixType = 1;
    job->PrefixNumberDigit = 3;
    job->PrefixNumberStart = 7;
    ASSERT_TRUE(jobs.SaveJob(0));
    ASSERT_TRUE(WriteDefaultProfileFile(profileFile));
    CProfileManager profiles(profileFile);
    *profiles.GetCurrentInfo(0) = *profiles_->GetCurrentInfo(0);  // plain pages at 100 dpi
    profiles.GetCurrentInfo(0)->Type = PROFILE_TYPE_NOT_STORED;
    ASSERT_TRUE(profiles.WriteCurrentInfo(0));
  }
  std::string iniBytes, profileBytes;
  ASSERT_TRUE(platform::ReadWholeFile(ini, &iniBytes));
  ASSERT_TRUE(platform::ReadWholeFile(profileFile, &profileBytes));
  auto restore = [&] {
    // Fresh copies whose time lies ahead: read again at every look.
    ASSERT_TRUE(platform::WriteFileAtomic(ini, iniBytes));
    ASSERT_TRUE(platform::WriteFileAtomic(profileFile, profileBytes));
    const timespec ahead[2] = {{time(nullptr) + 3600, 0}, {time(nullptr) + 3600, 0}};
    for (const std::string& file : {ini, profileFile}) ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), ahead, 0), 0);
  };
  struct Outcome {
    int result;
    std::string printed;
  };
  auto run = [&](const std::string& failing, int after) {
    restore();
    sim_->WithScanner([](SimScanner& s) { s.ClearFeeder(); });
    Feed("a.png");
    if (!failing.empty()) platform::testing::FailReadsOf(failing, EIO, after);
    ::testing::internal::CaptureStdout();
    Outcome outcome;
    outcome.result = RunHeadlessJob(0);
    outcome.printed = ::testing::internal::GetCapturedStdout();
    platform::testing::FailReadsOf("", 0);
    SetMessageService(&messages_);
    for (const std::string& file : {ini, profileFile}) platform::ProfileTakenUp(file);
    return outcome;
  };
  // Unharmed, the run saves the user's first number.
  const Outcome plain = run("", 0);
  ASSERT_EQ(plain.result, 0) << plain.printed;
  ASSERT_EQ(FilesIn(mine), std::vector<std::string>{mine + "/scan007.jpg"}) << plain.printed;
  EXPECT_EQ(platform::GetProfileInt(ini, "ProgramData0", "PrefixNumberStart", 0), 8);
  std::filesystem::remove(mine + "/scan007.jpg");

  // From every open of the run on, until the first open past its last one.
  for (const std::string& failing : {ini, profileFile}) {
    bool pastTheRun = false;
    for (int after = 0; after < 40 && !pastTheRun; ++after) {
      SCOPED_TRACE(failing + " failing from open " + std::to_string(after));
      const Outcome o = run(failing, after);
      const std::vector<std::string> saved = FilesIn(mine);
      // Nothing of the built-in job, anywhere.
      for (const std::string& file : FilesIn(Path("docs")))
        EXPECT_EQ(file.rfind(mine + "/", 0), 0u) << file << "\n" << o.printed;
      EXPECT_EQ(o.printed.find("組み込みの初期設定"), std::string::npos) << o.printed;
      if (o.result == 0) {
        pastTheRun = true;
        EXPECT_EQ(saved, std::vector<std::string>{mine + "/scan007.jpg"}) << o.printed;
        EXPECT_NE(o.printed.find("ジョブ 0: mine"), std::string::npos) << o.printed;
      } else {
        ASSERT_EQ(o.result, 1) << o.printed;
        EXPECT_NE(o.printed.find(failing + " を読み取れません（読み取り中に入出力エラーが発生しました）"),
                  std::string::npos)
            << o.printed;
        // A page saved is the user's, under the number it took; else no
        // number was handed out.
        EXPECT_LE(saved.size(), 1u) << o.printed;
        if (saved.empty()) EXPECT_EQ(platform::GetProfileInt(ini, "ProgramData0", "PrefixNumberStart", 0), 7) << o.printed;
        for (const std::string& file : saved) EXPECT_EQ(file, mine + "/scan007.jpg") << o.printed;
      }
      for (const std::string& file : saved) std::filesystem::remove(file);
    }
    EXPECT_TRUE(pastTheRun);
  }
}

}  // namespace
