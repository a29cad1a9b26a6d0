// Sequence numbers shared by programs and runs of one job: two stores on
// one settings file stand for the resident program (read at its start) and
// a run without windows, or two runs at once.
#include "app/sequence_number.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/app_list.h"
#include "app/file_naming.h"
#include "app/launch_app.h"
#include "app/save_files.h"
#include "app/tests/output_fixture.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/sync.h"
#include "settings/settings_text.h"

namespace {

class SequenceNumbers : public OutputRun {
 protected:
  void SetUp() override {
    OutputRun::SetUp();
    job_->PrefixType = 1;
    job_->PrefixNumberDigit = 3;
    job_->PrefixNumberStart = 2;
    ASSERT_TRUE(jobs_->SaveJob(0));
  }
  std::string Stored() { return platform::GetProfileString(app_.ProfileName, "ProgramData0", "PrefixNumberStart"); }
  // A second program on the same settings file, started now.
  struct Program {
    explicit Program(const std::string& file) : jobs(file) {}
    CLaunchJobManager jobs;
    PageOutputHost host;
  };
  // Saves `pages` pages through a store's job 0 (the same save folder and
  // name as the fixture's job); the contents name the program.
  int Save(CLaunchJobManager* jobs, PageOutputHost& host, int pages, const std::string& who) {
    CLaunchJobInfo* job = jobs->GetJob(0);
    host.Jobs = jobs;
    host.Profiles = profiles_.get();
    host.SavedFiles.clear();
    for (int n = 0; n < pages; ++n) Touch(TempFile(n), who + std::to_string(n));
    host.FileCounter = pages;
    return SaveScannedFiles(nullptr, job, host, Profile(), 0);
  }
};

// The resident program read the job at its start; a run without windows
// then saves two files, and a scan in the resident program after it takes
// the numbers that follow: no file is replaced, overwriting on or off, and
// the stored number only moves on, also when the resident program writes
// the job record it read long ago.
TEST_F(SequenceNumbers, TheResidentProgramAndARunWithoutWindowsNeverShareANumber) {
  for (int overwrite : {1, 0}) {
    SCOPED_TRACE(overwrite);
    std::filesystem::remove_all(P("out"));
    std::filesystem::create_directory(P("out"));
    job_->UpdateFileName = overwrite;
    job_->PrefixNumberStart = 2;
    ASSERT_TRUE(jobs_->SaveJob(0));
    CLaunchJobManager* resident = jobs_.get();  // read at its start, idle since
    Program headless(app_.ProfileName);

    EXPECT_EQ(Save(&headless.jobs, headless.host, 2, "headless"), 0);
    EXPECT_EQ(headless.host.SavedFiles, (std::vector<std::string>{P("out/Scan002.jpg"), P("out/Scan003.jpg")}));
    EXPECT_EQ(Stored(), "4");
    EXPECT_EQ(resident->GetJob(0)->PrefixNumberStart, 2);  // what it read

    EXPECT_EQ(Save(resident, host_, 2, "resident"), 0);
    EXPECT_EQ(host_.SavedFiles, (std::vector<std::string>{P("out/Scan004.jpg"), P("out/Scan005.jpg")}));
    EXPECT_TRUE(messages_.texts.empty());
    EXPECT_EQ(Read(P("out/Scan002.jpg")), "headless0");
    EXPECT_EQ(Read(P("out/Scan003.jpg")), "headless1");
    EXPECT_EQ(Read(P("out/Scan004.jpg")), "resident0");
    EXPECT_EQ(Stored(), "6");

    // Another headless run, then the resident program writes its job (a
    // change of the save folder, say): the stored number stays.
    EXPECT_EQ(Save(&headless.jobs, headless.host, 1, "later"), 0);
    EXPECT_EQ(Stored(), "7");
    ASSERT_TRUE(resident->SaveJob(0));
    EXPECT_EQ(Stored(), "7");
    EXPECT_EQ(resident->GetJob(0)->PrefixNumberStart, 7);
    // A start the user sets is written as it is.
    resident->GetJob(0)->PrefixNumberStart = 40;
    ASSERT_TRUE(resident->SaveJob(0));
    EXPECT_EQ(Stored(), "40");
  }
}

// A number is given back only while nobody took a later one; a page of one
// run that is not saved never sets the number back under another's files.
TEST_F(SequenceNumbers, ANumberGivenBackNeverGoesBelowOneAnotherRunTook) {
  Program other(app_.ProfileName);
  SequenceNumber mine, theirs;
  ASSERT_TRUE(TakeSequenceNumber(jobs_.get(), 0, job_, &mine));
  ASSERT_TRUE(TakeSequenceNumber(&other.jobs, 0, other.jobs.GetJob(0), &theirs));
  EXPECT_EQ(mine.number, 2);
  EXPECT_EQ(theirs.number, 3);
  GiveSequenceNumberBack(jobs_.get(), 0, job_, mine);
  EXPECT_EQ(Stored(), "4");
  EXPECT_EQ(job_->PrefixNumberStart, 4);
  GiveSequenceNumberBack(&other.jobs, 0, other.jobs.GetJob(0), theirs);
  EXPECT_EQ(Stored(), "3");

  // A run whose save folder is gone gives its number back.
  job_->AceFoldarPath = P("gone");
  Touch(TempFile(0), "a");
  host_.FileCounter = 1;
  messages_.answers = {IDNO};  // the folder is not made
  EXPECT_EQ(SaveScannedFiles(nullptr, job_, host_, Profile(), 0), -1);
  EXPECT_EQ(Stored(), "3");
}

// A number is taken only while nobody else holds the settings lock, which
// lives beside the settings file; the sweep of the settings folder's work
// files leaves it.
TEST_F(SequenceNumbers, ANumberWaitsForTheLock) {
  auto holder = std::make_unique<platform::ProfileLock>(app_.ProfileName);
  ASSERT_EQ(holder->Error(), 0);
  const std::string lockFile = P("config/.Rk5Assistant.lock");
  EXPECT_TRUE(platform::FileExists(lockFile));
  SequenceNumber n;
  std::thread taker([&] { EXPECT_TRUE(TakeSequenceNumber(jobs_.get(), 0, job_, &n)); });
  platform::Sleep(200);
  EXPECT_EQ(Stored(), "2");
  holder.reset();
  taker.join();
  EXPECT_EQ(n.number, 2);
  EXPECT_EQ(Stored(), "3");
  const timespec dayOld[2] = {{time(nullptr) - 25 * 3600, 0}, {time(nullptr) - 25 * 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, lockFile.c_str(), dayOld, 0), 0);
  RemoveStaleSettingsWrites(P("config"));
  EXPECT_TRUE(platform::FileExists(lockFile));
}

// Two programs take numbers while a third rewrites other keys of the
// settings file in a loop (the counters a job end writes, the application
// list) and a store it read at its start writes its job: no number is
// taken twice, and the stored number never goes below one taken.
TEST_F(SequenceNumbers, TwoProgramsTakeNumbersWhileAThirdRewritesTheFile) {
  constexpr int kTakes = 150;
  int numbers[2][2];
  pid_t takers[2];
  for (int who = 0; who < 2; ++who) {
    ASSERT_EQ(pipe(numbers[who]), 0);
    takers[who] = fork();
    ASSERT_GE(takers[who], 0);
    if (takers[who] == 0) {
      CLaunchJobManager jobs(app_.ProfileName);
      for (int i = 0; i < kTakes; ++i) {
        SequenceNumber n;
        if (!TakeSequenceNumber(&jobs, 0, jobs.GetJob(0), &n)) _exit(2);
        if (write(numbers[who][1], &n.number, sizeof n.number) != sizeof n.number) _exit(3);
      }
      _exit(0);
    }
    close(numbers[who][1]);
  }
  const pid_t rewriter = fork();
  ASSERT_GE(rewriter, 0);
  if (rewriter == 0) {
    CLaunchJobManager stale(app_.ProfileName);
    int highest = 0;
    for (int i = 0; i < 2 * kTakes; ++i) {
      if (!platform::WriteProfileString(app_.ProfileName, "WarningMessage", "MeinteDay", std::to_string(i))) _exit(2);
      if (i % 10 == 0) WriteDefaultApps(app_.ProfileName);
      if (i % 25 == 0 && !stale.SaveJob(1)) _exit(3);
      const int stored = ReadProfileInt(app_.ProfileName, "ProgramData0", "PrefixNumberStart", 0);
      if (stored < highest) _exit(4);  // a number put back
      highest = stored;
    }
    _exit(0);
  }
  std::vector<int> all;
  for (auto& pipe : numbers) {
    int n = 0;
    while (read(pipe[0], &n, sizeof n) == sizeof n) all.push_back(n);
    close(pipe[0]);
  }
  for (pid_t child : {takers[0], takers[1], rewriter}) {
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_EQ(all.size(), 2u * kTakes);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_GT(std::stoi(Stored()), all.back());
}

// Two runs of one job name their files at the same moment: every number
// they keep is taken once, and those given back are reused only while no
// later number was taken.
TEST_F(SequenceNumbers, TwoRunsAtOnceTakeEveryNumberOnce) {
  constexpr int kTakes = 40;
  std::vector<int> kept[2];
  auto run = [&](int who) {
    CLaunchJobManager jobs(app_.ProfileName);
    for (int i = 0; i < kTakes; ++i) {
      SequenceNumber n;
      ASSERT_TRUE(TakeSequenceNumber(&jobs, 0, jobs.GetJob(0), &n));
      if (i % 4 == 3) GiveSequenceNumberBack(&jobs, 0, jobs.GetJob(0), n);  // a page not saved
      else kept[who].push_back(n.number);
    }
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  std::vector<int> all = kept[0];
  all.insert(all.end(), kept[1].begin(), kept[1].end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  ASSERT_EQ(all.size(), 2u * (kTakes - kTakes / 4));
  EXPECT_GT(std::stoi(Stored()), all.back());
}

}  // namespace
