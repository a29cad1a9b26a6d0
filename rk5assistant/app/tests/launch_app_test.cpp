/*
 * Exercises the start of the program and the helpers around it: installing the settings files, the
 * single-instance lock, message boxes, window position, application paths, date patterns and the
 * checks of the stores. Shipped files go into the fixture's program folder and the user's files
 * into its settings folder, both below one private folder, so a start runs as it would for a user.
 * InitInstance gets a callback in place of the windows, and counters in the callback show whether
 * a start got that far. Helpers that use the settings file find it through the living
 * CLaunchAppApp, so a test makes one and sets its ProfileName or starts it. The number of writes
 * is measured from outside, by watching the folder for renames.
 */
#include "app/launch_app.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "app/app_utils.h"
#include "app/launch_job_info.h"
#include "app/launch_job_manager.h"
#include "app/page_output.h"
#include "app/tests/app_fixture.h"
#include "device/folder_helpers.h"
#include "platform/file_faults.h"
#include "platform/profile.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settings/section_names.h"

namespace {

class LaunchApp : public AppFolders {
 protected:
  // The settings folder comes from the environment that the fixture has set, so this must not be
  // called before SetUp has run.
  std::string UserFile(const char* name) { return GetSettingsFolder() + "/" + name; }
  void Ship(const char* name, const std::string& text) { Touch(P("program/") + name, text); }
};

TEST_F(LaunchApp, SettingsFilesInstalledAndUpgradedByVersion) {
  EXPECT_EQ(GetSettingsFolder(), P("config/Tavrel/Lumidesk W RD-K47"));
  // First run: both shipped files are copied.
  Ship(kAssistantIniName, "[Infomation]\r\nVersion=3\r\n[Mark]\r\nFrom=shipped3\r\n");
  Ship(kAssistantProfileName, "[Infomation]\r\nVersion=1\r\n");
  // The folder is given with a closing slash here and without one below; both forms have to work.
  EXPECT_EQ(UpdateSettingsFiles(P("program/")), 0);
  EXPECT_EQ(GetSettingsFileVersion(UserFile(kAssistantIniName)), 3);
  EXPECT_EQ(GetSettingsFileVersion(UserFile(kAssistantProfileName)), 1);

  // Only a higher version replaces the user's file: 4 against 3 does, while 3, 2 and a file
  // without a version do not.
  struct {
    std::string shipped;   // the shipped Rk5Assistant.ini
    std::string expected;  // [Mark] From of the user's file afterwards
  } cases[] = {
      {"[Infomation]\r\nVersion=3\r\n[Mark]\r\nFrom=same\r\n", "user"},
      {"[Infomation]\r\nVersion=2\r\n[Mark]\r\nFrom=older\r\n", "user"},
      {"[Mark]\r\nFrom=noversion\r\n", "user"},
      {"[Infomation]\r\nVersion=4\r\n[Mark]\r\nFrom=newer\r\n", "newer"},
  };
  for (const auto& c : cases) {
    // Written anew for each case, so a replacement in one case cannot decide the next.
    Touch(UserFile(kAssistantIniName), "[Infomation]\r\nVersion=3\r\n[Mark]\r\nFrom=user\r\n");
    Ship(kAssistantIniName, c.shipped);
    UpdateSettingsFiles(P("program"));
    EXPECT_EQ(platform::GetProfileString(UserFile(kAssistantIniName), "Mark", "From"), c.expected) << c.shipped;
  }
  // A missing shipped file changes nothing.
  unlink(P("program/Rk5Assistant.ini").c_str());
  UpdateSettingsFiles(P("program"));
  // The 4 is left from the last case, whose shipped file took the place of the user's.
  EXPECT_EQ(GetSettingsFileVersion(UserFile(kAssistantIniName)), 4);
  EXPECT_EQ(GetSettingsFileVersion(P("missing.ini")), kNoSettingsVersion);
}

// A user's file that cannot be read has no version anybody knows: a newer
// shipped file never takes its place.
TEST_F(LaunchApp, AnUnreadableSettingsFileIsNeverReplacedByTheShippedOne) {
  const std::string user = "[Infomation]\r\nVersion=3\r\n[Device]\r\nSocket=mine\r\n";
  // Nothing is shipped yet, so this call copies no file.
  ASSERT_EQ(UpdateSettingsFiles(P("program")), 0);  // makes the folder
  Touch(UserFile(kAssistantIniName), user);
  Ship(kAssistantIniName, "[Infomation]\r\nVersion=9\r\n");
  // Version 9 would win over 3, and would also win if a failed read counted as "no version"; only
  // telling the two apart keeps the user's file.
  platform::testing::FailReadsOf(UserFile(kAssistantIniName), EIO);
  EXPECT_EQ(UpdateSettingsFiles(P("program")), 0);
  // The fault has to be lifted before the file is read back, or it would still be set for the
  // check and for later tests.
  platform::testing::FailReadsOf("", 0);
  EXPECT_EQ(Read(UserFile(kAssistantIniName)), user);
}

TEST_F(LaunchApp, StartUpRunsOneInstanceWithItsSettingsFile) {
  Ship(kAssistantIniName, "[Infomation]\r\nVersion=5\r\n");
  CLaunchAppApp app;
  app.ProgramFolder = P("program");
  int runs = 0;
  int secondRuns = 0;
  // InitInstance gives FALSE after a full run as well as after a refused start, so the result
  // cannot tell them apart; the counters do.
  EXPECT_EQ(app.InitInstance([&](CLaunchAppApp& running) {
    ++runs;
    EXPECT_EQ(running.ProfileName, UserFile(kAssistantIniName));
    EXPECT_EQ(running.GetProfileInt("Infomation", "Version", 0), 5);  // installed before the window
    // A second start while this one runs ends at once, silently.
    CLaunchAppApp second;
    second.ProgramFolder = P("program");
    // Started from inside the callback, since the first instance holds its lock at that moment.
    EXPECT_EQ(second.InitInstance([&](CLaunchAppApp&) { ++secondRuns; }), FALSE);
    // Making and refusing a second application object must not change which one GetLaunchApp
    // gives.
    EXPECT_EQ(GetLaunchApp(), &running);
  }),
            FALSE);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(secondRuns, 0);
  EXPECT_TRUE(messages_.texts.empty());
  EXPECT_FALSE(app.StartFailed);
  // The lock is held until the end of the first instance.
  app.ExitInstance();
  CLaunchAppApp third;
  // After ExitInstance the lock is free, so this start reaches its callback and raises secondRuns
  // from 0 to 1.
  EXPECT_EQ(third.InitInstance([&](CLaunchAppApp&) { ++secondRuns; }), FALSE);
  EXPECT_EQ(secondRuns, 1);
}

// A single-instance lock that cannot be made is no second instance: the
// start fails and says why.
TEST_F(LaunchApp, AStartWithoutItsRuntimeFolderSaysWhyAndFails) {
  // A plain file, so no folder can be made below it. Both the runtime and the temporary folder are
  // pointed there, so that neither can serve.
  Touch(P("blocked"));
  setenv("XDG_RUNTIME_DIR", P("blocked/run").c_str(), 1);
  setenv("TMPDIR", P("blocked/tmp").c_str(), 1);
  CLaunchAppApp app;
  int runs = 0;
  app.InitInstance([&](CLaunchAppApp&) { ++runs; });
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(app.StartFailed);
  ASSERT_EQ(messages_.texts.size(), 1u);
  // Compares only the beginning: rfind with position 0 finds the text at the start or not at all.
  // What follows depends on the system's error.
  EXPECT_EQ(messages_.texts[0].rfind("起動できませんでした。実行時フォルダを作成できません（XDG_RUNTIME_DIR=" + P("blocked/run"), 0),
            0u)
      << messages_.texts[0];
}

TEST_F(LaunchApp, SettingsFolderThatCannotBeMadeEndsWithItsMessage) {
  Touch(P("config/Tavrel"));  // a file where the folder belongs
  CLaunchAppApp app;
  int runs = 0;
  app.InitInstance([&](CLaunchAppApp&) { ++runs; });
  EXPECT_EQ(runs, 0);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], "iniファイル用のフォルダの作成に失敗しました。");
  EXPECT_TRUE(app.StartFailed);
}

