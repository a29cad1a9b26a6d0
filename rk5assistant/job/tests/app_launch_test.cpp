// Launching applications: argument vectors without a shell, the executable
// rule for program paths, the list file and the business-card hand-off, a
// JPEG job whose three pages go to a recording stand-in application, and
// the pages kept when a built-in application cannot be started.
#include <fstream>

#include "settings/section_names.h"
#include "platform/profile.h"

#include "app/run_folder.h"
#include "device/folder_helpers.h"
#include "platform/file_faults.h"
#include "job/app_launch.h"
#include "job/child_reaper.h"
#include "app/app_utils.h"
#include "job/tests/job_fixture.h"
#include "ocr/ocr_ctrl.h"

namespace {

class LaunchTest : public JobRunTest {
 protected:
  // A stand-in application: it writes its arguments, one a line, to the
  // record file; with /f=<file> it also copies that file into the record
  // and deletes it, as the business-card application takes its files over.
  std::string StandIn() {
    mkdir(Path("rec").c_str(), 0700);
    const std::string path = Path("program/recorder");
    std::ofstream(path) << "#!/bin/sh\n"
                           "out='" << Path("rec") << "/w.'$$\n"
                           ": > \"$out\"\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                           "for a in \"$@\"; do case \"$a\" in /f=*) f=${a#/f=}; cat \"$f\" >> \"$out\"; rm -f \"$f\";; esac; done\n"
                           "mv \"$out\" '" << Path("rec") << "/r.'$$\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  void ClearRecords() {
    for (const std::string& f : FilesIn(Path("rec"))) std::remove(f.c_str());
  }
  // The records of the started processes (each one whole), in no order.
  std::vector<std::string> Records(size_t count) {
    std::vector<std::string> records;
    for (int waited = 0; waited < 20000; waited += 20) {
      records.clear();
      for (const std::string& f : FilesIn(Path("rec")))
        if (f.find("/r.") != std::string::npos) {
          std::string text;
          platform::ReadWholeFile(f, &text);
          records.push_back(text);
        }
      if (records.size() >= count) break;
      platform::Sleep(20);
    }
    std::sort(records.begin(), records.end());
    return records;
  }
};

TEST_F(LaunchTest, ProgramPathsMustBeAbsoluteExecutableFiles) {
  const std::string standIn = StandIn();
  const std::string plain = Path("program/plain");
  std::ofstream(plain) << "x";
  chmod(plain.c_str(), 0644);
  struct Case {
    std::string program;
    int32_t code;
  } cases[] = {
      {"", LAUNCH_STS_NO_PROGRAM},
      {"recorder", LAUNCH_STS_NO_PROGRAM},              // relative: never looked up on PATH
      {"sh -c 'touch /tmp/x'", LAUNCH_STS_NO_PROGRAM},  // no shell
      {plain, LAUNCH_STS_NO_PROGRAM},                   // not executable
      {Path("program"), LAUNCH_STS_NO_PROGRAM},         // a folder
      {standIn, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StartAppAllImages(c.program, "", {}), c.code) << c.program;
  EXPECT_EQ(Records(1).size(), 1u);
  AppInfo unknown;
  unknown.AppStartingType = 9;
  EXPECT_EQ(StartApplication(unknown, standIn, {}, 1), LAUNCH_STS_NO_PROGRAM);
}

TEST_F(LaunchTest, EachImageStartsOnceAFileAndArgumentsAreWordsNotShellText) {
  const std::string standIn = StandIn();
  ASSERT_EQ(StartAppEachImage(standIn, "-x \"two words\" $(id)", {"/s/1.jpg", "/s/2 b.jpg"}), 0);
  std::vector<std::string> records = Records(2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], "-x\ntwo words\n$(id)\n/s/1.jpg\n");
  EXPECT_EQ(records[1], "-x\ntwo words\n$(id)\n/s/2 b.jpg\n");
}

TEST_F(LaunchTest, ListAndCardHandOffFiles) {
  const std::string standIn = StandIn();
  const std::vector<std::string> files = {Path("docs/無題01.jpg"), Path("docs/無題02.jpg")};
  for (const std::string& f : files) std::ofstream(f) << "jpeg";

  // The filing application: a list file beside the first file, CR LF lines.
  ASSERT_EQ(StartAppWithList(standIn, "", files), 0);
  std::string list;
  ASSERT_TRUE(platform::ReadWholeFile(Path("docs/無題01.ini"), &list));
  EXPECT_EQ(list, files[0] + "\r\n" + files[1] + "\r\n");
  std::vector<std::string> records = Records(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "/lumidesk\n" + Path("docs/無題01.ini") + "\n");
  std::remove(Path("docs/無題01.ini").c_str());

  // The postcard edition gets the side switch after /lumidesk.
  ClearRecords();
  ASSERT_EQ(StartPostcardApp(standIn, "-k", files, 0), 0);
  records = Records(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "/lumidesk\n/b\n-k\n" + Path("docs/無題01.ini") + "\n");
  std::remove(Path("docs/無題01.ini").c_str());

  // The business-card application: the hand-off INI, which it deletes;
  // then the saved files are deleted.
  ClearRecords();
  ASSERT_EQ(StartCardApp(standIn, "", files, 0, 20000), 0);
  records = Records(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "/f=" + Path("docs/無題01.ini") + "\n" +
                            "[Application]\r\nName=Cardwise\r\n[Files]\r\nDoubleSide=1\r\nCount=2\r\n"
                            "File0=\"" + files[0] + "\"\r\nFile1=\"" + files[1] + "\"\r\n[Delete]\r\nFlag=1\r\n");
  EXPECT_FALSE(platform::FileExists(Path("docs/無題01.ini")));
  EXPECT_FALSE(platform::FileExists(files[0]));
  EXPECT_FALSE(platform::FileExists(files[1]));
}

TEST_F(LaunchTest, JpegJobWritesThreeFilesAndStartsItsApplicationWithThem) {
  if (!RenderSheet("a.png", "one")) GTEST_SKIP() << "no ImageMagick to print sheets";
  for (int i = 0; i < 3; ++i) Feed("a.png");
  const std::string standIn = StandIn();
  const std::string ini = app_.ProfileName;
  const std::string section = EncodeSectionName("APP_Recorder");
  platform::WriteProfileString(ini, section, "Name", "Recorder");
  platform::WriteProfileString(ini, section, "Type", "1");
  platform::WriteProfileString(ini, section, "AppPath", standIn);
  platform::WriteProfileString(ini, section, "CommandLine", "-x");
  platform::WriteProfileString(ini, section, "AppStartingType", "1");
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = FILE_FORMAT_JPEG;
  job->StartUp = 1;
  job->PrefixType = 1;
  job->AceFoldarPath = Path("docs");
  job->SetApplicationName("Recorder");

  CJobRunner runner(ctx_, host_, papers_.get(), nullptr);
  ASSERT_EQ(runner.ExecJob_Scan(profiles_->GetCurrentInfo(0), 0, job), LAUNCH_RETURN_OK);
  ASSERT_EQ(host_.SavedFiles.size(), 3u);
  const std::vector<std::string> saved = host_.SavedFiles;
  EXPECT_EQ(FilesIn(Path("docs")).size(), 3u);
  ASSERT_EQ(runner.ExecJob_AppStarting(job, profiles_->GetCurrentInfo(0)), LAUNCH_RETURN_OK);
  EXPECT_TRUE(host_.SavedFiles.empty());
  std::vector<std::string> records = Records(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "-x\n" + saved[0] + "\n" + saved[1] + "\n" + saved[2] + "\n");
}

// A job that starts an application no longer in the list says which one.
TEST_F(LaunchTest, AJobWhoseApplicationIsNotListedNamesIt) {
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->StartUp = 2;
  job->SetApplicationName("Gone");
  CJobRunner runner(ctx_, host_, papers_.get(), nullptr);
  EXPECT_EQ(runner.ExecJob_AppStarting(job, profiles_->GetCurrentInfo(0)), LAUNCH_RETURN_NG);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], "アプリケーション起動に失敗しました。\r\n「Gone」はアプリケーションの一覧にありません。");
}