// Shows the difference between no application object, which gives -1, and no stored values, which
// is a success with mode 0.
TEST_F(LaunchApp, WindowInfoRoundTrip) {
  int mode = -1;
  RECT rect{};
  EXPECT_EQ(WriteWindowInfo(RECT{10, 20, 0, 0}, 1), -1);  // no application object
  EXPECT_EQ(ReadWindowInfo(&mode, nullptr), -1);
  CLaunchAppApp app;
  // Set by hand because InitInstance, which would set it, is not run here.
  app.ProfileName = P("config/Rk5Assistant.ini");
  EXPECT_EQ(ReadWindowInfo(&mode, &rect), 0);
  EXPECT_EQ(mode, 0);
  // The left edge is negative on purpose, as for a window on a screen to the left of the main one;
  // the sign has to survive the file.
  EXPECT_EQ(WriteWindowInfo(RECT{-40, 300, 0, 0}, 1), 0);
  EXPECT_EQ(ReadWindowInfo(&mode, &rect), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(rect.left, -40);
  EXPECT_EQ(rect.top, 300);
  EXPECT_EQ(platform::GetProfileString(app.ProfileName, "WindowInfo", "WindowRectLeft"), "-40");
}

TEST_F(LaunchApp, MessageBoxRaisesTheModalCountWhileOpen) {
  // Looks at the counter and the flag while the box is open, the only moment they differ: 2 and 0
  // become 3 and 1, and are 2 and 0 again after the answer.
  struct Probe : MessageService {
    std::atomic<int>* count;
    std::atomic<int>* flag;
    int seenCount = -1, seenFlag = -1;
    int ShowMessage(int, void*, const std::string&, const std::string&) override {
      seenCount = *count;
      seenFlag = *flag;
      return IDYES;
    }
    bool AskSavePath(void*, const std::string&, std::string*) override { return false; }
  } probe;
  std::atomic<int> count{2}, flag{0};
  probe.count = &count;
  probe.flag = &flag;
  // Takes the place of the fixture's scripted service for this test.
  SetMessageService(&probe);
  EXPECT_EQ(ShowMessageBox(MB_YESNO, nullptr, &count, &flag, "text", kAssistantCaption), IDYES);
  EXPECT_EQ(probe.seenCount, 3);
  EXPECT_EQ(probe.seenFlag, 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(flag, 0);
  SetMessageService(nullptr);  // without windows: OK boxes say OK, questions cancel
  EXPECT_EQ(ShowMessageBox(MB_OK, nullptr, &count, &flag, "t", "c"), IDOK);
  EXPECT_EQ(ShowMessageBox(MB_YESNOCANCEL, nullptr, &count, &flag, "t", "c"), IDCANCEL);
}

TEST_F(LaunchApp, AppPathsFromTheInstallationRegistry) {
  CLaunchAppApp app;
  app.ProgramFolder = P("program");
  app.ProfileName = P("config/Rk5Assistant.ini");
  std::string longValue(256, 'x');
  // Only the first part goes through J; the long value is plain ASCII and is added after it.
  Touch(P("program/Rk5Registry.ini"), J("[SOFTWARE\\Tavrel\\Filoquick\\Path]\r\nInstPath=/opt/filo\r\n"
                                        "[SOFTWARE\\Tavrel\\はがき Filoquick\\Path]\r\nInstPath=/opt/post/\r\n"
                                        "[SOFTWARE\\Long]\r\nValue=/") +
                                          longValue + "\r\n");
  // The form is <key>:value:program. The stored folder and the program name are joined with one
  // slash, whether the folder ends in one or not. A key or value that is not found gives an empty
  // path, and text that does not begin with "<" is a path already and comes back as it is.
  struct {
    std::string path;
    std::string resolved;
  } cases[] = {
      {"<SOFTWARE\\Tavrel\\Filoquick\\Path>:InstPath:TVLFile.exe", "/opt/filo/TVLFile.exe"},
      {J("<SOFTWARE\\Tavrel\\はがき Filoquick\\Path>:InstPath:TVLPost.exe"), "/opt/post/TVLPost.exe"},
      {"<SOFTWARE\\Tavrel\\Filoquick\\Path>:Missing:TVLFile.exe", ""},
      {"<SOFTWARE\\Nobody>:InstPath:a.exe", ""},
      {"<SOFTWARE\\Long>:Value:a.exe", ""},  // longer than the value buffer
      {"<>", ""},
      {"/usr/bin/app", "/usr/bin/app"},
      {"/opt/<odd>:x:y", "/opt/<odd>:x:y"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveAppPath(c.path), c.resolved) << c.path;

  platform::WriteProfileString(app.ProfileName, EncodeSectionName("APP_Filoquick"), "AppPath",
                               "<SOFTWARE\\Tavrel\\Filoquick\\Path>:InstPath:TVLFile.exe");
  std::string path = "old";
  EXPECT_EQ(GetAppPath("Filoquick", &path), 0);
  EXPECT_EQ(path, "/opt/filo/TVLFile.exe");
  // An unknown name is no error: the result is 0 and the path is emptied, so the caller must check
  // the path and not the result.
  EXPECT_EQ(GetAppPath("Unknown", &path), 0);
  EXPECT_EQ(path, "");
}

TEST_F(LaunchApp, DatePatternSamplesAndExtensions) {
  time_t day = At(2025, 1, 31, 9, 8, 7);
  // The counter at the end has four digits for patterns with the date alone and two where the time
  // is included; patterns outside 0 to 7 give an empty text.
  EXPECT_EQ(GetDateTimePatternSample(4, day), "2025-01-31-0001");
  EXPECT_EQ(GetDateTimePatternSample(0, day), "2025-01-31-09-08-07-01");
  EXPECT_EQ(GetDateTimePatternSample(3, day), "250131-090807-01");
  EXPECT_EQ(GetDateTimePatternSample(7, day), "250131-0001");
  EXPECT_EQ(GetDateTimePatternSample(8, day), "");
  EXPECT_EQ(GetDateTimePatternSample(-1, day), "");
  EXPECT_EQ(FormatLocalTime(nullptr, day), "");

  const char* extensions[] = {".pdf", ".pdf", ".pdf", ".jpg", ".bmp", ".png", ".gif", ".tiff", ".tiff", "", ""};
  for (int format = 0; format <= 10; ++format) EXPECT_EQ(GetFormatExtension(format), extensions[format]) << format;
  CLaunchJobInfo job;
  std::string ext = "kept";
  job.FileFormat = 9;
  // On failure the extension passed in stays as it was; a null job has its own result, 2.
  EXPECT_EQ(GetJobFileExtension(&job, &ext), -1);
  EXPECT_EQ(ext, "kept");
  job.FileFormat = 1;
  EXPECT_EQ(GetJobFileExtension(&job, &ext), 0);
  EXPECT_EQ(ext, ".pdf");
  EXPECT_EQ(GetJobFileExtension(nullptr, &ext), 2);
}

// The rewrites of a settings file (each one a rename onto it) while `work` runs.
int Rewrites(const std::string& file, const std::function<void()>& work) {
  const size_t slash = file.rfind('/');
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0 || inotify_add_watch(fd, file.substr(0, slash).c_str(), IN_MOVED_TO) < 0) return -1;
  work();
  int count = 0;
  alignas(inotify_event) char buffer[65536];
  // The kernel queues the events during `work`. The descriptor does not block, so read fails once
  // the queue is empty, and that ends the loop. Each event is a header followed by `len` bytes of
  // name, so the step to the next one differs from event to event.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
      count += reinterpret_cast<inotify_event*>(p)->name == file.substr(slash + 1);
  close(fd);
  return count;
}

TEST_F(LaunchApp, FirstRunProfilesBecomeTheSlotsCurrentProfiles) {
  std::string file = P("config/Rk5AssistantProfile.ini");
  ASSERT_EQ(CreateFolderPath(P("config")), 0);
  // Hundreds of keys, one write of the file.
  EXPECT_EQ(Rewrites(file, [&] { PrepareProfileFile(file); }), 1);
  CProfileManager profiles(file);
  ASSERT_FALSE(profiles.ProfileList.empty());
  // There are ten slots, so a longer profile list is compared only in its first ten entries.
  for (size_t n = 0; n < profiles.ProfileList.size() && n < 10; ++n) {
    ASSERT_NE(profiles.GetCurrentInfo(static_cast<int>(n)), nullptr);
    EXPECT_EQ(profiles.GetCurrentInfo(static_cast<int>(n))->Name, profiles.ProfileList[n]->Name) << n;
  }
}

TEST_F(LaunchApp, ShortcutsResolveToTheirTarget) {
  Touch(P("docs/target.exe"));
  ASSERT_EQ(symlink(P("docs/target.exe").c_str(), P("docs/link").c_str()), 0);
  std::string path = "old";
  EXPECT_EQ(ResolveShortcut(P("docs/link"), &path), 1);
  EXPECT_EQ(path, P("docs/target.exe"));
  // A plain file is no shortcut: the result is 0 and the path is emptied, so the caller goes on
  // with the path it had.
  EXPECT_EQ(ResolveShortcut(P("docs/target.exe"), &path), 0);
  EXPECT_EQ(path, "");
}

// A first start writes the job file once, and a job record reaches the file
// in one write, so that a kill leaves the old record or the new one.
TEST_F(LaunchApp, JobRecordsAreWrittenWhole) {
  const std::string file = P("config/Rk5Assistant.ini");
  std::unique_ptr<CLaunchJobManager> jobs;
  // The pointer lives outside the lambda, so the store made while the writes are counted can be
  // used for the second count.
  EXPECT_EQ(Rewrites(file, [&] { jobs = std::make_unique<CLaunchJobManager>(file); }), 1);
  jobs->GetJob(3)->PrefixNumberStart = 42;
  jobs->GetJob(3)->SaveFileName = "report";
  // Two fields were changed, and the record has many more keys, yet the file may be replaced only
  // once.
  EXPECT_EQ(Rewrites(file, [&] { EXPECT_TRUE(jobs->SaveJob(3)); }), 1);
  EXPECT_EQ(platform::GetProfileString(file, "ProgramData3", "PrefixNumberStart"), "42");
}

// At start-up a damaged profile file is named, and a job whose profile names
// no known paper size gets the first one, with the slot and setting named.
TEST_F(LaunchApp, StartUpChecksNameDamageAndMendUnknownPapers) {
  const std::string file = P("config/Rk5AssistantProfile.ini");
  ASSERT_EQ(CreateFolderPath(P("config")), 0);
  PrepareProfileFile(file);
  {
    // Spoils the stored profiles through a manager of its own and saves them; the manager made
    // after this block then loads the bad names from the file as a start would.
    CProfileManager profiles(file);
    for (int slot : {2, 4}) profiles.GetCurrentInfo(slot)->Type = PROFILE_TYPE_NOT_STORED;
    // An empty name and a name missing from the paper list are the two ways to have no known
    // paper; both must be mended.
    profiles.GetCurrentInfo(2)->PaperName = "";
    profiles.GetCurrentInfo(4)->PaperName = "Gone";
    profiles.SaveCurrentInfo();
  }
  CPaperSizeManager papers(file);
  CProfileManager profiles(file);
  PageOutputHost host;
  CheckSettingsStores(profiles, papers, host);
  const std::string first = papers.PaperList.front()->Name;
  ASSERT_EQ(messages_.texts.size(), 2u);
  // Slot 2 is named as job 3, since messages count jobs from 1.
  EXPECT_EQ(messages_.texts[0], "ジョブ3の用紙サイズ（PaperName）「」が見つからないため、「自動サイズ検知」に変更しました。");
  EXPECT_EQ(messages_.texts[1], "ジョブ5の用紙サイズ（PaperName）「Gone」が見つからないため、「自動サイズ検知」に変更しました。");
  EXPECT_EQ(profiles.GetCurrentInfo(4)->PaperName, first);
  // A new manager reads the file again, so this shows that the mended name was written and not
  // only changed in memory.
  EXPECT_EQ(CProfileManager(file).GetCurrentInfo(4)->PaperName, first);  // stored
  messages_.texts.clear();
  // The names are valid by now, so a second check finds nothing to tell.
  CheckSettingsStores(profiles, papers, host);
  EXPECT_TRUE(messages_.texts.empty());  // told once
  messages_.texts.clear();
  // Set by hand: the file itself is sound, and only the message for a damaged one is under test.
  profiles.Damaged = true;
  CheckSettingsStores(profiles, papers, host);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0],
            "設定ファイルの一部が壊れていたため、読み取れた設定を残し、読み取れなかった設定は初期値に戻しました。\r\n" + file);
}

}  // namespace