// A page scanned for a built-in application that is not installed reached
// nobody: it is kept as unsaved pages are, the message says where after
// its own line, and the next start keeps it.
TEST_F(LaunchTest, PagesOfABuiltInApplicationThatCannotBeStartedAreKept) {
  if (!RenderSheet("a.png", "one")) GTEST_SKIP() << "no ImageMagick to print sheets";
  Feed("a.png");
  CLaunchJobInfo* job = jobs_->GetJob(0);
  job->FileFormat = FILE_FORMAT_JPEG;
  job->StartUp = 1;
  job->SetApplicationName("Filoquick");  // its installation is not found
  ASSERT_EQ(job->IsBuiltInApp, 1);
  CJobRunner runner(ctx_, host_, papers_.get(), nullptr);
  ASSERT_EQ(runner.ExecJob_Scan(profiles_->GetCurrentInfo(0), 0, job), LAUNCH_RETURN_OK);
  ASSERT_EQ(host_.SavedFiles.size(), 1u);
  EXPECT_TRUE(messages_.texts.empty());
  std::vector<std::string> published;  // the kept folder's name outlives a power cut
  platform::testing::RecordPublishing(&published);
  EXPECT_EQ(runner.ExecJob_AppStarting(job, profiles_->GetCurrentInfo(0)), LAUNCH_RETURN_NG);
  platform::testing::RecordPublishing(nullptr);
  std::string runs;
  ASSERT_EQ(GetRunsFolder(&runs), 0);
  std::vector<std::string> kept;
  for (const std::string& file : FilesIn(runs)) kept.push_back(file);
  ASSERT_EQ(kept.size(), 1u);
  const std::string folder = kept[0].substr(0, kept[0].rfind('/') + 1);
  EXPECT_EQ(folder.rfind(runs + "kept-", 0), 0u) << folder;
  EXPECT_EQ(published, (std::vector<std::string>{"rename " + folder.substr(0, folder.size() - 1),
                                                 "sync " + runs.substr(0, runs.size() - 1)}));
  EXPECT_EQ(kept[0].substr(folder.size()), "temp0.jpg");
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0],
            "アプリケーション起動に失敗しました。\r\n保存されなかった画像は次のフォルダに残してあります。\r\n" + folder);
  ClearWorkFolders();  // the next start
  EXPECT_TRUE(platform::FileExists(kept[0]));
}

// Started applications are reaped once they end, also a business-card
// application that outlives its hand-over wait: no zombie stays behind.
TEST_F(LaunchTest, StartedApplicationsAreReapedWhenTheyEnd) {
  const std::string standIn = StandIn();
  ASSERT_EQ(StartAppEachImage(standIn, "", {"/s/1.jpg", "/s/2.jpg"}), 0);
  ASSERT_EQ(Records(2).size(), 2u);
  // A card application that keeps running after the wait for its file.
  const std::string slow = Path("program/slow");
  std::ofstream(slow) << "#!/bin/sh\necho $$ > '" << Path("rec") << "/p.'$$\nsleep 1\n";
  chmod(slow.c_str(), 0755);
  const std::string card = Path("docs/card.jpg");
  std::ofstream(card) << "jpeg";
  ASSERT_EQ(StartCardApp(slow, "", {card}, 1, 250), 0);
  std::vector<int> pids;
  for (int waited = 0; pids.size() < 3 && waited < 10000; waited += 50) {
    pids.clear();
    for (const std::string& f : FilesIn(Path("rec"))) {
      const size_t dot = f.rfind('.');
      if (f.find("/r.") != std::string::npos || f.find("/p.") != std::string::npos)
        pids.push_back(std::atoi(f.c_str() + dot + 1));
    }
    platform::Sleep(50);
  }
  ASSERT_EQ(pids.size(), 3u);
  for (int pid : pids) {
    const std::string proc = "/proc/" + std::to_string(pid);
    int waited = 0;
    while (access(proc.c_str(), F_OK) == 0 && waited < 10000) platform::Sleep(50), waited += 50;
    EXPECT_NE(access(proc.c_str(), F_OK), 0) << pid << " was not reaped";
  }
  EXPECT_EQ(UnreapedChildren(), 0);
  std::remove(Path("docs/card.ini").c_str());
}

}  // namespace
